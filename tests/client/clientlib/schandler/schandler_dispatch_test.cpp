// The command dispatcher, the server's error answers and the login steps
// that arrive as commands, driven by injected command texts.

#include <gtest/gtest.h>

#include "common/chanclients/chanclients.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

using Events = std::vector<std::string>;

// Uses handler id 7 rather than the fixture's default. Protocol version -1 and build UINT64_MAX
// stand for "not known yet", and the version texts of the own client are set before any connection
// exists.
TEST(HandlerObject, NewHandlerStartsDisconnectedWithItsDefaults) {
    EventRecorder rec;
    HandlerFixture f(rec, 7);
    EXPECT_EQ(f.createError, 0u);
    int32_t status = -1;
    EXPECT_EQ(f.handler->getConnectionStatus(status), 0u);
    EXPECT_EQ(status, STATUS_DISCONNECTED);
    EXPECT_EQ(f.handler->getClientID(), 0);
    EXPECT_EQ(f.handler->getServerProtocolVersionForTesting(), -1);
    EXPECT_EQ(f.handler->getServerBuildForTesting(), UINT64_MAX);
    const Variables& own = f.handler->ownClientVariablesForTesting();
    EXPECT_TRUE(own.isVariableSet(client_version));
    EXPECT_TRUE(own.isVariableSet(client_platform));
    EXPECT_TRUE(own.isVariableSet(client_version_sign));
    EXPECT_FALSE(own.getVariableAsString(client_version).empty());
    // The exact size of the command table, so adding or removing a command means changing this
    // number too.
    EXPECT_EQ(f.handler->getCommandTableSizeForTesting(), 73u);
    for (const char* name : {"setwhisperlist", "rd", "dummy_timerevent", "notifyclientdbfind", "error"})
        EXPECT_TRUE(f.handler->hasCommandForTesting(name)) << name;
}

TEST(HandlerObject, DestroyingANeverConnectedHandlerRaisesNothing) {
    EventRecorder rec;
    {
        // The inner scope ends the fixture before the events are checked, so an event raised while
        // it is torn down would be caught as well.
        HandlerFixture f(rec);
        f.handler->destroy();
        f.handler->destroy();  // idempotent
    }
    EXPECT_TRUE(rec.events().empty());
}

// Even a reported connection loss raises no event here, as there is no connection to end.
TEST(Dispatch, CommandsWhileDisconnectedAreDropped) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.inject("channellistfinished");
    f.inject("dummy_connectionlost");
    EXPECT_TRUE(rec.events().empty());
}

// One injected text with the events it must cause. An empty list means that the text is ignored
// and the connection stays up.
struct MalformedCase {
    const char* text;
    Events expected;  // after the handler was put into STATUS_CONNECTION_ESTABLISHED
};

class DispatchMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DispatchMalformed, GivesTheStatedResultWithoutACrash) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    f.inject(GetParam().text);
    EXPECT_EQ(rec.events(), GetParam().expected);
}

// The events print error numbers in decimal: 1538 is 0x0602, 1539 is 0x0603, 1540 is 0x0604, 1793
// is 0x0701 and 1797 is 0x0705. In "status 1 0 1539" the 1 is the handler, the 0 the disconnected
// status and the last number the error. A return code with two leading underscores must name a
// pending own-client update; here none is pending, so even the well-formed __9_ ends the
// connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchMalformed,
    ::testing::Values(
        // unknown name: logged only, the connection stays
        MalformedCase{"notifysomethingnew a=1", {}},
        MalformedCase{"setwhisperlist clid=3", {}},
        // nothing to parse: dropped with "invalid parameter"
        MalformedCase{"", {"status 1 0 1538"}},
        // a handler's missing key ends the connection with "parameter not found"
        MalformedCase{"rd", {"status 1 0 1539"}},
        MalformedCase{"error msg=ok", {"status 1 0 1539"}},
        // a bad number: "convert error"
        MalformedCase{"error id=abc msg=x", {"status 1 0 1540"}},
        MalformedCase{"dummy_connectfailed status=", {"status 1 0 1540"}},
        // pseudo-commands
        MalformedCase{"dummy_connectionlost", {"status 1 0 1793"}},
        MalformedCase{"dummy_connectfailed status=1797", {"status 1 0 1797"}},
        MalformedCase{"dummy_newip", {}},
        MalformedCase{"rd msg=hello\\sthere", {"debug 1 2 hello there"}},
        // an own-client update tag that is not pending, or malformed
        MalformedCase{"error id=0 msg=ok return_code=__9_", {"status 1 0 1538"}},
        MalformedCase{"error id=0 msg=ok return_code=__9", {"status 1 0 1538"}},
        MalformedCase{"error id=0 msg=ok return_code=__", {"status 1 0 1538"}},
        MalformedCase{"error id=0 msg=ok return_code=__x_", {"status 1 0 1538"}}));

