/*
 * Plays the service side of the list protocol for the client tests: its own thread accepts
 * connections on a loopback port, records what arrives and answers out of a FakeWorld. run() takes
 * one connection at a time and hands it to serve(), which checks the handshake and then, for each
 * request, carries out the next queued FakeAction, often by way of normalAnswer(). The records,
 * the action queue and the world are shared with the test under m_mutex, and m_changed wakes
 * waiting tests after each new record. An action or setting has to be in place before the request
 * it is meant for arrives.
 */
#include "fakeserverlistservice.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace serverlisttest {

namespace {

// Longest single wait in poll, so the thread looks at stopping() about every 20 ms and the join in
// the destructor stays short.
constexpr int kSliceMs = 20;
// Limits requests only. A larger length field ends the connection before a buffer of that size is
// made.
constexpr uint32_t kLargestRequest = 65536;

// The service reads its requests with its own reader, so that a fault shared
// with the client's buffer cannot hide in both.
struct Reader {
    // Only a reference, so the bytes must outlive the reader.
    const Bytes& b;
    size_t pos = 0;
    // Stays set once set. Reads past the end give 0 and do not move pos, so a caller can read all
    // its fields and look at this once afterwards.
    bool bad = false;
    uint8_t u8() {
        if (pos + 1 > b.size()) {
            bad = true;
            return 0;
        }
        return b[pos++];
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    // Seven bits per byte, lowest first, with the high bit announcing another byte: C8 01 gives
    // 0x48 + (1 << 7) = 200. It stops after five bytes, which is enough for 32 bits.
    uint32_t var() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t x = u8();
            v |= static_cast<uint32_t>(x & 0x7F) << shift;
            if (!(x & 0x80) || bad) break;
        }
        return v;
    }
    std::string text() {
        uint32_t n = var();
        // The length comes from the peer, so it is held against the bytes present before anything
        // is copied.
        if (bad || pos + n > b.size()) {
            bad = true;
            return {};
        }
        std::string s(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + n));
        pos += n;
        return s;
    }
};

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Statuses are signed bytes on the wire: -4 goes out as 0xFC and -11 as 0xF5.
Bytes statusOnly(int8_t status) { return Bytes{static_cast<uint8_t>(status)}; }

}  // namespace

// Lowest byte first whatever the host's own order: 8192 becomes 00 20 00 00.
Bytes le32(uint32_t v) {
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 24)};
}

// 127 stays the single byte 7F, while 128 becomes 80 01. The last push is outside the loop, so 0
// still produces one byte.
Bytes var32(uint32_t v) {
    Bytes out;
    while (v > 127) {
        out.push_back(static_cast<uint8_t>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The prefix counts bytes, not characters: the name of city 100 has 7 letters but goes out with
// the length 8.
Bytes str(const std::string& s) {
    Bytes out = var32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

// The length does not count its own four bytes: a payload of FC becomes 01 00 00 00 FC.
Bytes frame(const Bytes& payload) { return cat({le32(static_cast<uint32_t>(payload.size())), payload}); }

// The tables point both ways and have to agree: region 10 names country 83, and the list of
// country 83 holds 10. The tests compare against these very names, ids and the order of the
// servers, so a change here has to be made there too.
FakeWorld FakeWorld::standard() {
    FakeWorld w;
    w.timestamp = 7;
    w.regionsOfCountry[83] = {10, 11};
    w.regionsOfCountry[350] = {20};
    // Known but empty, which normalAnswer() answers with a count of 0 instead of an
    // unknown-country status.
    w.regionsOfCountry[17] = {};
    w.regions[10] = {"Bayern", 83};
    w.regions[11] = {"Nordrhein-Westfalen", 83};
    w.regions[20] = {"Noord-Holland", 350};
    w.citiesOfRegion[10] = {100, 101};
    w.citiesOfRegion[11] = {110};
    w.citiesOfRegion[20] = {200};
    w.cities[100] = {"M\xC3\xBCnchen", 10};
    w.cities[101] = {"N\xC3\xBCrnberg", 10};
    w.cities[110] = {"K\xC3\xB6ln", 11};
    w.cities[200] = {"Amsterdam", 20};
    w.servers.push_back({100, "Alpha", 32, 5, 0x1, {192, 0, 2, 10}, 9987});
    // Nobody is on this server, and the next one is full with 10 of 10, so each of the two filters
    // on empty and full servers drops exactly one entry.
    w.servers.push_back({110, "Beta \xC3\x9C", 64, 0, 0x4 | 0x2,
                         {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 9351});
    w.servers.push_back({200, "Gamma", 10, 10, 0x0, {198, 51, 100, 7}, 9988});
    return w;
}

// The deadline ends the service by itself after maxRunTime, even if a test hangs and never
// destroys it.
FakeServerListService::FakeServerListService(FakeWorld world, std::chrono::milliseconds maxRunTime)
    : m_deadline(std::chrono::steady_clock::now() + maxRunTime), m_world(std::move(world)) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname reads back below, so tests running
    // side by side do not collide.
    a.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listenFd, 8) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, since run() uses the listening socket and the world at once. The socket
    // already listens by then, so a client may connect as soon as the constructor returns.
    m_thread = std::thread([this] { run(); });
}

FakeServerListService::~FakeServerListService() {
    m_stop = true;
    // The join comes before the listening socket is closed because run() polls that descriptor
    // until it sees the stop.
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listenFd);
}

uint16_t FakeServerListService::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Kept bound (never listening) for the rest of the process: a connect is
    // refused, and a listener of another test cannot get the port meanwhile.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot reserve a port");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Actions are used up in order, one per request, across connections. A closing frame of type 0
// takes none.
void FakeServerListService::pushAction(FakeAction action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_actions.push_back(std::move(action));
}

// Takes m_mutex itself, so it must not be called with the lock held.
void FakeServerListService::setTimestamp(uint32_t t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_world.timestamp = t;
}

void FakeServerListService::setAcceptAnyTimestamp(bool accept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptAnyTimestamp = accept;
}

void FakeServerListService::setRefuseConnections(bool refuse) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse = refuse;
}

int FakeServerListService::connectionCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

std::vector<Bytes> FakeServerListService::handshakes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handshakes;
}

