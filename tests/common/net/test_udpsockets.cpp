// UDP sockets on 127.0.0.1: ids, datagram size limits, and a threaded run
// of the packet engine with its worker pool and the timer thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/net/udpsockets.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"
#include "common/time/timerthread.h"
#include "common/transportconstants.h"

namespace {
using namespace std::chrono_literals;

// A plain UDP socket playing the server, on 127.0.0.1 or another loopback
// address (127.0.0.2: a second machine on the path).
class PeerSocket {
public:
    explicit PeerSocket(const char* ip = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        address = a;
        timeval tv{0, 200000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~PeerSocket() { ::close(fd); }
    void sendTo(uint16_t port, const std::vector<uint8_t>& d) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // One datagram or empty after the receive time-out.
    std::vector<uint8_t> receive() const {
        std::vector<uint8_t> b(2048);
        const ssize_t n = ::recv(fd, b.data(), b.size(), 0);
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }
    // Datagrams already queued on the socket, without waiting.
    size_t queued() const {
        size_t n = 0;
        std::vector<uint8_t> b(2048);
        while (::recv(fd, b.data(), b.size(), MSG_DONTWAIT) >= 0) ++n;
        return n;
    }
    int fd;
    sockaddr_in address;
};

class CountingReceiver : public TransmissionReceiveBase {
public:
    void receivePacket(std::unique_ptr<IncomingPacket> p) override {
        std::lock_guard<std::mutex> g(lock);
        sizes.push_back(p->getPacketSize());
        from = p->getSenderAddress();
        cv.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 5s, [&] { return sizes.size() >= n; });
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<uint32_t> sizes;
    sockaddr_in from{};
};
}  // namespace

TEST(UDPServer, SocketIdsAndAddresses) {
    UDPServer udp(2);
    CountingReceiver a, b;
    EXPECT_EQ(udp.openSocket(&a, "abc", 0, false), -1);
    EXPECT_EQ(udp.openSocket(&a, "127.0.0.1", 0, false), 1);
    EXPECT_EQ(udp.workerCount(), 2u);
    EXPECT_EQ(udp.openSocket(&b, "127.0.0.1", 0, false), 2);
    EXPECT_EQ(udp.workerCount(), 2u);
    EXPECT_NE(udp.getSocketRecord(1), nullptr);
    EXPECT_EQ(udp.getSocketRecord(3), nullptr);
    EXPECT_EQ(udp.getPacketOverhead(), 28u);
    udp.closeSockets(&a);
    EXPECT_EQ(udp.getSocketRecord(1), nullptr);
    udp.closeSockets(&b);
    EXPECT_EQ(udp.openSocket(&a, "0.0.0.0", 0, false), 1);  // ids restart once all are closed
    udp.closeSockets(&a);
    udp.stop();
}

// The constructor seeds the standard generator with the time in seconds: the
// first number after it is the first of one of the seconds around the call.
TEST(UDPServer, SeedsTheStandardGeneratorWithTheTimeInSeconds) {
    std::srand(12345);  // some other seed, in case this test runs first
    const std::time_t before = std::time(nullptr);
    UDPServer udp(1);
    const int drawn = std::rand();
    const std::time_t after = std::time(nullptr);
    std::set<int> expected;
    for (std::time_t t = before; t <= after; ++t) {
        std::srand(static_cast<unsigned>(t));
        expected.insert(std::rand());
    }
    EXPECT_TRUE(expected.count(drawn)) << drawn;
}

TEST(UDPServer, OverlongAndEmptyDatagramsAreDropped) {
    UDPServer udp(1);  // one worker: datagrams are handed on in arrival order
    CountingReceiver r;
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    ASSERT_GT(id, 0);
    const uint16_t port = udp.getLocalPort(id);
    PeerSocket peer;
    peer.sendTo(port, std::vector<uint8_t>(1025, 1));  // longer than any datagram we take
    peer.sendTo(port, {});
    peer.sendTo(port, std::vector<uint8_t>(600, 2));
    peer.sendTo(port, std::vector<uint8_t>(1024, 3));
    peer.sendTo(port, std::vector<uint8_t>(11, 4));  // marker: everything before it was handled
    ASSERT_TRUE(r.waitFor(3));
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.sizes, (std::vector<uint32_t>{600, 1024, 11}));
    EXPECT_EQ(r.from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(r.from.sin_port, peer.address.sin_port);
    udp.closeSockets(&r);
}

TEST(UDPServer, SendReachesThePeer) {
    UDPServer udp(1);
    CountingReceiver r;
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    PeerSocket peer;
    sockaddr_storage dest{};
    std::memcpy(&dest, &peer.address, sizeof(peer.address));
    udp.send(OutgoingPacket::createPing(3, true), udp.getSocketRecord(id), dest);
    const auto got = peer.receive();
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got[12], 0x84);
    udp.closeSockets(&r);
}

namespace {
// Counts commands in order and closes the sockets from inside a callback
// when asked, to prove that closing waits for (but never on) in-flight work.
class ThreadedBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
    void processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override { ++voices; }
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        const std::string t = p->getCommandText();
        std::lock_guard<std::mutex> g(lock);
        if (t.rfind("dummy_", 0) == 0) {
            ++pseudo;
        } else {
            commands.push_back(t);
        }
        cv.notify_all();
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> commands;
    std::atomic<int> voices{0};
    int pseudo = 0;
};
}  // namespace

