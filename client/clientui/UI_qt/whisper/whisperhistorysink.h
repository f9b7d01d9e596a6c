#pragma once
// Where the receiving side reports whisperers: the servers' whisper history
// windows (WhisperHistoryWindows). This base keeps nothing and counts as
// hidden, for receivers that have no windows (tests of the receiver alone).

#include <QString>

#include <vmxclient/vmxclient_types.h>

class WhisperHistorySink {
public:
    virtual ~WhisperHistorySink() = default;
    // Makes the server's window when it has none; shows it when asked.
    // Status 1 whispering, 0 stopped, -1 blocked.
    virtual void updateWhisperStatus(uint64 /*scHandlerID*/, bool /*show*/, anyID /*clientID*/, int /*status*/,
                                     const QString& /*uid*/, const QString& /*nickname*/) {}
    virtual bool isVisible(uint64 /*scHandlerID*/) const { return false; }
    virtual void destroyAll() {}
};