// One server answer and the single event it must raise, with an established connection that the
// answer does not end.
struct ErrorAnswerCase {
    const char* text;
    Events expected;
};

class ErrorAnswers : public ::testing::TestWithParam<ErrorAnswerCase> {};

TEST_P(ErrorAnswers, AreReportedThroughTheRightSlot) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    f.inject(GetParam().text);
    EXPECT_EQ(rec.events(), GetParam().expected);
}

// A key without a value gives an empty text, which shows as two blanks in a row, while a missing
// key gives (null). The permission event is chosen when failed_permid is present and extra_msg is
// not; with both, the ordinary error event carries the extra message and the permission number is
// not reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorAnswers,
    ::testing::Values(
        ErrorAnswerCase{"error id=0 msg=ok return_code=abc", {"error 1 ok 0 abc (null)"}},
        // absent return code is a null text, not an empty one
        ErrorAnswerCase{"error id=1283 msg=too\\sbad", {"error 1 too bad 1283 (null) (null)"}},
        ErrorAnswerCase{"error id=1283 msg=x return_code", {"error 1 x 1283  (null)"}},
        ErrorAnswerCase{"error id=2568 msg=no\\sperm return_code=r1 failed_permid=77",
                        {"permerror 1 no perm 2568 r1 77"}},
        // extra message wins over the permission
        ErrorAnswerCase{"error id=2568 msg=m return_code=r1 extra_msg=more failed_permid=77",
                        {"error 1 m 2568 r1 more"}},
        // a single underscore belongs to the caller
        ErrorAnswerCase{"error id=0 msg=ok return_code=_mine", {"error 1 ok 0 _mine (null)"}}));

// The same kind of answer that leaves an established connection alone ends one that is still
// connecting. The error comes first with its number 519, and the disconnect that follows carries
// 0, so the cause is found in the first event alone.
TEST(ErrorAnswers, AnErrorDuringTheLoginReportsTheErrorThenTheDisconnect) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTING);
    f.inject("error id=519 msg=nickname\\sis\\salready\\sin\\suse");
    EXPECT_EQ(rec.events(), (Events{"error 1 nickname is already in use 519 (null) (null)", "status 1 0 0"}));
}

// The raw text is reported before the command's own handler runs, so it appears although "rd" then
// fails for want of its msg key and ends the connection with 1539. Commands outside the set, such
// as dummy_newip, give no raw event.
TEST(Dispatch, ForwardedCommandsAreReportedRawEvenWhenTheirHandlerFails) {
    EventRecorder rec;
    // Declared ahead of the fixture, which is given its address, so the set outlives the handler.
    const std::set<std::string, std::less<>> forwarded{"channellistfinished", "rd"};
    HandlerFixture f(rec, 1, &forwarded);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    f.inject("rd");
    f.inject("dummy_newip");
    EXPECT_EQ(rec.events(), (Events{"raw 1 rd", "status 1 0 1539"}));
}