// Worker threads receive while the timer thread ticks the handler (pings,
// resends) and the test thread sends: run under ThreadSanitizer too.
TEST(UDPServerThreaded, WorkersTimerAndSenderTogether) {
    packetprotection::ensureCryptoRegistered();
    UDPServer udp(2);
    ThreadedBody body;
    auto ph = std::make_unique<PacketHandler>(&udp, &body, 7, 1, true);
    const int32_t sid = udp.openSocket(ph.get(), "127.0.0.1", 0, false);
    ASSERT_GT(sid, 0);
    const uint16_t clientPort = udp.getLocalPort(sid);
    PeerSocket server;
    ASSERT_TRUE(ph->connect(server.address, sid));
    uint8_t secret[32] = {3};
    ASSERT_TRUE(ph->initCrypto(secret, 32, "k"));
    ASSERT_EQ(ph->setOwnClientId(9, true, true), 0u);
    auto conn = ph->getConnection();
    const auto seed = conn->getHandshakeValues();
    const auto tag = conn->getUnencryptedTag();

    constexpr int kCommands = 200;
    // This stand-in server never resends, so a datagram the kernel dropped
    // because the workers (slow under ThreadSanitizer or on a loaded machine)
    // fell behind would stall ordered delivery for good: it keeps at most
    // kAhead commands beyond those delivered, however slow the client is.
    constexpr int kAhead = 32;
    std::thread serverThread([&] {
        for (int i = 0; i < kCommands; ++i) {
            {
                std::unique_lock<std::mutex> g(body.lock);
                if (!body.cv.wait_for(g, 10s, [&] { return int(body.commands.size()) + kAhead >= i; })) return;
            }
            const std::string text = "cmd" + std::to_string(i);
            // Header and body in one buffer of its final size: appending the
            // body to an 11-byte vector made the compiler warn of a copy
            // past its end in the inlined reallocation.
            std::vector<uint8_t> d(11 + text.size(), 0);
            writeBE16(d.data() + 8, uint16_t(i));
            d[10] = 0x02;
            std::memcpy(d.data() + 11, text.data(), text.size());
            packetprotection::KeyNonce kn = packetprotection::fixedKeyNonce();
            if (i != 0) {
                packetprotection::deriveKeyNonce(0, COMMAND, 0, seed.data(), kn);
                packetprotection::applyPacketId(kn, uint16_t(i));
            }
            packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11, d.size() - 11,
                                         d.data());
            // Sent in order; the two workers may still hand them over crosswise.
            server.sendTo(clientPort, d);
            std::vector<uint8_t> voice(11, 0);
            std::memcpy(voice.data(), tag.data(), 8);
            writeBE16(voice.data() + 8, uint16_t(i));
            voice[10] = 0x80;
            for (uint8_t b : {0x00, 0x01, 0x00, 0x02, 0x04, 1, 2}) voice.push_back(b);
            server.sendTo(clientPort, voice);
        }
    });
    std::thread sender([&] {
        for (int i = 0; i < 50; ++i) ph->sendPacket(std::make_unique<OutgoingResendingPacket>("c" + std::to_string(i), 9));
    });
    serverThread.join();
    sender.join();
    {
        std::unique_lock<std::mutex> g(body.lock);
        body.cv.wait_for(g, 10s, [&] { return int(body.commands.size()) >= kCommands && body.pseudo > 0; });
        EXPECT_EQ(int(body.commands.size()), kCommands);
        for (int i = 0; i < kCommands && i < int(body.commands.size()); ++i)
            EXPECT_EQ(body.commands[i], "cmd" + std::to_string(i));
    }
    EXPECT_GT(body.voices.load(), 0);
    // The client acknowledged the commands and pinged from the timer thread.
    bool sawAck = false, sawPing = false;
    for (int i = 0; i < 400 && !(sawAck && sawPing); ++i) {
        auto d = server.receive();
        if (d.size() < 13) continue;
        sawAck |= (d[12] & 0x0F) == ACK;
        sawPing |= (d[12] & 0x0F) == PING;
    }
    EXPECT_TRUE(sawAck);
    EXPECT_TRUE(sawPing);
    conn.reset();
    udp.closeSockets(ph.get());  // waits for callbacks still inside the handler
    ph.reset();
    udp.stop();
    TimerThread::shutdown();  // as the library does at its end
}

