// Channel tree notifications and subscriptions, driven through the dispatcher.

#include "common/time/customtime.h"
#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Every case starts with client 7 in channel 3. Channel 3 and its parent 2 are therefore not
// empty, and the delete cases depend on that.
class ChannelNotifications : public NotificationTable {
protected:
    void SetUp() override {
        // The base must run first, since enter needs the handler that it builds.
        NotificationTable::SetUp();
        enter(7, 3, "InChess");
    }
};

// A space at the end of an expected line is an invoker uid that was not sent. Deletions are
// reported before the model is asked, so a refused one shows its event and then the error: channel
// 2 holds client 7 through its child 3 and ends with 0x0304, the default channel with 0x0305, the
// unknown 99 with 0x0300. An edit with reasonid=10 needs an invoker, while one with 9 or no reason
// is reported without. In the password, \p is the escape for a pipe, because a bare pipe separates
// records.
const NotificationCase kChannelCases[] = {
    {"Created",
     "notifychannelcreated cid=4 cpid=2 channel_name=New invokerid=8 invokername=Bob invokeruid=u8",
     {"onNewChannelCreatedEvent 1 4 2 8 Bob u8"}},
    {"CreatedByServer",
     "notifychannelcreated cid=4 cpid=0 channel_name=New invokerid=0 invokername=Server",
     {"onNewChannelCreatedEvent 1 4 0 0 Server "}},
    {"CreatedUnderUnknownParent",
     "notifychannelcreated cid=4 cpid=99 channel_name=New invokerid=0 invokername=S",
     {endedWith(0x0300)}},
    {"CreatedTwice",
     "notifychannelcreated cid=2 cpid=0 channel_name=Again invokerid=0 invokername=S",
     {endedWith(0x0300)}},
    {"CreatedWithoutParent",
     "notifychannelcreated cid=4 channel_name=New invokerid=0 invokername=S",
     {endedWith(0x0603)}},
    {"CreatedWithoutInvokerName",
     "notifychannelcreated cid=4 cpid=0 channel_name=New invokerid=0",
     {endedWith(0x0603)}},
    {"EditedByClient",
     "notifychanneledited cid=2 channel_topic=fun reasonid=10 invokerid=8 invokername=Bob invokeruid=u8",
     {"onUpdateChannelEditedEvent 1 2 8 Bob u8"}},
    {"EditedByServer", "notifychanneledited cid=2 channel_topic=fun reasonid=9", {"onUpdateChannelEvent 1 2"}},
    {"EditedWithoutReason", "notifychanneledited cid=2 channel_topic=fun", {"onUpdateChannelEvent 1 2"}},
    {"EditedRepeatingItsName",
     "notifychanneledited cid=2 channel_name=Games channel_topic=x reasonid=9",
     {"onUpdateChannelEvent 1 2"}},
    {"EditedUnknownChannel", "notifychanneledited cid=99 channel_topic=fun reasonid=9", {}},
    {"EditedToSiblingsName", "notifychanneledited cid=2 channel_name=Lobby reasonid=9", {endedWith(0x0001)}},
    {"EditedByClientWithoutInvoker", "notifychanneledited cid=2 channel_topic=fun reasonid=10", {endedWith(0x0603)}},
    {"EditedMalformedValue", "notifychanneledited cid=2 channel_codec_quality=high reasonid=9", {endedWith(0x0604)}},
    {"Deleted",
     "notifychanneldeleted invokerid=8 invokername=Bob invokeruid=u8 cid=2",
     {"onDelChannelEvent 1 2 8 Bob u8", endedWith(0x0304)}},
    {"DeletedDefault",
     "notifychanneldeleted invokerid=0 invokername=S cid=1",
     {"onDelChannelEvent 1 1 0 S ", endedWith(0x0305)}},
    {"DeletedUnknown",
     "notifychanneldeleted invokerid=0 invokername=S cid=99",
     {"onDelChannelEvent 1 99 0 S ", endedWith(0x0300)}},
    {"DeletedWithClientReportedFirst",
     "notifychanneldeleted invokerid=0 invokername=S cid=3",
     {"onDelChannelEvent 1 3 0 S ", endedWith(0x0304)}},
    {"Moved",
     "notifychannelmoved cid=3 cpid=1 order=0 invokerid=8 invokername=Bob invokeruid=u8",
     {"onChannelMoveEvent 1 3 1 8 Bob u8"}},
    {"MovedToSameParentAndPlace",
     "notifychannelmoved cid=3 cpid=2 order=0 invokerid=0 invokername=S",
     {endedWith(0x0302)}},
    {"MovedBelowItself", "notifychannelmoved cid=2 cpid=3 order=0 invokerid=0 invokername=S", {endedWith(0x0300)}},
    {"MovedWithoutOrder", "notifychannelmoved cid=3 cpid=1 invokerid=0 invokername=S", {endedWith(0x0603)}},
    {"DescriptionChanged", "notifychanneldescriptionchanged cid=2", {"onChannelDescriptionUpdateEvent 1 2"}},
    {"DescriptionOfChannelOutsideModel",
     "notifychanneldescriptionchanged cid=99",
     {"onChannelDescriptionUpdateEvent 1 99"}},
    {"PasswordChanged", "notifychannelpasswordchanged cid=3", {"onChannelPasswordChangedEvent 1 3"}},
    {"PasswordChangedWithoutId", "notifychannelpasswordchanged", {endedWith(0x0603)}},
    {"Subscribed",
     "notifychannelsubscribed cid=1|cid=2",
     {"onChannelSubscribeEvent 1 1", "onChannelSubscribeEvent 1 2", "onChannelSubscribeFinishedEvent 1"}},
    {"SubscribedSkipsUnknownChannel",
     "notifychannelsubscribed cid=99|cid=2",
     {"onChannelSubscribeEvent 1 2", "onChannelSubscribeFinishedEvent 1"}},
    {"SubscribedMalformedId",
     "notifychannelsubscribed cid=1|cid=x",
     {"onChannelSubscribeEvent 1 1", endedWith(0x0604)}},
    {"UnsubscribedEmptyChannel",
     "notifychannelunsubscribed cid=1",
     {"onChannelUnsubscribeEvent 1 1", "onChannelUnsubscribeFinishedEvent 1"}},
    {"PrivateCreated",
     "notifychannelprivatecreated cid=4 spw=s\\p3cret invokerid=8 invokername=Bob invokeruid=u8",
     {"onPrivateChannelCreatedEvent 1 4 s|3cret 8 Bob u8"}},
    {"PrivateCreatedWithoutPassword",
     "notifychannelprivatecreated cid=4 invokerid=8 invokername=Bob invokeruid=u8",
     {endedWith(0x0603)}},
};

