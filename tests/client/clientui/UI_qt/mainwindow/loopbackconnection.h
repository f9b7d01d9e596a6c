#pragma once
// What the main-window tests on the loopback server share: the window's
// seams with the real library, a server that waits long enough for a
// sanitised run, and one connection of the library brought up on it as a
// named client.

#include "loopbackserver.h"
#include "mainwindowdoubles.h"

#include <vmxclient/vmxclient.h>

#include <QByteArray>
#include <QTest>

#include <memory>

namespace loopbackconnection {

// Fresh window seams: `converter` brings the library up, warnings show no
// box, and the window's tab manager (no tabs, recording into `journal`) is
// handed out through `manager` when asked for.
inline void useWindowSeams(const std::shared_ptr<StandInEvtConverter>& converter, Journal* journal,
                           TestServerViewManager** manager = nullptr) {
    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams::current().evtConverter = converter;
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    MainWindowSeams::current().makeServerViewManager = [journal, manager](QWidget* window) -> ServerViewManager* {
        auto* made = new TestServerViewManager(journal, 0, window);
        if (manager != nullptr) *manager = made;
        return made;
    };
}

// The lowest puzzle level the server asks for, and four minutes of life.
inline vmx::loopback::ServerConfig serverConfig() {
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    return config;
}

// A new handler connected to 127.0.0.1:`port` as `nickname` with a fresh
// identity, once the library reports it connected (status 4) within a
// minute; 0 when any step failed.
inline uint64 connect(unsigned int port, const QByteArray& nickname) {
    uint64 handler = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) return 0;
    char* identity = nullptr;
    if (vmxclient_createIdentity(&identity) != 0) {
        vmxclient_destroyServerConnectionHandler(handler);
        return 0;
    }
    const unsigned int started = vmxclient_startConnection(handler, identity, "127.0.0.1", port,
                                                           nickname.constData(), nullptr, 0, "", "", "hw");
    vmxclient_freeMemory(identity);
    const bool connected = started == 0 && QTest::qWaitFor(
                                                [handler] {
                                                    int status = 0;
                                                    return vmxclient_getConnectionStatus(handler, &status) == 0 &&
                                                           status == 4;
                                                },
                                                60000);
    if (!connected) {
        vmxclient_destroyServerConnectionHandler(handler);
        return 0;
    }
    return handler;
}

inline void disconnect(uint64 handler) {
    vmxclient_stopConnection(handler, "");
    vmxclient_destroyServerConnectionHandler(handler);
}

}  // namespace loopbackconnection