TEST(Dispatch, OnlyWholeForwardedNamesAreReportedRawAheadOfTheirEvents) {
    EventRecorder rec;
    const std::set<std::string, std::less<>> forwarded{"channellist", "notifycliententerview"};
    HandlerFixture f(rec, 1, &forwarded);
    f.establish();
    // establish() raises events of its own; the comparison below starts after them.
    const size_t before = rec.events().size();
    const std::string entering =
        "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7 client_nickname=Ann|clid=8 client_nickname=Bob";
    f.inject(entering);
    // Longer and shorter names that share the start of a forwarded one.
    f.inject("channellistfinished");
    f.inject("channellis cid=1");
    f.inject("notifycliententervie clid=9");
    const Events all = rec.events();
    // Guards the iterator arithmetic below, which would run past the end if the list had become
    // shorter.
    ASSERT_GE(all.size(), before);
    EXPECT_EQ(Events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              (Events{"raw 1 " + entering, "move 1 7 0 2 0 ", "move 1 8 0 2 0 ", "status 1 4 0"}));
    // Bob stands in the second record of the command, so finding him shows that every record was
    // handled although the raw event came once. It also shows that the unknown names sent
    // afterwards did no harm to the model.
    std::string nickname;
    EXPECT_EQ(f.handler->getClientVariableAsString(8, client_nickname, nickname), 0u);
    EXPECT_EQ(nickname, "Bob");
}

// channel_order names the sibling a channel follows: 11 follows 10, 13 follows 11 and 14 follows
// 13, with 0 for the first. Status 3 is reported once, after the channels of the first packet, and
// status 4 when the list is finished. In tree order the sub-channel 12 comes straight after its
// parent 10.
TEST(ChannelList, FirstPacketKeepsTheServersOrderAndReportsEstablishing) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist cid=10 cpid=0 channel_name=First channel_order=0|cid=11 cpid=0 channel_name=Second"
             " channel_order=10|cid=12 cpid=10 channel_name=Sub|cid=13 cpid=0 channel_name=Third channel_order=11");
    f.inject("channellist cid=14 cpid=0 channel_name=Fourth channel_order=13");
    f.inject("channellistfinished");
    EXPECT_EQ(rec.events(), (Events{"newchannel 1 10 0", "newchannel 1 11 0", "newchannel 1 12 10",
                                    "newchannel 1 13 0", "status 1 3 0", "newchannel 1 14 0", "status 1 4 0"}));
    std::vector<uint64_t> order;
    f.handler->chanClientsForTesting()->collectSubchannelIDsInTreeOrder(order);
    EXPECT_EQ(order, (std::vector<uint64_t>{10, 12, 11, 13, 14}));
}

// Siblings listed apart, under parents that come in no particular order (a
// parent first seen after a higher one included), each follow the one listed
// before them under the same parent.
TEST(ChannelList, FirstPacketKeepsTheServersOrderUnderEachParent) {
    // No channel_order is given, so the place in the list decides. Parent 0 gets 1, 2, 7; parent 1
    // gets 4, 6, 8; parent 2 gets 3, 5; parent 7 gets 9. Each parent followed by its children
    // gives 1, 4, 6, 8, 2, 3, 5, 7, 9.
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist cid=1 cpid=0 channel_name=A|cid=2 cpid=0 channel_name=B|cid=3 cpid=2 channel_name=B1"
             "|cid=4 cpid=1 channel_name=A1|cid=5 cpid=2 channel_name=B2|cid=6 cpid=1 channel_name=A2"
             "|cid=7 cpid=0 channel_name=C|cid=8 cpid=1 channel_name=A3|cid=9 cpid=7 channel_name=C1");
    f.inject("channellistfinished");
    std::vector<uint64_t> order;
    f.handler->chanClientsForTesting()->collectSubchannelIDsInTreeOrder(order);
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 4, 6, 8, 2, 3, 5, 7, 9}));
}

// A channel property value this client cannot read (here a word in a number
// field) must not end the login: the channel is listed with what was read.
TEST(ChannelList, AnUnreadablePropertyValueKeepsTheLoginGoing) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist cid=10 cpid=0 channel_name=First channel_codec_quality=high|cid=11 cpid=0"
             " channel_name=Second");
    f.inject("channellistfinished");
    EXPECT_EQ(rec.events(), (Events{"newchannel 1 10 0", "newchannel 1 11 0", "status 1 3 0", "status 1 4 0"}));
    std::vector<uint64_t> order;
    f.handler->chanClientsForTesting()->collectSubchannelIDsInTreeOrder(order);
    EXPECT_EQ(order, (std::vector<uint64_t>{10, 11}));
}

