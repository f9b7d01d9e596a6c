/*
 * Plays the client's end of the protocol over a UDP socket on the loopback address. The order of
 * calls matters: handshake() runs the INIT1 exchange, agreeKeys() turns the server's answer into
 * seed and tag, and sending commands, acknowledging and opening anything but command packet 0 rest
 * on those two. Reads that look for one packet type put the others into m_aside, which later reads
 * search before the socket. Keys are derived with generation 0 throughout, so each direction has
 * to stay within the first 65536 packet ids of a type.
 */
#include "standinclient.h"

#include "servercompression.h"

#include "common/transportconstants.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vmx::loopback::test {

using wire::Bytes;
using wire::ByteView;

// The port in the bound address stays 0, so the kernel picks a free one and several clients can
// run side by side.
StandInClient::StandInClient(uint16_t serverPort)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        throw std::runtime_error("stand-in client: bind failed");
    m_server = a;
    m_server.sin_port = htons(serverPort);
    // Drawn once per object: clientinitiv() sends this value and agreeKeys() mixes the same one
    // into the seed.
    wire::randomBytes(alpha.data(), alpha.size());
}

StandInClient::~StandInClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StandInClient::send(const Bytes &d)
{
    ::sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&m_server),
             sizeof m_server);
}

// Takes the oldest datagram set aside first, whatever its type. None stands for a timeout as well
// as a socket error.
std::optional<Bytes> StandInClient::receive(int timeoutMs)
{
    if (!m_aside.empty()) {
        Bytes b = std::move(m_aside.front());
        m_aside.erase(m_aside.begin());
        return b;
    }
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return std::nullopt;
    uint8_t buf[2048];
    ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
    if (r < 0)
        return std::nullopt;
    return Bytes(buf, buf + r);
}

// The type sits in the low four bits of byte 10, so anything of 10 bytes or less is dropped. The
// datagram comes back unverified; opening it is up to the caller. With a timeout of 0 just the
// datagrams already set aside are considered.
std::optional<Bytes> StandInClient::receiveType(uint8_t type, int timeoutMs)
{
    for (auto it = m_aside.begin(); it != m_aside.end(); ++it) {
        if (it->size() > 10 && ((*it)[10] & 0x0f) == type) {
            Bytes b = std::move(*it);
            m_aside.erase(it);
            return b;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        // Short slices let the loop look at the deadline again; the wait can overrun it by about
        // 20 ms.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[2048];
        ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r <= 10)
            continue;
        Bytes b(buf, buf + r);
        if ((b[10] & 0x0f) == type)
            return b;
        m_aside.push_back(std::move(b));
    }
    return std::nullopt;
}

// Layout: magic 0..7, packet id 8..9, client id 10..11 (left 0), type byte 12, version 13..16,
// step 17, data from 18.
Bytes StandInClient::init(uint8_t step, const Bytes &data) const
{
    Bytes p(18 + data.size(), 0);
    std::memcpy(p.data(), wire::kInitMagic.data(), 8);
    wire::putBe16(p.data() + 8, wire::kClientInitPid);
    p[12] = wire::kClientInitTypeByte;
    wire::putBe32(p.data() + 13, 1);
    p[17] = step;
    if (!data.empty())
        std::memcpy(p.data() + 18, data.data(), data.size());
    return p;
}

std::string StandInClient::clientinitiv() const
{
    CommandText t("clientinitiv");
    t.add("alpha", wire::base64(alpha)).add("omega", key.publicText()).addKey("ip");
    return t.str();
}

