#pragma once
// A handler spawned through the bridge and logged in to the loopback server,
// with a channel and a client whose names are not ASCII, and a server-query
// client with a known unique identifier and talk power.

#include "evtconverter.h"

#include "loopbackserver.h"

#include <QString>

#include <functional>
#include <memory>

namespace bridgetest {

constexpr uint64 kNamedChannel = 2;
constexpr anyID kFakeClient = 7;
constexpr anyID kQueryClient = 50;
const QString kChannelName = QStringLiteral("K\u00e4se \u96ea Raum");
const QString kFakeNickname = QStringLiteral("J\u00fcrgen \u96ea");
const QString kQueryNickname = QStringLiteral("Gr\u00fc\u00dfe Query");
const QString kQueryUid = QStringLiteral("queryUid+/=");
constexpr int kQueryTalkPower = 75;

class ConnectedHandler {
public:
    ConnectedHandler();
    ~ConnectedHandler();

    // Starts the server, spawns the handler and logs in; false on failure.
    // `wire` runs once the JumpPad exists, before the login starts.
    bool start(const std::function<void(JumpPad*)>& wire = {});
    // Runs on the server's configuration before start() starts the server.
    void setConfigure(std::function<void(vmx::loopback::ServerConfig&)> configure) { m_configure = std::move(configure); }
    // The server-query client enters the named channel; true once the
    // library knows it.
    bool addQueryClient();

    uint64 id() const { return m_id; }
    JumpPad* pad() const { return EvtConverter::getJumpPad(m_id); }
    vmx::loopback::LoopbackServer& server() { return *m_server; }
    QList<int> statuses() const { return m_statuses; }

private:
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    uint64 m_id = 0;
    QList<int> m_statuses;
    std::function<void(vmx::loopback::ServerConfig&)> m_configure;
};

// The bridge created with no main-window callbacks, its log in a temp folder.
void createBridge(const QString& logFolder);

// The library's file-transfer status events (on a library thread), for a
// test that plays the main window's part; an empty hook drops them.
using TransferStatusHook = std::function<void(anyID transferID, unsigned int status, uint64 scHandlerID)>;
void setTransferStatusHook(TransferStatusHook hook);
// The same with the status text and the remote file size, as the main
// window's status handler reads them.
using TransferStatusDetailHook =
    std::function<void(anyID transferID, unsigned int status, const QString& message, uint64 remoteSize, uint64 scHandlerID)>;
void setTransferStatusDetailHook(TransferStatusDetailHook hook);

}  // namespace bridgetest
