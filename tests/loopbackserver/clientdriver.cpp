#include "clientdriver.h"

#include "servercommand.h"

#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/cryptosetup.h"
#include "common/randomnumber.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vmx::loopback::test {

namespace {
std::atomic<uint64_t> g_sent{0};
std::atomic<uint64_t> g_received{0};
void countOutgoing(uint8_t **, uint32_t *) { ++g_sent; }
} // namespace

uint64_t ClientDriver::datagramsSent() { return g_sent.load(); }
uint64_t ClientDriver::datagramsReceived() { return g_received.load(); }

ClientDriver::ClientDriver(uint16_t serverPort, FakeTickClock &clock, const std::string &serverAddress,
                           uint16_t localPort)
    : m_clock(clock), m_udp(2, nullptr, &countOutgoing), m_serverPort(serverPort), m_serverAddress(serverAddress)
{
    registerCryptoFacilities();
    m_key = KeyManager::createKeyPair(*getThreadPrng());
    m_ph = std::make_unique<PacketHandler>(&m_udp, this, 1, 1, false);
    m_socket = m_udp.openSocket(this, "127.0.0.1", localPort, false);
    wire::randomBytes(m_alpha.data(), m_alpha.size());
}

ClientDriver::~ClientDriver()
{
    m_udp.closeSockets(this);
    m_udp.stop();
    m_ph.reset();
}

void ClientDriver::start()
{
    // As the connection handler does with its own lock: the first command
    // gets its packet id before the answer to the handshake is handled, even
    // when a worker runs the whole handshake while this thread is preempted
    // between the two sends (one loaded core).
    std::lock_guard startLock(m_startLock);
    sockaddr_in srv{};
    srv.sin_family = AF_INET;
    srv.sin_port = htons(m_serverPort);
    ::inet_pton(AF_INET, m_serverAddress.c_str(), &srv.sin_addr);
    m_startedAt = m_clock.value();
    m_ph->connect(srv, m_socket);
    m_ph->setHandshakeValue(m_alpha.data(), true);
    CommandText t("clientinitiv");
    t.add("alpha", wire::base64(m_alpha)).add("omega", m_key->getPublicKey()).addKey("ip");
    m_initCommand = t.str();
    m_ph->setInitCommand(m_initCommand);
    uint8_t zero16[16] = {};
    m_ph->sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    auto cmd = std::make_unique<OutgoingResendingPacket>(m_initCommand, 0);
    cmd->setHandshakeMark();
    m_ph->sendPacket(std::move(cmd));
}

void ClientDriver::sendCommand(const std::string &text, bool low, bool closing)
{
    auto cmd = std::make_unique<OutgoingResendingPacket>(text, m_clientId, low ? COMMAND_LOW : COMMAND);
    if (closing)
        cmd->setClosingMark();
    m_ph->sendPacket(std::move(cmd));
}

void ClientDriver::tick(uint64_t ms)
{
    m_clock.advance(ms);
    m_ph->onTimerEvent(CustomTime::now());
}

