#pragma once
// Opening a server tab in the real main window's tabs and waiting for its
// connection, as the tests that log in through the window each need.

#include <QTest>

#include "servertabs/serverviewmanager.h"

namespace tabconnect {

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

}  // namespace tabconnect