// Each case gets a fresh handler, so the channel 4 of one case is not there in the next.
TEST_P(ChannelNotifications, ReportAsSent) {
    expectReportedAsSent();
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelNotifications, ::testing::ValuesIn(kChannelCases), CaseName());

// Creation changes the model first and reports second, so a callback may look the new channel up
// by its id.
TEST_F(NotifyTest, CreatedChannelIsInModelWhenReported) {
    // A lambda that serves as a plain function pointer cannot capture, but it can use a static
    // local.
    static ChanClients* s_model = nullptr;
    s_model = model();
    // Replaces the recording slot after the handler was built, so the test relies on the handler
    // seeing the change. The usual line for this event is then no longer recorded.
    recorder.events1.onNewChannelCreatedEvent = [](uint64, uint64 cid, uint64, anyID, const char*, const char*) {
        Channel* c = s_model->getChannel(cid);
        schtest::currentRecorder()->add(c ? "created " + c->getVariableAsString(channel_name)
                                          : "created, not in model");
    };
    // \s is the escaped space, so the model must hold the decoded name "New One".
    EXPECT_EQ(run("notifychannelcreated cid=4 cpid=2 channel_name=New\\sOne channel_topic=t invokerid=0 invokername=S"),
              (Lines{"created New One"}));
    // Fatal on failure, because the lines below dereference the channel.
    ASSERT_NE(channel(4), nullptr);
    EXPECT_EQ(channel(4)->getParentChannelID(), 2u);
    EXPECT_EQ(channel(4)->getVariableAsString(channel_topic), "t");
    s_model = nullptr;
}

