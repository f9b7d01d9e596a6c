#pragma once
// The open offline-message inboxes, one per connection (handler id). An
// inbox enters itself when it is made through this registry and removes its
// own entry when it goes; every request for a connection's inbox goes here.

#include <functional>

#include <QHash>
#include <QPointer>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "foundation/singleton.h"

class OfflineMessagesDialog;
class ServerView;

class OfflineMessagesDialogManager : public Singleton<OfflineMessagesDialogManager> {
    friend class Singleton<OfflineMessagesDialogManager>;

public:
    ~OfflineMessagesDialogManager() override;

    OfflineMessagesDialog* dialog(uint64 scHandlerID) const;
    bool hasDialog(uint64 scHandlerID) const { return dialog(scHandlerID) != nullptr; }
    // The connection's own unread count grew: its open inbox asks for the
    // list again without clearing it. Nothing without an open inbox.
    void refreshList(uint64 scHandlerID);
    // Shows the view's inbox: an open one is reloaded, raised and activated;
    // otherwise a new one (no parent) is entered and shown. Null for a null view.
    OfflineMessagesDialog* showOfflineMessages(ServerView* view);
    // A new composer window addressed to one client of the connection.
    void openCompose(uint64 scHandlerID, const QString& nickname, const QString& uniqueID);

    // How a window finds the server tab of its connection (the program sets
    // the main window's tab manager; null answer: no such tab).
    std::function<ServerView*(uint64 scHandlerID)> serverViewOf;
    ServerView* serverView(uint64 scHandlerID) const { return serverViewOf ? serverViewOf(scHandlerID) : nullptr; }

    // The first piece missing on the way to a connection's tab: the main
    // window, its tab manager, or the tab itself. The composer names it in
    // its broken-invariant lines. Without an answer of the program's, a
    // missing tab is all there is to say.
    enum class Missing { Nothing, MainWindow, ServerViewManager, ServerView };
    std::function<Missing(uint64 scHandlerID)> missingOf;
    Missing missing(uint64 scHandlerID) const {
        if (missingOf) return missingOf(scHandlerID);
        return serverView(scHandlerID) ? Missing::Nothing : Missing::ServerView;
    }

    // Used by the inbox itself.
    void insert(uint64 scHandlerID, OfflineMessagesDialog* dialog);
    void remove(uint64 scHandlerID, const OfflineMessagesDialog* dialog);

private:
    OfflineMessagesDialogManager();
    QHash<uint64, QPointer<OfflineMessagesDialog>> m_dialogs;
};
