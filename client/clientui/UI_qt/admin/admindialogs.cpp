/*
 * Serves the channel dialog calls of the server view by casting the plain widgets it is given back
 * to their concrete types; a widget of another type yields null or no action.
 */
#include "admin/admindialogs.h"

#include <QApplication>

#include "admin/createchanneldialog.h"
#include "serverview/serverview.h"

AdminDialogs::AdminDialogs() = default;
AdminDialogs::~AdminDialogs() = default;

// --- channel dialog

SvChannelDialog* AdminDialogs::createChannelDialog(QWidget* view, uint64 /*scHandlerID*/,
                                                   const SvChannelDialogValues& values)
{
    auto* serverView = qobject_cast<ServerView*>(view);
    if (serverView == nullptr) return nullptr;
    return new CreateChannelDialog(serverView, values);
}

QWidget* AdminDialogs::openChannelDialog(uint64 scHandlerID, uint64 channelID) const
{
    return CreateChannelDialog::getOpenDialog(scHandlerID, channelID);
}

void AdminDialogs::channelPermissionsApplied(QWidget* dialog, unsigned int error)
{
    if (auto* channelDialog = qobject_cast<CreateChannelDialog*>(dialog)) channelDialog->onPermissionsApplied(error);
}

bool AdminDialogs::hasCreatePermissions(uint64 scHandlerID) const
{
    return CreateChannelDialog::hasCreatePermissions(permissionsOf(scHandlerID));
}

const SvPermissionsManager* AdminDialogs::permissionsOf(uint64 scHandlerID)
{
    // Finds the tab by walking all widgets of the application, so it belongs on the GUI thread.
    // The first match wins, and the null returned without one goes straight into
    // CreateChannelDialog::hasCreatePermissions.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<ServerView*>(widget);
        if (view != nullptr && view->getServerConnectionHandlerID() == scHandlerID) return view->permissionsManager();
    }
    return nullptr;
}

// --- server administration windows
