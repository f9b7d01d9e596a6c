// What the composed-program tests share to put tabs on a loopback server:
// the server with its default channel, a connect request with the default
// profiles, and a connection opened in a free tab or a new one.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>

#include <vector>

#include <vmxclient/vmxclient.h>

#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "widgets/profilemanager.h"

namespace programsession {

// A loopback server with a quick puzzle, running for ten minutes, whose
// default channel is "Lobby" (id `lobby`), followed by `more`.
inline vmx::loopback::ServerConfig lobbyServer(uint64 lobby, std::vector<vmx::loopback::ChannelSpec> more = {}) {
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobbySpec{lobby, 0, "Lobby"};
    lobbySpec.isDefault = true;
    config.channels = {lobbySpec};
    for (const vmx::loopback::ChannelSpec& spec : more) config.channels.push_back(spec);
    return config;
}

// A connection to the loopback server on `port` with the default capture,
// playback and hotkey profiles.
inline ConnectInfo loopbackConnectInfo(quint16 port, const QString& nickname) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.nickname = nickname;
    info.captureProfile = ProfileManager::getDefaultProfile(QStringLiteral("Capture"));
    info.playbackProfile = ProfileManager::getDefaultProfile(QStringLiteral("Playback"));
    info.hotkeyProfile = ProfileManager::getDefaultProfile(QStringLiteral("Hotkeys"));
    return info;
}

// Connects a free tab (else the window opens a new one) and waits until it
// is logged in and shows its own client; null when it did not get there.
inline ServerView* connectFreeTab(MainWindow* window, servertabs::ServerViewManager* tabs, quint16 port,
                                  const QString& nickname) {
    QList<ServerViewBase*> taken;
    for (ServerViewBase* view : tabs->serverViews())
        if (view->getConnectStatus() != STATUS_DISCONNECTED) taken.append(view);
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.nickname = nickname;
    window->connectWithConnectInfo(info, true);
    ServerView* found = nullptr;
    const bool connected = QTest::qWaitFor(
        [&] {
            for (ServerViewBase* base : tabs->serverViews()) {
                auto* view = qobject_cast<ServerView*>(base);
                if (view != nullptr && !taken.contains(base) &&
                    view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                    view->treeModel()->getClientItem(view->getClientID()) != nullptr)
                    found = view;
            }
            return found != nullptr;
        },
        60000);
    return connected ? found : nullptr;
}

// Ends the program as a user would: every tab disconnected, then the quit;
// the window is deleted once it has closed. False when a step did not end.
inline bool disconnectAllAndQuit(QPointer<MainWindow>& window, servertabs::ServerViewManager* tabs) {
    if (window.isNull()) return true;
    for (ServerViewBase* view : tabs->serverViews()) view->onDisconnectRequest(false);
    const bool disconnected = QTest::qWaitFor(
        [&] {
            for (ServerViewBase* view : tabs->serverViews())
                if (view->getConnectStatus() != STATUS_DISCONNECTED) return false;
            return true;
        },
        30000);
    window->quit();
    const bool closed = QTest::qWaitFor([&] { return window.isNull() || window->hasClosed(); }, 30000);
    delete window.data();
    return disconnected && closed;
}

}  // namespace programsession
