// A minimal client built only from the server's own wire helpers, for
// testing the loopback server without the project's transport.
#pragma once

#include "loopbackserver.h"
#include "servercommand.h"
#include "serverwire.h"

#include <netinet/in.h>

#include <optional>
#include <set>
#include <string>

namespace vmx::loopback::test {

// The bound of a wait for something the server will send: generous, since a
// loaded machine (several builds, sanitizers) stretches each step; the wait
// ends as soon as it arrives. A test that shows something does not come
// passes its own short bound.
constexpr int kArrivalWaitMs = 60000;

class StandInClient {
public:
    explicit StandInClient(uint16_t serverPort);
    ~StandInClient();
    StandInClient(const StandInClient &) = delete;
    StandInClient &operator=(const StandInClient &) = delete;

    void send(const wire::Bytes &datagram);
    // Next datagram within the bound, or none.
    std::optional<wire::Bytes> receive(int timeoutMs = kArrivalWaitMs);
    // Next datagram whose low type bits match (others are kept aside).
    std::optional<wire::Bytes> receiveType(uint8_t type, int timeoutMs = kArrivalWaitMs);

    wire::Bytes init(uint8_t step, const wire::Bytes &data) const;
    // Steps 0 to 4 with the given init command; true when step 3 arrived
    // and step 4 went out.
    bool handshake(const std::string &initCommand);
    // initivexpand received: the key seed is set up.
    bool agreeKeys(const wire::Bytes &initivexpandDatagram);
    std::string clientinitiv() const;

    // A command from the client: derived key, consecutive ids, client id.
    void sendCommand(const std::string &text, uint8_t type = wire::kCommand,
                     uint8_t extraFlags = 0);
    void sendFragments(const wire::Bytes &payload, bool compressed);
    // Opens a server command packet; none when it does not verify.
    std::optional<wire::Bytes> openServer(const wire::Bytes &datagram) const;
    // The next complete server command (fragments joined), acknowledged.
    std::optional<std::string> nextCommand(int timeoutMs = kArrivalWaitMs);
    void ack(uint16_t pid, uint8_t type = wire::kAck);

    wire::Seed seed{};
    wire::Tag tag{};
    uint16_t clientId = 0;
    std::array<uint8_t, 10> alpha{};
    wire::ServerKey key; // the client's own P-256 key pair
    uint16_t nextPid[2] = {1, 0};

private:
    // Waits until the server's ACK for this command id arrived.
    bool awaitAck(uint16_t pid, int timeoutMs);

    int m_fd = -1;
    sockaddr_in m_server{};
    std::vector<wire::Bytes> m_aside;
    std::set<uint16_t> m_seen;
};

} // namespace vmx::loopback::test