// A list command without a single record counts as an invalid parameter, 1538, and ends the login,
// in contrast to an unreadable property value.
TEST(ChannelList, WithoutAnyRecordEndsTheConnection) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist");
    EXPECT_EQ(rec.events(), (Events{"status 1 0 1538"}));
}

// The model is created by the first list, not by the end of it. An established status therefore
// does not guarantee a model, and code that uses the pointer has to allow for null.
TEST(ChannelList, FinishedBeforeAnyListReportsEstablishedWithoutAModel) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellistfinished");
    EXPECT_EQ(rec.events(), (Events{"status 1 4 0"}));
    EXPECT_EQ(f.handler->chanClientsForTesting(), nullptr);
}

TEST(ChannelList, OldProtocolChannelsCarryNoUnencryptedVoiceFlag) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);  // protocol version still unknown (-1)
    f.inject("channellist cid=1 cpid=0 channel_name=A channel_codec_is_unencrypted=1");
    f.inject("channellistfinished");
    // Starts at -1, so the 0 expected below must have been written by the call. The server sent 1,
    // but with an unknown protocol version the flag is not taken over.
    int32_t value = -1;
    EXPECT_EQ(f.handler->getChannelVariableAsInt(1, channel_codec_is_unencrypted, value), 0u);
    EXPECT_EQ(value, 0);
}

// Records are applied one by one, so the first channel has already been reported when the second
// fails with 768, which is 0x0300. The model built so far is then discarded with the connection.
TEST(ChannelList, ADuplicateChannelEndsTheConnectionWithTheModelsError) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("channellist cid=1 cpid=0 channel_name=A|cid=1 cpid=0 channel_name=B");
    EXPECT_EQ(rec.events(), (Events{"newchannel 1 1 0", "status 1 0 768"}));
    EXPECT_EQ(f.handler->chanClientsForTesting(), nullptr);
}

// What belongs to the connection goes: the client id returns to 0 and the channel list is refused
// with 0x0702. The own client's properties belong to the handler and stay for the next connection.
TEST(Disconnect, ResetsTheConnectionButKeepsTheOwnClient) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.handler->setClientSelfVariableAsString(client_nickname, "Keeper");
    const uint16_t list[] = {9, 0};
    EXPECT_EQ(f.handler->requestMuteClients(list, nullptr), 0u);
    rec.clear();
    f.inject("dummy_connectionlost");
    EXPECT_EQ(rec.events(), (Events{"status 1 0 1793"}));
    EXPECT_EQ(f.handler->getClientID(), 0);
    std::vector<uint64_t> channels;
    EXPECT_EQ(f.handler->getChannelList(channels), 0x0702u);
    std::string nick;
    EXPECT_EQ(f.handler->getClientSelfVariableAsString(client_nickname, nick), 0u);
    EXPECT_EQ(nick, "Keeper");
    // a second loss report finds nothing to end
    f.inject("dummy_connectionlost");
    EXPECT_EQ(rec.events().size(), 1u);
}

// The flush comes with the tenth timer event, and the count then starts afresh, so the second
// change needs ten more. The second update goes out although the first, __1_, was not answered.
TEST(TimerEvents, EveryTenthFlushesTheOwnClient) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    f.handler->setClientSelfVariableAsInt(client_away, 1);
    for (int i = 1; i <= 9; ++i) f.inject("dummy_timerevent");
    EXPECT_TRUE(f.sent().empty());
    f.inject("dummy_timerevent");
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"clientupdate client_away=1 return_code=__1_"}));
    f.handler->setClientSelfVariableAsInt(client_away, 0);
    for (int i = 1; i <= 10; ++i) f.inject("dummy_timerevent");
    ASSERT_EQ(f.sent().size(), 2u);
    EXPECT_EQ(f.sent()[1], "clientupdate client_away=0 return_code=__2_");
}

}  // namespace