namespace {
// Holds a worker inside receivePacket until released.
class BlockingReceiver : public TransmissionReceiveBase {
public:
    void receivePacket(std::unique_ptr<IncomingPacket>) override {
        std::unique_lock<std::mutex> g(lock);
        inside = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
        closedWhileInside = closed.load();
    }
    std::mutex lock;
    std::condition_variable cv;
    bool inside = false, release = false, closedWhileInside = true;
    std::atomic<bool> closed{false};
};

class SelfClosingReceiver : public TransmissionReceiveBase {
public:
    explicit SelfClosingReceiver(UDPServer& u) : udp(u) {}
    void receivePacket(std::unique_ptr<IncomingPacket>) override {
        udp.closeSockets(this);  // must not wait for itself
        done = true;
    }
    UDPServer& udp;
    std::atomic<bool> done{false};
};
}  // namespace

TEST(UDPServer, CloseWaitsForACallbackInFlight) {
    UDPServer udp(2);
    BlockingReceiver r;
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    PeerSocket peer;
    peer.sendTo(udp.getLocalPort(id), std::vector<uint8_t>(20, 1));
    {
        std::unique_lock<std::mutex> g(r.lock);
        ASSERT_TRUE(r.cv.wait_for(g, 5s, [&] { return r.inside; }));
    }
    std::thread closer([&] {
        udp.closeSockets(&r);
        r.closed = true;
    });
    // Give the closer every chance to return early if it did not wait; the
    // check below does not depend on how long this takes.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.release = true;
    }
    r.cv.notify_all();
    closer.join();
    EXPECT_FALSE(r.closedWhileInside);
    EXPECT_TRUE(r.closed);
}