std::vector<ReceivedFrame> FakeServerListService::frames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::vector<ReceivedFrame> FakeServerListService::framesOfType(uint8_t type) const {
    std::vector<ReceivedFrame> out;
    // frames() gives a copy taken under the lock, so the loop needs none. The type sits at index
    // 4, behind the four length bytes.
    for (const ReceivedFrame& f : frames())
        if (f.bytes.size() > 4 && f.bytes[4] == type) out.push_back(f);
    return out;
}

// Counts frames of all connections so far, closing frames included. False means the limit ran out
// first.
bool FakeServerListService::waitForFrames(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_frames.size() >= count; });
}

// A total over the service's life, so waiting for the second connection's end takes a count of 2.
bool FakeServerListService::waitForConnectionsClosed(int count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_closedConnections >= count; });
}

bool FakeServerListService::stopping() const {
    return m_stop || std::chrono::steady_clock::now() > m_deadline;
}

void FakeServerListService::run() {
    while (!stopping()) {
        pollfd p{m_listenFd, POLLIN, 0};
        // A timeout or an interrupted poll just leads back to the stopping() check.
        if (::poll(&p, 1, kSliceMs) <= 0) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int index;
        bool refuse;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Connections are numbered from 1, and a refused one counts too. While serve() is busy
            // with one, further ones wait in the listen backlog.
            index = ++m_connections;
            refuse = m_refuse;
        }
        if (!refuse) serve(fd, index);
        ::close(fd);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted after the descriptor is closed, so a test that sees the number knows the
            // service is done with that connection.
            ++m_closedConnections;
        }
        m_changed.notify_all();
    }
}

