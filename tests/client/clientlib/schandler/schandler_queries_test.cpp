// Model and connection queries: state checks, the answers the handler gives
// from its own sets, cached connection information and channel empty times.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/log/log.h"
#include "common/properties.h"
#include "common/time/customtime.h"
#include "schandlertesthelpers.h"
#include "tests/common/log/capturesink.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

TEST(Queries, StateChecksComeFirst) {
    EventRecorder rec;
    HandlerFixture f(rec);
    int32_t i = 7;
    uint64_t u = 7;
    std::string s = "kept";
    EXPECT_EQ(f.handler->getClientVariableAsInt(1, client_is_muted, i), 0x0702u);
    EXPECT_EQ(f.handler->getChannelVariableAsString(1, channel_name, s), 0x0702u);
    EXPECT_EQ(f.handler->getServerVariableAsUInt64(virtualserver_id, u), 0x0702u);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u, 7u);
    // the connection values leave 0 in a number on every error
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(0, connection_ping, u), 0x0702u);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(f.handler->getConnectionVariableAsString(0, connection_server_ip, s), 0x0702u);
    EXPECT_EQ(s, "kept");
    std::vector<uint16_t> clients;
    EXPECT_EQ(f.handler->getClientList(clients), 0x0702u);
    // the own client answers in every state
    EXPECT_EQ(f.handler->getClientSelfVariableAsString(client_platform, s), 0u);
    EXPECT_FALSE(s.empty());
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_EQ(f.handler->getServerVariableAsString(virtualserver_filebase, s), 0u);
    EXPECT_EQ(s, "files");
    EXPECT_EQ(f.handler->getChannelVariableAsString(1, channel_name, s), 0x0702u);  // needs establishing
}

TEST(Queries, ModelFactsOfTheSmallTree) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    uint64_t parent = 99;
    EXPECT_EQ(f.handler->getParentChannelOfChannel(1, parent), 0u);
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(f.handler->getParentChannelOfChannel(3, parent), 0u);
    EXPECT_EQ(parent, 2u);
    EXPECT_EQ(f.handler->getParentChannelOfChannel(42, parent), 0x0300u);
    std::vector<uint64_t> channels;
    EXPECT_EQ(f.handler->getChannelList(channels), 0u);
    EXPECT_EQ(channels, (std::vector<uint64_t>{1, 2, 3}));
    uint64_t id = 0;
    EXPECT_EQ(f.handler->getChannelIDFromChannelNames("Games/Chess", id), 0u);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(f.handler->getChannelIDFromChannelNames("Games/Go", id), 0u);
    EXPECT_EQ(id, 0u);
    int32_t value = 5;
    EXPECT_EQ(f.handler->getClientVariableAsInt(77, client_flag_talking, value), 0u);  // answered from the set
    EXPECT_EQ(value, 0);
    std::string nick;
    EXPECT_EQ(f.handler->getClientVariableAsString(77, client_nickname, nick), 0x0200u);
    uint64_t channel = 0;
    EXPECT_EQ(f.handler->getChannelOfClient(77, channel), 0x0200u);
    EXPECT_EQ(f.handler->markClientVariablesRequested(77), 0x0200u);
    // a property number the table does not have is refused, not fatal
    EXPECT_EQ(f.handler->getChannelVariableAsInt(1, 5000, value), 0x0602u);
    EXPECT_EQ(f.handler->getClientSelfVariableAsInt(5000, value), 0x0602u);
    EXPECT_EQ(f.handler->setClientSelfVariableAsInt(5000, 1), 0x0602u);
}

TEST(Queries, OtherClientsConnectionValuesComeFromTheCache) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    uint64_t u = 1;
    double d = 1;
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(9, connection_ping, u), 0x0703u);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(f.handler->getConnectionVariableAsDouble(9, connection_ping_deviation, d), 0x0703u);  // not in view
    f.inject("notifyconnectioninfo clid=9 connection_ping=20 connection_client_ip=10.0.0.9");
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(9, connection_ping, u), 0u);
    EXPECT_EQ(u, 20u);
    std::string ip;
    EXPECT_EQ(f.handler->getConnectionVariableAsString(9, connection_client_ip, ip), 0u);
    EXPECT_EQ(ip, "10.0.0.9");
    EXPECT_EQ(f.handler->cleanUpConnectionInfo(9), 0u);
    EXPECT_EQ(f.handler->cleanUpConnectionInfo(9), 0x0200u);
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(9, connection_ping, u), 0x0703u);
    // the own client (0 or its id) needs the transport's connection
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(0, connection_ping, u), 0x0702u);
    EXPECT_EQ(f.handler->getConnectionVariableAsUInt64(5, connection_ping, u), 0x0702u);
}

TEST(Queries, ChannelEmptySecondsNeedAFullySubscribedEmptyChannel) {
    FakeTickClock clock(100000);
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1"
             "|cid=2 cpid=0 channel_name=Empty es=2|cid=3 cpid=2 channel_name=Sub es=2|cid=4 cpid=3 channel_name=Deep es=2");
    f.inject("channellistfinished");
    uint32_t secs = 0;
    EXPECT_EQ(f.handler->getChannelEmptySecs(2, secs), 0x0210u);
    f.inject("notifychannelsubscribed cid=2 es=2|cid=3 es=2");
    EXPECT_EQ(f.handler->getChannelEmptySecs(2, secs), 0x0210u);  // "Deep" is not subscribed
    f.inject("notifychannelsubscribed cid=4 es=2");
    clock.advance(900);
    EXPECT_EQ(f.handler->getChannelEmptySecs(2, secs), 0u);
    EXPECT_EQ(secs, 2u);
    EXPECT_EQ(f.handler->getChannelEmptySecs(42, secs), 0x0300u);
}