TEST(UDPServer, CloseFromInsideTheCallback) {
    UDPServer udp(2);
    SelfClosingReceiver r(udp);
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    PeerSocket peer;
    peer.sendTo(udp.getLocalPort(id), std::vector<uint8_t>(20, 1));
    for (int i = 0; i < 500 && !r.done; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(udp.getSocketRecord(id), nullptr);
}

namespace {
// Holds the worker inside the first datagram's hand-on until released, so
// that everything sent meanwhile is queued on the socket when it returns; it
// records each datagram's size, first byte and sender port.
class GatedReceiver : public TransmissionReceiveBase {
public:
    void receivePacket(std::unique_ptr<IncomingPacket> p) override {
        std::unique_lock<std::mutex> g(lock);
        sizes.push_back(p->getPacketSize());
        marks.push_back(p->getPacketSize() ? p->data()[0] : 0);
        ports.push_back(p->getSenderAddress().sin_port);
        cv.notify_all();
        if (sizes.size() == 1) cv.wait(g, [&] { return release; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> g(lock);
            release = true;
        }
        cv.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 10s, [&] { return sizes.size() >= n; });
    }
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> marks;
    std::vector<uint16_t> ports;
};
}  // namespace

// A burst queued behind a datagram is taken in order by the one worker with
// the same size rules (an overlong or empty datagram is dropped, 1024 bytes
// is kept), and each datagram keeps its own bytes and sender.
TEST(UDPServer, AQueuedBurstIsHandedOnInOrderWithTheSizeRules) {
    UDPServer udp(1);
    GatedReceiver r;
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    ASSERT_GT(id, 0);
    const uint16_t port = udp.getLocalPort(id);
    PeerSocket peer, other;
    peer.sendTo(port, std::vector<uint8_t>(20, 0));
    ASSERT_TRUE(r.waitFor(1));
    std::vector<uint32_t> expectedSizes{20};
    std::vector<uint8_t> expectedMarks{0};
    std::vector<uint16_t> expectedPorts{peer.address.sin_port};
    for (int i = 1; i <= 80; ++i) {
        const PeerSocket& from = i % 3 == 0 ? other : peer;
        if (i == 5) {
            from.sendTo(port, std::vector<uint8_t>(1025, uint8_t(i)));
        } else if (i == 6) {
            from.sendTo(port, {});
        } else {
            const size_t size = i == 7 ? 1024 : size_t(10 + i);
            from.sendTo(port, std::vector<uint8_t>(size, uint8_t(i)));
            expectedSizes.push_back(uint32_t(size));
            expectedMarks.push_back(uint8_t(i));
            expectedPorts.push_back(from.address.sin_port);
        }
    }
    r.open();
    ASSERT_TRUE(r.waitFor(expectedSizes.size()));
    udp.closeSockets(&r);
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.sizes, expectedSizes);
    EXPECT_EQ(r.marks, expectedMarks);
    EXPECT_EQ(r.ports, expectedPorts);
}

// A close while datagrams are still queued ends the hand-on: nothing reaches
// the receiver once closeSockets has returned.
TEST(UDPServer, CloseDuringAQueuedBurstStopsTheHandOn) {
    UDPServer udp(1);
    GatedReceiver r;
    const int32_t id = udp.openSocket(&r, "127.0.0.1", 0, false);
    const uint16_t port = udp.getLocalPort(id);
    PeerSocket peer;
    peer.sendTo(port, std::vector<uint8_t>(20, 0));
    ASSERT_TRUE(r.waitFor(1));
    for (int i = 1; i <= 20; ++i) peer.sendTo(port, std::vector<uint8_t>(30, uint8_t(i)));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        udp.closeSockets(&r);
        closed = true;
    });
    // The closer waits for the worker held in the first hand-on; the
    // receiver is opened once the close has begun, whatever the timing.
    while (udp.getSocketRecord(id) != nullptr) std::this_thread::yield();
    r.open();
    closer.join();
    size_t afterClose = 0;
    {
        std::lock_guard<std::mutex> g(r.lock);
        afterClose = r.sizes.size();
    }
    EXPECT_EQ(afterClose, 1u);
    peer.sendTo(port, std::vector<uint8_t>(30, 99));
    udp.stop();
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.sizes.size(), afterClose);
}

