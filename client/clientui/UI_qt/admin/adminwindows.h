#pragma once
// The main window's administration entries: each opens or raises the
// window of the current tab's connection.

#include "shell/seams/mainwindowseams.h"

class AdminWindows : public AdminWindowsSeam {
public:
    void showBanList(ServerViewBase* view) override;
    void showClientDatabase(ServerViewBase* view) override;
    void showServerQueryLogin(ServerViewBase* view) override;
    void showInvitation(ServerViewBase* view) override;
    void showComplaints(ServerViewBase* view) override;
    void showPrivilegeKeys(ServerViewBase* view) override;
    void showChannelGroupsOfClient(ServerViewBase* view) override;
};
