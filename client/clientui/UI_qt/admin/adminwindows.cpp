/*
 * Opens the administration windows for the tab the main window passes in. Each method casts the
 * seam's ServerViewBase to ServerView and hands the result to the static show function of the
 * window concerned. A null view or one of another type fails the cast, and the call then does
 * nothing and reports nothing. No state is kept here, so the calls may come in any order.
 */
#include "admin/adminwindows.h"

#include "admin/banlist.h"
#include "admin/channelgroupsofclientdialog.h"
#include "admin/clientdatabaselistviewer.h"
#include "admin/complainview.h"
#include "admin/invitationdialog.h"
#include "admin/serverquerylogindialog.h"
#include "admin/tokenview.h"
#include "serverview/serverview.h"

void AdminWindows::showBanList(ServerViewBase* view)
{
    // Only a real tab has a connection whose bans can be listed.
    if (auto* serverView = qobject_cast<ServerView*>(view)) BanList::showBanList(serverView);
}

void AdminWindows::showClientDatabase(ServerViewBase* view)
{
    if (auto* serverView = qobject_cast<ServerView*>(view)) ClientDatabaseListViewer::showClientDatabaseList(serverView);
}

void AdminWindows::showServerQueryLogin(ServerViewBase* view)
{
    // The second argument is the top-level window that holds the tab, not the tab itself.
    if (auto* serverView = qobject_cast<ServerView*>(view))
        ServerQueryLoginDialog::showServerQueryLoginDialog(serverView, serverView->window());
}

void AdminWindows::showInvitation(ServerViewBase* view)
{
    if (auto* serverView = qobject_cast<ServerView*>(view))
        InvitationDialog::showInvitationDialog(serverView, QString(), QString(), false);
}

void AdminWindows::showComplaints(ServerViewBase* view)
{
    if (auto* serverView = qobject_cast<ServerView*>(view)) ComplainView::showComplainView(serverView);
}

void AdminWindows::showPrivilegeKeys(ServerViewBase* view)
{
    if (auto* serverView = qobject_cast<ServerView*>(view)) TokenView::showTokenView(serverView, serverView->window());
}

void AdminWindows::showChannelGroupsOfClient(ServerViewBase* view)
{
    // No client yet: the picker chooses one.
    if (auto* serverView = qobject_cast<ServerView*>(view))
        ChannelGroupsOfClientDialog::showChannelGroupsOfClient(serverView, 0, QString());
}