namespace {
// Sends floodCount numbered datagrams to floodedPort and, spread among them,
// quietCount numbered ones to quietPort (the number in the first four bytes).
void sendFlood(PeerSocket& peer, uint16_t floodedPort, uint16_t quietPort, uint32_t floodCount, uint32_t quietCount,
               std::vector<uint8_t>& datagram) {
    for (uint32_t i = 1; i <= floodCount; ++i) {
        std::memcpy(datagram.data(), &i, 4);
        peer.sendTo(floodedPort, datagram);
        if (i % (floodCount / quietCount) == 0) {
            const uint32_t q = i / (floodCount / quietCount);
            std::memcpy(datagram.data(), &q, 4);
            peer.sendTo(quietPort, datagram);
        }
    }
}
}  // namespace

// One socket flooded with 10,000 datagrams does not keep the only worker from
// a second socket: every datagram sent to the second arrives, and the flooded
// one's arrive in the order sent with their own contents.
TEST(UDPServer, AFloodedSocketLeavesTheOtherSocketsTheirDatagrams) {
    UDPServer udp(1);
    class SequenceReceiver : public TransmissionReceiveBase {
    public:
        void receivePacket(std::unique_ptr<IncomingPacket> p) override {
            uint32_t sequence = 0;
            if (p->getPacketSize() >= 4) std::memcpy(&sequence, p->data(), 4);
            std::lock_guard<std::mutex> g(lock);
            // Only the repeated end marker may come twice.
            if (p->getPacketSize() != 64 || (count > 0 && (sequence < last || (sequence == last && sequence != marker))))
                ++faults;
            last = sequence;
            ++count;
            cv.notify_all();
        }
        bool waitFor(size_t n) {
            std::unique_lock<std::mutex> g(lock);
            return cv.wait_for(g, 30s, [&] { return count >= n; });
        }
        std::mutex lock;
        std::condition_variable cv;
        uint32_t last = 0, marker = 0;
        size_t count = 0, faults = 0;
    } flooded, quiet;
    const int32_t floodedId = udp.openSocket(&flooded, "127.0.0.1", 0, false);
    const int32_t quietId = udp.openSocket(&quiet, "127.0.0.1", 0, false);
    ASSERT_GT(floodedId, 0);
    ASSERT_GT(quietId, 0);
    const uint16_t floodedPort = udp.getLocalPort(floodedId);
    const uint16_t quietPort = udp.getLocalPort(quietId);
    PeerSocket peer;
    constexpr uint32_t floodCount = 10000, quietCount = 100;
    std::vector<uint8_t> datagram(64, 0xA5);
    sendFlood(peer, floodedPort, quietPort, floodCount, quietCount, datagram);
    EXPECT_TRUE(quiet.waitFor(quietCount));
    // The kernel may drop part of the flood when its buffer is full; the last
    // one sent is looked for as a marker that the flood has been taken.
    const uint32_t marker = floodCount + 1;
    {
        std::lock_guard<std::mutex> g(flooded.lock);
        flooded.marker = marker;
    }
    std::memcpy(datagram.data(), &marker, 4);
    for (int attempt = 0; attempt < 100; ++attempt) {
        peer.sendTo(floodedPort, datagram);
        std::unique_lock<std::mutex> g(flooded.lock);
        if (flooded.cv.wait_for(g, 100ms, [&] { return flooded.last == marker; })) break;
    }
    udp.closeSockets(&flooded);
    udp.closeSockets(&quiet);
    std::lock_guard<std::mutex> gq(quiet.lock);
    std::lock_guard<std::mutex> gf(flooded.lock);
    EXPECT_EQ(quiet.count, quietCount);
    EXPECT_EQ(quiet.faults, 0u);
    EXPECT_EQ(flooded.last, marker);
    EXPECT_GT(flooded.count, 1u);
    EXPECT_EQ(flooded.faults, 0u);
}

