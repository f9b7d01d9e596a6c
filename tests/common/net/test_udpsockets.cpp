// UDP sockets on 127.0.0.1: ids, datagram size limits, and a threaded run
// of the packet engine with its worker pool and the timer thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/net/udpsockets.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"
#include "common/time/timerthread.h"

namespace {
using namespace std::chrono_literals;

// A plain UDP socket playing the server.
class PeerSocket {
public:
    PeerSocket() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    void processWhisperVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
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
            std::vector<uint8_t> d(11, 0);
            writeBE16(d.data() + 8, uint16_t(i));
            d[10] = 0x02;
            d.insert(d.end(), text.begin(), text.end());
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