// Collects n bytes however they are split up. False means a stop, an error or a peer that closed;
// bytes read until then are lost to the caller, which ends the connection.
bool FakeServerListService::readExact(int fd, uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (stopping()) return false;
        // Polling first keeps recv from blocking beyond a stop request.
        pollfd pf{fd, POLLIN, 0};
        int r = ::poll(&pf, 1, kSliceMs);
        if (r <= 0) continue;
        ssize_t k = ::recv(fd, p + got, n - got, 0);
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

bool FakeServerListService::sendAll(int fd, const Bytes& b) {
    size_t sent = 0;
    while (sent < b.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test process.
        ssize_t k = ::send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
        if (k <= 0) return false;
        sent += static_cast<size_t>(k);
    }
    return true;
}

void FakeServerListService::serve(int fd, int index) {
    Bytes hello(8);
    if (!readExact(fd, hello.data(), 8)) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before it is checked, so a test can also look at a handshake that gets
        // rejected.
        m_handshakes.push_back(hello);
    }
    m_changed.notify_all();
    static const uint8_t kHello[8] = {'V', 'M', 'X', 'W', 1, 0, 0, 0};
    if (std::memcmp(hello.data(), kHello, 8) != 0) return;

    for (;;) {
        uint8_t lengthBytes[4];
        if (!readExact(fd, lengthBytes, 4)) return;
        uint32_t length = lengthBytes[0] | lengthBytes[1] << 8 | lengthBytes[2] << 16 |
                          static_cast<uint32_t>(lengthBytes[3]) << 24;
        if (length == 0 || length > kLargestRequest) return;
        // The length bytes stay in front, so tests can compare the complete frame and the type is
        // at whole[4].
        Bytes whole(lengthBytes, lengthBytes + 4);
        whole.resize(4 + length);
        if (!readExact(fd, whole.data() + 4, length)) return;
        FakeAction action;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before any answer goes out, so a client that has its answer can rely on the
            // request being listed.
            m_frames.push_back({index, whole});
            // A closing frame must not use up an action, or one meant for the next connection's
            // request would be lost.
            if (whole[4] != 0 && !m_actions.empty()) {
                action = std::move(m_actions.front());
                m_actions.pop_front();
            }
        }
        m_changed.notify_all();
        if (whole[4] == 0) return;

        bool ok = true;
        Bytes payload;
        switch (action.kind) {
            case FakeAction::Normal:
                payload = normalAnswer(whole, ok);
                // A request whose fields run out gets no answer at all; the connection is dropped.
                if (!ok) return;
                if (!sendAll(fd, frame(payload))) return;
                break;
            case FakeAction::Status:
                if (!sendAll(fd, frame(statusOnly(static_cast<int8_t>(action.value))))) return;
                break;
            case FakeAction::Pause:
                // The seconds follow the status as a varint: 90 is 5A and 300 is AC 02. A value of
                // -1 becomes 2^32-1 through the cast.
                if (!sendAll(fd, frame(cat({statusOnly(-4), var32(static_cast<uint32_t>(action.value))}))))
                    return;
                break;
            case FakeAction::LengthField: {
                payload = normalAnswer(whole, ok);
                uint32_t n = static_cast<uint32_t>(action.value);
                // Sends as many bytes as the length field claims, cutting the true answer or
                // filling it up with zeros, but never more than 16384. The field itself keeps the
                // uncapped n.
                payload.resize(std::min<uint32_t>(n, 2 * 8192), 0);
                sendAll(fd, cat({le32(n), payload}));
                // The client either takes it or closes; wait for the next frame.
                break;
            }
            case FakeAction::RawAnswer:
                // The bytes go out untouched, so raw has to bring its own length field.
                if (!sendAll(fd, action.raw)) return;
                break;
            case FakeAction::RawThenClose:
                sendAll(fd, action.raw);
                return;
            case FakeAction::Truncate:
                payload = normalAnswer(whole, ok);
                // Announces the full length and sends half before closing. For the regions of
                // country 83 that is 5 of 11 bytes, which ends right after the time stamp.
                sendAll(fd, le32(static_cast<uint32_t>(payload.size())));
                sendAll(fd, Bytes(payload.begin(), payload.begin() + static_cast<long>(payload.size() / 2)));
                return;
            case FakeAction::FieldShort: {
                uint32_t t;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    t = m_world.timestamp;
                }
                // The frame is whole, with a matching length of 5, but stops after the time stamp,
                // before the fields the client wants next.
                if (!sendAll(fd, frame(cat({statusOnly(0), le32(t)})))) return;
                break;
            }
            case FakeAction::Stall:
                // Hold the connection until the client gives up on it.
                while (!stopping()) {
                    pollfd pf{fd, POLLIN, 0};
                    if (::poll(&pf, 1, kSliceMs) > 0) {
                        // Whatever arrives is thrown away; a result of 0 or less means the client
                        // has closed or the connection failed.
                        uint8_t sink[256];
                        if (::recv(fd, sink, sizeof sink, 0) <= 0) return;
                    }
                }
                return;
            case FakeAction::CloseNow:
                return;
            case FakeAction::NewTimestamp:
                // Comes first, so this very answer carries the new stamp, and later requests see
                // it too. The lock is not held here, as both this call and normalAnswer() take it.
                setTimestamp(static_cast<uint32_t>(action.value));
                payload = normalAnswer(whole, ok);
                if (!ok) return;
                if (!sendAll(fd, frame(payload))) return;
                break;
        }
    }
}

