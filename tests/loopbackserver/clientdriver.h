// The project's real transport (UDP server, packet handler, connection)
// driven by a thin stand-in for the server connection handler, with the
// process tick replaced by a fake clock so that every time-out runs in
// milliseconds.
#pragma once

#include "serverwire.h"

#include "common/encryption/keymanager.h"
#include "common/net/udpsockets.h"
#include "common/packethandler.h"
#include "common/scbody.h"
#include "common/time/customtime.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vmx::loopback::test {

// Sits between the UDP server and the packet handler (TransmissionReceiveBase)
// to see how many datagrams the handler is still working on.
class ClientDriver : public SCBody, public TransmissionReceiveBase {
public:
    // localPort 0: any free port; another value lets a later driver come back
    // from the address of an earlier one.
    ClientDriver(uint16_t serverPort, FakeTickClock &clock, const std::string &serverAddress = "127.0.0.1",
                 uint16_t localPort = 0);
    ~ClientDriver() override;

    // Step 0 and the first command, as the connection handler starts a connection.
    void start();
    void sendCommand(const std::string &text, bool low = false, bool closing = false);

    // One tick of fake time (advances the clock, runs the handler's timer step).
    void tick(uint64_t ms = 100);
    // Ticks until the predicate holds, sleeping realMs between ticks so the
    // network keeps up; false after maxFakeMs of fake time.
    bool pumpUntil(const std::function<bool()> &pred, uint64_t maxFakeMs, uint64_t stepMs = 20,
                   uint32_t realMs = 2);

    // Commands delivered by the transport, pseudo-commands included (but not
    // "dummy_timerevent"), with the fake time of their arrival.
    struct Delivered {
        std::string text;
        uint64_t at;
    };
    std::vector<Delivered> delivered() const;
    bool has(const std::string &prefix) const;
    size_t count(const std::string &prefix) const;
    std::optional<Delivered> first(const std::string &prefix) const;
    size_t timerEvents() const;
    // Waits in real time (no ticks) until n commands with the prefix arrived.
    bool waitFor(const std::string &prefix, size_t n, uint32_t timeoutMs) const;

    PacketHandler &handler() { return *m_ph; }
    uint16_t clientId() const { return m_clientId; }
    bool socketOpen() const { return m_socket >= 0; }
    uint64_t startedAt() const { return m_startedAt; }
    bool autoClientinit = true;
    // What the automatic clientinit says (two drivers on one server need two nicknames).
    std::string clientinitText = "clientinit client_nickname=Driver client_version=1 client_platform=Linux";
    // Datagrams the client's UDP server has sent (one driver at a time).
    static uint64_t datagramsSent();
    // Datagrams all drivers' handlers have taken in and finished with.
    static uint64_t datagramsReceived();
    // Optional: true once the peer has taken everything sent so far; the
    // pump waits for it (bounded) before moving the clock on, so time stamps
    // on the peer's side are those of the tick that sent the datagram.
    std::function<bool()> settled;

    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler *, uint64_t, bool) override;
    void processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler *, uint64_t, bool) override;
    void processCommandData(std::unique_ptr<IncomingPacket>, PacketHandler *, uint64_t, bool) override;
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void receivePacket(std::unique_ptr<IncomingPacket> packet) override;

private:
    // Waits (bounded) until `settled` holds and no worker is inside the handler.
    void waitSettled();

    FakeTickClock &m_clock;
    UDPServer m_udp;
    std::unique_ptr<PacketHandler> m_ph;
    int32_t m_socket = -1;
    uint16_t m_serverPort;
    std::string m_serverAddress;
    std::unique_ptr<KeyManager> m_key; // the client's identity, as the library makes it
    std::array<uint8_t, 10> m_alpha{};
    std::string m_initCommand;
    std::atomic<uint16_t> m_clientId{0};
    uint64_t m_startedAt = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Delivered> m_delivered;
    size_t m_timerEvents = 0;
    bool m_settleMissed = false; // the last settle wait ran into its bound
    std::atomic<int> m_receiving{0}; // workers inside the handler's receive path
    std::mutex m_startLock;          // held while start() sends
};

} // namespace vmx::loopback::test