// Returns once step 4 is sent, without waiting for its answer: the caller still has to fetch
// initivexpand and pass it to agreeKeys().
bool StandInClient::handshake(const std::string &initCommand)
{
    send(init(0, Bytes(16, 0)));
    auto s1 = receiveType(wire::kInit1);
    // 32 = 11 header bytes, the step byte and the 20-byte cookie, which step 2 hands back
    // unchanged.
    if (!s1 || s1->size() != 32 || (*s1)[11] != 1)
        return false;
    send(init(2, Bytes(s1->begin() + 12, s1->end())));
    auto s3 = receiveType(wire::kInit1);
    // 244 = 12 + 64 (x) + 64 (n) + 4 (level) + 100 (server data), hence the offsets 12, 76 and 140
    // below.
    if (!s3 || s3->size() != 244 || (*s3)[11] != 3)
        return false;
    std::array<uint8_t, 64> x{}, n{};
    std::memcpy(x.data(), s3->data() + 12, 64);
    std::memcpy(n.data(), s3->data() + 76, 64);
    int32_t level = int32_t(wire::be32(s3->data() + 140));
    auto y = wire::puzzleAnswer(x, n, level);
    if (!y)
        return false;
    // Step 4 repeats the 232 bytes after the step byte, then adds the 64-byte answer and the
    // command text.
    Bytes d(s3->begin() + 12, s3->end());
    d.insert(d.end(), y->begin(), y->end());
    d.insert(d.end(), initCommand.begin(), initCommand.end());
    send(init(4, d));
    return true;
}

// Checks everything before it writes, so a rejected datagram leaves seed and tag as they were.
bool StandInClient::agreeKeys(const Bytes &dg)
{
    auto plain = openServer(dg);
    if (!plain)
        return false;
    ServerCommand c = ServerCommand::parse(std::string(plain->begin(), plain->end()));
    auto beta = wire::unbase64(c.get("beta").value_or(""));
    auto secret = key.sharedSecret(c.get("omega").value_or(""));
    if (c.name != "initivexpand" || !beta || beta->size() != 10 || !secret)
        return false;
    seed = wire::makeSeed(alpha, *beta, *secret);
    tag = wire::plainTag(seed);
    return true;
}

// Works on a copy, so a datagram kept in m_aside can be opened again later.
std::optional<Bytes> StandInClient::openServer(const Bytes &dg) const
{
    if (dg.size() < wire::kOutHeader)
        return std::nullopt;
    Bytes p = dg;
    uint8_t type = p[10] & 0x0f;
    uint16_t pid = wire::be16(p.data() + 8);
    if (p[10] & wire::kUnencrypted) {
        if (std::memcmp(p.data(), tag.data(), 8) != 0)
            return std::nullopt;
    } else {
        wire::KeyNonce kn;
        // The packet that carries the server's half of the key agreement comes before any seed
        // exists, so it is under the fixed key.
        if (type == wire::kCommand && pid == 0)
            std::memcpy(kn.data(), transportconstants::FIXED_KEY_NONCE.data(), 32);
        else
            kn = wire::keyNonce(wire::kDirectionToClient, type, 0, seed, pid);
        if (!wire::openServerPacket(p, kn))
            return std::nullopt;
    }
    return Bytes(p.begin() + wire::kOutHeader, p.end());
}

// The type must be kCommand or kCommandLow, as it picks one of the two counters in nextPid. The
// text goes out as one packet; longer payloads belong in sendFragments().
void StandInClient::sendCommand(const std::string &text, uint8_t type, uint8_t extraFlags)
{
    uint16_t &pid = nextPid[type - wire::kCommand];
    Bytes c = wire::clientPacket(type | wire::kClientCommandBit | extraFlags, pid, clientId,
                                 Bytes(text.begin(), text.end()));
    wire::sealClientPacket(c, wire::keyNonce(wire::kDirectionToServer, type, 0, seed, pid));
    ++pid;
    send(c);
}