// The same flood with the library's two workers: every datagram sent to the
// quiet socket arrives, and each of the flooded one's arrives once and whole
// (the two workers may hand them over crosswise).
TEST(UDPServer, AFloodedSocketLeavesTheOtherSocketsTheirDatagramsWithTwoWorkers) {
    UDPServer udp(2);
    class OnceReceiver : public TransmissionReceiveBase {
    public:
        void receivePacket(std::unique_ptr<IncomingPacket> p) override {
            uint32_t sequence = 0;
            if (p->getPacketSize() >= 4) std::memcpy(&sequence, p->data(), 4);
            std::lock_guard<std::mutex> g(lock);
            if (p->getPacketSize() != 64 || (sequence != marker && !seen.insert(sequence).second)) ++faults;
            if (sequence == marker) markerSeen = true;
            cv.notify_all();
        }
        bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
            std::unique_lock<std::mutex> g(lock);
            return cv.wait_for(g, limit, done);
        }
        std::mutex lock;
        std::condition_variable cv;
        std::set<uint32_t> seen;
        uint32_t marker = 0;
        bool markerSeen = false;
        size_t faults = 0;
    } flooded, quiet;
    const int32_t floodedId = udp.openSocket(&flooded, "127.0.0.1", 0, false);
    const int32_t quietId = udp.openSocket(&quiet, "127.0.0.1", 0, false);
    ASSERT_TRUE(floodedId > 0 && quietId > 0);
    const uint16_t floodedPort = udp.getLocalPort(floodedId);
    const uint16_t quietPort = udp.getLocalPort(quietId);
    PeerSocket peer;
    constexpr uint32_t floodCount = 10000, quietCount = 100;
    const uint32_t marker = floodCount + 1;
    {
        std::lock_guard<std::mutex> g(flooded.lock);
        flooded.marker = marker;
    }
    std::vector<uint8_t> datagram(64, 0xA5);
    sendFlood(peer, floodedPort, quietPort, floodCount, quietCount, datagram);
    EXPECT_TRUE(quiet.waitFor([&] { return quiet.seen.size() >= quietCount; }, 30s));
    // Part of the flood may be dropped by the kernel; a marker sent until it
    // arrives shows that the flood has been taken.
    std::memcpy(datagram.data(), &marker, 4);
    bool markerSeen = false;
    for (int attempt = 0; attempt < 100 && !markerSeen; ++attempt) {
        peer.sendTo(floodedPort, datagram);
        markerSeen = flooded.waitFor([&] { return flooded.markerSeen; }, 100ms);
    }
    udp.closeSockets(&flooded);
    udp.closeSockets(&quiet);
    std::lock_guard<std::mutex> gq(quiet.lock);
    std::lock_guard<std::mutex> gf(flooded.lock);
    EXPECT_EQ(quiet.seen.size(), size_t(quietCount));
    EXPECT_EQ(quiet.faults, 0u);
    EXPECT_TRUE(markerSeen);
    EXPECT_GT(flooded.seen.size(), 1u);
    EXPECT_EQ(flooded.faults, 0u);
}

namespace {
using Bytes = std::vector<uint8_t>;

// What the handler hands on: command texts (its own reports included) and
// the ids of voice packets.
class PathBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
    void processVoiceData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        std::lock_guard<std::mutex> g(lock);
        voiceIds.push_back(p->getPacketID());
        voiceSenders.push_back(p->getVoiceClientID());
        cv.notify_all();
    }
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        std::lock_guard<std::mutex> g(lock);
        commands.push_back(p->getCommandText());
        cv.notify_all();
    }
    bool waitFor(size_t commandCount, size_t voiceCount) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 30s, [&] { return commands.size() >= commandCount && voiceIds.size() >= voiceCount; });
    }
    bool waitForVoiceFrom(uint16_t clientId) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 30s, [&] {
            return std::find(voiceSenders.begin(), voiceSenders.end(), clientId) != voiceSenders.end();
        });
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> commands;
    std::vector<uint16_t> voiceIds;
    std::vector<uint16_t> voiceSenders;  // the client id in each voice packet
};

