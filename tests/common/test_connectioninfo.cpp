// The connection-info text the client sends and the server's values it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/connection.h"
#include "common/parameter/parameterparser.h"
#include "common/time/customtime.h"

namespace {
// Splits at spaces and keeps what stands before the first '='; a token without one is kept whole.
// "a=1 b=2 " gives a and b: the space at the end adds no empty key, since the position then equals
// the size.
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(at, end - at);
        keys.push_back(token.substr(0, token.find('=')));
        at = end + 1;
    }
    return keys;
}

class ConnectionInfo : public ::testing::Test {
protected:
    ConnectionInfo() : clock(50000) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        sockaddr_storage ss{};
        conn = std::make_unique<Connection>(peer, 1, nullptr, ss);
    }
    // Parses the text, which must succeed, and returns the connection's own result code: 0 for a
    // complete info, 0x0603 when a value is missing.
    uint32_t apply(const std::string& text) {
        bool ok = false;
        ParameterParser p(text, ok);
        EXPECT_TRUE(ok);
        return conn->applyConnectionInfo(p);
    }
    // Built before conn and destroyed after it, so the connection has a clock for as long as it
    // exists.
    FakeTickClock clock;
    std::unique_ptr<Connection> conn;
};

// Holds every value a complete info needs. The idle time stands last so that MissingIdleTime can
// cut it off.
const char* kFull =
    "connection_client_ip=10.0.0.7 connection_client_port=51234 connection_client2server_packetloss_speech=0.1 "
    "connection_client2server_packetloss_keepalive=0.0 connection_client2server_packetloss_control=0.5 "
    "connection_client2server_packetloss_total=0.2 connection_idle_time=1234";
}  // namespace

TEST_F(ConnectionInfo, ParameterTextWithoutAndWithPing) {
    conn->addSentTraffic(COMMAND, 1000, 2);
    std::string text;
    ASSERT_EQ(conn->buildConnectionInfoCommand(text), 0u);
    auto keys = keysOf(text);
    // Without a valid ping there are 28 keys, with the four loss values at positions 12 to 15. The
    // order is part of what is checked.
    ASSERT_EQ(keys.size(), 28u);
    EXPECT_EQ(keys[0], "connection_packets_sent_speech");
    EXPECT_EQ(keys[12], "connection_server2client_packetloss_speech");
    EXPECT_EQ(keys[15], "connection_server2client_packetloss_total");
    EXPECT_EQ(keys[27], "connection_bandwidth_received_last_minute_control");
    // The space after the number is part of the search, so that 2 does not also match 20.
    EXPECT_NE(text.find("connection_packets_sent_control=2 "), std::string::npos);
    EXPECT_NE(text.find("connection_bytes_sent_control=1000 "), std::string::npos);
    EXPECT_NE(text.find("connection_server2client_packetloss_total=0.000000 "), std::string::npos);
    for (int i = 0; i < 6; ++i) conn->addPingTime(i % 2 ? 30 : 10);
    // The text is replaced, not appended to: 28 keys become 30, with the two ping keys in front.
    conn->buildConnectionInfoCommand(text);
    keys = keysOf(text);
    ASSERT_EQ(keys.size(), 30u);
    EXPECT_EQ(text.rfind("connection_ping=20 connection_ping_deviation=10.000000 ", 0), 0u);
}

TEST_F(ConnectionInfo, AppliedValuesAndCombinedLoss) {
    ASSERT_EQ(apply(kFull), 0u);
    std::string ip;
    uint32_t port = 0;
    uint64_t idle = 0;
    ASSERT_EQ(conn->getClientIp(ip), 0u);
    EXPECT_EQ(ip, "10.0.0.7");
    ASSERT_EQ(conn->getClientPort(port), 0u);
    EXPECT_EQ(port, 51234u);
    ASSERT_EQ(conn->getIdleTime(idle), 0u);
    EXPECT_EQ(idle, 1234u);
    float c = -1;
    ASSERT_EQ(conn->getDirectionalPacketLoss(KIND_SPEECH, false, c), 0u);
    EXPECT_FLOAT_EQ(c, 0.1f);
    // Combined with a measured server-to-client speech loss: 0.1 + s - 0.1 s.
    float s = -1, combined = -1;
    conn->getDirectionalPacketLoss(KIND_SPEECH, true, s);
    ASSERT_EQ(conn->getPacketLoss(KIND_SPEECH, combined), 0u);
    // The loss over both directions is 1 - (1 - s)(1 - c). With s = 0.2 and c = 0.1 that is 0.2 +
    // 0.1 - 0.02 = 0.28.
    EXPECT_FLOAT_EQ(combined, s + 0.1f - s * 0.1f);
    // The server's values may be read up to and including 5000 ms after they arrived; one more
    // millisecond makes them unknown again.
    clock.advance(5000);
    EXPECT_EQ(conn->getClientPort(port), 0u);
    clock.advance(1);
    EXPECT_EQ(conn->getClientPort(port), 0x0704u);
}

TEST_F(ConnectionInfo, MissingIdleTime) {
    ASSERT_EQ(apply(kFull), 0u);
    // Lets the first info grow too old, so that a readable port afterwards could come only from
    // the incomplete one.
    clock.advance(6000);
    std::string partial(kFull);
    partial = partial.substr(0, partial.find(" connection_idle_time"));
    partial.replace(partial.find("51234"), 5, "40000");
    EXPECT_EQ(apply(partial), 0x0603u);
    uint32_t port = 0;
    EXPECT_EQ(conn->getClientPort(port), 0x0704u);  // the time of the last complete info did not move
    float c = -1;
    // The reported loss does not age like the port: it can still be read although the last
    // complete info is 6000 ms old.
    ASSERT_EQ(conn->getDirectionalPacketLoss(KIND_CONTROL, false, c), 0u);
    EXPECT_FLOAT_EQ(c, 0.5f);
}

// Before any info arrived the values are unknown, also while the tick is still
// below 5000 (just after the system starts, or after the tick wrapped).
TEST_F(ConnectionInfo, NoInfoYetWhileTheTickIsSmall) {
    // If a missing info were stored merely as time 0, a tick of 1000 would make it look one second
    // old and therefore fresh. The last tick, 50000, lies well beyond that range.
    for (uint64_t tick : {uint64_t(0), uint64_t(1000), uint64_t(4999), uint64_t(50000)}) {
        clock.set(tick);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        sockaddr_storage ss{};
        Connection fresh(peer, 1, nullptr, ss);
        // These start values must survive the calls: a getter that returns 0x0704 leaves its
        // output untouched.
        std::string ip = "unchanged";
        uint32_t port = 7;
        uint64_t idle = 7;
        EXPECT_EQ(fresh.getClientIp(ip), 0x0704u) << tick;
        EXPECT_EQ(fresh.getClientPort(port), 0x0704u) << tick;
        EXPECT_EQ(fresh.getIdleTime(idle), 0x0704u) << tick;
        EXPECT_EQ(ip, "unchanged") << tick;
        EXPECT_EQ(port, 7u) << tick;
        EXPECT_EQ(idle, 7u) << tick;
    }
}