// 487 is the 500-byte packet limit less the 13-byte header: 1000 bytes go out as 487, 487 and 26.
// The fragment flag marks the first and last part, and the payload must already be compressed when
// the flag says so.
void StandInClient::sendFragments(const Bytes &payload, bool compressed)
{
    bool waitForAcks = true;
    const size_t k = 487;
    size_t parts = (payload.size() + k - 1) / k;
    for (size_t i = 0; i < parts; ++i) {
        Bytes part(payload.begin() + i * k, payload.begin() + std::min(payload.size(), (i + 1) * k));
        uint8_t tb = wire::kCommand | wire::kClientCommandBit;
        if (i == 0 || i + 1 == parts)
            tb |= wire::kFragment;
        if (i == 0 && compressed)
            tb |= wire::kCompressed;
        uint16_t &pid = nextPid[0];
        Bytes c = wire::clientPacket(tb, pid, clientId, part);
        wire::sealClientPacket(c, wire::keyNonce(wire::kDirectionToServer, wire::kCommand, 0,
                                                 seed, pid));
        ++pid;
        // This client never resends, so a fragment the server's socket
        // dropped because its thread fell behind (a loaded machine) would
        // lose the command: at most kAhead fragments go unacknowledged.
        // Without acknowledgements it stops waiting after the first miss.
        constexpr size_t kAhead = 32;
        // pid is already one past this fragment. With ids starting at 1, fragment i = 32 has id 33
        // and waits here for the acknowledgement of id 1.
        if (i >= kAhead && waitForAcks && !awaitAck(uint16_t(pid - 1 - kAhead), kArrivalWaitMs))
            waitForAcks = false;
        send(c);
    }
}

bool StandInClient::awaitAck(uint16_t pid, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Kept aside, so later readers still see every acknowledgement.
        for (const Bytes &b : m_aside) {
            if (b.size() < 13 || (b[10] & 0x0f) != wire::kAck)
                continue;
            auto plain = openServer(b);
            if (plain && plain->size() >= 2 && wire::be16(plain->data()) == pid)
                return true;
        }
        // Tested after the scan, so a datagram read in the last round is still looked at.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[2048];
        ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r > 10)
            m_aside.emplace_back(buf, buf + r);
    }
}

// Sent unencrypted with the plain tag in place of a seal, so agreeKeys() must have run. The
// acknowledged id is in the payload; the header's own id stays 0.
void StandInClient::ack(uint16_t pid, uint8_t type)
{
    uint8_t payload[2];
    wire::putBe16(payload, pid);
    Bytes a = wire::clientPacket(type | wire::kUnencrypted, 0, clientId, Bytes(payload, payload + 2));
    std::memcpy(a.data(), tag.data(), 8);
    send(a);
}

// The timeout applies to each packet, not to the whole command. Parts are joined in order of
// arrival, and a timeout midway discards what was joined.
std::optional<std::string> StandInClient::nextCommand(int timeoutMs)
{
    std::string joined;
    bool inFragments = false;
    bool compressed = false;
    auto finish = [&]() -> std::optional<std::string> {
        if (!compressed)
            return joined;
        return decompressText(ByteView(reinterpret_cast<const uint8_t *>(joined.data()), joined.size()),
                              1 << 20);
    };
    while (auto dg = receiveType(wire::kCommand, timeoutMs)) {
        auto plain = openServer(*dg);
        if (!plain)
            continue;
        uint16_t pid = wire::be16(dg->data() + 8);
        // Acknowledged before the duplicate check, so a resend is answered again in case the first
        // acknowledgement was lost.
        if (pid != 0)
            ack(pid);
        if (!m_seen.insert(pid).second)
            continue; // a resend of something already taken
        if (joined.empty())
            compressed = (*dg)[10] & wire::kCompressed;
        joined.append(plain->begin(), plain->end());
        bool frag = (*dg)[10] & wire::kFragment;
        // The flag toggles: for parts flagged 1, 0, 1 the state runs true, true, false, and the
        // third part completes the command. An unflagged packet outside a run is complete by
        // itself.
        if (frag)
            inFragments = !inFragments;
        if (!inFragments)
            return finish();
    }
    return std::nullopt;
}

} // namespace vmx::loopback::test