// A logged-in client on a real socket of 127.0.0.1 whose server is on
// 127.0.0.1 too, and a second sender on 127.0.0.2. One worker: datagrams are
// handled in the order they arrive, and each answer is sent before the next
// datagram is taken.
class PathRig {
public:
    PathRig() : udp(1), server("127.0.0.1"), other("127.0.0.2") {
        packetprotection::ensureCryptoRegistered();
        handler = std::make_unique<PacketHandler>(&udp, &body, 7, 1, false);
        const int32_t sid = udp.openSocket(handler.get(), "127.0.0.1", 0, false);
        clientPort = udp.getLocalPort(sid);
        EXPECT_TRUE(handler->connect(server.address, sid));
        uint8_t secret[32] = {3};
        EXPECT_TRUE(handler->initCrypto(secret, 32, "k"));
        EXPECT_EQ(handler->setOwnClientId(9, true, true), 0u);
        connection = handler->getConnection();
        seed = connection->getHandshakeValues();
        tag = connection->getUnencryptedTag();
    }
    ~PathRig() {
        connection.reset();
        udp.closeSockets(handler.get());
        handler.reset();
        udp.stop();
    }
    Bytes encrypted(uint8_t type, uint16_t pid, const Bytes& payload) const {
        Bytes d(11 + payload.size(), 0);
        writeBE16(d.data() + 8, pid);
        d[10] = type;
        std::copy(payload.begin(), payload.end(), d.begin() + 11);
        packetprotection::KeyNonce kn = packetprotection::fixedKeyNonce();
        if (!(type == COMMAND && pid == 0)) {
            packetprotection::deriveKeyNonce(0, type, 0, seed.data(), kn);
            packetprotection::applyPacketId(kn, pid);
        }
        packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11, d.size() - 11,
                                     d.data());
        return d;
    }
    Bytes plain(uint8_t type, uint16_t pid, const Bytes& payload) const {
        Bytes d(11 + payload.size(), 0);
        std::memcpy(d.data(), tag.data(), 8);
        writeBE16(d.data() + 8, pid);
        d[10] = uint8_t(FLAG_UNENCRYPTED | type);
        std::copy(payload.begin(), payload.end(), d.begin() + 11);
        return d;
    }
    static Bytes text(const std::string& s) { return {s.begin(), s.end()}; }
    // The pongs and acknowledgements queued on a socket, by the id each answers.
    static void answersQueued(const PeerSocket& at, std::vector<uint16_t>& pongs, std::vector<uint16_t>& acks) {
        pongs.clear();
        acks.clear();
        Bytes d(2048);
        for (;;) {
            const ssize_t n = ::recv(at.fd, d.data(), d.size(), MSG_DONTWAIT);
            if (n < 0) break;
            if (n < 15) continue;
            if ((d[12] & 0x0F) == PONG) pongs.push_back(readBE16(d.data() + 13));
            if ((d[12] & 0x0F) == ACK) acks.push_back(readBE16(d.data() + 13));
        }
    }

    UDPServer udp;
    PathBody body;
    std::unique_ptr<PacketHandler> handler;
    std::shared_ptr<Connection> connection;
    uint16_t clientPort = 0;
    PeerSocket server, other;
    std::array<uint8_t, 20> seed{};
    std::array<uint8_t, 8> tag{};
};

const Bytes kVoice = {0x00, 0x01, 0x00, 0x07, 0x04, 1, 2, 3};

struct PathCase {
    const char* name;
    // What 127.0.0.2 sends, given the datagrams the server sent before.
    std::function<Bytes(const PathRig&, const std::vector<Bytes>& serverSent)> datagram;
    bool followed;
    // A command's acknowledgement expected at the address kept or followed
    // (0: the case sends none).
    uint16_t ackedCommand;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ServerAddress : public ::testing::TestWithParam<PathCase> {};
}  // namespace