TEST_F(NotifyTest, ChannelOfServerWithoutKnownProtocolVersionIsNeverUnencrypted) {
    // No greeting was handled, so the server's protocol version is unknown.
    run("notifychannelcreated cid=4 cpid=0 channel_name=N channel_codec_is_unencrypted=1 invokerid=0 invokername=S");
    ASSERT_NE(channel(4), nullptr);
    EXPECT_FALSE(channel(4)->getVariableAsBool(channel_codec_is_unencrypted));
    // An edit is a second way for the flag to reach the model, so it is tried apart from the
    // creation.
    run("notifychanneledited cid=4 channel_codec_is_unencrypted=1 reasonid=9");
    EXPECT_FALSE(channel(4)->getVariableAsBool(channel_codec_is_unencrypted));
}

// The table above compares events only; this checks that the edited values arrive in the model,
// the number as a number.
TEST_F(NotifyTest, ChannelEditReachesModel) {
    run("notifychanneledited cid=2 channel_name=Play channel_needed_talk_power=30 reasonid=9");
    EXPECT_EQ(channel(2)->getVariableAsString(channel_name), "Play");
    EXPECT_EQ(channel(2)->getVariableAsInt(channel_needed_talk_power), 30);
}

// No client is in view here, unlike in the table suite, so both deletions succeed. The child 3 is
// named before its parent 2, and the invoker of the first record holds for the second as well.
TEST_F(NotifyTest, ChannelDeletedRecordsInOrder) {
    EXPECT_EQ(run("notifychanneldeleted invokerid=0 invokername=S cid=3|cid=2"),
              (Lines{"onDelChannelEvent 1 3 0 S ", "onDelChannelEvent 1 2 0 S "}));
    EXPECT_EQ(channel(3), nullptr);
    EXPECT_EQ(channel(2), nullptr);
    EXPECT_NE(channel(1), nullptr);
}

// The reverse of creation: the event comes first and the removal after it, so a callback can still
// read the channel that is about to go.
TEST_F(NotifyTest, ChannelDeletedIsStillInModelWhenReported) {
    static ChanClients* s_model = nullptr;
    s_model = model();
    recorder.events1.onDelChannelEvent = [](uint64, uint64 cid, anyID, const char*, const char*) {
        schtest::currentRecorder()->add(s_model->getChannel(cid) ? "deleting, still there" : "deleting, gone");
    };
    EXPECT_EQ(run("notifychanneldeleted invokerid=0 invokername=S cid=3"), (Lines{"deleting, still there"}));
    EXPECT_EQ(channel(3), nullptr);
    s_model = nullptr;
}

// Takes channel 3 from below channel 2 to the top level, which is parent 0, and expects the order
// value to be stored as sent.
TEST_F(NotifyTest, ChannelMovedReachesModel) {
    run("notifychannelmoved cid=3 cpid=0 order=1 invokerid=0 invokername=S");
    ASSERT_NE(channel(3), nullptr);
    EXPECT_EQ(channel(3)->getParentChannelID(), 0u);
    EXPECT_EQ(channel(3)->getVariableAsUInt64(channel_order), 1u);
}

// The same kind of text succeeds in the established state, so the 0x0702 comes from the status
// alone.
TEST_F(NotifyTest, ChannelNotificationsWhileConnectingAreRefused) {
    fixture->handler->setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_EQ(run("notifychannelcreated cid=4 cpid=0 channel_name=N invokerid=0 invokername=S"),
              (Lines{endedWith(0x0702)}));
}

// In contrast to a channel creation, this one passes in the same early state. Its event carries
// just the channel id, and the table shows it raised even for a channel that the model does not
// have.
TEST_F(NotifyTest, DescriptionChangeIsReportedInAnyState) {
    fixture->handler->setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_EQ(run("notifychanneldescriptionchanged cid=2"), (Lines{"onChannelDescriptionUpdateEvent 1 2"}));
}

