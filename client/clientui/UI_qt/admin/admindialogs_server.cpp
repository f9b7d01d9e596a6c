// The server administration half of the server view's dialog seam.
#include "admin/admindialogs.h"
#include "admin/bandialog.h"
#include "admin/channelgroupsofclientdialog.h"
#include "admin/servergroupclientchange.h"
#include "admin/serverquerylogindialog.h"
#include "admin/temppasswordwidget.h"
#include "serverview/serverview.h"

#include <QApplication>

// Returns null when view is not a ServerView, so the caller must check before connecting to the
// result. show() does not block: the dialog is still open when its pointer is returned.
QObject* AdminDialogs::showBanClientDialog(QWidget* view, anyID clientID, const QString& nickname,
                                           const QString& uid, QWidget* parent)
{
    auto* serverView = qobject_cast<ServerView*>(view);
    if (serverView == nullptr) return nullptr;
    auto* dialog = new BanClientDialog(serverView, clientID, nickname, uid, 0, parent);
    dialog->show();
    return dialog;
}

// Needs only the connection id and no server tab, so unlike showBanClientDialog it has no null
// result.
QObject* AdminDialogs::showBanAddDialog(uint64 scHandlerID, const QString& uid, QWidget* parent)
{
    auto* dialog = new BanAddDialog(scHandlerID, parent, uid);
    dialog->show();
    return dialog;
}

void AdminDialogs::showServerQueryPassword(QWidget* view, const QString& password)
{
    auto* serverView = qobject_cast<ServerView*>(view);
    if (serverView == nullptr) return;
    // The connection id is taken from the view itself, so the dialog cannot end up on a different
    // connection than its tab.
    auto* dialog = new ServerQueryPasswordDialog(serverView->getServerConnectionHandlerID(), password, serverView);
    dialog->show();
}

void AdminDialogs::showServerGroupsDialog(QWidget* view, uint64 scHandlerID, anyID clientID)
{
    auto* serverView = qobject_cast<ServerView*>(view);
    if (serverView == nullptr) return;
    ServerGroupClientChange::showServerGroupsDialog(scHandlerID, clientID, serverView);
}

void AdminDialogs::showChannelGroupsOfClient(uint64 scHandlerID, uint64 clientDatabaseID, const QString& uid)
{
    // Only the connection id is given, so its tab is searched among all widgets. Without an open
    // tab nothing is shown.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<ServerView*>(widget);
        if (view != nullptr && view->getServerConnectionHandlerID() == scHandlerID) {
            ChannelGroupsOfClientDialog::showChannelGroupsOfClient(view, clientDatabaseID, uid);
            // Stops at the first match, so one request cannot open a dialog for several views.
            return;
        }
    }
}

void AdminDialogs::showTempPasswords(QWidget* view)
{
    if (auto* serverView = qobject_cast<ServerView*>(view)) TempPasswordWidget::showTempPasswords(serverView);
}

void AdminDialogs::showTempPasswordAdd(QWidget* view, QWidget* mainWindow)
{
    auto* serverView = qobject_cast<ServerView*>(view);
    // Nothing is created for a foreign widget, so mainWindow alone is not enough.
    if (serverView == nullptr) return;
    auto* dialog = new TempPasswordAddDialog(serverView, mainWindow);
    dialog->show();
}