// An encrypted packet that another address resends moves nothing: the
// client keeps answering the server, and the plain packets of the other
// address stay refused. A packet newer than any before, from a server that
// moved, is followed, and its own answer already goes to the new address.
TEST_P(ServerAddress, FollowedOnlyOnANewerPacket) {
    const PathCase& c = GetParam();
    PathRig rig;
    // The server's traffic so far: commands 0 and 1, voice 0 and 1.
    const std::vector<Bytes> serverSent = {rig.encrypted(COMMAND, 0, PathRig::text("notifyzero")),
                                           rig.encrypted(COMMAND, 1, PathRig::text("notifyone")),
                                           rig.encrypted(VOICE, 0, kVoice), rig.encrypted(VOICE, 1, kVoice)};
    for (const Bytes& d : serverSent) rig.server.sendTo(rig.clientPort, d);
    ASSERT_TRUE(rig.body.waitFor(2, 2));
    std::vector<uint16_t> pongs, acks;
    PathRig::answersQueued(rig.server, pongs, acks);
    EXPECT_EQ(acks, (std::vector<uint16_t>{0, 1}));

    // The other address sends the case's packet, then plain voice and a ping
    // with the right tag, and last an encrypted voice packet of an old id
    // from a client no one else names: taken (not followed) in every case,
    // it tells that everything before it was handled and answered.
    rig.other.sendTo(rig.clientPort, c.datagram(rig, serverSent));
    rig.other.sendTo(rig.clientPort, rig.plain(VOICE, 3, kVoice));
    rig.other.sendTo(rig.clientPort, rig.plain(PING, 1, {}));
    constexpr uint16_t kMarkerClient = 99;
    rig.other.sendTo(rig.clientPort, rig.encrypted(VOICE, 1, {0x00, 0x01, 0x00, kMarkerClient, 0x04, 9, 9}));
    ASSERT_TRUE(rig.body.waitForVoiceFrom(kMarkerClient)) << c.name;

    const PeerSocket& peer = c.followed ? rig.other : rig.server;
    const PeerSocket& left = c.followed ? rig.server : rig.other;
    EXPECT_EQ(rig.connection->getPeerAddressText(), c.followed ? "127.0.0.2" : "127.0.0.1") << c.name;
    EXPECT_EQ(rig.connection->getPeerPort(), ntohs(peer.address.sin_port)) << c.name;
    EXPECT_EQ(left.queued(), 0u) << c.name << ": nothing went to the address not followed";
    PathRig::answersQueued(peer, pongs, acks);
    // The other address's plain ping is answered only once the client follows it.
    EXPECT_EQ(pongs, c.followed ? std::vector<uint16_t>{1} : std::vector<uint16_t>{}) << c.name;
    EXPECT_EQ(acks, c.ackedCommand ? std::vector<uint16_t>{c.ackedCommand} : std::vector<uint16_t>{}) << c.name;
    std::lock_guard<std::mutex> g(rig.body.lock);
    const bool newIp =
        std::find(rig.body.commands.begin(), rig.body.commands.end(), "dummy_newip") != rig.body.commands.end();
    EXPECT_EQ(newIp, c.followed) << c.name;
    const bool plainVoiceTaken =
        std::find(rig.body.voiceIds.begin(), rig.body.voiceIds.end(), 3) != rig.body.voiceIds.end();
    EXPECT_EQ(plainVoiceTaken, c.followed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ReplayAndMove, ServerAddress,
    ::testing::Values(
        PathCase{"replayed_voice",
                 [](const PathRig&, const std::vector<Bytes>& sent) { return sent[2]; },  // voice 0, inside the window
                 false, 0},
        PathCase{"replayed_newest_voice", [](const PathRig&, const std::vector<Bytes>& sent) { return sent[3]; },
                 false, 0},
        PathCase{"replayed_command", [](const PathRig&, const std::vector<Bytes>& sent) { return sent[1]; }, false, 1},
        PathCase{"newer_voice", [](const PathRig& r, const std::vector<Bytes>&) { return r.encrypted(VOICE, 2, kVoice); },
                 true, 0},
        PathCase{"newer_command",
                 [](const PathRig& r, const std::vector<Bytes>&) {
                     return r.encrypted(COMMAND, 2, PathRig::text("notifytwo"));
                 },
                 true, 2}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });
