#pragma once
// What the tests that log in through the real main window's tabs each
// need: a fresh identity, and a tab opened and connected.

#include <QString>
#include <QTest>

#include <vmxclient/vmxclient.h>

#include "servertabs/serverviewmanager.h"

namespace livetabs {

// A fresh identity from the library; empty when the library could not make
// one (it must have been started, which building the window does).
inline QString newIdentity() {
    char* made = nullptr;
    if (vmxclient_createIdentity(&made) != 0 || made == nullptr) return {};
    const QString out = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    return out;
}

// Opens a tab for `info` and waits until its connection is established.
// `view` is the tab it opened (null when none did), `handler` its
// connection, set once established.
inline bool connectTab(servertabs::ServerViewManager* tabs, const ConnectInfo& info, ServerView*& view,
                       uint64& handler) {
    tabs->addServerView(info);
    view = qobject_cast<ServerView*>(tabs->getCurrentServerView());
    if (view == nullptr) return false;
    ServerView* opened = view;
    if (!QTest::qWaitFor([opened] { return opened->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
        return false;
    handler = opened->getServerConnectionHandlerID();
    return true;
}

// Disconnects the tab when it is connected and waits up to 20 s for it to be
// down; false when it stayed up.
inline bool disconnectTab(ServerView* view) {
    if (view == nullptr || view->getConnectStatus() == STATUS_DISCONNECTED) return true;
    view->onDisconnectRequest(false);
    return QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
}

// A test's end: every tab disconnected with no reconnect, waiting up to 20 s
// for them all to be down (a slow close fails no case).
inline void disconnectAll(servertabs::ServerViewManager* tabs) {
    if (tabs == nullptr) return;
    tabs->blockAutoReconnectForAll();
    tabs->disconnectAll(false);
    (void)QTest::qWaitFor([tabs] { return tabs->isAllDisconnected(); }, 20000);
}

}  // namespace livetabs
