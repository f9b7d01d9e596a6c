#pragma once
// File transfers and remote icons. Absent: no transfers, no icons.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class SvFileTransfer {
public:
    virtual ~SvFileTransfer() = default;
    virtual void stopTransfers(uint64 /*scHandlerID*/) {}
    virtual bool isStoppingTransfers(uint64 /*scHandlerID*/) const { return false; }
    virtual int countUnfinishedTransfers(uint64 /*scHandlerID*/) const { return 0; }
    virtual void restoreTransfers(uint64 /*scHandlerID*/) {}
    virtual QString getIconPath(uint64 /*scHandlerID*/, quint32 /*iconID*/) const { return {}; }
};
