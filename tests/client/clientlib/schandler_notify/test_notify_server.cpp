// Virtual server and connection-info notifications, driven through the
// dispatcher.

#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Injects notifications about the virtual server and about connections, then checks both the
// recorded events and the values the handler holds afterwards. Single tests read values back
// through the handler's variable getters, as the events carry no values, while the table rows
// compare only the events. Reads are asserted to return 0 before the value is compared, so an
// expectation is not judged on a failed read.
TEST_F(NotifyTest, ServerEditedUpdatesServerTableAndReportsEditor) {
    EXPECT_EQ(run("notifyserveredited invokerid=8 invokername=Bob invokeruid=u8 virtualserver_name=New\\sName "
                  "virtualserver_priority_speaker_dimm_modificator=-10"),
              (Lines{"onServerEditedEvent 1 8 Bob u8"}));
    std::string name;
    ASSERT_EQ(fixture->handler->getServerVariableAsString(virtualserver_name, name), 0u);
    EXPECT_EQ(name, "New Name");
    ASSERT_EQ(fixture->handler->getServerVariableAsString(virtualserver_priority_speaker_dimm_modificator, name), 0u);
    // Compared as a number, so the test does not depend on how the value is written: "-10" and
    // "-10.000000" both pass.
    EXPECT_EQ(std::stod(name), -10.0);
}

// This notification names no invoker, so its event line holds nothing beyond the leading 1; the
// new values have to be fetched from the handler.
TEST_F(NotifyTest, ServerUpdatedUpdatesServerTable) {
    EXPECT_EQ(run("notifyserverupdated virtualserver_name=Srv virtualserver_maxclients=32"),
              (Lines{"onServerUpdatedEvent 1"}));
    // Starts at a value other than the expected 32, so a getter that left it untouched would be
    // noticed.
    int32_t max = 0;
    ASSERT_EQ(fixture->handler->getServerVariableAsInt(virtualserver_maxclients, max), 0u);
    EXPECT_EQ(max, 32);
}

// A type of its own gives these rows a separate suite, so their names cannot clash with those of
// another table.
class ServerNotifications : public NotificationTable {};

// An empty list means that the notification must produce no event and no disconnect. Bad input is
// treated by where it stands: a malformed invokerid ends the connection with 0x0604, whereas a
// malformed property value still lets the event through. With invokerid=0 the uid is reported
// empty although the text contains one.
const NotificationCase kServerCases[] = {
    {"EditedWithoutInvokerName", "notifyserveredited invokerid=8 virtualserver_name=X", {endedWith(0x0603)}},
    {"EditedWithMalformedInvoker",
     "notifyserveredited invokerid=me invokername=X virtualserver_name=X",
     {endedWith(0x0604)}},
    {"EditedByServerHasNoUid",
     "notifyserveredited invokerid=0 invokername=Srv invokeruid=ignored virtualserver_name=X",
     {"onServerEditedEvent 1 0 Srv "}},
    {"ServerConnectionInfo",
     "notifyserverconnectioninfo connection_packets_sent_speech=3",
     {"onServerConnectionInfoEvent 1"}},
    {"ConnectionInfoOfOtherClient", "notifyconnectioninfo clid=7 connection_ping=20", {"onConnectionInfoEvent 1 7"}},
    // The own client's values go to the transport connection; none exists here.
    {"ConnectionInfoOfOwnClient", "notifyconnectioninfo clid=5 connection_ping=20", {}},
    {"ConnectionInfoWithoutClient", "notifyconnectioninfo connection_ping=20", {endedWith(0x0603)}},
    {"ConnectionInfoRequestWithoutTransport", "notifyconnectioninforequest", {}},
    // A value that does not read as its type ends neither the notification
    // nor the connection.
    {"EditedWithMalformedValue",
     "notifyserveredited invokerid=8 invokername=Bob invokeruid=u8 virtualserver_maxclients=many",
     {"onServerEditedEvent 1 8 Bob u8"}},
    {"UpdatedWithMalformedValue", "notifyserverupdated virtualserver_maxclients=many", {"onServerUpdatedEvent 1"}},
    {"ServerConnectionInfoWithMalformedValue",
     "notifyserverconnectioninfo connection_packets_sent_speech=lots",
     {"onServerConnectionInfoEvent 1"}},
    {"ConnectionInfoWithMalformedValue", "notifyconnectioninfo clid=7 connection_ping=slow", {"onConnectionInfoEvent 1 7"}},
};

TEST_P(ServerNotifications, ReportAsSent) {
    expectReportedAsSent();
}

INSTANTIATE_TEST_SUITE_P(Server, ServerNotifications, ::testing::ValuesIn(kServerCases), CaseName());