// Holds the lock throughout, so one answer cannot mix two states of the world. ok is only ever set
// to false, for a request whose fields run out, so the caller must start it as true. Refusals such
// as an unknown id are ordinary answers with a negative status.
Bytes FakeServerListService::normalAnswer(const Bytes& whole, bool& ok) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Bytes body(whole.begin() + 4, whole.end());
    Reader r{body};
    uint8_t type = r.u8();
    if (type < 1 || type > 4) return statusOnly(-3);
    uint32_t ts = r.u32();
    if (r.bad) {
        ok = false;
        return {};
    }
    // Stamp 0 stands for no cached data and is accepted at any time; another value must match
    // unless the test has lifted that check.
    if (ts != 0 && ts != m_world.timestamp && !m_acceptAnyTimestamp) return statusOnly(-11);
    Bytes out = cat({statusOnly(0), le32(m_world.timestamp)});

    if (type == 1) {
        // The mask says which optional fields follow, and they have to be read in just this order.
        // A mask of 0 has none and matches all servers.
        uint32_t mask = r.var();
        uint32_t maxMin = 0, maxMax = 0, cMin = 0, cMax = 0, location = 0;
        std::string name;
        if (mask & 0x4) maxMin = r.var();
        if (mask & 0x8) maxMax = r.var();
        if (mask & 0x40) cMin = r.var();
        if (mask & 0x80) cMax = r.var();
        if (mask & 0x300) name = r.text();
        if (mask & 0x1c00) location = r.var();
        if (r.bad) {
            ok = false;
            return {};
        }
        // Bits 8 and 9 give the name mode, bits 10 to 12 the kind of place: a mask of 0x1400 gives
        // kind 5, a region.
        uint32_t nameMode = (mask >> 8) & 3, kind = (mask >> 10) & 7;
        Bytes records;
        uint32_t count = 0;
        for (const FakeServer& s : m_world.servers) {
            if ((mask & 0x4) && s.maxClients < maxMin) continue;
            if ((mask & 0x8) && s.maxClients > maxMax) continue;
            if ((mask & 0x40) && s.clients < cMin) continue;
            if ((mask & 0x80) && s.clients > cMax) continue;
            if (nameMode == 1 && s.name.find(name) == std::string::npos) continue;
            // rfind from position 0 can match only at the start, which makes this a prefix test.
            if (nameMode == 2 && s.name.rfind(name, 0) != 0) continue;
            if ((mask & 0x2000) && s.clients == 0) continue;
            if ((mask & 0x4000) && s.clients >= s.maxClients) continue;
            int city = static_cast<int>(s.city);
            // count() comes before the index because operator[] would add an empty city to the
            // world. An unknown place becomes 0.
            int region = m_world.cities.count(city) ? m_world.cities[city].region : 0;
            int country = m_world.regions.count(region) ? m_world.regions[region].country : 0;
            if (kind == 4 && country != static_cast<int>(location)) continue;
            if (kind == 5 && region != static_cast<int>(location)) continue;
            if (kind == 6 && city != static_cast<int>(location)) continue;
            ++count;
            // The address goes out without a length; in the standard world only the entry with
            // sixteen bytes has flag 0x4. The port is low byte first: 9987 is 03 27.
            append(records, cat({var32(s.city), str(s.name), var32(s.maxClients), var32(s.clients), var32(s.flags),
                                 s.address, Bytes{static_cast<uint8_t>(s.port), static_cast<uint8_t>(s.port >> 8)}}));
        }
        return cat({out, le32(count), records});
    }
    if (type == 2) {
        uint32_t n = r.var(), m = r.var();
        uint8_t flags = r.u8();
        std::vector<uint32_t> regionIds, cityIds;
        // Stopping at the first bad read keeps a huge count in a short request from filling the
        // vector.
        for (uint32_t i = 0; i < n && !r.bad; ++i) regionIds.push_back(r.var());
        for (uint32_t i = 0; i < m && !r.bad; ++i) cityIds.push_back(r.var());
        if (r.bad) {
            ok = false;
            return {};
        }
        // Names go out in the order asked for and without their ids, so the client has to match
        // them by position. One unknown id replaces the whole answer with a status.
        for (uint32_t id : regionIds) {
            auto it = m_world.regions.find(static_cast<int>(id));
            if (it == m_world.regions.end()) return statusOnly(-7);
            append(out, str(it->second.name));
            if (flags & 1) append(out, var32(static_cast<uint32_t>(it->second.country)));
        }
        for (uint32_t id : cityIds) {
            auto it = m_world.cities.find(static_cast<int>(id));
            if (it == m_world.cities.end()) return statusOnly(-6);
            append(out, str(it->second.name));
            if (flags & 2) append(out, var32(static_cast<uint32_t>(it->second.region)));
        }
        return out;
    }
    uint32_t id = r.var();
    if (r.bad) {
        ok = false;
        return {};
    }
    // Types 3 and 4 have the same form, one id in and a list of member ids out, and differ only in
    // the table and the status for an unknown id.
    const auto& lists = type == 3 ? m_world.regionsOfCountry : m_world.citiesOfRegion;
    auto it = lists.find(static_cast<int>(id));
    if (it == lists.end()) return statusOnly(type == 3 ? -8 : -7);
    // The count has four fixed bytes, the members are varints: region 10 gives 02 00 00 00 64 65.
    append(out, le32(static_cast<uint32_t>(it->second.size())));
    for (int member : it->second) append(out, var32(static_cast<uint32_t>(member)));
    return out;
}

}  // namespace serverlisttest
