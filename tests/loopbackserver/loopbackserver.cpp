/*
 * Runs a UDP voice server on loopback addresses for tests, with one thread reading up to three
 * sockets while tests call the public methods. A datagram passes the fault rules in onDatagram, is
 * opened in process and goes on to the handshake, acknowledgement, voice or command code; whole
 * commands end in onCommand. Replies go through queueCommand, protect and transmit to sendNow.
 * Sessions, model, records and log are shared under m_mutex, which the public calls, onDatagram
 * and timers take, so the private helpers expect it to be held. The constructor prepares the
 * model, start opens the sockets and stop joins the thread.
 */
#include "loopbackserver.h"
#include "channelfilestore.h"

#include "servercompression.h"
#include "common/transportconstants.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vmx::loopback {

// A configured clock replaces the system clock altogether; without one the result is whole seconds
// since the Unix epoch.
uint64_t wallSeconds(const ServerConfig &cfg)
{
    if (cfg.wallClockSeconds)
        return cfg.wallClockSeconds();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

using wire::Bytes;
using wire::ByteView;

namespace {
// Limits the server applies to client commands, mirroring what a client
// accepts from a server; its own long commands keep to the same.
constexpr size_t kMaxSingleDecompressed = 262144;
// Serves both directions: it limits what a fragmented client command may expand to, and it is the
// text size above which queueCommand normally stops compressing.
constexpr size_t kMaxMergedDecompressed = 1048576;
// How long a reordered datagram waits for a successor before it goes anyway.
constexpr uint64_t kReorderHoldMs = 30;
const std::string kUniqueIdKey = "virtualserver_unique_identifier";

// Monotonic, so a change of the system time moves no deadline. Resends and held datagrams are
// timed with it, while now() may follow a test's clock; values of the two must not be compared
// with each other.
uint64_t steadyMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool sameAddr(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The caller owns the returned descriptor. On failure the result is -1, nothing stays open and
// `bound` keeps its old value.
int openSocket(const std::string &address, uint16_t port, uint16_t &bound)
{
    // Non-blocking is needed by run(), which reads a socket until it reports an error; a blocking
    // one would hold the thread in recvfrom once the queue is empty.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Bursts of fragments must not overflow the queue while a test looks at
    // its records.
    int rcvbuf = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the kernel picks a free port at bind, so the real number has to be asked for
    // afterwards.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    bound = ntohs(a.sin_port);
    return fd;
}

bool isLoopback(const std::string &address)
{
    in_addr a{};
    return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}
} // namespace

// A datagram that a delay or reorder rule keeps back. It stores the peer's address instead of a
// session, so an incoming one is matched again on release and may land in a newer session of that
// address.
struct LoopbackServer::Held {
    Direction dir;
    uint64_t releaseAt; // steady ms
    // Set for reordering, clear for a fixed delay. When set, the datagram leaves right after the
    // next one in its direction, or at releaseAt if none comes.
    bool afterNext;
    sockaddr_in peer;
    Source src;
    uint16_t localPort;
    Bytes data;
};

// One client address from its first datagram on. The fields fill in stages: the INIT1 steps, the
// key agreement, then the commands. Forgetting a session only marks it, so `index` keeps serving
// as the model's session number and tests can still look at an ended session.
struct LoopbackServer::Session {
    sockaddr_in addr{};
    size_t index = 0;
    uint64_t lastHeard = 0; // server time of the latest datagram from the client
    bool forgotten = false; // silent too long: no longer matched by its address

    // Transport handshake.
    int lastStep = -1;
    uint32_t version = 0;
    std::array<uint8_t, 20> cookie{};
    std::array<uint8_t, 64> px{}, pn{};
    int32_t level = 0;
    std::array<uint8_t, 100> serverData{};
    std::optional<std::array<uint8_t, 64>> answer;
    // The puzzle as sent: 64 bytes of px, 64 of pn, 4 of level and 100 of serverData make 232.
    // Step 4 has to bring them back unchanged in front of the answer.
    Bytes puzzle232;
    Bytes lastReply; // answer to the client's latest step, resent on repeats
    int lastReplyTo = -1;
    Bytes lastClientInit; // the client's latest answered INIT1, to spot repeats
    // Position in the configured step5Levels; each right answer in step 4 uses up one entry until
    // none is left.
    size_t step5Next = 0;
    bool step4Ok = false;

    // Key agreement.
    std::optional<ServerCommand> initiv;
    // Set once seed and tag are there. Before that, process opens nothing but INIT1 and command
    // packet 0 of generation 0, which uses the fixed key.
    bool crypto = false;
    std::string alphaText;
    std::array<uint8_t, 10> beta{};
    wire::Seed seed{};
    wire::Tag tag{};
    Bytes initivexpand; // resent until clientinit arrives
    // Ends the resending of initivexpand: a clientinit shows that the client has received it.
    bool clientinitSeen = false;
    uint64_t initivexpandSent = 0;

    // Command level.
    bool loggedIn = false; // mirrors the model
    // The login was refused: the client has been sent away, and its next
    // handshake from this address is a new connection.
    bool loginRefused = false;
    uint64_t loggedInAtMs = 0; // server time of the accepted login
    uint16_t clid = 0;
    std::vector<ServerCommand> commands;

    // Reliable delivery.
    std::array<uint64_t, wire::kTypeCount> outNext{}; // generation << 16 | packet id
    // A command packet waiting for its acknowledgement. The sealed bytes are kept, so a repeat
    // carries the same packet id and the receiver can recognise it; `plain` is there for the
    // records.
    struct Pending {
        Bytes datagram, plain;
        uint64_t lastSent = 0;
        unsigned tries = 0;
    };
    // Keyed by packet type and full id. With the generation in the key, packet id 5 of generation
    // 0 and packet id 5 of generation 1 are separate entries.
    std::map<std::pair<uint8_t, uint64_t>, Pending> pending;
    std::array<int64_t, wire::kTypeCount> inLast{};
    // Index 0 belongs to kCommand and 1 to kCommandLow. The value is the full id that must be
    // delivered next; packets that come early wait in inBuf under their own full ids.
    std::array<uint64_t, 2> nextDeliver{};
    std::array<std::map<uint64_t, Bytes>, 2> inBuf;

    // -1 stands for "nothing received yet", because 0 is already a valid full id.
    Session() { inLast.fill(-1); }
};

// The generator takes its seed from m_cfg, not from the moved-from parameter, so m_cfg has to be
// declared before m_rng in the class.
LoopbackServer::LoopbackServer(ServerConfig cfg) : m_cfg(std::move(cfg)), m_rng(m_cfg.faults.seed)
{
    wire::ensureCrypto();
    ModelSetup setup;
    setup.channels = m_cfg.channels;
    setup.otherClients = m_cfg.otherClients;
    setup.firstClientId = m_cfg.firstClientId;
    setup.rules = m_cfg.loginRules;
    setup.protocolVersion = m_cfg.protocolVersion;
    setup.channelListPackets = m_cfg.channelListPackets;
    setup.ownEnterReason = m_cfg.ownEnterReason;
    setup.serverProperties = {{"virtualserver_name", m_cfg.serverName},
                              {"virtualserver_welcomemessage", "Welcome to the loopback server"},
                              {"virtualserver_platform", "Linux"},
                              {"virtualserver_version", m_cfg.serverVersion},
                              {"virtualserver_id", "1"}};
    // Filled in once the port is bound (start), unless the test names it.
    const bool uidGiven = std::any_of(m_cfg.extraServerProperties.begin(), m_cfg.extraServerProperties.end(),
                                      [](const auto &p) { return p.first == kUniqueIdKey; });
    // Added only when the test does not name the key itself: with two entries, a lookup such as
    // uniqueIdentifier() would stop at the first and miss the test's value.
    if (!uidGiven)
        setup.serverProperties.emplace_back(kUniqueIdKey, m_cfg.uniqueIdentifier);
    // The database comes first: with groups, clients get their database ID
    // as they come onto the server.
    m_chat = std::make_unique<ChatStore>(m_cfg.wallClockSeconds);
    if (m_cfg.groups)
        setUpGroups(setup);
    for (const auto &p : m_cfg.extraServerProperties)
        setup.serverProperties.push_back(p);
    // The setup is moved away here, so groups and extra properties have to be in it by now.
    m_model = std::make_unique<LiveModel>(std::move(setup));
}

// Joins the thread before the members that it works on are destroyed.
LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::defaultUniqueIdentifier(uint16_t port)
{
    // Port 9987 gives "loopbackServer9987UniqueId=", so servers running side by side on different
    // ports get different identifiers.
    return "loopbackServer" + std::to_string(port) + "UniqueId=";
}

// Reads the model's current property, so later changes show. Before start it can still be empty,
// as the default depends on the bound port.
std::string LoopbackServer::uniqueIdentifier() const
{
    std::lock_guard lk(m_mutex);
    for (const auto &[k, v] : m_model->serverProperties())
        if (k == kUniqueIdKey)
            return v;
    return {};
}

// Changes the model and sends nothing; a connected client gets the new value with its next
// servergetvariables. A value set before start is kept unless it is empty.
void LoopbackServer::setUniqueIdentifier(const std::string &uid)
{
    std::lock_guard lk(m_mutex);
    m_model->setServerProperty(kUniqueIdKey, uid);
}

// Milliseconds since start, or whatever the test's clock returns. Silence, login times and record
// times follow this clock; resends and held datagrams do not, so they go on even when a test's
// clock stands still.
uint64_t LoopbackServer::now() const
{
    return m_cfg.clock ? m_cfg.clock() : steadyMs() - m_startMs;
}

// Does not lock, so the caller must hold m_mutex.
void LoopbackServer::note(const std::string &line)
{
    m_log.push_back(std::to_string(now()) + " " + line);
}

// The thread is created last: it uses the key, the sockets, the port and the start time, which
// therefore have to be set before it runs.
void LoopbackServer::start()
{
    // Does nothing as long as a thread has not been joined, which includes one that has ended by
    // itself after the run time; stop has to come first in that case.
    if (m_thread.joinable())
        return;
    if (!isLoopback(m_cfg.address))
        throw std::runtime_error("loopback server: address must be on 127.0.0.0/8");
    m_key = std::make_unique<wire::ServerKey>();
    m_sock = openSocket(m_cfg.address, m_cfg.port, m_port);
    if (m_sock < 0)
        throw std::runtime_error("loopback server: cannot bind " + m_cfg.address + ":" +
                                 std::to_string(m_cfg.port));
    {
        std::lock_guard lk(m_mutex);
        const auto &props = m_model->serverProperties();
        const auto uid = std::find_if(props.begin(), props.end(), [](const auto &p) { return p.first == kUniqueIdKey; });
        // Only an empty identifier is filled in. The bound port goes into it rather than the
        // configured one, which may be 0.
        if (uid != props.end() && uid->second.empty())
            m_model->setServerProperty(kUniqueIdKey, defaultUniqueIdentifier(m_port));
    }
    // The two extra sockets are optional: if one cannot be opened it stays -1, run leaves it out
    // and sendNow sends nothing through it. Through them a packet can reach the client from
    // another port or from another address.
    uint16_t ignored = 0;
    m_sockOtherPort = openSocket(m_cfg.address, 0, ignored);
    m_sockOtherAddr = openSocket("127.0.0.2", 0, ignored);
    // The channels' passwords guard their files too.
    if (m_cfg.fileStore)
        for (const ChannelSpec &c : m_cfg.channels)
            if (!c.password.empty())
                m_cfg.fileStore->setChannelPassword(c.cid, c.password);
    // Zero point of now() and of the run-time limit. It has to be set before the thread starts,
    // since run() compares with it at once.
    m_startMs = steadyMs();
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

// A second call, as from the destructor after an explicit stop, finds no thread to join and
// descriptors that are already -1.
void LoopbackServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Closed after the join, because the thread still polls these descriptors until it ends, and a
    // closed number may be given to another file.
    for (int *fd : {&m_sock, &m_sockOtherPort, &m_sockOtherAddr}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_running = false;
    // Wakes tests that are blocked in waitUntil; with m_running false they stop waiting instead of
    // sitting out their time limit.
    m_changed.notify_all();
}

void LoopbackServer::run()
{
    uint8_t buf[2048];
    while (!m_stop) {
        // Measured on the steady clock even when the test brings its own, so a clock that stands
        // still does not keep the thread alive.
        if (steadyMs() - m_startMs > m_cfg.runTimeMs) {
            std::lock_guard lk(m_mutex);
            note("run time over, stopping");
            break;
        }
        // Filled without gaps from the open sockets, so an index into fds does not tell which
        // socket it is; the descriptor inside does.
        pollfd fds[3];
        int socks[3] = {m_sock, m_sockOtherPort, m_sockOtherAddr};
        nfds_t n = 0;
        for (int s : socks)
            if (s >= 0)
                fds[n++] = pollfd{s, POLLIN, 0};
        ::poll(fds, n, 5);
        for (nfds_t i = 0; i < n; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // At most 64 datagrams per socket and round, so that a burst on one socket cannot keep
            // the others and the timers waiting.
            for (int k = 0; k < 64; ++k) {
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                // MSG_TRUNC makes recvfrom return the real length even when the buffer is too
                // small: a datagram of 3000 bytes gives 3000 against 2048 and is counted but not
                // processed.
                ssize_t r = ::recvfrom(fds[i].fd, buf, sizeof buf, MSG_TRUNC,
                                       reinterpret_cast<sockaddr *>(&from), &fl);
                // Usually the queue is simply empty; other errors end the round for this socket in
                // the same way.
                if (r < 0)
                    break;
                if (size_t(r) > sizeof buf) {
                    ++m_arrived;
                    continue; // longer than any packet of the protocol
                }
                // Asked from the socket the datagram came in on, so the record shows which of the
                // local ports the client wrote to.
                sockaddr_in local{};
                socklen_t ll = sizeof local;
                ::getsockname(fds[i].fd, reinterpret_cast<sockaddr *>(&local), &ll);
                onDatagram(fds[i].fd, ntohs(local.sin_port), from, Bytes(buf, buf + r));
                // Raised after onDatagram has returned, so a count that includes this datagram
                // means that its handling is finished.
                ++m_arrived;
            }
        }
        // Runs after each round. As poll waits 5 ms at most, held datagrams, resends and the
        // silence check move on without any traffic.
        timers();
    }
    // Also reached when the run time is over, so waiting tests learn that nothing more will come.
    m_running = false;
    m_changed.notify_all();
}

// Odds of 0 and 1 are settled without drawing a number, so only rules with real odds advance the
// seeded sequence.
bool LoopbackServer::chance(double p)
{
    if (p <= 0)
        return false;
    if (p >= 1)
        return true;
    return std::uniform_real_distribution<double>(0, 1)(m_rng) < p;
}

// Returns the live session of an address or opens a new one. Forgotten sessions are passed over,
// so one address can own several entries over time. Sessions live behind pointers, which keeps the
// returned reference valid when m_sessions grows.
LoopbackServer::Session &LoopbackServer::sessionFor(const sockaddr_in &from)
{
    // A datagram after a long silence starts over even when the server
    // thread has not run its check yet.
    forgetSilentSessions();
    for (auto &s : m_sessions)
        if (!s->forgotten && sameAddr(s->addr, from))
            return *s;
    auto s = std::make_unique<Session>();
    s->addr = from;
    s->index = m_sessions.size();
    // Without this, a session opened for a released datagram would count as silent since time 0
    // and could be forgotten at the next check.
    s->lastHeard = now();
    m_sessions.push_back(std::move(s));
    note("new session " + std::to_string(m_sessions.size() - 1) + " from port " +
         std::to_string(ntohs(from.sin_port)));
    return *m_sessions.back();
}

void LoopbackServer::forgetSilentSessions()
{
    const uint64_t t = now();
    for (auto &sp : m_sessions) {
        Session &s = *sp;
        // The middle test protects the unsigned subtraction when a test's clock steps back: 500 -
        // 600 would wrap to an enormous silence. A silence of exactly the limit still counts as
        // alive.
        if (s.forgotten || t < s.lastHeard || t - s.lastHeard <= m_cfg.clientSilenceMs)
            continue;
        forgetSession(s, "silent for " + std::to_string(t - s.lastHeard) + " ms");
    }
}

void LoopbackServer::forgetSession(Session &s, const std::string &why)
{
    // Has to come before the model's leave below: deliver skips forgotten sessions, so the message
    // that the model addresses to the leaver itself is not queued any more.
    s.forgotten = true;
    // With both cleared, no copy of an earlier command or of initivexpand is left to send to an
    // address that may already belong to a new session.
    s.pending.clear();
    s.initivexpand.clear();
    note("session " + std::to_string(s.index) + " " + why + ", forgotten");
    // The others see the visit end as a time-out; the nickname is free again.
    if (s.loggedIn) {
        deliver(m_model->leave(s.index, 3, "connection lost"));
        syncLogins();
    }
    s.loggedIn = false;
}

// Null for an index out of range. Forgotten sessions are still returned, so a caller that wants to
// send has to check that itself; the lock must be held.
LoopbackServer::Session *LoopbackServer::sessionAt(size_t i) const
{
    return i < m_sessions.size() ? m_sessions[i].get() : nullptr;
}

void LoopbackServer::onDatagram(int, uint16_t localPort, const sockaddr_in &from, Bytes data)
{
    std::lock_guard lk(m_mutex);
    if ((ntohl(from.sin_addr.s_addr) >> 24) != 127)
        return; // only loopback peers
    // Byte 17 is the step of an INIT1 packet, so this is the start of a handshake. A session that
    // has not passed step 4 is kept, and handleInit decides whether the step is a repeat; one that
    // has passed it gives way only with newSessionOnNewHandshake or after a refused login.
    if (data.size() > 17 && data[12] == wire::kClientInitTypeByte && data[17] == 0) {
        for (auto &sp : m_sessions) {
            if (sp->forgotten || !sameAddr(sp->addr, from))
                continue;
            // Whatever the setting: a refused session cannot go on, and its
            // finished handshake and key agreement would swallow the new
            // one (a client retrying after it improved its identity or got
            // the password would never be answered).
            if (sp->loginRefused)
                forgetSession(*sp, "refused at login, started a new handshake");
            else if (m_cfg.newSessionOnNewHandshake && sp->step4Ok)
                forgetSession(*sp, "started a new handshake");
        }
    }
    Session &s = sessionFor(from);
    // Set before the fault rules, so a datagram that the drop rule discards still shows that the
    // client is alive.
    s.lastHeard = now();
    // A datagram too short for a header gets type 0xff and no fault rule; it still reaches
    // process, which records it.
    uint8_t type = data.size() >= wire::kInHeader ? (data[12] & 0x0f) : 0xff;
    const FaultRule rule = type < wire::kTypeCount ? m_cfg.faults.fromClient[type] : FaultRule{};
    auto &inARow = m_dropsInARow[{1, type}];
    // The cap guarantees progress: with maxDropsInARow at 2, a third datagram of the type gets
    // through even when the drop chance is 1. Incoming and outgoing runs are counted apart, by the
    // 1 or 0 in the key.
    if (chance(rule.drop) && inARow < m_cfg.faults.maxDropsInARow) {
        ++inARow;
        // Datagrams that are let through are recorded by process; a dropped one never gets there
        // and has to be recorded here.
        DatagramRecord rec;
        rec.dir = Direction::FromClient;
        rec.timeMs = now();
        rec.localPort = localPort;
        rec.peerPort = ntohs(from.sin_port);
        rec.bytes = data;
        rec.type = type;
        rec.dropped = true;
        m_records.push_back(std::move(rec));
        return;
    }
    inARow = 0;
    int copies = chance(rule.duplicate) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        // A fixed delay takes precedence, and the reorder chance is then not drawn at all.
        // Otherwise each copy draws its own, so a duplicate may arrive at once while the first
        // copy is held.
        if (rule.delayMs > 0 || chance(rule.reorder)) {
            m_held.push_back(Held{Direction::FromClient,
                                  steadyMs() + (rule.delayMs ? rule.delayMs : kReorderHoldMs),
                                  rule.delayMs == 0, from, Source::Main, localPort, data});
            continue;
        }
        process(s, data, localPort);
        // Anything held for reordering goes right after its successor.
        // Taken out first: processing may hold back new datagrams.
        for (Held &h : takeHeld([](const Held &h) {
                 return h.dir == Direction::FromClient && h.afterNext;
             }))
            process(sessionFor(h.peer), std::move(h.data), h.localPort);
    }
    m_changed.notify_all();
}

std::vector<LoopbackServer::Held>
LoopbackServer::takeHeld(const std::function<bool(const Held &)> &due)
{
    std::vector<Held> out;
    // Taken entries come out in the order in which they were held, and the rest keep theirs. erase
    // returns the next element, which is why the iterator moves on only in the other branch.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (due(*it)) {
            out.push_back(std::move(*it));
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// Just the low 16 bits of an id travel, so the generation is taken that puts the full id nearest
// to the reference. With ref 65534 and pid 3, generation 0 is 65531 away, while generation 1 gives
// 65539, only 5 away, and wins.
uint32_t LoopbackServer::incomingGeneration(Session &s, uint8_t type, uint16_t pid)
{
    // Commands are measured from the next one to deliver, since repeats and late packets gather
    // around it; the other types from the newest packet that opened.
    int64_t ref = (type == wire::kCommand || type == wire::kCommandLow)
                      ? int64_t(s.nextDeliver[type - wire::kCommand])
                      : s.inLast[type];
    if (ref < 0)
        return 0;
    int64_t g = ref >> 16;
    int64_t best = -1, bestDist = INT64_MAX;
    for (int64_t cand = g - 1; cand <= g + 1; ++cand) {
        // Generations below 0 do not exist, so near the start only the current and the next one
        // are compared.
        if (cand < 0 || cand > int64_t(UINT32_MAX))
            continue;
        int64_t full = (cand << 16) | pid;
        int64_t d = full > ref ? full - ref : ref - full;
        if (d < bestDist) {
            bestDist = d;
            best = cand;
        }
    }
    return uint32_t(best);
}

// Writes one record per datagram, opened or not, and acts only on those that opened. It can run
// for a datagram just received or for a held one that is released later.
void LoopbackServer::process(Session &s, Bytes data, uint16_t localPort)
{
    DatagramRecord rec;
    rec.dir = Direction::FromClient;
    rec.timeMs = now();
    rec.localPort = localPort;
    rec.peerPort = ntohs(s.addr.sin_port);
    // Copied first, because opening works in place on `data`; the record thus keeps the bytes as
    // they arrived, and `plain` gets the opened payload.
    rec.bytes = data;
    if (data.size() < wire::kInHeader) {
        m_records.push_back(std::move(rec));
        return;
    }
    uint8_t type = data[12] & 0x0f;
    uint16_t pid = wire::be16(data.data() + 8);
    rec.type = type;
    rec.flags = data[12] & 0xf0;
    rec.packetId = pid;
    if (type >= wire::kTypeCount) {
        m_records.push_back(std::move(rec));
        return;
    }
    // The handshake comes before any key exists, so these packets count as opened without a check.
    if (type == wire::kInit1) {
        rec.opened = true;
        rec.plain.assign(data.begin() + std::min<size_t>(data.size(), 13), data.end());
        m_records.push_back(std::move(rec));
        handleInit(s, data);
        return;
    }
    uint32_t gen = incomingGeneration(s, type, pid);
    rec.generation = gen;
    bool plain = data[12] & wire::kUnencrypted;
    bool ok = false;
    if (plain) {
        // A packet without encryption must carry the session's 8-byte tag, and commands are not
        // accepted in this form at all.
        ok = s.crypto && type != wire::kCommand && type != wire::kCommandLow &&
             std::memcmp(data.data(), s.tag.data(), 8) == 0;
    } else if (type == wire::kCommand && pid == 0 && gen == 0) {
        // The first command arrives before a key has been agreed, so it is sealed with the fixed
        // key and nonce that both sides know.
        wire::KeyNonce kn;
        std::memcpy(kn.data(), transportconstants::FIXED_KEY_NONCE.data(), kn.size());
        ok = wire::openClientPacket(data, kn);
    } else if (s.crypto) {
        // Key and nonce depend on type, generation and packet id. If incomingGeneration picks the
        // wrong generation the packet does not open, and it is recorded as such.
        ok = wire::openClientPacket(
            data, wire::keyNonce(wire::kDirectionToServer, type, gen, s.seed, pid));
    }
    rec.opened = ok;
    if (ok)
        rec.plain.assign(data.begin() + wire::kInHeader, data.end());
    m_records.push_back(std::move(rec));
    if (!ok)
        return;
    // Advanced only by packets that opened, so a damaged id cannot shift the reference for later
    // generations. An older packet does not move it back.
    int64_t full = (int64_t(gen) << 16) | pid;
    if (full > s.inLast[type])
        s.inLast[type] = full;

    switch (type) {
    case wire::kCommand:
    case wire::kCommandLow:
        handleCommandPacket(s, type, pid, gen, std::move(data));
        break;
    case wire::kPing:
        if (!m_cfg.faults.stopPongs)
            sendAnswer(s, wire::kPong, pid);
        break;
    case wire::kAck:
    case wire::kAckLow:
        // The payload must be exactly the two bytes of the acknowledged id. The kind of
        // acknowledgement tells which of the two command types it is for.
        if (data.size() == wire::kInHeader + 2) {
            uint8_t acked = type == wire::kAck ? wire::kCommand : wire::kCommandLow;
            uint16_t apid = wire::be16(data.data() + wire::kInHeader);
            // The acknowledged id belongs to the generation nearest our counter.
            for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
                if (it->first.first == acked && uint16_t(it->first.second) == apid) {
                    s.pending.erase(it);
                    break;
                }
            }
        }
        break;
    case wire::kVoice:
    case wire::kVoiceWhisper:
        relayVoice(s, type, data);
        break;
    default:
        break; // pongs are only recorded
    }
}

// Rebuilds a client's packet for the listeners: the talker's client id is put in, and a whisper's
// list of targets is taken out, so a listener does not learn who else was addressed.
void LoopbackServer::relayVoice(Session &from, uint8_t type, const Bytes &packet)
{
    if (!from.loggedIn || !m_cfg.relayVoice)
        return;
    uint8_t flags = packet[12] & 0xf0;
    // On voice packets these flag bits have other meanings than on commands: a count byte after
    // the codec, a byte behind the voice data, and a whisper to a group instead of to listed ids.
    bool count = flags & wire::kFragment;
    bool trailing = flags & wire::kCompressed;
    bool group = flags & wire::kClientCommandBit;
    size_t pos = wire::kInHeader + 3 + (count ? 1 : 0); // after voice id, codec, count byte
    if (packet.size() < pos + (trailing ? 1 : 0))
        return; // too short for its own flags
    WhisperRecord whisper;
    if (type == wire::kVoiceWhisper) {
        if (group) {
            // One byte of type, one of mode and eight of target id. As with the other length
            // checks here, it has to stand before the reads that it covers.
            if (packet.size() < pos + 10)
                return;
            whisper.group = true;
            whisper.groupType = packet[pos];
            whisper.groupMode = packet[pos + 1];
            // Most significant byte first: each round shifts the value by 8 and adds a byte, so
            // seven zero bytes and a 5 give 5.
            for (int b = 0; b < 8; ++b)
                whisper.groupTarget = (whisper.groupTarget << 8) | packet[pos + 2 + b];
            pos += 10; // group whisper type, target mode, target id
        } else {
            if (packet.size() < pos + 2)
                return;
            // Each count is a single byte, so the lists take at most 255 * 8 + 255 * 2 = 2550
            // bytes and the sum below cannot overflow.
            size_t nch = packet[pos], ncl = packet[pos + 1];
            pos += 2;
            if (packet.size() < pos + 8 * nch + 2 * ncl)
                return;
            for (size_t i = 0; i < nch; ++i) {
                uint64_t cid = 0;
                for (int b = 0; b < 8; ++b)
                    cid = (cid << 8) | packet[pos + 8 * i + b];
                whisper.channels.push_back(cid);
            }
            pos += 8 * nch;
            for (size_t i = 0; i < ncl; ++i)
                whisper.clients.push_back(wire::be16(packet.data() + pos + 2 * i));
            pos += 2 * ncl;
        }
    }
    size_t end = packet.size() - (trailing ? 1 : 0);
    // Equality passes on purpose of the comparison: a packet without any voice data is relayed
    // like the others. Only a start behind the end is given up, as copying that range would be
    // invalid.
    if (pos > end)
        return;
    std::set<size_t> whisperTo;
    // The whisper's hearers are worked out once, before the loop over the sessions; normal voice
    // is decided there, by channel.
    if (type == wire::kVoiceWhisper)
        whisperTo = routeWhisper(from, from.index, from.clid, std::move(whisper));
    else
        noteTalking(from.index);
    // Voice id, talker, codec, count byte, data, trailing byte.
    Bytes out;
    out.insert(out.end(), packet.begin() + 13, packet.begin() + 15);
    // High byte first: client id 258 goes out as 1 and 2.
    out.push_back(uint8_t(from.clid >> 8));
    out.push_back(uint8_t(from.clid));
    out.insert(out.end(), packet.begin() + 15, packet.begin() + 16 + (count ? 1 : 0));
    out.insert(out.end(), packet.begin() + pos, packet.begin() + end);
    if (trailing)
        out.push_back(packet.back());
    // The group bit and the unencrypted bit of the incoming packet are not handed on; protect sets
    // the latter itself where it is wanted.
    uint8_t tb = type | (flags & (wire::kFragment | wire::kCompressed));
    for (auto &o : m_sessions) {
        Session &to = *o;
        if (&to == &from || !to.loggedIn || to.forgotten)
            continue;
        uint64_t toChannel = m_model->channelOf(to.index);
        bool hears = type == wire::kVoice ? toChannel == m_model->channelOf(from.index)
                                          : whisperTo.count(to.index) > 0;
        if (!hears)
            continue;
        uint16_t pid;
        uint32_t gen;
        // Each listener has its own counter and keys, so the same payload is numbered and
        // protected anew for each. Voice is not entered in `pending`, so a lost packet is not
        // repeated.
        nextOutId(to, type, pid, gen);
        Protection prot = m_cfg.plainVoice ? Protection::Plain : Protection::Derived;
        transmit(to, protect(to, tb, pid, gen, out, prot), out, Source::Main);
    }
}

// Acknowledgements and pongs look alike: the two-byte id of the packet they answer, sent under an
// id of their own type. They are not kept for resending; a client that misses an acknowledgement
// repeats its command, which is then acknowledged again.
void LoopbackServer::sendAnswer(Session &s, uint8_t type, uint16_t pid)
{
    uint8_t payload[2];
    wire::putBe16(payload, pid);
    uint16_t opid;
    uint32_t ogen;
    nextOutId(s, type, opid, ogen);
    Protection prot = m_cfg.plainControl ? Protection::Plain : Protection::Derived;
    uint8_t tb = type | (prot == Protection::Plain ? wire::kUnencrypted : 0);
    Bytes plainPayload(payload, payload + 2);
    transmit(s, protect(s, tb, opid, ogen, plainPayload, prot), plainPayload, Source::Main);
}

// Acknowledges a packet, files it under its full id and delivers commands strictly in order within
// their type. One missing packet holds back all later ones of that type until it arrives.
void LoopbackServer::handleCommandPacket(Session &s, uint8_t type, uint16_t pid, uint32_t gen,
                                         Bytes packet)
{
    size_t idx = type - wire::kCommand;
    uint64_t full = (uint64_t(gen) << 16) | pid;
    bool initial = type == wire::kCommand && full == 0;
    // Packet 0 gets no acknowledgement, since initivexpand is the reply to it. Without the
    // session's keys an acknowledgement could not be protected either.
    if (!initial && !m_cfg.faults.stopAcking && s.crypto)
        sendAnswer(s, type == wire::kCommand ? wire::kAck : wire::kAckLow, pid);
    if (full < s.nextDeliver[idx] || s.inBuf[idx].count(full))
        return; // duplicate: acknowledged again above, delivered once
    s.inBuf[idx].emplace(full, std::move(packet));

    auto &buf = s.inBuf[idx];
    while (true) {
        auto first = buf.find(s.nextDeliver[idx]);
        if (first == buf.end())
            break;
        const Bytes &p0 = first->second;
        // Both flags are copied out now, because the packet that p0 refers to is erased further
        // down, before they are used for the last time.
        bool fragmented = p0[12] & wire::kFragment;
        bool compressed = p0[12] & wire::kCompressed;
        uint64_t last = s.nextDeliver[idx];
        // The first and the last packet of a split command carry the fragment flag, those between
        // do not. With ids 5 (flag), 6 and 7 (flag), last becomes 7; while 6 is missing the search
        // stops there, and everything stays in the buffer.
        if (fragmented) {
            bool complete = false;
            for (uint64_t id = last + 1;; ++id) {
                auto it = buf.find(id);
                if (it == buf.end())
                    break;
                if (it->second[12] & wire::kFragment) {
                    last = id;
                    complete = true;
                    break;
                }
            }
            if (!complete)
                break;
        }
        Bytes joined;
        for (uint64_t id = s.nextDeliver[idx]; id <= last; ++id) {
            const Bytes &p = buf[id];
            joined.insert(joined.end(), p.begin() + wire::kInHeader, p.end());
            // Must follow the copy above, as p refers into the map.
            buf.erase(id);
        }
        // Moved on before decoding and delivery, so a command that cannot be decompressed is
        // skipped instead of blocking the queue, and a repeat of these packets counts as a
        // duplicate.
        s.nextDeliver[idx] = last + 1;
        std::string text;
        if (compressed) {
            auto t = decompressText(joined, fragmented ? kMaxMergedDecompressed
                                                       : kMaxSingleDecompressed);
            if (!t) {
                note("undecodable compressed command from session " + std::to_string(s.index));
                continue;
            }
            text = std::move(*t);
        } else {
            text.assign(joined.begin(), joined.end());
        }
        deliverCommand(s, std::move(text));
    }
}

void LoopbackServer::deliverCommand(Session &s, std::string text)
{
    ServerCommand cmd = ServerCommand::parse(text);
    // Stored before onCommand runs: sendLogin takes the clientinit from the end of this list.
    s.commands.push_back(cmd);
    note("session " + std::to_string(s.index) + " command " + cmd.name + " (" +
         std::to_string(text.size()) + " bytes)");
    onCommand(s, cmd);
    m_changed.notify_all();
}

// Answers the client's steps 0 and 2 with 1 and 3. A right step 4 brings either a further puzzle
// as step 5 or the key agreement. Datagrams that do not fit the current state get no reply, so the
// client has to repeat or start over.
void LoopbackServer::handleInit(Session &s, const Bytes &data)
{
    auto ci = wire::parseClientInit(data);
    if (!ci) {
        note("invalid client INIT1 ignored");
        return;
    }
    s.version = ci->version;
    int step = ci->step;
    // A repeat has the same step and the same bytes as the datagram answered last. The same step
    // with other bytes is a new attempt and goes through the checks below.
    bool repeat = step == s.lastReplyTo && data == s.lastClientInit;
    // Stands before the repeat handling, so the chosen step stays unanswered however often the
    // client sends it.
    if (step == m_cfg.ignoreClientStep)
        return;
    if (repeat) {
        // A lost answer: the very same reply again.
        if (step == 4 && s.step4Ok && !s.initivexpand.empty() && !s.clientinitSeen) {
            // The answer to an accepted step 4 is a command, not an INIT1 packet, so it is kept
            // apart from lastReply.
            transmit(s, s.initivexpand, {}, Source::Main);
            return;
        }
        if (m_cfg.answerRepeatedSteps && !s.lastReply.empty())
            transmit(s, s.lastReply, {}, Source::Main);
        return;
    }
    // Remembers the datagram and its reply, so that a repeat gets the same bytes. If refuseAtStep
    // names this reply, an error goes out in its place; callers that already pass an error give -1
    // to keep their own.
    auto reply = [&](Bytes packet, int replyStep) {
        s.lastStep = step;
        s.lastReplyTo = step;
        s.lastClientInit = data;
        if (replyStep > 0 && m_cfg.refuseAtStep == replyStep)
            packet = wire::initError(uint16_t(replyStep), uint8_t(replyStep), m_cfg.refuseStatus);
        s.lastReply = packet;
        transmit(s, std::move(packet), {}, Source::Main);
    };
    // Draws a new puzzle, keeps what step 4 is compared with and returns the packet. Above
    // maxCheckedLevel the answer is not computed, which spares the server the work, but step 4
    // then accepts no answer at all.
    auto makePuzzle = [&](uint8_t replyStep, int32_t level) {
        wire::makePuzzle(s.px, s.pn);
        // Has to replace the modulus before the answer is computed and the packet is built, as
        // both use it.
        if (m_cfg.modulus)
            s.pn = *m_cfg.modulus;
        s.level = level;
        wire::randomBytes(s.serverData.data(), s.serverData.size());
        s.answer.reset();
        if (level <= m_cfg.maxCheckedLevel)
            s.answer = wire::puzzleAnswer(s.px, s.pn, level);
        Bytes p = wire::initPuzzle(replyStep, replyStep, s.px, s.pn, level, s.serverData);
        // Leaves out the 12 bytes in front of the puzzle, so that the rest can be compared
        // directly with the start of the client's step 4 data.
        s.puzzle232.assign(p.begin() + 12, p.end());
        return p;
    };

    switch (step) {
    case 0:
        if (ci->data.size() != 16)
            return;
        // A minimum of 0 switches this check off.
        if (m_cfg.minInitVersion && ci->version < m_cfg.minInitVersion) {
            reply(wire::initError(1, 1, 0x020a), -1);
            return;
        }
        // A step 0 with new bytes draws a new cookie, which makes the earlier one useless for step
        // 2.
        wire::randomBytes(s.cookie.data(), s.cookie.size());
        reply(wire::initStep1(1, s.cookie), 1);
        break;
    case 2:
        // Accepted only directly after step 0 and with the cookie from step 1. The length is
        // tested before the 20 bytes are compared.
        if (s.lastStep != 0 || ci->data.size() != 20 ||
            std::memcmp(ci->data.data(), s.cookie.data(), 20) != 0) {
            note("step 2 without the cookie ignored");
            return;
        }
        reply(makePuzzle(3, m_cfg.puzzleLevel), 3);
        break;
    case 4: {
        // 2 is the normal case. 4 occurs when a step 5 reply has asked for another puzzle, which
        // the client again answers with step 4.
        if (s.lastStep != 2 && s.lastStep != 4)
            return;
        // 232 bytes of puzzle and 64 of answer make 296; the text behind them is the clientinitiv
        // command. The length test has to stay first, because the comparisons read up to that
        // point.
        if (ci->data.size() < 296 ||
            !std::equal(s.puzzle232.begin(), s.puzzle232.end(), ci->data.begin()) ||
            !s.answer ||
            !std::equal(s.answer->begin(), s.answer->end(), ci->data.begin() + 232)) {
            note("step 4 with a wrong puzzle answer ignored");
            return;
        }
        std::string text(ci->data.begin() + 296, ci->data.end());
        // Handled here because a step 5 reply is otherwise sent only when further levels are
        // configured.
        if (m_cfg.refuseAtStep == 5) {
            reply(wire::initError(5, 5, m_cfg.refuseStatus), -1);
            return;
        }
        // With levels {3, 5} the client gets two step 5 puzzles; its third right step 4 finds
        // step5Next at 2 and goes on.
        if (s.step5Next < m_cfg.step5Levels.size()) {
            int32_t lvl = m_cfg.step5Levels[s.step5Next++];
            reply(makePuzzle(5, lvl), 5);
            return;
        }
        // Set by hand because reply() is not called on this path. The remembered datagram lets a
        // repeated step 4 be recognised, which then brings initivexpand again.
        s.lastStep = 4;
        s.lastReplyTo = 4;
        s.step4Ok = true;
        s.lastClientInit = data;
        // The init command travels twice (here and as command 0): one copy counts.
        if (!s.initiv && s.nextDeliver[0] == 0) {
            // With id 0 counted as delivered, a copy that arrives later as command packet 0 is
            // dropped as a duplicate; one already waiting in the buffer is removed.
            s.nextDeliver[0] = 1;
            s.inBuf[0].erase(0);
            deliverCommand(s, text);
        }
        // Needed when packet 0 was delivered before step 4: onCommand then kept the command but
        // did not start, as step4Ok was not yet set. Otherwise the crypto is running already and
        // nothing happens.
        if (s.initiv && !s.crypto)
            startCrypto(s);
        break;
    }
    default:
        note("client INIT1 step " + std::to_string(step) + " ignored");
        break;
    }
}

// A removed avatar is announced: its client's client_flag_avatar becomes
// empty for everyone, as the server does after "ftdeletefile".
void LoopbackServer::announceDeletedAvatars(Session &s, const ServerCommand &cmd)
{
    // Avatars are files of channel 0, so a deletion in another channel has nothing to announce.
    if (cmd.name != "ftdeletefile" || cmd.get("cid").value_or("") != "0" || !m_model)
        return;
    const std::string prefix = "/avatar_";
    for (size_t r = 0; r < cmd.records.size(); ++r) {
        const std::string name = cmd.get("name", r).value_or("");
        // rfind with position 0 tests the start only: "/avatar_abc" passes and leaves "abc" as the
        // unique id, "/icon_1" is skipped.
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::string uid = name.substr(prefix.size());
        // The bare name "/avatar_" stands for the asker's own avatar.
        if (uid.empty() && m_model->loggedIn(s.index))
            uid = m_model->uniqueId(s.index);
        // The same unique id may be connected more than once, so the loop does not stop at the
        // first match. The test for an empty id keeps clients without one from matching.
        for (const LiveModel::Known &k : m_model->knownClients())
            if (!uid.empty() && k.uid == uid)
                deliver(m_model->scriptUpdateClient(k.clid, {{"client_flag_avatar", ""}}));
    }
}

// Order decides who answers. Before login only clientinitiv and clientinit have an effect.
// Afterwards come scripted refusals and silences, then the handlers, each returning true when it
// has taken the command, and finally the live model. A new handler must stand before the model,
// which lets unknown commands through to the plain "ok".
void LoopbackServer::onCommand(Session &s, const ServerCommand &cmd)
{
    if (cmd.name == "clientinitiv") {
        // A second clientinitiv is ignored, so the keys of a running session do not change.
        if (s.initiv)
            return;
        s.initiv = cmd;
        if (s.step4Ok && !s.crypto)
            startCrypto(s);
        return;
    }
    if (cmd.name == "clientinit") {
        // Noted even when autoLogin is off, so initivexpand is no longer repeated while the test
        // answers the login itself.
        s.clientinitSeen = true;
        if (m_cfg.autoLogin && !s.loggedIn)
            sendLogin(s);
        return;
    }
    if (cmd.name == "clientdisconnect" && s.loggedIn && m_cfg.autoLogin) {
        deliver(m_model->leave(s.index, 8, cmd.get("reasonmsg").value_or("")));
        syncLogins();
        return;
    }
    if (!s.loggedIn)
        return; // never an error answer while the client is still connecting
    // Scripted refusals come first and leave the model alone.
    auto scripted = m_failNext.find(cmd.name);
    if (scripted != m_failNext.end() && !scripted->second.empty()) {
        // Refusals for one command name are used up in the order in which failNext added them, one
        // per command.
        Refusal r = scripted->second.front();
        scripted->second.pop_front();
        answer(s, cmd, r);
        return;
    }
    auto unanswered = m_unanswered.find(cmd.name);
    if (unanswered != m_unanswered.end() && unanswered->second > 0) {
        // Each swallowed command lowers the count; at 0 the name is answered normally again.
        --unanswered->second;
        return;
    }
    bool hasCode = false;
    // The return code may stand in any record of the command, not just the first.
    for (size_t r = 0; r < cmd.records.size(); ++r)
        hasCode = hasCode || cmd.has("return_code", r);
    // The prepared error waits for a command that asks for an answer; commands without a return
    // code pass by and do not use it up.
    if (m_nextError && hasCode && m_cfg.autoAnswer) {
        Refusal r = *m_nextError;
        m_nextError.reset();
        answer(s, cmd, r);
        return;
    }
    if (answerQuery(s, cmd))
        return;
    if (m_cfg.fileStore)
        if (auto reply = m_cfg.fileStore->handle(
                cmd, m_model != nullptr && m_model->loggedIn(s.index) ? m_model->uniqueId(s.index) : std::string())) {
            // Queued before the answer, so the client has the data when the closing "error" line
            // tells it that the request is done.
            for (const std::string &text : reply->commands)
                queueCommand(s, text, wire::kCommand);
            answer(s, cmd, reply->refusal);
            if (!reply->refusal)
                announceDeletedAvatars(s, cmd);
            return;
        }
    if (handlePermissions(s, cmd))
        return;
    if (handleServerLog(s, cmd))
        return;
    // The handlers from here on change or read the live picture of the server. With liveModel off
    // they are skipped, and a command that gets this far is merely acknowledged.
    if (m_cfg.liveModel && handleGroups(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleChannelAdmin(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleChat(s, cmd))
        return;
    if (m_cfg.liveModel && handleBans(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleServerQueryLogin(s, cmd))
        return;
    if (m_cfg.liveModel && handlePasswordChecks(s, cmd))
        return;
    if (m_cfg.liveModel && handleComplaints(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleClientDatabase(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleTokens(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleTempPasswords(s, s.index, cmd))
        return;
    if (m_cfg.liveModel && handleClientIds(s, cmd))
        return;
    if (m_cfg.liveModel && handleUidFromClid(s, cmd))
        return;
    if (m_cfg.liveModel) {
        LiveModel::Answer a = m_model->apply(s.index, cmd);
        // The notifications go into the same ordered queue ahead of the answer, so the client
        // already has the change when it reads "ok".
        deliver(a.out);
        // A command can end a visit, a kick for instance, so the sessions' own login flags are
        // refreshed from the model.
        syncLogins();
        noteChannelOccupancy();
        if (a.refusal) {
            answer(s, cmd, a.refusal);
            return;
        }
    }
    // Also reached by commands that the model does not know, as a.known is not consulted; they get
    // the success answer too.
    if (m_cfg.autoAnswer)
        answer(s, cmd, std::nullopt);
}

namespace {

// Virtual-server variables a real server reports that the loopback login
// leaves out, with the values of a freshly made server. Secrets (password,
// key pair, privilege key) are never reported.
const Properties &defaultServerVariables()
{
    // Built once on first use and not changed afterwards; answerQuery works on a copy and lays the
    // server's current properties over it.
    static const Properties table = {
        // The server's own value replaces this one (ServerConfig::uniqueIdentifier).
        {"virtualserver_unique_identifier", ""},
        {"virtualserver_name", "Loopback Server"},
        {"virtualserver_welcomemessage", ""},
        {"virtualserver_platform", "Linux"},
        {"virtualserver_version", "3.0.0 [Build: 1500000000]"},
        {"virtualserver_maxclients", "32"},
        {"virtualserver_clientsonline", "1"},
        {"virtualserver_channelsonline", "1"},
        {"virtualserver_created", "1500000000"},
        {"virtualserver_uptime", "3600"},
        {"virtualserver_codec_encryption_mode", "0"},
        {"virtualserver_hostmessage", ""},
        {"virtualserver_hostmessage_mode", "0"},
        {"virtualserver_filebase", "files/virtualserver_1"},
        {"virtualserver_default_server_group", "8"},
        {"virtualserver_default_channel_group", "8"},
        {"virtualserver_flag_password", "0"},
        {"virtualserver_default_channel_admin_group", "5"},
        {"virtualserver_max_download_total_bandwidth", "18446744073709551615"},
        {"virtualserver_max_upload_total_bandwidth", "18446744073709551615"},
        {"virtualserver_hostbanner_url", ""},
        {"virtualserver_hostbanner_gfx_url", ""},
        {"virtualserver_hostbanner_gfx_interval", "0"},
        {"virtualserver_complain_autoban_count", "5"},
        {"virtualserver_complain_autoban_time", "1200"},
        {"virtualserver_complain_remove_time", "3600"},
        {"virtualserver_min_clients_in_channel_before_forced_silence", "100"},
        {"virtualserver_priority_speaker_dimm_modificator", "-18.0000"},
        {"virtualserver_id", "1"},
        {"virtualserver_antiflood_points_tick_reduce", "5"},
        {"virtualserver_antiflood_points_needed_command_block", "150"},
        {"virtualserver_antiflood_points_needed_ip_block", "250"},
        {"virtualserver_client_connections", "1"},
        {"virtualserver_query_client_connections", "0"},
        {"virtualserver_hostbutton_tooltip", ""},
        {"virtualserver_hostbutton_url", ""},
        {"virtualserver_hostbutton_gfx_url", ""},
        {"virtualserver_queryclientsonline", "0"},
        {"virtualserver_download_quota", "18446744073709551615"},
        {"virtualserver_upload_quota", "18446744073709551615"},
        {"virtualserver_month_bytes_downloaded", "0"},
        {"virtualserver_month_bytes_uploaded", "0"},
        {"virtualserver_total_bytes_downloaded", "0"},
        {"virtualserver_total_bytes_uploaded", "0"},
        {"virtualserver_port", "9987"},
        {"virtualserver_autostart", "1"},
        {"virtualserver_machine_id", ""},
        {"virtualserver_needed_identity_security_level", "8"},
        {"virtualserver_log_client", "0"},
        {"virtualserver_log_query", "0"},
        {"virtualserver_log_channel", "0"},
        {"virtualserver_log_permissions", "1"},
        {"virtualserver_log_server", "0"},
        {"virtualserver_log_filetransfer", "0"},
        {"virtualserver_min_client_version", "0"},
        {"virtualserver_name_phonetic", ""},
        {"virtualserver_icon_id", "0"},
        {"virtualserver_reserved_slots", "0"},
        {"virtualserver_total_packetloss_speech", "0.0000"},
        {"virtualserver_total_packetloss_keepalive", "0.0000"},
        {"virtualserver_total_packetloss_control", "0.0000"},
        {"virtualserver_total_packetloss_total", "0.0000"},
        {"virtualserver_total_ping", "0.0000"},
        {"virtualserver_ip", ""},
        {"virtualserver_weblist_enabled", "1"},
        {"virtualserver_ask_for_privilegekey", "0"},
        {"virtualserver_hostbanner_mode", "0"},
        {"virtualserver_default_temp_channel_delete_delay", "0"},
    };
    return table;
}

// The connection values of a client that "getconnectioninfo" reports: per
// packet type with the totals (the client adds other clients' totals up
// itself, and reads its own connection's loss totals) and the values
// without a type. The client reads the own client's answer by name in a
// fixed order (address, port, the four outgoing losses, the idle time) and
// warns of a protocol mismatch for a value it finds before the last one it
// read, so the keys stand in that order.
const std::vector<std::string> &connectionInfoKeys()
{
    // Built once. The list comes to 48 keys: 5 single ones, 6 groups of four, the idle time, 4
    // more groups of four and the 2 file transfer rates.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {"connection_ping", "connection_ping_deviation", "connection_connected_time",
                                      "connection_client_ip", "connection_client_port"};
        // Appends the four suffixes to each base, so "connection_packets_sent_" becomes four keys
        // that end in speech, keepalive, control and total.
        auto perType = [&k](std::initializer_list<const char *> bases) {
            for (const char *base : bases)
                for (const char *type : {"speech", "keepalive", "control", "total"})
                    k.push_back(std::string(base) + type);
        };
        perType({"connection_packets_sent_", "connection_bytes_sent_", "connection_packets_received_",
                 "connection_bytes_received_", "connection_server2client_packetloss_",
                 "connection_client2server_packetloss_"});
        k.push_back("connection_idle_time");
        perType({"connection_bandwidth_sent_last_second_", "connection_bandwidth_sent_last_minute_",
                 "connection_bandwidth_received_last_second_", "connection_bandwidth_received_last_minute_"});
        for (const char *key : {"connection_filetransfer_bandwidth_sent", "connection_filetransfer_bandwidth_received"})
            k.push_back(key);
        return k;
    }();
    return keys;
}

// Replaces a value where it stands, so the order of the keys survives an override; only a new key
// goes to the end.
void putValue(Properties &props, const std::string &key, const std::string &value)
{
    for (auto &[k, v] : props)
        if (k == key) {
            v = value;
            return;
        }
    props.emplace_back(key, value);
}

} // namespace

// Requests for server and connection data. True means that the command has been dealt with, answer
// included; false passes it on to the next handler.
bool LoopbackServer::answerQuery(Session &s, const ServerCommand &cmd)
{
    if (cmd.name == "servergetvariables") {
        // The defaults come first and the server's own properties replace them key by key, so an
        // edited name shows up here too.
        Properties vars = defaultServerVariables();
        for (const auto &[k, v] : m_model->serverProperties())
            putValue(vars, k, v);
        CommandText t("notifyserverupdated");
        for (const auto &[k, v] : vars)
            t.add(k, v);
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (cmd.name == "serverrequestconnectioninfo") {
        // The server's side of this session: what it sent is the client's
        // received and the other way round; the client shows the server's words.
        uint16_t port = ntohs(s.addr.sin_port);
        unsigned long long packetsSent = 0, bytesSent = 0, packetsReceived = 0, bytesReceived = 0;
        // Counted from the record list each time instead of being kept as a running total.
        // Datagrams that a fault rule dropped are left out.
        for (const DatagramRecord &r : m_records) {
            if (r.peerPort != port || r.dropped)
                continue;
            if (r.dir == Direction::ToClient) {
                ++packetsSent;
                bytesSent += r.bytes.size();
            } else {
                ++packetsReceived;
                bytesReceived += r.bytes.size();
            }
        }
        // Whole seconds, rounded down: 2500 ms give 2.
        const unsigned long long seconds = (now() - s.loggedInAtMs) / 1000;
        Properties values = {{"connection_filetransfer_bandwidth_sent", "0"},
                             {"connection_filetransfer_bandwidth_received", "0"},
                             {"connection_filetransfer_bytes_sent_total", "0"},
                             {"connection_filetransfer_bytes_received_total", "0"},
                             {"connection_packets_sent_total", std::to_string(packetsSent)},
                             {"connection_bytes_sent_total", std::to_string(bytesSent)},
                             {"connection_packets_received_total", std::to_string(packetsReceived)},
                             {"connection_bytes_received_total", std::to_string(bytesReceived)},
                             {"connection_bandwidth_sent_last_second_total", "0"},
                             {"connection_bandwidth_sent_last_minute_total", "0"},
                             {"connection_bandwidth_received_last_second_total", "0"},
                             {"connection_bandwidth_received_last_minute_total", "0"},
                             {"connection_connected_time", std::to_string(seconds)},
                             {"connection_packetloss_total", "0.0000"},
                             {"connection_ping", "0"}};
        for (const auto &[k, v] : m_cfg.serverConnectionInfo)
            putValue(values, k, v);
        CommandText t("notifyserverconnectioninfo");
        for (const auto &[k, v] : values)
            t.add(k, v);
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (cmd.name == "getconnectioninfo") {
        // Only clients with a session have connection values, so a fake client is refused like an
        // unknown id. A missing clid, or one that is no number, reads as 0.
        auto who = m_model->sessionOf(uint16_t(std::strtoul(cmd.get("clid").value_or("0").c_str(), nullptr, 10)));
        Session *w = who ? sessionAt(*who) : nullptr;
        if (!w) {
            answer(s, cmd, Refusal{0x0200, "invalid clientID", {}, {}});
            return true;
        }
        // Made-up but distinct figures, so a test can tell every field apart.
        Properties values;
        // Goes up with each key that has no rule of its own: connection_ping gets 100, the next
        // four keys have their own values, and connection_packets_sent_speech gets 101.
        long long n = 100;
        for (const std::string &key : connectionInfoKeys()) {
            std::string value;
            if (key == "connection_client_ip")
                value = "127.0.0.1";
            else if (key == "connection_client_port")
                value = std::to_string(ntohs(w->addr.sin_port));
            else if (key == "connection_connected_time")
                value = std::to_string(now() - w->loggedInAtMs);
            else if (key == "connection_idle_time")
                value = "0";
            else if (key.find("packetloss") != std::string::npos || key == "connection_ping_deviation")
                value = "0.0000";
            else
                value = std::to_string(n++);
            values.emplace_back(key, value);
        }
        // The test's values go in after the made-up ones and replace them in place, which keeps
        // the order that the client reads in.
        for (const auto &[k, v] : m_cfg.connectionInfo)
            putValue(values, k, v);
        CommandText t("notifyconnectioninfo");
        t.add("clid", (long long)w->clid);
        // Filtered last, so an omitted key is missing altogether, even if the test also gave it a
        // value.
        for (const auto &[k, v] : values)
            if (!m_cfg.omitConnectionInfo.count(k))
                t.add(k, v);
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (cmd.name == "clientgetvariables") {
        uint16_t clid = uint16_t(std::strtoul(cmd.get("clid").value_or("0").c_str(), nullptr, 10));
        // Asks the model rather than the sessions, so fake clients are answered as well.
        if (!m_model->hasClient(clid)) {
            answer(s, cmd, Refusal{0x0200, "invalid clientID", {}, {}});
            return true;
        }
        CommandText t("notifyclientupdated");
        t.add("clid", (long long)clid)
            .add("client_month_bytes_uploaded", (long long)m_cfg.monthBytesUploaded)
            .add("client_month_bytes_downloaded", (long long)m_cfg.monthBytesDownloaded);
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    return false;
}

// The answer to a request: "error" with id, msg, return_code, extra_msg,
// failed_permid in that order. Success is told only to commands that carry a
// return code; of two codes (the caller's, then the internal one that also
// carries the caller's) the last one is echoed. A refusal is always sent.
void LoopbackServer::answer(Session &s, const ServerCommand &cmd, const std::optional<Refusal> &refusal)
{
    std::optional<std::string> code;
    for (size_t r = 0; r < cmd.records.size(); ++r)
        for (const std::string &c : cmd.getAll("return_code", r))
            code = c;
    if (!refusal && !code)
        return;
    CommandText t("error");
    if (refusal)
        t.add("id", (long long)refusal->id).add("msg", refusal->msg);
    else
        t.add("id", 0LL).add("msg", "ok");
    if (code)
        t.add("return_code", *code);
    if (refusal && !refusal->extra.empty())
        t.add("extra_msg", refusal->extra);
    if (refusal && refusal->failedPermId)
        t.add("failed_permid", (long long)*refusal->failedPermId);
    // Uses the same queue as the notifications; whatever was queued for this request earlier
    // reaches the client before the answer.
    queueCommand(s, t.str(), wire::kCommand);
}

void LoopbackServer::deliver(const std::vector<Outgoing> &out)
{
    // The model names sessions by number. One that is unknown or already forgotten is skipped, and
    // the rest get their texts in the given order.
    for (const Outgoing &o : out)
        if (Session *to = sessionAt(o.session); to && !to->forgotten)
            queueCommand(*to, o.text, wire::kCommand);
}

// Copies the login state from the model into the sessions. It belongs after calls that may log
// somebody out, since onCommand and relayVoice go by the copy.
void LoopbackServer::syncLogins()
{
    for (auto &sp : m_sessions) {
        sp->loggedIn = m_model->loggedIn(sp->index);
        // The id is left alone on logout, so clientId() still tells the last one after the client
        // has gone.
        if (sp->loggedIn)
            sp->clid = m_model->clientId(sp->index);
    }
    deliver(m_chat->syncClients(*m_model));
    reconcileGroups();
}

bool LoopbackServer::handleChat(Session &s, const ServerCommand &cmd)
{
    ChatStore::Answer a = m_chat->apply(s.index, cmd, *m_model);
    // Not a chat command: nothing has been sent yet, and the next handler gets its turn.
    if (!a.known)
        return false;
    for (const std::string &text : a.toAsker)
        queueCommand(s, text, wire::kCommand);
    deliver(a.out);
    // Success is announced only with autoAnswer on, while a refusal goes out in either case.
    if (a.refusal || m_cfg.autoAnswer)
        answer(s, cmd, a.refusal);
    return true;
}

// Completes the key agreement: the client's alpha, the server's beta and the shared secret from
// the client's public key give the seed, and from it the tag. s.initiv must be set, since it is
// read without a check.
void LoopbackServer::startCrypto(Session &s)
{
    std::string alphaText = s.initiv->get("alpha").value_or("");
    std::string omega = s.initiv->get("omega").value_or("");
    auto alpha = wire::unbase64(alphaText);
    auto secret = m_key->sharedSecret(omega);
    // Alpha has to decode to exactly 10 bytes. On bad input the session stays without keys and the
    // client gets no reply, just a line in the log.
    if (!alpha || alpha->size() != 10 || !secret) {
        note("clientinitiv with a bad alpha or omega");
        return;
    }
    wire::randomBytes(s.beta.data(), s.beta.size());
    s.alphaText = alphaText;
    s.seed = wire::makeSeed(*alpha, s.beta, *secret);
    s.tag = wire::plainTag(s.seed);
    s.crypto = true;
    CommandText t("initivexpand");
    t.add("alpha", alphaText)
        .add("beta", wire::base64(s.beta))
        .add("omega", m_key->publicText());
    // The first command always goes out as COMMAND 0 of generation 0.
    Bytes plain(t.str().begin(), t.str().end());
    // Id 0 is used directly for initivexpand, so the counter must go on from 1. max leaves a
    // counter alone that is already further on.
    s.outNext[wire::kCommand] = std::max<uint64_t>(s.outNext[wire::kCommand], 1);
    // Kept outside `pending`: it is repeated by timers until clientinit arrives, not until an
    // acknowledgement does.
    s.initivexpand = protect(s, wire::kCommand, 0, 0, plain, Protection::FixedKey);
    s.initivexpandSent = steadyMs();
    transmit(s, s.initivexpand, plain, Source::Main);
}

// Tries the configured refusal, the bans and the model's login rules, in this order. Each refusal
// sets loginRefused, by which onDatagram later lets a new handshake from the same address begin.
// Must run directly after the clientinit was stored, as it reads the last command.
void LoopbackServer::sendLogin(Session &s)
{
    if (m_cfg.refuseLogin) {
        CommandText t("error");
        t.add("id", (long long)m_cfg.refuseLogin->first).add("msg", m_cfg.refuseLogin->second);
        queueCommand(s, t.str(), wire::kCommand);
        s.loginRefused = true;
        return;
    }
    std::string omega = s.initiv ? s.initiv->get("omega").value_or("") : std::string();
    if (auto banned = banRefusal(omega, s.commands.back().get("client_nickname").value_or(""))) {
        note("session " + std::to_string(s.index) + " login refused: banned");
        // An empty command has no return code, so the error goes out without one.
        answer(s, ServerCommand{}, banned);
        s.loginRefused = true;
        return;
    }
    // A copy, because the next call may change it; s.commands keeps what the client really sent.
    ServerCommand clientinit = s.commands.back();
    applyTemporaryPassword(clientinit);
    LiveModel::Login login = m_model->login(s.index, clientinit, omega);
    if (login.refusal) {
        // The refusal of a login is an error without return code instead of
        // initserver: the client reports it and disconnects.
        note("session " + std::to_string(s.index) + " login refused with " +
             std::to_string(login.refusal->id));
        answer(s, ServerCommand{}, login.refusal);
        s.loginRefused = true;
        return;
    }
    s.loggedIn = true;
    s.loggedInAtMs = now();
    s.clid = login.clid;
    // The newcomer's own view is queued first, then its groups and needed permissions; only
    // afterwards do the others hear of it and the chat store learns of the new client.
    for (const std::string &text : login.toNewcomer)
        queueCommand(s, text, wire::kCommand);
    sendGroupsAfterLogin(s, s.index);
    if (const std::string needed = neededPermissionsText(m_cfg.neededPermissions); !needed.empty())
        queueCommand(s, needed, wire::kCommand);
    deliver(login.toOthers);
    deliver(m_chat->syncClients(*m_model));
}

// Splits the running number: 65535 is packet id 65535 of generation 0, the next, 65536, is packet
// id 0 of generation 1. The counter moves on with each call, so a fetched id that is not sent
// leaves a gap.
void LoopbackServer::nextOutId(Session &s, uint8_t type, uint16_t &pid, uint32_t &gen)
{
    uint64_t full = s.outNext[type]++;
    pid = uint16_t(full);
    gen = uint32_t(full >> 16);
}

// Builds one server packet and tags or seals it in the given way, without sending it or changing
// the session. The two "bad" ways give packets that are right except for their tag.
Bytes LoopbackServer::protect(Session &s, uint8_t typeByte, uint16_t pid, uint32_t gen,
                              const Bytes &payload, Protection prot)
{
    uint8_t type = typeByte & 0x0f;
    if (prot == Protection::Plain || prot == Protection::PlainBadTag)
        typeByte |= wire::kUnencrypted;
    Bytes p = wire::serverPacket(typeByte, pid, payload);
    switch (prot) {
    case Protection::Plain:
        wire::tagServerPacket(p, s.tag);
        break;
    case Protection::PlainBadTag: {
        wire::Tag t = s.tag;
        // Changes a copy, so the session's real tag stays usable for the next packets.
        t[0] ^= 0x5a;
        wire::tagServerPacket(p, t);
        break;
    }
    case Protection::FixedKey: {
        wire::KeyNonce kn;
        std::memcpy(kn.data(), transportconstants::FIXED_KEY_NONCE.data(), kn.size());
        wire::sealServerPacket(p, kn);
        break;
    }
    case Protection::Derived:
    case Protection::BadTag:
        // Packet 0 of generation 0 always takes the fixed key here, matching the rule that process
        // applies to the client's first command.
        if (type == wire::kCommand && pid == 0 && gen == 0) {
            wire::KeyNonce kn;
            std::memcpy(kn.data(), transportconstants::FIXED_KEY_NONCE.data(), kn.size());
            wire::sealServerPacket(p, kn);
        } else {
            wire::sealServerPacket(
                p, wire::keyNonce(wire::kDirectionToClient, type, gen, s.seed, pid));
        }
        // Done after sealing: the flipped bit lies in the tag at the front, so the payload is
        // sealed correctly and just the tag check fails.
        if (prot == Protection::BadTag)
            p[3] ^= 0x01;
        break;
    }
    return p;
}

// Sends a text reliably: compressed if it is long, cut into packets, each numbered, protected and
// kept until acknowledged. The caller holds the lock, so the packets of one command get
// consecutive ids.
void LoopbackServer::queueCommand(Session &s, const std::string &text, uint8_t type)
{
    Bytes payload(text.begin(), text.end());
    bool compressed = false;
    // A client drops a fragmented compressed command that expands past
    // 1 MiB, so a longer text goes uncompressed, which it takes at any size.
    // (One packet's block cannot expand past the single-packet limit: the
    // block format packs at most 255 bytes into a 3-byte match.)
    if (payload.size() > wire::kFragmentPayload && m_cfg.compressCommands &&
        (text.size() <= kMaxMergedDecompressed || m_cfg.faults.compressPastClientLimit)) {
        // Without a compressed block the text simply goes out as it is.
        if (auto block = compressText(text)) {
            payload = std::move(*block);
            compressed = true;
        }
    }
    std::vector<Bytes> parts;
    if (payload.size() <= wire::kFragmentPayload) {
        parts.push_back(payload);
    } else {
        // Cuts in steps of the fragment size, with min shortening the last piece: two and a half
        // times the size gives two full parts and one half.
        for (size_t off = 0; off < payload.size(); off += wire::kFragmentPayload)
            parts.emplace_back(payload.begin() + off,
                               payload.begin() +
                                   std::min(payload.size(), off + wire::kFragmentPayload));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        uint8_t tb = type;
        // Of three parts, 0 and 2 get the flag and 1 does not; a single part gets none. This is
        // the same marking that handleCommandPacket expects from the client.
        if (parts.size() > 1 && (i == 0 || i + 1 == parts.size()))
            tb |= wire::kFragment;
        // Marked on the first packet only, as the parts form one block and are decompressed after
        // joining.
        if (compressed && i == 0)
            tb |= wire::kCompressed;
        uint16_t pid;
        uint32_t gen;
        nextOutId(s, type, pid, gen);
        Bytes dg = protect(s, tb, pid, gen, parts[i], Protection::Derived);
        // Entered whether or not the first copy gets out: if a fault rule drops it in transmit,
        // timers finds the entry and sends it again.
        Session::Pending &pd = s.pending[{type, (uint64_t(gen) << 16) | pid}];
        pd.datagram = dg;
        pd.plain = parts[i];
        pd.lastSent = steadyMs();
        pd.tries = 1;
        transmit(s, std::move(dg), parts[i], Source::Main);
    }
}

// Records an outgoing datagram, applies the fault rules and then sends or holds it. With `faults`
// false the rules for drop, copy, delay and order are left out, but badTags still applies.
void LoopbackServer::transmit(Session &s, Bytes datagram, const Bytes &plain, Source src,
                              bool faults)
{
    // Works on this call's own copy, so the bytes kept for resending stay right, and repeats go
    // out intact once the setting is off.
    if (m_cfg.faults.badTags && datagram.size() >= 8)
        datagram[0] ^= 0x80;
    // In server packets the type byte stands at 10, not at 12 as in client packets. The size
    // checks matter because sendRaw passes on bytes of any length.
    uint8_t type = datagram.size() > 10 ? (datagram[10] & 0x0f) : 0xff;
    DatagramRecord rec;
    rec.dir = Direction::ToClient;
    rec.timeMs = now();
    rec.localPort = src == Source::Main ? m_port : 0;
    rec.peerPort = ntohs(s.addr.sin_port);
    rec.bytes = datagram;
    rec.plain = plain;
    rec.type = type;
    rec.flags = datagram.size() > 10 ? (datagram[10] & 0xf0) : 0;
    rec.packetId = datagram.size() > 9 ? wire::be16(datagram.data() + 8) : 0;
    FaultRule rule = faults && type < wire::kTypeCount ? m_cfg.faults.toClient[type] : FaultRule{};
    // Key 0 is the outgoing direction; onDatagram uses 1, so the two runs of drops do not mix.
    auto &inARow = m_dropsInARow[{0, type}];
    if (chance(rule.drop) && inARow < m_cfg.faults.maxDropsInARow) {
        ++inARow;
        rec.dropped = true;
        m_records.push_back(std::move(rec));
        return;
    }
    inARow = 0;
    // Written once per call, before the copies are made: a duplicate adds no second record, and a
    // delayed datagram is recorded with the time of this call, not of its release.
    m_records.push_back(rec);
    int copies = chance(rule.duplicate) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        if (rule.delayMs > 0 || chance(rule.reorder)) {
            m_held.push_back(Held{Direction::ToClient,
                                  steadyMs() + (rule.delayMs ? rule.delayMs : kReorderHoldMs),
                                  rule.delayMs == 0, s.addr, src, 0, datagram});
            continue;
        }
        sendNow(s.addr, datagram, src);
        // Whatever was held for reordering follows right behind the datagram just sent, which
        // completes the swap: A held, B sent, then A.
        for (Held &h : takeHeld([](const Held &h) {
                 return h.dir == Direction::ToClient && h.afterNext;
             }))
            sendNow(h.peer, h.data, h.src);
    }
}

void LoopbackServer::sendNow(const sockaddr_in &to, const Bytes &datagram, Source src)
{
    int fd = src == Source::Main        ? m_sock
             : src == Source::OtherPort ? m_sockOtherPort
                                        : m_sockOtherAddr;
    if (fd < 0)
        return;
    // A failed send is not reported; it is just missing from m_sentOut. For commands the resending
    // makes up for it.
    if (::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to) >= 0)
        ++m_sentOut;
}

// The time-driven half of the server: releases held datagrams, ends silent sessions and repeats
// what has not been confirmed.
void LoopbackServer::timers()
{
    std::lock_guard lk(m_mutex);
    uint64_t t = steadyMs();
    // Goes by time alone, whatever afterNext says, which is how a reordered datagram without a
    // successor still gets out.
    for (Held &h : takeHeld([t](const Held &h) { return h.releaseAt <= t; })) {
        if (h.dir == Direction::ToClient)
            sendNow(h.peer, h.data, h.src);
        else
            process(sessionFor(h.peer), std::move(h.data), h.localPort);
    }
    forgetSilentSessions();
    for (auto &sp : m_sessions) {
        Session &s = *sp;
        if (s.forgotten)
            continue;
        if (!s.initivexpand.empty() && !s.clientinitSeen &&
            t - s.initivexpandSent >= m_cfg.resendIntervalMs) {
            s.initivexpandSent = t;
            transmit(s, s.initivexpand, {}, Source::Main);
        }
        // Repeats go on until the acknowledgement arrives or the session is forgotten; `tries` is
        // counted but sets no limit. transmit must leave s.pending alone, since it is called in
        // the middle of this loop.
        for (auto &[key, pd] : s.pending) {
            if (t - pd.lastSent >= m_cfg.resendIntervalMs) {
                pd.lastSent = t;
                ++pd.tries;
                transmit(s, pd.datagram, pd.plain, Source::Main);
            }
        }
    }
    m_changed.notify_all();
}

// ---------------------------------------------------------------- public API

size_t LoopbackServer::sessionCount() const
{
    std::lock_guard lk(m_mutex);
    return m_sessions.size();
}

// An unknown session number gives false, the same as a live session.
bool LoopbackServer::sessionForgotten(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s && s->forgotten;
}

// The predicate runs with m_mutex held, so it has to read the members directly and must not call
// the public methods, which take the same lock.
bool LoopbackServer::waitUntil(const std::function<bool()> &pred, uint32_t timeoutMs) const
{
    std::unique_lock lk(m_mutex);
    // The wait also ends when the server stops, so the predicate is asked once more to tell
    // success from a stop.
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return pred() || !m_running.load(); }) &&
           pred();
}

bool LoopbackServer::waitForSessions(size_t n, uint32_t timeoutMs) const
{
    return waitUntil([&] { return m_sessions.size() >= n; }, timeoutMs);
}

bool LoopbackServer::sendCommand(const std::string &text, size_t session, uint8_t type)
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    // Other types are refused because queueCommand waits for an acknowledgement, which exists for
    // the two command types alone; anything else would be repeated until the session is forgotten.
    if (!s || (type != wire::kCommand && type != wire::kCommandLow))
        return false;
    queueCommand(*s, text, type);
    return true;
}

std::vector<ServerCommand> LoopbackServer::commands(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s ? s->commands : std::vector<ServerCommand>{};
}

// Counts from 1 and includes commands that have already arrived: n = 2 gives the second one of
// that name. With n = 0 nothing ever matches, since the first hit already counts as 1.
std::optional<ServerCommand> LoopbackServer::awaitCommand(const std::string &name, size_t session,
                                                          size_t n, uint32_t timeoutMs) const
{
    std::optional<ServerCommand> found;
    waitUntil(
        [&] {
            Session *s = sessionAt(session);
            if (!s)
                return false;
            size_t seen = 0;
            for (const ServerCommand &c : s->commands)
                if (c.name == name && ++seen == n) {
                    // Copied while the lock is held, as the list may grow and move as soon as it
                    // is released.
                    found = c;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

// There is one slot, so a second call before the error is used replaces the first.
void LoopbackServer::answerNextWith(uint32_t id, const std::string &msg,
                                    const std::string &extraMsg,
                                    std::optional<uint32_t> failedPermId)
{
    std::lock_guard lk(m_mutex);
    m_nextError = Refusal{id, msg, extraMsg, failedPermId};
}

// Unlike answerNextWith this queues up, needs no return code in the command and works with
// autoAnswer off.
void LoopbackServer::failNext(const std::string &commandName, uint32_t id, const std::string &msg,
                              const std::string &extraMsg, std::optional<uint32_t> failedPermId)
{
    std::lock_guard lk(m_mutex);
    m_failNext[commandName].push_back(Refusal{id, msg, extraMsg, failedPermId});
}

// Only a logged-in client can be removed. The session itself lives on without a login, so its
// pending packets, the leave message among them, are still repeated.
bool LoopbackServer::removeClient(size_t session, int reasonId, const std::string &reasonMsg,
                                  uint32_t banTime)
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    if (!s || !s->loggedIn)
        return false;
    deliver(m_model->leave(session, reasonId, reasonMsg, banTime));
    syncLogins();
    return true;
}

// Runs a command under the rules for client requests. If it is unknown or refused, the result is
// false and nothing is sent.
bool LoopbackServer::scriptAs(uint16_t actor, const std::string &command)
{
    std::lock_guard lk(m_mutex);
    LiveModel::Answer a = m_model->script(actor, ServerCommand::parse(command));
    if (!a.known || a.refusal)
        return false;
    deliver(a.out);
    reconcileGroups();
    return true;
}

bool LoopbackServer::scriptJoin(const FakeClientSpec &client, const Properties &extra)
{
    std::lock_guard lk(m_mutex);
    // Holds that the id is still free. The result is true only if it was free before and the model
    // has the client afterwards, so an unknown channel gives false.
    const bool known = !m_model->hasClient(client.clid);
    std::vector<Outgoing> out = m_model->scriptJoin(client, extra);
    deliver(out);
    return known && m_model->hasClient(client.clid);
}

bool LoopbackServer::scriptLeave(uint16_t clid, int reasonId, const std::string &reasonMsg, uint32_t banTime)
{
    std::lock_guard lk(m_mutex);
    // Asked before the call, because the model may no longer have the client afterwards.
    const bool known = m_model->hasClient(clid);
    deliver(m_model->scriptLeave(clid, reasonId, reasonMsg, banTime));
    return known;
}

bool LoopbackServer::scriptUpdateClient(uint16_t clid, const Properties &changes)
{
    std::lock_guard lk(m_mutex);
    const bool known = m_model->hasClient(clid);
    deliver(m_model->scriptUpdateClient(clid, changes));
    return known;
}

std::vector<LiveModel::VisibleClient> LoopbackServer::visibleClients(size_t session) const
{
    std::lock_guard lk(m_mutex);
    return m_model->visibleClients(session);
}

// With this off, commands that would merely get an "ok" at the end of onCommand stay unanswered;
// refusals are still sent.
void LoopbackServer::setAutoAnswer(bool on)
{
    std::lock_guard lk(m_mutex);
    m_cfg.autoAnswer = on;
}

void LoopbackServer::setFaults(const Faults &f)
{
    std::lock_guard lk(m_mutex);
    // The generator is reset only when the seed differs, so changing other rules in the middle of
    // a test continues the random sequence.
    bool reseed = f.seed != m_cfg.faults.seed;
    m_cfg.faults = f;
    if (reseed)
        m_rng.seed(f.seed);
}

// Sends a single hand-made packet. It bypasses the fault rules and is not entered in `pending`, so
// it goes out once and is not repeated.
bool LoopbackServer::sendPacket(uint8_t typeByte, const Bytes &payload, size_t session,
                                Protection prot, std::optional<uint16_t> packetId,
                                std::optional<uint32_t> generation, Source src)
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    if (!s)
        return false;
    uint8_t type = typeByte & 0x0f;
    uint16_t pid = 0;
    uint32_t gen = 0;
    // A given id leaves the session's counter untouched, which allows repeated or out-of-order
    // ids. The generation is looked at only together with an id; without one both come from the
    // counter.
    if (packetId) {
        pid = *packetId;
        gen = generation.value_or(0);
    } else if (type < wire::kTypeCount) {
        nextOutId(*s, type, pid, gen);
    }
    transmit(*s, protect(*s, typeByte, pid, gen, payload, prot), payload, src, false);
    return true;
}

// The bytes go out without header, tag or encryption being added; the record stores them with an
// empty plain text.
bool LoopbackServer::sendRaw(const Bytes &datagram, size_t session, Source src)
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    if (!s)
        return false;
    transmit(*s, datagram, {}, src, false);
    return true;
}

// Shows the low 16 bits of the next id without using it up; an unknown session or type gives 0.
uint16_t LoopbackServer::peekPacketId(uint8_t type, size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s && type < wire::kTypeCount ? uint16_t(s->outNext[type]) : 0;
}

bool LoopbackServer::sendPing(size_t session)
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    // Before the key agreement there is neither a seed nor a tag to protect the packet with.
    if (!s || !s->crypto)
        return false;
    uint16_t pid;
    uint32_t gen;
    nextOutId(*s, wire::kPing, pid, gen);
    Protection prot = m_cfg.plainControl ? Protection::Plain : Protection::Derived;
    transmit(*s, protect(*s, wire::kPing, pid, gen, {}, prot), {}, Source::Main);
    return true;
}

std::vector<DatagramRecord> LoopbackServer::records() const
{
    std::lock_guard lk(m_mutex);
    return m_records;
}

// Matches by peer port, not by session number, so sessions that followed each other on one port
// share their counts.
size_t LoopbackServer::countRecords(Direction dir, uint8_t type, size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    if (!s)
        return 0;
    uint16_t port = ntohs(s->addr.sin_port);
    return size_t(std::count_if(m_records.begin(), m_records.end(), [&](const DatagramRecord &r) {
        // Repeats of a command count each time. Dropped datagrams do not, and an incoming one
        // counts only if it could be opened.
        return r.dir == dir && r.peerPort == port && r.type == type && !r.dropped &&
               (dir == Direction::ToClient || r.opened);
    }));
}

size_t LoopbackServer::countSent(uint8_t type, size_t session) const
{
    return countRecords(Direction::ToClient, type, session);
}

size_t LoopbackServer::countReceived(uint8_t type, size_t session) const
{
    return countRecords(Direction::FromClient, type, session);
}

int LoopbackServer::lastClientInitStep(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s ? s->lastStep : -1;
}

uint32_t LoopbackServer::clientVersion(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s ? s->version : 0;
}

bool LoopbackServer::cryptoReady(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s && s->crypto;
}

uint16_t LoopbackServer::clientId(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    return s ? s->clid : 0;
}

// The key is made in start, so the text is empty before that.
std::string LoopbackServer::serverPublicKey() const
{
    std::lock_guard lk(m_mutex);
    return m_key ? m_key->publicText() : std::string();
}

// Empty until the key agreement is done; the zero-filled seed of a new session is not handed out.
std::optional<wire::Seed> LoopbackServer::seed(size_t session) const
{
    std::lock_guard lk(m_mutex);
    Session *s = sessionAt(session);
    if (!s || !s->crypto)
        return std::nullopt;
    return s->seed;
}

std::vector<std::string> LoopbackServer::log() const
{
    std::lock_guard lk(m_mutex);
    return m_log;
}

std::vector<ChannelSpec> LoopbackServer::channels() const
{
    std::lock_guard lk(m_mutex);
    return m_model->channels();
}

uint64_t LoopbackServer::channelOf(size_t session) const
{
    std::lock_guard lk(m_mutex);
    return m_model->channelOf(session);
}

std::set<uint64_t> LoopbackServer::subscriptions(size_t session) const
{
    std::lock_guard lk(m_mutex);
    return m_model->subscriptions(session);
}

// Adds to what is left: two calls with 1 leave the next two commands of that name unanswered.
void LoopbackServer::leaveUnanswered(const std::string &commandName, int n)
{
    std::lock_guard lk(m_mutex);
    m_unanswered[commandName] += n;
}

} // namespace vmx::loopback