// Two counters of different kinds, packets and bytes, are sent together, so a mix-up between table
// entries would show as a wrong number.
TEST_F(NotifyTest, ServerConnectionInfoReachesItsTable) {
    run("notifyserverconnectioninfo connection_packets_sent_speech=3 connection_bytes_received_control=77");
    uint64_t v = 0;
    ASSERT_EQ(fixture->handler->getServerConnectionVariableAsUInt64(connection_packets_sent_speech, v), 0u);
    EXPECT_EQ(v, 3u);
    ASSERT_EQ(fixture->handler->getServerConnectionVariableAsUInt64(connection_bytes_received_control, v), 0u);
    EXPECT_EQ(v, 77u);
}

// Totals are built from the parts by kind: packets 1 + 2 + 3 = 6 and bytes 10 + 20 + 30 = 60. Loss
// in the two directions combines as 1 - (1 - a)(1 - b), the chance of being lost on at least one
// of them.
TEST_F(NotifyTest, ConnectionInfoComputesTotalsAndCombinedLoss) {
    run("notifyconnectioninfo clid=7 connection_packets_sent_speech=1 connection_packets_sent_keepalive=2 "
        "connection_packets_sent_control=3 connection_packets_sent_total=99 connection_bytes_received_speech=10 "
        "connection_bytes_received_keepalive=20 connection_bytes_received_control=30 "
        "connection_server2client_packetloss_speech=0.1 connection_client2server_packetloss_speech=0.2 "
        "connection_server2client_packetloss_total=0.5 connection_client2server_packetloss_total=0.5 "
        "connection_idle_time=1500 connection_connected_time=60000");
    auto& h = *fixture->handler;
    uint64_t v = 0;
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_packets_sent_total, v), 0u);
    // The text claims 99 for this total, so a handler that stored the sent figure would fail.
    EXPECT_EQ(v, 6u) << "the total is the sum, whatever the server sent";
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_bytes_received_total, v), 0u);
    EXPECT_EQ(v, 60u);
    double d = 0;
    ASSERT_EQ(h.getConnectionVariableAsDouble(7, connection_packetloss_speech, d), 0u);
    // 1 - 0.9 * 0.8 = 0.28. The tolerance absorbs binary rounding of the decimal inputs.
    EXPECT_NEAR(d, 0.28, 1e-9);
    ASSERT_EQ(h.getConnectionVariableAsDouble(7, connection_packetloss_total, d), 0u);
    // 1 - 0.5 * 0.5 = 0.75, where adding the two losses would give 1.0.
    EXPECT_NEAR(d, 0.75, 1e-9);
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_idle_time, v), 0u);
    EXPECT_EQ(v, 1500u);
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_connected_time, v), 0u);
    EXPECT_EQ(v, 60000u);
}

// The second text brings only the keepalive count. The speech count of 4 from the first survives
// it, but the idle time, absent from the second, does not.
TEST_F(NotifyTest, SecondConnectionInfoKeepsEarlierValuesButNotTheUnflaggedOnes) {
    run("notifyconnectioninfo clid=7 connection_packets_sent_speech=4 connection_idle_time=1500");
    run("notifyconnectioninfo clid=7 connection_packets_sent_keepalive=6");
    auto& h = *fixture->handler;
    uint64_t v = 0;
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_packets_sent_speech, v), 0u);
    EXPECT_EQ(v, 4u);
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_packets_sent_total, v), 0u);
    // The total is formed from old and new parts together: 4 speech + 6 keepalive = 10.
    EXPECT_EQ(v, 10u);
    ASSERT_EQ(h.getConnectionVariableAsUInt64(7, connection_idle_time, v), 0u);
    // Reads 0 with a successful return, not the 1500 sent before.
    EXPECT_EQ(v, 0u);
}

// Client 5 is the fixture's own client. Sending a count for it must not make that count readable
// through the getter, which has to return an error.
TEST_F(NotifyTest, OwnConnectionInfoMakesNoCacheEntry) {
    run("notifyconnectioninfo clid=5 connection_packets_sent_speech=4");
    uint64_t v = 0;
    // The own client's values are read from the transport, not from the cache.
    EXPECT_NE(fixture->handler->getConnectionVariableAsUInt64(5, connection_packets_sent_speech, v), 0u);
}

TEST_F(NotifyTest, ConnectionInfoRequestSendsNothingBeforeLogin) {
    fixture->handler->setConnectStatusForTesting(STATUS_CONNECTING);
    // Drops whatever was sent up to this point, so the checks below see only what the request
    // causes.
    fixture->clearSent();
    run("notifyconnectioninforequest");
    // Both outgoing lists must be empty, since a reply in either one would count as sending.
    EXPECT_TRUE(fixture->sent().empty());
    EXPECT_TRUE(fixture->sentLow().empty());
}

}  // namespace