bool ClientDriver::pumpUntil(const std::function<bool()> &pred, uint64_t maxFakeMs, uint64_t stepMs,
                             uint32_t realMs)
{
    uint64_t end = m_clock.value() + maxFakeMs;
    while (!pred()) {
        if (m_clock.value() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        waitSettled();
        // The handler's timer steps come every 100 ms; finer steps only give
        // the network more real time per fake second.
        uint64_t before = m_clock.value();
        m_clock.advance(stepMs);
        if (before / 100 != m_clock.value() / 100)
            m_ph->onTimerEvent(CustomTime::now());
    }
    return true;
}

void ClientDriver::receivePacket(std::unique_ptr<IncomingPacket> packet)
{
    ++m_receiving;
    m_ph->receivePacket(std::move(packet));
    ++g_received;  // before the handler counts as idle again
    --m_receiving;
}

void ClientDriver::waitSettled()
{
    // A loaded machine (sanitizers, parallel test runs, one core) may leave
    // the peer's thread unscheduled, or keep a worker busy with a puzzle or a
    // key agreement, for a long while; moving the fake clock on meanwhile
    // would stamp the peer's records with a later tick and spend the fake
    // time limits on real work. A datagram that never arrives must not cost
    // the bound on every step: after one miss the pump only looks, until
    // both sides have caught up again.
    const auto bound = std::chrono::milliseconds(m_settleMissed ? 0 : 5000);
    const auto end = std::chrono::steady_clock::now() + bound;
    while ((settled && !settled()) || m_receiving.load() != 0) {
        if (std::chrono::steady_clock::now() >= end) {
            m_settleMissed = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    m_settleMissed = false;
}

std::vector<ClientDriver::Delivered> ClientDriver::delivered() const
{
    std::lock_guard lk(m_mutex);
    return m_delivered;
}

bool ClientDriver::has(const std::string &prefix) const { return count(prefix) > 0; }

size_t ClientDriver::count(const std::string &prefix) const
{
    std::lock_guard lk(m_mutex);
    size_t n = 0;
    for (const Delivered &d : m_delivered)
        if (d.text.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

std::optional<ClientDriver::Delivered> ClientDriver::first(const std::string &prefix) const
{
    std::lock_guard lk(m_mutex);
    for (const Delivered &d : m_delivered)
        if (d.text.rfind(prefix, 0) == 0)
            return d;
    return std::nullopt;
}

bool ClientDriver::waitFor(const std::string &prefix, size_t n, uint32_t timeoutMs) const
{
    std::unique_lock lk(m_mutex);
    return m_arrived.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        size_t c = 0;
        for (const Delivered &d : m_delivered)
            if (d.text.rfind(prefix, 0) == 0)
                ++c;
        return c >= n;
    });
}

size_t ClientDriver::timerEvents() const
{
    std::lock_guard lk(m_mutex);
    return m_timerEvents;
}

void ClientDriver::processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler *, uint64_t, bool) {}
void ClientDriver::processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler *, uint64_t, bool) {}

void ClientDriver::processCommandData(std::unique_ptr<IncomingPacket> packet, PacketHandler *ph, uint64_t, bool)
{
    std::string text = packet->getCommandText();
    if (text == "dummy_timerevent") {
        std::lock_guard lk(m_mutex);
        ++m_timerEvents;
        return;
    }
    {
        std::lock_guard lk(m_mutex);
        m_delivered.push_back({text, m_clock.value()});
    }
    m_arrived.notify_all();
    ServerCommand cmd = ServerCommand::parse(text);
    if (cmd.name == "initivexpand") {
        {
            std::lock_guard startLock(m_startLock); // start() has sent its first command
        }
        auto beta = wire::unbase64(cmd.get("beta").value_or(""));
        auto alpha = wire::unbase64(cmd.get("alpha").value_or(""));
        std::string omega = cmd.get("omega").value_or("");
        uint8_t secret[64];
        uint32_t secretLen = sizeof secret;
        if (!beta || beta->size() != 10 || !alpha ||
            m_key->deriveSharedSecret(omega, secret, secretLen) != 0)
            return;
        ph->setHandshakeValue(beta->data(), false);
        if (!ph->confirmHandshake(std::string_view(reinterpret_cast<const char *>(alpha->data()),
                                                   alpha->size()),
                                  true))
            return;
        if (!ph->initCrypto(secret, secretLen, omega))
            return;
        ph->clearInitPacket();
        if (autoClientinit) {
            auto ci = std::make_unique<OutgoingResendingPacket>(clientinitText, 0);
            ci->setHandshakeMark();
            ph->sendPacket(std::move(ci));
        }
    } else if (cmd.name == "initserver" && m_clientId == 0) {
        // Only the first one counts, as in the connection handler.
        uint16_t clid = uint16_t(std::stoul(cmd.get("aclid").value_or("0")));
        m_clientId = clid;
        ph->setOwnClientId(clid, true, true);
    }
}

} // namespace vmx::loopback::test