// The es parameter counts seconds back from now, while the model keeps a tick in milliseconds:
// 100000 - 30 * 1000 = 70000.
TEST_F(NotifyTest, SubscriptionMarksChannelAndSetsEmptySince) {
    // A faked clock makes the expected ticks exact.
    FakeTickClock clock(100000);
    run("notifychannelsubscribed cid=2 es=30");
    EXPECT_TRUE(channel(2)->getVariableAsBool(channel_flag_are_subscribed));
    EXPECT_EQ(channel(2)->getEmptySince(), 70000u);
    clock.set(200000);
    // 200000 - 10 * 1000 = 190000 for channel 3. Its parent 2 moves from 70000 to the same tick,
    // since it cannot have been empty for longer than its child.
    run("notifychannelsubscribed cid=3 es=10");
    EXPECT_EQ(channel(3)->getEmptySince(), 190000u);
    EXPECT_EQ(channel(2)->getEmptySince(), 190000u) << "an empty parent follows its empty child";
    // Without es the channel has no time since which it is empty, and that reads as 0.
    run("notifychannelsubscribed cid=1");
    EXPECT_EQ(channel(1)->getEmptySince(), 0u);
}

// Subscribing only marks the channel; the clients in it come into view through enter notifications
// of their own.
TEST_F(NotifyTest, SubscriptionAddsNoClients) {
    run("notifychannelsubscribed cid=2");
    std::vector<uint16_t> ids;
    model()->collectClientIds(ids);
    EXPECT_TRUE(ids.empty());
}

// Clients 7 and 9 are in the channel that is unsubscribed, and client 8 is elsewhere to show that
// the removal stops at the channel.
TEST_F(NotifyTest, UnsubscribeRemovesChannelsClientsAndReportsThemAsLeftView) {
    enter(7, 2, "A");
    enter(9, 2, "B");
    enter(8, 1, "C");
    // Gives client 9 stored connection info, so that the last check has something that could
    // wrongly survive.
    run("notifyconnectioninfo clid=9 connection_packets_sent_speech=4");
    run("notifychannelsubscribed cid=2");
    // The handler makes up a leave notification for the clients it removes and hands it to the raw
    // slot before the unsubscribe events. It has one record per client, and each record ends with
    // a pipe, the last one too.
    EXPECT_EQ(run("notifychannelunsubscribed cid=2"),
              (Lines{"raw 1 notifyclientleftview cfid=2 ctid=0 reasonid=2 clid=7|clid=9|",
                     "onChannelUnsubscribeEvent 1 2", "onChannelUnsubscribeFinishedEvent 1"}));
    EXPECT_EQ(client(7), nullptr);
    EXPECT_EQ(client(9), nullptr);
    EXPECT_NE(client(8), nullptr);
    EXPECT_FALSE(channel(2)->getVariableAsBool(channel_flag_are_subscribed));
    uint64_t v = 0;
    // A nonzero return code means that no value was found, so v is not looked at.
    EXPECT_NE(fixture->handler->getConnectionVariableAsUInt64(9, connection_packets_sent_speech, v), 0u)
        << "connection info of a removed client must not outlive it";
}

// An empty slot must be skipped without skipping the removal that belongs to it. Channel 3 has no
// clients, and the finished event comes once for both channels.
TEST_F(NotifyTest, UnsubscribeWithoutRawSlotStillRemovesClients) {
    recorder.events2.onIncomingClientQueryEvent = nullptr;
    enter(7, 2, "A");
    EXPECT_EQ(run("notifychannelunsubscribed cid=2|cid=3"),
              (Lines{"onChannelUnsubscribeEvent 1 2", "onChannelUnsubscribeEvent 1 3",
                     "onChannelUnsubscribeFinishedEvent 1"}));
    EXPECT_EQ(client(7), nullptr);
}

// The text has an id, a password and an invoker but neither parent nor name. It is reported, and
// no channel 4 appears in the model.
TEST_F(NotifyTest, PrivateChannelCreationLeavesModelAlone) {
    run("notifychannelprivatecreated cid=4 spw=x invokerid=8 invokername=Bob invokeruid=u8");
    EXPECT_EQ(channel(4), nullptr);
}

}  // namespace
