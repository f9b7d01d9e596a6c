#pragma once
// Channel and server administration dialogs. Absent: none opens.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class QWidget;

class SvAdminDialogs {
public:
    virtual ~SvAdminDialogs() = default;
    virtual void showTempPasswords(QWidget* /*view*/) {}
    virtual void showBanClientDialog(QWidget* /*view*/, anyID /*clientID*/, const QString& /*nickname*/,
                                     const QString& /*uid*/) {}
    virtual void showBanAddDialog(QWidget* /*view*/, const QString& /*nickname*/, const QString& /*uid*/) {}
    virtual bool hasCreatePermissions(uint64 /*scHandlerID*/) const { return false; }
    virtual QWidget* openChannelDialog(uint64 /*scHandlerID*/, uint64 /*channelID*/) const { return nullptr; }
};
