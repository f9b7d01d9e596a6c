#pragma once
// Channel and server administration dialogs. Absent: none opens.

#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "svchanneldialog.h"

class QObject;
class QWidget;

class SvAdminDialogs {
public:
    virtual ~SvAdminDialogs() = default;
    virtual void showTempPasswords(QWidget* /*view*/) {}
    // The ban dialog of a client, shown without blocking; its signal
    // banClient(anyID,QString,QString,uint64,QString) reaches the view's
    // onBanClient. `parent` may be null. Absent: null, nothing opens.
    virtual QObject* showBanClientDialog(QWidget* /*view*/, anyID /*clientID*/, const QString& /*nickname*/,
                                         const QString& /*uid*/, QWidget* /*parent*/) { return nullptr; }
    // The ban-rule dialog of the connection (not editing; IP and name empty,
    // the identifier filled in), shown without blocking; its signal
    // banAdded(uint64,QString,QString,QString,uint64,QString) reaches the
    // view's onBanAdded. Absent: null, nothing opens.
    virtual QObject* showBanAddDialog(uint64 /*scHandlerID*/, const QString& /*uid*/, QWidget* /*parent*/) {
        return nullptr;
    }
    virtual bool hasCreatePermissions(uint64 /*scHandlerID*/) const { return false; }
    virtual QWidget* openChannelDialog(uint64 /*scHandlerID*/, uint64 /*channelID*/) const { return nullptr; }
    // The server groups of a client, with the view as parent.
    virtual void showServerGroupsDialog(QWidget* /*view*/, uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void showChannelGroupsOfClient(uint64 /*scHandlerID*/, uint64 /*clientDatabaseID*/,
                                           const QString& /*uid*/) {}
    virtual void showTempPasswordAdd(QWidget* /*view*/, QWidget* /*mainWindow*/) {}
    // The server generated this server query password for the login last
    // asked for on the view's connection; shown with the view as parent.
    virtual void showServerQueryPassword(QWidget* /*view*/, const QString& /*password*/) {}
    // A new channel dialog with these values, owned by the view and shown
    // without blocking; it registers itself under (handler, values.channelID)
    // for openChannelDialog. Absent: null, nothing opens.
    virtual SvChannelDialog* createChannelDialog(QWidget* /*view*/, uint64 /*scHandlerID*/,
                                                 const SvChannelDialogValues& /*values*/) { return nullptr; }
    // Tells an open channel dialog how applying its permissions ended (0: applied).
    virtual void channelPermissionsApplied(QWidget* /*dialog*/, unsigned int /*error*/) {}
};
