#pragma once
// The administration dialogs behind the server view's seam: the channel
// dialog (create, sub-channel, spacer, edit) and the server's
// administration windows. The program installs one instance for every tab.

#include "serverview/seams/svadmindialogs.h"

class SvPermissionsManager;

class AdminDialogs : public SvAdminDialogs {
public:
    AdminDialogs();
    ~AdminDialogs() override;

    // --- channel dialog
    SvChannelDialog* createChannelDialog(QWidget* view, uint64 scHandlerID,
                                         const SvChannelDialogValues& values) override;
    QWidget* openChannelDialog(uint64 scHandlerID, uint64 channelID) const override;
    void channelPermissionsApplied(QWidget* dialog, unsigned int error) override;
    bool hasCreatePermissions(uint64 scHandlerID) const override;
    // The permissions of the open tab of that connection, null when none.
    static const SvPermissionsManager* permissionsOf(uint64 scHandlerID);

    // --- server administration windows
    QObject* showBanClientDialog(QWidget* view, anyID clientID, const QString& nickname, const QString& uid,
                                 QWidget* parent) override;
    QObject* showBanAddDialog(uint64 scHandlerID, const QString& uid, QWidget* parent) override;
    void showServerQueryPassword(QWidget* view, const QString& password) override;
    void showServerGroupsDialog(QWidget* view, uint64 scHandlerID, anyID clientID) override;
    void showChannelGroupsOfClient(uint64 scHandlerID, uint64 clientDatabaseID, const QString& uid) override;
    void showTempPasswords(QWidget* view) override;
    void showTempPasswordAdd(QWidget* view, QWidget* mainWindow) override;
};