// A server's "empty for" longer than the machine's uptime, or read after the
// 32-bit millisecond tick wrapped (49.7 days up), is answered in full: not 0
// seconds, not "occupied" and not a wrapped time.
struct EmptyTimeCase {
    const char* name;
    bool fromChannelList;  // else from the subscription
    int32_t es;
    uint64_t testClock;  // 0: the system's clock
    uint64_t laterMs;    // test clock only: time passing before the query
    uint32_t least, most;
};

void PrintTo(const EmptyTimeCase& c, std::ostream* os) { *os << c.name; }

class ChannelEmptyTime : public ::testing::TestWithParam<EmptyTimeCase> {};

constexpr uint64_t kTickWrapped = (uint64_t{1} << 32) + 5000;  // 49.7 days and 5 s up
constexpr int32_t kDay = 86400;
constexpr int32_t kTenYears = 10 * 365 * kDay;  // longer than any machine here is up

TEST_P(ChannelEmptyTime, IsTheServersTimeInFull) {
    const EmptyTimeCase& c = GetParam();
    std::optional<FakeTickClock> clock;
    if (c.testClock != 0) clock.emplace(c.testClock);
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    const std::string es = " es=" + std::to_string(c.es);
    f.inject("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1"
             "|cid=2 cpid=0 channel_name=Temp" +
             (c.fromChannelList ? es : std::string()));
    f.inject("channellistfinished");
    if (c.fromChannelList) {
        // Subscribed as the subscription would mark it, keeping the list's time.
        f.handler->chanClientsForTesting()->getChannel(2)->setVariableAsBool(channel_flag_are_subscribed, true);
    } else {
        f.inject("notifychannelsubscribed cid=2" + es);
    }
    if (clock) clock->advance(c.laterMs);
    uint32_t secs = 0;
    ASSERT_EQ(f.handler->getChannelEmptySecs(2, secs), 0u) << c.name;
    EXPECT_GE(secs, c.least) << c.name;
    EXPECT_LE(secs, c.most) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    LongerThanTheTick, ChannelEmptyTime,
    ::testing::Values(
        EmptyTimeCase{"list_after_the_tick_wrapped", true, kDay, kTickWrapped, 0, kDay, kDay},
        EmptyTimeCase{"subscription_after_the_tick_wrapped", false, kDay, kTickWrapped, 0, kDay, kDay},
        // The system's clock: the second bound only allows for a slow machine.
        EmptyTimeCase{"list_longer_than_the_uptime", true, kTenYears, 0, 0, kTenYears, kTenYears + 3600},
        EmptyTimeCase{"subscription_longer_than_the_uptime", false, kTenYears, 0, 0, kTenYears, kTenYears + 3600},
        // The largest count a server can send, 5 s later: still the largest
        // the public int holds, never negative.
        EmptyTimeCase{"largest_count_later", false, INT32_MAX, CustomTime::WIDE_CLOCK_START_MS, 5000, INT32_MAX,
                      INT32_MAX}),
    [](const ::testing::TestParamInfo<EmptyTimeCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Operations that find no model while the connection counts as established
// (a broken invariant: the model comes with the channel list) report it as
// an assertion line at ERROR with the handler id and go on: the line of each
// is written where the check is.
struct MissingModelCase {
    const char* name;
    std::function<void(ServerConnectionHandler&, HandlerFixture&)> act;
    const char* path;
};

TEST(Queries, AMissingModelIsReportedAtErrorWhereItIsFound) {
    const VmxVector position{1.0f, 2.0f, 3.0f};
    const std::vector<MissingModelCase> cases = {
        {"3D position of a client",
         [&](ServerConnectionHandler& h, HandlerFixture&) {
             EXPECT_EQ(h.set3DClientAttributes(7, &position), 0x0200u);
         },
         "client/clientlib/serverconnectionhandler_voice_devices.cpp"},
        {"3D position read",
         [](ServerConnectionHandler& h, HandlerFixture&) {
             float p[3] = {9, 9, 9};
             h.getInfos3D(p, 7);
             EXPECT_EQ(p[0], 0.0f);
         },
         "client/clientlib/serverconnectionhandler_voice_devices.cpp"},
        {"volume modifier of a client",
         [](ServerConnectionHandler& h, HandlerFixture&) { EXPECT_EQ(h.setClientVolumeModifier(7, 1.0f), 0x0200u); },
         "client/clientlib/serverconnectionhandler_voice_devices.cpp"},
        {"channel flush",
         [](ServerConnectionHandler& h, HandlerFixture&) {
             ASSERT_EQ(h.setChannelVariableAsString(1, channel_name, "New"), 0u);
             EXPECT_EQ(h.flushChannelUpdates(1, nullptr), 0x0300u);
         },
         "client/clientlib/serverconnectionhandler_edits.cpp"},
        {"private channel created",
         [](ServerConnectionHandler&, HandlerFixture& f) {
             f.inject("notifychannelprivatecreated cid=4 spw=secret invokerid=2 invokername=Ann invokeruid=u");
         },
         "client/clientlib/serverconnectionhandler_notify_channels.cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder rec;
        HandlerFixture f(rec, 4);
        f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
        CaptureSink sink;
        c.act(*f.handler, f);
        size_t reported = 0;
        for (const auto& line : sink.lines) {
            if (!isAssertionLine(line.msg, "m_pChanClients", c.path)) continue;
            ++reported;
            EXPECT_EQ(line.level, LogLevel_ERROR);
            EXPECT_EQ(line.channel, "SCHandler");
            EXPECT_EQ(line.id, 4u);
        }
        EXPECT_EQ(reported, 1u);
    }
}

}  // namespace
