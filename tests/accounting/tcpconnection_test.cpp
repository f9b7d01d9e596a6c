/*
 * Exercises address resolution, the client connection and the socket helpers against real loopback
 * sockets. A Listener plays the peer: the client connects first, the test then accepts, sends or
 * closes on the other side, and checks the returned count together with the connection's state and
 * socket. Time and name resolution are injected where a test depends on them, so no test waits for
 * an address to age. Connects that have to hang use FullListener, and expected log lines are
 * caught with CaptureSink.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "accounting/networkaddress.h"
#include "common/log/log.h"
#include "accounting/sockets.h"
#include "accounting/tcpclientconnection.h"
#include "accounting/vmxaexception.h"
#include "tests/accounting/pendingconnects.h"
#include "tests/common/log/capturesink.h"

using namespace Vocamesh3Accounting;

namespace {

// A listening socket on 127.0.0.1; the blocking connect of the client
// completes through the backlog, so the test accepts afterwards.
class Listener {
public:
    // The port is left at zero, so the system picks a free one and tests running side by side do
    // not collide. getsockname then tells which port it was.
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    // Peers closed earlier are stored as -1, for which close merely reports an error.
    ~Listener() {
        for (int fd : m_peers) ::close(fd);
        ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    // Blocks until a connection is there, so the client has to connect first. The descriptor stays
    // owned by the listener, which closes it at the end.
    int accept() {
        int fd = ::accept(m_fd, nullptr, nullptr);
        m_peers.push_back(fd);
        return fd;
    }
    void closePeer(int fd) {
        ::close(fd);
        // Forgetting the descriptor matters: its number may be given to another socket, which the
        // destructor would then close by mistake.
        for (int& p : m_peers)
            if (p == fd) p = -1;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_peers;
};

// The last argument defers resolution, so the name is looked up at the connect rather than here.
NetworkAddress loopback(uint16_t port) { return NetworkAddress("127.0.0.1", port, true); }

void sendFromPeer(int fd, const std::vector<uint8_t>& bytes) {
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
    // failure. MSG_NOSIGNAL turns a send to a closed connection into an error instead of a signal
    // that ends the process.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Waits until the bytes the peer sent are readable by the client.
void awaitReadable(const TCPConnectionBase& c) {
    ASSERT_EQ(waitSocket(c.socket(), POLLIN, 5000), WaitResult::Ready);
}

}  // namespace

TEST(NetworkAddress, IllegalPortsThrowWithThePortText) {
    struct Case {
        std::string host;
        uint32_t port;
        const char* message;
    };
    // The message shows the port as a signed number, which is why 4294967295 appears as -1.
    const Case cases[] = {
        {"", 0, "Illegal port number: 0"},
        {"127.0.0.1", 70000, "Illegal port number: 70000"},
        {"127.0.0.1", 4294967295u, "Illegal port number: -1"},
    };
    for (const Case& c : cases) {
        // A deferred address accepts the bad port silently and throws at refresh; one that
        // resolves at once throws in its constructor.
        NetworkAddress deferred(c.host, c.port, true);
        EXPECT_FALSE(deferred.valid());
        try {
            deferred.refresh();
            ADD_FAILURE() << c.message;
        } catch (const VMXANetworkException& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.errorCode(), 0);
        }
        EXPECT_THROW(NetworkAddress(c.host, c.port, false), VMXANetworkException) << c.message;
    }
}

TEST(NetworkAddress, ResolvesIPv4OnlyAndNumerically) {
    NetworkAddress v4("127.0.0.1", 2010, false);
    EXPECT_TRUE(v4.valid());
    EXPECT_EQ(v4.family(), kFamilyIPv4);
    EXPECT_EQ(v4.socketAddress().size(), sizeof(sockaddr_in));
    // An IPv6 host is not an error that throws: the address simply stays invalid.
    NetworkAddress v6("::1", 2010, false);
    EXPECT_FALSE(v6.valid());
    NetworkAddress deferred("127.0.0.1", 2010, true);
    EXPECT_FALSE(deferred.valid());
    EXPECT_TRUE(deferred.refresh());
}

TEST(NetworkAddress, DeferredAddressResolvesAgainOnlyAfter300Seconds) {
    Listener listener;
    // The clock is a plain variable that the address reads through a lambda, so adding to it ages
    // the address without waiting.
    int64_t now = 1'000'000;
    int resolutions = 0;
    NetworkAddress::Resolver counting = [&](const std::string& h, const std::string& p, std::string& sa,
                                            uint32_t& fam) {
        ++resolutions;
        return NetworkAddress::systemResolve(h, p, sa, fam);
    };
    NetworkAddress address("127.0.0.1", listener.port(), true, [&] { return now; }, counting);
    TCPClientConnection c(address, false);
    EXPECT_EQ(resolutions, 0);
    ASSERT_TRUE(c.connect());
    EXPECT_EQ(resolutions, 1);
    c.close();
    // Exactly 300 seconds is still fresh. The next step to 301 causes the second resolution, so
    // the comparison is strict.
    now += 300;
    ASSERT_TRUE(c.connect());
    EXPECT_EQ(resolutions, 1);
    c.close();
    now += 1;
    ASSERT_TRUE(c.connect());
    EXPECT_EQ(resolutions, 2);
    EXPECT_EQ(c.address().lastResolution(), now);

    // A connection made from the still unresolved original resolves itself.
    TCPClientConnection fresh(address, false);
    ASSERT_TRUE(fresh.connect());
    EXPECT_EQ(resolutions, 3);
}

TEST(NetworkAddress, HostThatStopsResolvingKeepsTheOldAddress) {
    Listener listener;
    int64_t now = 5'000;
    int calls = 0;
    NetworkAddress::Resolver onceOnly = [&](const std::string& h, const std::string& p, std::string& sa,
                                            uint32_t& fam) {
        // Counts each call but succeeds just for the first; the short circuit skips the real
        // lookup from the second call on.
        return ++calls == 1 && NetworkAddress::systemResolve(h, p, sa, fam);
    };
    TCPClientConnection c(NetworkAddress("127.0.0.1", listener.port(), true, [&] { return now; }, onceOnly), false);
    ASSERT_TRUE(c.connect());
    // A failed lookup must not move the resolution time, so the address stays too old and each
    // reconnect tries again. In round 0 the clock is at 5301 and the call count reaches 2; in
    // round 2 it is at 5903 and the count is 4. The connects still succeed with the old address.
    for (int round = 0; round < 3; ++round) {
        c.close();
        now += 301;
        EXPECT_TRUE(c.connect()) << round;
        EXPECT_EQ(calls, 2 + round);
        EXPECT_EQ(c.address().lastResolution(), 5'000);
    }
}

TEST(TCPClientConnection, ConnectTwiceKeepsTheSocket) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    // Remembering the handle shows that the second connect reports success without opening another
    // socket.
    SocketHandle first = c.socket();
    EXPECT_EQ(c.state(), TCPConnectionBase::kConnected);
    EXPECT_TRUE(c.connect());
    EXPECT_EQ(c.socket(), first);
}

TEST(TCPClientConnection, RefusedConnectLeavesNoSocket) {
    // Bound but not listening: the connect is refused, and no listener of a
    // test running beside this one can be given the port meanwhile.
    int reserved = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(reserved, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(reserved, reinterpret_cast<sockaddr*>(&a), &len);
    const uint16_t port = ntohs(a.sin_port);
    TCPClientConnection c(loopback(port), false);
    EXPECT_FALSE(c.connect());
    EXPECT_EQ(c.socket(), kInvalidSocket);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
    ::close(reserved);
}

TEST(TCPClientConnection, SmallReadsKeepTheRestBuffered) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    int peer = listener.accept();
    sendFromPeer(peer, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Waiting first makes the bytes available before the read. Asked for 4, the connection takes
    // in all ten and keeps the other 6, which the count below relies on.
    awaitReadable(c);
    uint8_t buf[16] = {};
    EXPECT_EQ(c.readBlocking(buf, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(c.bufferedCount(), 6);
    // The rest comes from the buffer even though the peer is gone by now.
    listener.closePeer(peer);
    EXPECT_EQ(c.readBlocking(buf, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10}));
}

TEST(TCPClientConnection, PeerClosingMidReadGivesWhatArrivedAndCloses) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    int peer = listener.accept();
    sendFromPeer(peer, {0xAA, 0xBB});
    // The two bytes are still delivered before the end of the stream, so the read returns the
    // short count 2 and then closes its side.
    listener.closePeer(peer);
    uint8_t buf[4] = {};
    EXPECT_EQ(c.readBlocking(buf, 4), 2);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[1], 0xBB);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
    EXPECT_EQ(c.socket(), kInvalidSocket);
}

TEST(TCPClientConnection, LargeReadsGatherTheExactCount) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    int peer = listener.accept();
    std::vector<uint8_t> data(10000);
    // Multiplying by 7 gives a pattern that runs through all 256 byte values before repeating, so
    // lost or swapped pieces show up unless they are shifted by a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    // Sending happens on its own thread so that a send that blocks on full socket buffers cannot
    // stop the test from reading.
    std::thread writer([&] { sendFromPeer(peer, data); });
    std::vector<uint8_t> got(data.size());
    EXPECT_EQ(c.readBlocking(got.data(), static_cast<int32_t>(got.size())), 10000);
    writer.join();
    EXPECT_EQ(got, data);
}

TEST(TCPClientConnection, SendWhenNotConnectedSendsNothing) {
    TCPClientConnection c(loopback(1), false);
    uint8_t b = 1;
    EXPECT_EQ(c.send(&b, 1), 0);
}

TEST(TCPClientConnection, SendToAResetPeerFailsWithoutKillingTheProcess) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    int peer = listener.accept();
    // Lingering switched on with a time of zero makes close drop the connection with a reset
    // instead of the normal shutdown.
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    listener.closePeer(peer);  // sends a reset
    std::vector<uint8_t> chunk(1024, 0x5A);
    int32_t r = 0;
    // Sends may still succeed until the reset has been noticed, so the loop goes on until a
    // negative result, at most 100 times. Without protection inside send, writing to the broken
    // connection could raise SIGPIPE, whose default action ends the process.
    for (int i = 0; i < 100 && r >= 0; ++i) r = c.send(chunk.data(), static_cast<int32_t>(chunk.size()));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
}

TEST(TCPClientConnection, CancelFromAnotherThreadWakesABlockedRead) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    ASSERT_TRUE(c.connect());
    listener.accept();  // the peer stays silent
    // The start value differs from a cancelled read's 0 and from an error's -1, so a result that
    // was never stored is recognisable.
    std::atomic<int32_t> result{-100};
    std::thread reader([&] {
        uint8_t buf[4];
        result = c.readBlocking(buf, 4);
    });
    // Nothing waits for the reader to have entered its read, so the cancel may come before it or
    // during it. Both orders have to end with 0.
    c.cancel();
    reader.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
    EXPECT_EQ(c.socket(), kInvalidSocket);
    EXPECT_FALSE(c.connect());  // a cancelled connection stays down
}

TEST(TCPClientConnection, IdleTimeOutEndsASilentRead) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), false);
    // The first argument limits the connect and is switched off here; the second limits how long a
    // read may see no data.
    c.setTimeOuts(TCPConnectionBase::kNoTimeout, 20);
    ASSERT_TRUE(c.connect());
    listener.accept();
    uint8_t buf[4];
    EXPECT_EQ(c.readBlocking(buf, 4), 0);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
}

TEST(Sockets, AddressToText) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t family;
        bool ok;
        const char* text;
    };
    // Fifteen zero bytes and a final 1, which the text form must shorten to ::1.
    std::vector<uint8_t> loop6(16, 0);
    loop6[15] = 1;
    std::vector<uint8_t> doc6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    // The two failing rows differ from the first in one respect each: an unknown family, and three
    // bytes where IPv4 needs four.
    const Case cases[] = {
        {{0xC0, 0xA8, 0x00, 0x01}, kFamilyIPv4, true, "192.168.0.1"},
        {loop6, kFamilyIPv6, true, "::1"},
        {doc6, kFamilyIPv6, true, "2001:db8::5"},
        {{0xC0, 0xA8, 0x00, 0x01}, 0, false, ""},
        {{0xC0, 0xA8, 0x00}, kFamilyIPv4, false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(addressToText(c.bytes.data(), c.bytes.size(), c.family, text, true), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(Sockets, CreateSocketByFamilyAndType) {
    struct Case {
        uint32_t family, type;
        bool ok;
    };
    // Both a type of 2 and a family of 0 must be refused. Sockets that were created then go
    // through the option helpers and are closed in the loop.
    const Case cases[] = {{1, 0, true}, {2, 0, true}, {1, 1, true}, {1, 2, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SocketHandle s = kInvalidSocket;
        EXPECT_EQ(createSocket(c.family, c.type, s), c.ok) << c.family << "/" << c.type;
        if (c.ok) {
            EXPECT_NE(s, kInvalidSocket);
            EXPECT_TRUE(setReceiveBufferSize(s, 8192));
            EXPECT_TRUE(setReuseAddress(s));
            EXPECT_TRUE(setSocketNoneBlocking(s));
            closeSocket(s);
        }
    }
}

TEST(TCPClientConnection, ConnectTimeOutGivesUp) {
    // Its queue is full, so the connection request gets no answer and the connect would hang. The
    // time-out set below is what ends it, and no socket may be left behind.
    FullListener full;
    TCPClientConnection c(loopback(full.port()), false);
    c.setTimeOuts(30, TCPConnectionBase::kNoTimeout);
    EXPECT_FALSE(c.connect());
    EXPECT_EQ(c.socket(), kInvalidSocket);
    EXPECT_EQ(c.state(), TCPConnectionBase::kNotConnected);
}

TEST(TCPClientConnection, CancelFromAnotherThreadWakesABlockedConnect) {
    FullListener full;
    // Must hold before going on: with room left in the queue the connect could succeed, and there
    // would be nothing to cancel.
    ASSERT_TRUE(full.acceptQueueFull());
    TCPClientConnection c(loopback(full.port()), false);
    std::atomic<int> result{-1};
    std::thread connector([&] { result = c.connect() ? 1 : 0; });
    bool waiting = false;
    // Looks for the hanging attempt from outside, up to 500 times with pauses of 10 ms, about five
    // seconds, so that the cancel meets a connect that is really waiting.
    for (int i = 0; i < 500 && !waiting; ++i) {
        waiting = full.pending() > 0;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Deliberately not a fatal assertion: leaving the test here would destroy a thread that is
    // still joinable, which terminates the process. The cancel and join below have to run in
    // either case.
    EXPECT_TRUE(waiting);
    c.cancel();
    connector.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(c.socket(), kInvalidSocket);
}

TEST(TCPClientConnection, NonBlockingConnectionReportsWouldBlock) {
    Listener listener;
    TCPClientConnection c(loopback(listener.port()), true);
    ASSERT_TRUE(c.connect());
    // In this mode connect returns true while the attempt is still under way, so success alone
    // does not mean connected. Calling it again after the socket becomes writable moves the state
    // on.
    for (int i = 0; i < 500 && c.state() != TCPConnectionBase::kConnected; ++i) {
        waitSocket(c.socket(), POLLOUT, 10);
        ASSERT_TRUE(c.connect());
    }
    ASSERT_EQ(c.state(), TCPConnectionBase::kConnected);
    int peer = listener.accept();
    uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(c.send(data, 3), 3);
    uint8_t got[3] = {};
    // MSG_WAITALL makes the peer wait for all three bytes, even if they arrive in pieces.
    ASSERT_EQ(::recv(peer, got, 3, MSG_WAITALL), 3);
    EXPECT_EQ(got[2], 9);

    // Reading in this mode is a caller's mistake: reported as an assertion,
    // nothing waits, and the process goes on (no CRITICAL line).
    int criticalLines = 0;
    // The handler refers to a local counter, so it has to be replaced by an empty one before the
    // test ends; later tests would otherwise call into a dead variable.
    setLogCriticalHandlerForTesting([&] { ++criticalLines; });
    CaptureSink sink;
    uint8_t buf[4];
    EXPECT_EQ(c.readBlocking(buf, 4), 0);
    setLogCriticalHandlerForTesting({});
    EXPECT_EQ(criticalLines, 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    // A search that may match at position 0 only, in other words a prefix test, which leaves the
    // rest of the message open.
    EXPECT_EQ(sink.lines[0].msg.rfind("Assertion \"!m_Nonblocking\" failed at accounting/vmxatcpconnectionbase:", 0), 0u);
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(c.state(), TCPConnectionBase::kConnected);
}

namespace {

// The socket helper's failure names itself on the "Network" channel with the
// system's error number, and the caller gets false.
TEST(SocketHelpers, NonBlockingSwitchReportsItsFailure) {
    // Stays in place for the whole test: it must be empty after the successful switch and hold
    // exactly one line after the failing one.
    CaptureSink sink;
    SocketHandle s = kInvalidSocket;
    ASSERT_TRUE(createSocket(kFamilyIPv4, kSocketStream, s));
    EXPECT_TRUE(setSocketNoneBlocking(s));
    EXPECT_TRUE(sink.lines.empty());
    closeSocket(s);
    // No other descriptor may be opened between closing and this call, as it could receive the
    // freed number and the switch would then succeed.
    EXPECT_FALSE(setSocketNoneBlocking(s));  // closed: EBADF
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "setSocketNoneBlocking failed error: " + std::to_string(EBADF));
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(sink.lines[0].channel, "Network");
}

}  // namespace
