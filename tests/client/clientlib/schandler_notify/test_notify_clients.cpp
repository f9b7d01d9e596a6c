// Clients entering, moving and leaving the view, and the news about single
// clients, driven through the dispatcher.

#include <map>
#include <set>

#include "client/clientlib/serverconnectionhandler_notify.h"
#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Used for both sides of a case: where a client is put before the text, and where it must be
// afterwards. Only on the second side does a cid of 0 mean that the client must be gone.
struct Present {
    uint16_t clid;
    uint64_t cid;  // 0: not in the model
};

// An empty "after" list checks nothing in the model; such a case is judged by its events alone.
struct MoveCase {
    const char* name;
    std::vector<Present> before;  // clients in view first (nickname "c<id>")
    std::string text;
    Lines events;
    std::vector<Present> after;
};

class ClientMoveTable : public NotifyTest, public ::testing::WithParamInterface<MoveCase> {};

// A move line reads handler, client, old channel, new channel, visibility, message, with
// visibility 0 for entering, 1 for staying in view and 2 for leaving. The old channel comes from
// the model, not from the text: LeaveReportsChannelOfModel sends cfid=1 and expects 3. A move
// whose invoker is the moved client counts as its own move. An invoker with id 0 loses its uid,
// which leaves two spaces after "Server". A ban without bantime reports 0. A missing reason
// message passes for a plain move but not for a timeout.
const MoveCase kMoveCases[] = {
    {"EnterSelf",
     {},
     "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=Alice",
     {"onClientMoveEvent 1 7 0 1 0 "},
     {{7, 1}}},
    {"EnterThreeRecordsInOrder",
     {},
     "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7 client_nickname=A|clid=8 client_nickname=B"
     "|clid=9 client_nickname=C",
     {"onClientMoveEvent 1 7 0 2 0 ", "onClientMoveEvent 1 8 0 2 0 ", "onClientMoveEvent 1 9 0 2 0 "},
     {{7, 2}, {8, 2}, {9, 2}}},
    {"EnterBySubscription",
     {},
     "notifycliententerview cfid=0 ctid=3 reasonid=2 clid=7 client_nickname=A",
     {"onClientMoveSubscriptionEvent 1 7 0 3 0"},
     {{7, 3}}},
    {"MoveSelfCarriesModelChannel",
     {{7, 1}},
     "notifyclientmoved ctid=2 reasonid=0 clid=7",
     {"onClientMoveEvent 1 7 1 2 1 "},
     {{7, 2}}},
    {"MovedByOther",
     {{7, 1}, {8, 1}},
     "notifyclientmoved ctid=2 reasonid=1 invokerid=8 invokername=Bob invokeruid=uid8 clid=7",
     {"onClientMoveMovedEvent 1 7 1 2 1 8 Bob uid8 "},
     {{7, 2}, {8, 1}}},
    {"MovedByItselfIsOwnMove",
     {{7, 1}},
     "notifyclientmoved ctid=2 reasonid=1 invokerid=7 invokername=c7 invokeruid=uid7 clid=7",
     {"onClientMoveEvent 1 7 1 2 1 "},
     {{7, 2}}},
    {"MovedIgnoresReasonMessage",
     {{7, 1}},
     "notifyclientmoved ctid=2 reasonid=1 invokerid=8 invokername=Bob invokeruid=uid8 reasonmsg=why clid=7",
     {"onClientMoveMovedEvent 1 7 1 2 1 8 Bob uid8 "},
     {{7, 2}}},
    {"KickedFromChannel",
     {{7, 2}},
     "notifyclientmoved ctid=1 reasonid=4 invokerid=8 invokername=Bob invokeruid=uid8 reasonmsg=out clid=7",
     {"onClientKickFromChannelEvent 1 7 2 1 1 8 Bob uid8 out"},
     {{7, 1}}},
    {"LeftServer",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=7",
     {"onClientMoveEvent 1 7 1 0 2 bye"},
     {{7, 0}}},
    {"LeaveReportsChannelOfModel",
     {{7, 3}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=7",
     {"onClientMoveEvent 1 7 3 0 2 bye"},
     {{7, 0}}},
    {"TimedOut",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=3 reasonmsg=lost clid=7",
     {"onClientMoveTimeoutEvent 1 7 1 0 2 lost"},
     {{7, 0}}},
    {"KickedFromServer",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=5 invokerid=8 invokername=Bob invokeruid=uid8 reasonmsg=go clid=7",
     {"onClientKickFromServerEvent 1 7 1 0 2 8 Bob uid8 go"},
     {{7, 0}}},
    {"KickerWithoutIdHasNoUid",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=5 invokerid=0 invokername=Server invokeruid=x reasonmsg=go clid=7",
     {"onClientKickFromServerEvent 1 7 1 0 2 0 Server  go"},
     {{7, 0}}},
    {"Banned",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=8 invokername=Bob invokeruid=uid8 reasonmsg=ban "
     "bantime=60 clid=7",
     {"onClientBanFromServerEvent 1 7 1 0 2 8 Bob uid8 60 ban"},
     {{7, 0}}},
    {"BannedWithoutTime",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=8 invokername=Bob invokeruid=uid8 reasonmsg=ban clid=7",
     {"onClientBanFromServerEvent 1 7 1 0 2 8 Bob uid8 0 ban"},
     {{7, 0}}},
    {"TwoLeaveRecords",
     {{7, 1}, {8, 2}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=x clid=7|clid=8",
     {"onClientMoveEvent 1 7 1 0 2 x", "onClientMoveEvent 1 8 2 0 2 x"},
     {{7, 0}, {8, 0}}},
    {"ReasonMessageEscaped",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=see\\syou clid=7",
     {"onClientMoveEvent 1 7 1 0 2 see you"},
     {{7, 0}}},

    // Failures: records before the failing one keep their effect.
    {"TimeoutWithoutMessage",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=3 clid=7",
     {endedWith(0x0603)},
     {}},
    {"InvalidReasonStillEnters",
     {},
     "notifycliententerview cfid=0 ctid=1 reasonid=9 reasonmsg=x clid=7",
     {endedWith(0x0602)},
     {}},
    {"MoveIntoOwnChannel", {{7, 1}}, "notifyclientmoved ctid=1 reasonid=0 clid=7", {endedWith(0x0302)}, {}},
    {"MoveOfUnknownClient", {}, "notifyclientmoved ctid=1 reasonid=0 clid=7", {endedWith(0x0200)}, {}},
    {"EnterOfKnownClient", {{7, 1}}, "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7", {endedWith(0x0200)}, {}},
    {"UnknownTargetChannel", {}, "notifycliententerview cfid=0 ctid=99 reasonid=0 clid=7", {endedWith(0x0300)}, {}},
    {"UnknownSourceChannel", {}, "notifycliententerview cfid=99 ctid=1 reasonid=0 clid=7", {endedWith(0x0300)}, {}},
    {"MissingClientId", {}, "notifycliententerview cfid=0 ctid=1 reasonid=0", {endedWith(0x0603)}, {}},
    {"MalformedClientId", {}, "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=abc", {endedWith(0x0604)}, {}},
    {"MissingTargetChannel", {}, "notifycliententerview cfid=0 reasonid=0 clid=7", {endedWith(0x0603)}, {}},
    {"KickWithoutInvokerName",
     {{7, 1}},
     "notifyclientleftview cfid=1 ctid=0 reasonid=5 invokerid=8 reasonmsg=x clid=7",
     {endedWith(0x0603)},
     {}},
    {"SecondRecordBroken",
     {},
     "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=A|client_nickname=B",
     {"onClientMoveEvent 1 7 0 1 0 ", endedWith(0x0603)},
     {}},
};

// Puts the clients in place, injects the text once, and then compares the events as well as the
// model.
TEST_P(ClientMoveTable, ReachesModelAndCallbacks) {
    const MoveCase& c = GetParam();
    // Client 7 becomes "c7" with the identifier "uid7", which are the values that the move by
    // itself names as its invoker.
    for (const Present& p : c.before) enter(p.clid, p.cid, "c" + std::to_string(p.clid));
    EXPECT_EQ(run(c.text), c.events);
    for (const Present& p : c.after) {
        // The lookup gives null for a client that is not in view and also when the handler has no
        // model any more.
        Client* cl = client(p.clid);
        if (p.cid == 0) {
            EXPECT_EQ(cl, nullptr) << "client " << p.clid << " still in view";
        } else {
            // Fatal, because the next line dereferences the client.
            ASSERT_NE(cl, nullptr) << "client " << p.clid << " missing";
            EXPECT_EQ(cl->getClientChannelID(), p.cid);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, ClientMoveTable, ::testing::ValuesIn(kMoveCases), CaseName());

// cfid, ctid and reasonid stand in the first record only and hold for the second too, so client 8
// enters channel 1 as well. Client properties must not carry over in that way.
TEST_F(NotifyTest, EnterTakesEveryClientPropertyOfItsRecord) {
    run("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=A\\sB client_unique_identifier=u7 "
        "client_talk_power=25 client_away=1|clid=8 client_nickname=C client_unique_identifier=u8");
    ASSERT_NE(client(7), nullptr);
    EXPECT_EQ(client(7)->getVariableAsString(client_nickname), "A B");
    EXPECT_EQ(client(7)->getVariableAsString(client_unique_identifier), "u7");
    EXPECT_EQ(client(7)->getVariableAsInt(client_talk_power), 25);
    EXPECT_TRUE(client(7)->getVariableAsBool(client_away));
    ASSERT_NE(client(8), nullptr);
    EXPECT_EQ(client(8)->getVariableAsString(client_nickname), "C");
    EXPECT_FALSE(client(8)->getVariableAsBool(client_away)) << "a record's properties must not leak into the next";
    // The text does not mention talking, so a new client has to start as silent.
    EXPECT_FALSE(client(7)->getVariableAsBool(client_flag_talking));
}

// A property value this client cannot read (a word where it reads a number)
// must not cost the connection: the client enters with what could
// be read.
TEST_F(NotifyTest, EnterWithAnUnreadablePropertyStillEnters) {
    // Entering is more lenient than updating: the same client_talk_power=loud in a
    // notifyclientupdated ends the connection with 0x0604, as the refusal table below expects.
    EXPECT_EQ(run("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=A "
                  "client_talk_power=loud"),
              Lines{"onClientMoveEvent 1 7 0 1 0 "});
    EXPECT_TRUE(connected());
    ASSERT_NE(client(7), nullptr);
    EXPECT_EQ(client(7)->getVariableAsString(client_nickname), "A");
    EXPECT_EQ(client(7)->getClientChannelID(), 1u);
}

// The client enters while the state is still established. The refusal therefore comes from the
// status and not from an unknown client, which would give 0x0200.
TEST_F(NotifyTest, MoveWhileConnectingIsRefused) {
    enter(7, 1, "A");
    // One below the establishing status, so the check sits directly under that value.
    fixture->handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHING - 1);
    EXPECT_EQ(run("notifyclientmoved ctid=2 reasonid=0 clid=7"), (Lines{endedWith(0x0702)}));
}

// A text that is just the name has no client to act on, and this is not an error.
TEST_F(NotifyTest, NotificationWithoutRecordChangesNothing) {
    EXPECT_EQ(run("notifycliententerview"), Lines{});
    EXPECT_TRUE(connected());
}

// ---- the own client

namespace {
// The callbacks are plain functions without captures, so they reach the handler through this
// pointer. It does not own the handler: a test sets it before the event and clears it while the
// fixture still holds the handler.
ServerConnectionHandler* g_handler = nullptr;
}  // namespace

// Client 5 is the handler's own id. Kicking it must first raise the event with the client still in
// its channel, then drop the connection.
TEST_F(NotifyTest, OwnKickReportsWhileStillInModelThenDisconnects) {
    enter(5, 1, "Me");
    g_handler = fixture->handler.get();
    recorder.events1.onClientKickFromServerEvent = [](uint64, anyID clid, uint64, uint64, int, anyID, const char*,
                                                      const char*, const char*) {
        uint64_t cid = 0;
        // The callback asks the handler while an event is being delivered, so such calls must work
        // from inside a callback. A result of 0 means that the client was found.
        const uint32_t err = g_handler->getChannelOfClient(clid, cid);
        schtest::currentRecorder()->add("kicked, in model: " + std::to_string(err == 0) + " channel " +
                                        std::to_string(cid));
    };
    // The status line comes last and carries error 0: being kicked is reported by the kick event,
    // not as an error of the connection.
    EXPECT_EQ(run("notifyclientleftview cfid=1 ctid=0 reasonid=5 invokerid=8 invokername=Bob invokeruid=u8 "
                  "reasonmsg=go clid=5"),
              (Lines{"kicked, in model: 1 channel 1", endedWith(0)}));
    EXPECT_FALSE(connected());
    g_handler = nullptr;
}

// Like a move case but without model contents, since the model must be gone after each of them.
struct OwnLeaveCase {
    const char* name;
    std::string text;
    Lines events;
};

class OwnLeaveTable : public NotifyTest, public ::testing::WithParamInterface<OwnLeaveCase> {};

// The reason decides the error of the status line: 11, the stop of the server, gives 0x0402 and an
// extra stop event after the move event, and 3, the timeout, gives 0x0701. A ban and leaving by
// oneself end with 0. The first event is the one that another client's leaving would raise too.
const OwnLeaveCase kOwnLeaveCases[] = {
    {"ServerStopped",
     "notifyclientleftview cfid=1 ctid=0 reasonid=11 reasonmsg=down clid=5",
     {"onClientMoveEvent 1 5 1 0 2 down", "onServerStopEvent 1 down", endedWith(0x0402)}},
    {"TimedOut",
     "notifyclientleftview cfid=1 ctid=0 reasonid=3 reasonmsg=lost clid=5",
     {"onClientMoveTimeoutEvent 1 5 1 0 2 lost", endedWith(0x0701)}},
    {"Banned",
     "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=8 invokername=B invokeruid=u reasonmsg=x clid=5",
     {"onClientBanFromServerEvent 1 5 1 0 2 8 B u 0 x", endedWith(0)}},
    {"LeftItself",
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=5",
     {"onClientMoveEvent 1 5 1 0 2 bye", endedWith(0)}},
    // Later records cannot touch the dropped model.
    {"LaterRecordsSkipped",
     "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=5|clid=7",
     {"onClientMoveEvent 1 5 1 0 2 bye", endedWith(0)}},
};

// Client 7 is really in view, so its missing event in LaterRecordsSkipped shows that the loop over
// the records stopped, not that the id was unknown.
TEST_P(OwnLeaveTable, EndsTheConnectionWithItsReason) {
    enter(5, 1, "Me");
    enter(7, 1, "Other");
    EXPECT_EQ(run(GetParam().text), GetParam().events);
    EXPECT_FALSE(connected());
    // The model goes with the connection, so code that runs after such a notification must expect
    // null here.
    EXPECT_EQ(model(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Own, OwnLeaveTable, ::testing::ValuesIn(kOwnLeaveCases), CaseName());

// Being in a channel implies its subscription: channel 2 gets the mark when the own client enters,
// channel 3 when it moves there. Channel 1, where it never was, stays unmarked.
TEST_F(NotifyTest, OwnClientEnteringMarksItsChannelSubscribed) {
    EXPECT_FALSE(channel(2)->getVariableAsBool(channel_flag_are_subscribed));
    run("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=5 client_nickname=Me");
    EXPECT_TRUE(channel(2)->getVariableAsBool(channel_flag_are_subscribed));
    run("notifyclientmoved ctid=3 reasonid=0 clid=5");
    EXPECT_TRUE(channel(3)->getVariableAsBool(channel_flag_are_subscribed));
    EXPECT_FALSE(channel(1)->getVariableAsBool(channel_flag_are_subscribed));
}

// The counterpart with client 7 in place of the own id 5: the channel must stay unmarked.
TEST_F(NotifyTest, OtherClientEnteringDoesNotSubscribe) {
    run("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7 client_nickname=A");
    EXPECT_FALSE(channel(2)->getVariableAsBool(channel_flag_are_subscribed));
}

// ---- what the handler keeps per client is dropped with the client

TEST_F(NotifyTest, ConnectionInfoOfLeavingClientIsNotInheritedByItsIdsNextOwner) {
    // Client ids are used again, so what is stored under 7 must not be shown for the next client
    // with that id.
    enter(7, 1, "A");
    run("notifyconnectioninfo clid=7 connection_packets_sent_speech=5");
    uint64_t v = 0;
    // Makes sure that the value was stored at all; without this the last check could pass for the
    // wrong reason.
    ASSERT_EQ(fixture->handler->getConnectionVariableAsUInt64(7, connection_packets_sent_speech, v), 0u);
    EXPECT_EQ(v, 5u);
    run("notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=7");
    enter(7, 2, "Newcomer");
    // The newcomer sent no connection info, so the call has to fail instead of returning the 5 of
    // its predecessor.
    EXPECT_NE(fixture->handler->getConnectionVariableAsUInt64(7, connection_packets_sent_speech, v), 0u);
}

// Has just the two counters that the tested function works on. The maps below hold this type, so
// the function can be tried without a handler.
struct TalkStatusFake {
    uint32_t m_TalkingNormally = 0;
    uint32_t m_Whispering = 0;
};

// Calls the function directly on maps made by hand. No handler exists here, so the test brings its
// own recorder and fills the slots itself.
TEST(ForgetLeavingClient, EndsTalkingAndPrunesEveryCacheOfThatClientOnly) {
    schtest::EventRecorder recorder;
    addNotificationSlots(recorder);
    // Client 7 has a normal and a whisper stream, client 8 a normal one, and client 9 has an entry
    // but is silent.
    std::map<uint16_t, TalkStatusFake> talk{{7, {1, 1}}, {8, {1, 0}}, {9, {0, 0}}};
    std::map<uint16_t, TalkStatusFake> ended{{7, {1, 0}}};  // one stream of an earlier visit still playing
    std::map<uint16_t, int> info{{7, 1}, {8, 1}};
    std::map<uint16_t, uint64_t> times{{7, 10}, {8, 10}};
    std::set<uint16_t> allowed{7, 8};

    // The 3 is the handler id and comes first in the events. Client 7 gets two of them, one per
    // kind of talking: the third number is 0 for normal talk and 1 for whispering.
    notify::forgetLeavingClient(7, talk, ended, info, times, allowed, 3, &recorder.events1);
    EXPECT_EQ(recorder.events(), (Lines{"onTalkStatusChangeEvent 3 0 0 7", "onTalkStatusChangeEvent 3 0 1 7"}));
    EXPECT_EQ(talk.count(7), 0u);
    // Running streams are added to those left from the earlier visit: normal 1 + 1 = 2, whispering
    // 0 + 1 = 1.
    EXPECT_EQ(ended[7].m_TalkingNormally, 2u) << "the streams still playing are kept for their ends";
    EXPECT_EQ(ended[7].m_Whispering, 1u);
    EXPECT_EQ(info.count(7), 0u);
    EXPECT_EQ(times.count(7), 0u);
    EXPECT_EQ(allowed.count(7), 0u);
    // Client 8 has entries in the same containers, so a cleanup that reaches too far shows up
    // here.
    EXPECT_EQ(talk.count(8), 1u);
    EXPECT_EQ(info.count(8), 1u);

    recorder.clear();
    notify::forgetLeavingClient(9, talk, ended, info, times, allowed, 3, &recorder.events1);
    EXPECT_EQ(recorder.events(), Lines{}) << "a client not talking is not reported";
    // A client without running streams must not leave an entry with zeros behind.
    EXPECT_EQ(ended.count(9), 0u);
    // Client 8 is talking, so an event would be due. Without a table it is left out, and the entry
    // still has to go.
    notify::forgetLeavingClient(8, talk, ended, info, times, allowed, 3, nullptr);  // no table: nothing to call
    EXPECT_EQ(talk.count(8), 0u);
}

// ---- client news

TEST_F(NotifyTest, ClientUpdateChangesModelAndReportsInvoker) {
    enter(7, 1, "A");
    // Without an invoker the event carries id 0 and two empty texts, hence the two spaces at the
    // end.
    EXPECT_EQ(run("notifyclientupdated clid=7 client_input_muted=1"), (Lines{"onUpdateClientEvent 1 7 0  "}));
    EXPECT_TRUE(client(7)->getVariableAsBool(client_input_muted));
    EXPECT_EQ(run("notifyclientupdated clid=7 client_nickname=Anna invokerid=8 invokername=Bob invokeruid=u8"),
              (Lines{"onUpdateClientEvent 1 7 8 Bob u8"}));
    EXPECT_EQ(client(7)->getVariableAsString(client_nickname), "Anna");
}

// The check for names in use must not count the client itself, while taking the name of another
// client is refused with 0x0201 below.
TEST_F(NotifyTest, ClientUpdateRepeatingUnchangedNicknameIsAccepted) {
    enter(7, 1, "Anna");
    EXPECT_EQ(run("notifyclientupdated clid=7 client_nickname=Anna client_away=1"),
              (Lines{"onUpdateClientEvent 1 7 0  "}));
    EXPECT_TRUE(client(7)->getVariableAsBool(client_away));
    EXPECT_TRUE(connected());
}

// A text that must be refused, and the error with which the connection then ends.
struct UpdateRefusal {
    const char* name;
    std::string text;
    uint32_t error;
};

class ClientUpdateRefused : public NotifyTest, public ::testing::WithParamInterface<UpdateRefusal> {};

// Four of the texts combine their fault with a valid client_away=1, so a handler that reports the
// good part before it finds the fault fails the test.
const UpdateRefusal kUpdateRefusals[] = {
    {"UniqueIdentifierMayNotChange", "notifyclientupdated clid=7 client_unique_identifier=other client_away=1", 0x0602},
    {"NicknameOfAnotherClient", "notifyclientupdated clid=7 client_nickname=Bob client_away=1", 0x0201},
    {"UnknownClient", "notifyclientupdated clid=70 client_away=1", 0x0200},
    {"MissingClientId", "notifyclientupdated client_away=1", 0x0603},
    {"MalformedValue", "notifyclientupdated clid=7 client_talk_power=loud", 0x0604},
    {"InvokerWithoutName", "notifyclientupdated clid=7 client_away=1 invokerid=8", 0x0603},
};

// Bob has to be in view for the case that takes his nickname. The expected list is the status line
// alone, which rules out an update event before it.
TEST_P(ClientUpdateRefused, ReportsNothingAndEndsWithTheError) {
    enter(7, 1, "Anna");
    enter(8, 1, "Bob");
    EXPECT_EQ(run(GetParam().text), (Lines{endedWith(GetParam().error)}));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ClientUpdateRefused, ::testing::ValuesIn(kUpdateRefusals), CaseName());

// An update of the own client also goes to the tables that the handler keeps for itself, but not
// every property goes to each of them.
TEST_F(NotifyTest, OwnClientUpdateReachesOwnTables) {
    enter(5, 1, "Me");
    run("notifyclientupdated clid=5 client_talk_power=50 client_is_talker=1 client_talk_request_msg=let\\sme");
    EXPECT_EQ(client(5)->getVariableAsInt(client_talk_power), 50);
    auto& h = *fixture->handler;
    EXPECT_EQ(h.ownClientVariablesForTesting().getVariableAsInt(client_talk_power), 50);
    // Fatal, because the table is reached through a pointer that is dereferenced next.
    ASSERT_NE(h.sentClientVariablesForTesting(), nullptr);
    // The talk power of 50 arrives in the handler's own table but must stay out of the sent and
    // the confirmed one.
    EXPECT_NE(h.sentClientVariablesForTesting()->getVariableAsInt(client_talk_power), 50);
    EXPECT_NE(h.confirmedClientVariablesForTesting()->getVariableAsInt(client_talk_power), 50);
    // The talker flag and the request message, in contrast, have to arrive in all three tables.
    for (const Variables* t : {&h.ownClientVariablesForTesting(), h.sentClientVariablesForTesting(),
                               h.confirmedClientVariablesForTesting()}) {
        EXPECT_EQ(t->getVariableAsInt(client_is_talker), 1);
        EXPECT_EQ(t->getVariableAsString(client_talk_request_msg), "let me");
    }
}

// The client is known and the text is valid, so the status is the only ground for the refusal.
TEST_F(NotifyTest, ClientUpdateWhileConnectingIsRefused) {
    enter(7, 1, "A");
    fixture->handler->setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_EQ(run("notifyclientupdated clid=7 client_away=1"), (Lines{endedWith(0x0702)}));
}

class ClientNewsTable : public NotificationTable {};

// The cluid of the first record holds for the later ones. When a record is broken, the events
// before it stand and the finished event is left out. A text message reports its target only in
// mode 1: the channel message sends target=5 and is reported with 0. The invoker need not be in
// view, as client 99 shows, because its name and uid come with the text. A muted client that is
// not in the set is no error.
const NotificationCase kNewsCases[] = {
    {"ClientIdsThreeRecords",
     "notifyclientids cluid=U clid=1 name=a|clid=2 name=b|clid=3 name=c",
     {"onClientIDsEvent 1 U 1 a", "onClientIDsEvent 1 U 2 b", "onClientIDsEvent 1 U 3 c",
      "onClientIDsFinishedEvent 1"}},
    {"ClientIdsBrokenRecordStopsBeforeFinished",
     "notifyclientids cluid=U clid=1 name=a|clid=2",
     {"onClientIDsEvent 1 U 1 a", endedWith(0x0603)}},
    {"PrivateTextMessage",
     "notifytextmessage targetmode=1 msg=hi\\sthere target=5 invokerid=8 invokername=Bob invokeruid=u8",
     {"onTextMessageEvent 1 1 5 8 Bob u8 hi there"}},
    {"ChannelTextIgnoresTarget",
     "notifytextmessage targetmode=2 msg=hi target=5 invokerid=8 invokername=Bob invokeruid=u8",
     {"onTextMessageEvent 1 2 0 8 Bob u8 hi"}},
    {"ServerTextFromOutsideTheView",
     "notifytextmessage targetmode=3 msg=hi invokerid=99 invokername=Far invokeruid=u99",
     {"onTextMessageEvent 1 3 0 99 Far u99 hi"}},
    {"TextWithoutMessage",
     "notifytextmessage targetmode=3 invokerid=8 invokername=Bob invokeruid=u8",
     {endedWith(0x0603)}},
    {"PrivateTextWithoutTarget",
     "notifytextmessage targetmode=1 msg=hi invokerid=8 invokername=Bob invokeruid=u8",
     {endedWith(0x0603)}},
    {"Poke",
     "notifyclientpoke invokerid=8 invokername=Bob invokeruid=u8 msg=wake\\sup",
     {"onClientPokeEvent 1 8 Bob u8 wake up"}},
    {"PokeWithoutInvokerName", "notifyclientpoke invokerid=8 invokeruid=u8 msg=x", {endedWith(0x0603)}},
    {"MutedClientNotInSet", "notifymutedclientdisconnected clid=12", {}},
    {"MutedClientWithoutId", "notifymutedclientdisconnected", {endedWith(0x0603)}},
};

TEST_P(ClientNewsTable, ReportsAsSent) {
    expectReportedAsSent();
}

INSTANTIATE_TEST_SUITE_P(News, ClientNewsTable, ::testing::ValuesIn(kNewsCases), CaseName());

TEST_F(NotifyTest, ChannelGroupChangeSetsGroupAndInheritance) {
    enter(7, 1, "A");
    enter(8, 2, "B");
    // The invoker stands in the first record and holds for both, but the cgi=2 there must not
    // carry over: client 8 has none and reads 0 below.
    EXPECT_EQ(run("notifyclientchannelgroupchanged invokerid=9 invokername=Op invokeruid=u9 cgid=4 cid=1 clid=7 cgi=2"
                  "|cgid=6 cid=2 clid=8"),
              (Lines{"onClientChannelGroupChangedEvent 1 4 1 7 9 Op u9",
                     "onClientChannelGroupChangedEvent 1 6 2 8 9 Op u9"}));
    EXPECT_EQ(client(7)->getVariableAsUInt64(client_channel_group_id), 4u);
    EXPECT_EQ(client(7)->getVariableAsUInt64(client_channel_group_inherited_channel_id), 2u);
    EXPECT_EQ(client(8)->getVariableAsUInt64(client_channel_group_id), 6u);
    EXPECT_EQ(client(8)->getVariableAsUInt64(client_channel_group_inherited_channel_id), 0u);
}

// Channel 2 exists, but client 7 is in channel 1. A record whose channel is not the client's own
// is refused as a whole, without an event.
TEST_F(NotifyTest, ChannelGroupChangeRefusals) {
    enter(7, 1, "A");
    EXPECT_EQ(run("notifyclientchannelgroupchanged invokerid=9 invokername=Op invokeruid=u9 cgid=4 cid=2 clid=7"),
              (Lines{endedWith(0x0300)}));
}

// Records take effect one by one: the change of client 7 is already reported when the unknown
// client 70 ends the connection, and it is not taken back.
TEST_F(NotifyTest, ChannelGroupChangeOfUnknownClientKeepsEarlierRecords) {
    enter(7, 1, "A");
    EXPECT_EQ(
        run("notifyclientchannelgroupchanged invokerid=0 invokername=Server cgid=4 cid=1 clid=7|cgid=4 cid=1 clid=70"),
        (Lines{"onClientChannelGroupChangedEvent 1 4 1 7 0 Server ", endedWith(0x0200)}));
}

}  // namespace

namespace {

// Gives the plain callback function below access to the handler; set and cleared by the one test
// that uses it.
ServerConnectionHandler* g_observed = nullptr;

// Records where the model has the moved client when its event arrives.
void recordModelAtMove(uint64, anyID clid, uint64, uint64, int visibility, const char*) {
    uint64_t cid = 0;
    const uint32_t err = g_observed->getChannelOfClient(clid, cid);
    // The channel id is used only when the lookup succeeded; otherwise the line says that the
    // client is missing.
    schtest::currentRecorder()->add("visibility " + std::to_string(visibility) + ": client " + std::to_string(clid) +
                                    (err == 0 ? " in channel " + std::to_string(cid) : " not in model"));
}

// Pins the order of model change and event for all three kinds. Entering and moving change the
// model first, so the callback finds the client in its new channel. Leaving reports first, so the
// callback can still read where the client was.
TEST_F(NotifyTest, EventsSeeEnteringAndMovingClientsInPlaceAndLeavingOnesStillThere) {
    g_observed = fixture->handler.get();
    // All three texts use reasons that end up in the same move event, so one replaced slot is
    // enough.
    recorder.events1.onClientMoveEvent = &recordModelAtMove;
    EXPECT_EQ(run("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7 client_nickname=A"),
              (Lines{"visibility 0: client 7 in channel 2"}));
    EXPECT_EQ(run("notifyclientmoved ctid=3 reasonid=0 clid=7"), (Lines{"visibility 1: client 7 in channel 3"}));
    EXPECT_EQ(run("notifyclientleftview cfid=3 ctid=0 reasonid=8 reasonmsg=x clid=7"),
              (Lines{"visibility 2: client 7 in channel 3"}));
    // The removal has happened by the time the injection returns.
    EXPECT_EQ(client(7), nullptr);
    g_observed = nullptr;
}

}  // namespace

namespace {

TEST_F(NotifyTest, MutedClientDisconnectingLeavesTheMuteSet) {
    enter(7, 1, "A");
    enter(8, 1, "B");
    // The list is passed without a length, and the 0 marks its end.
    const uint16_t ids[] = {7, 8, 0};
    ASSERT_EQ(fixture->handler->requestMuteClients(ids, nullptr), 0u);
    // The client is taken out of the mute set silently; no event tells about it.
    EXPECT_EQ(run("notifymutedclientdisconnected clid=7"), Lines{});
    // Starts at a value that is neither muted nor unmuted, so a call that writes nothing cannot
    // pass.
    int32_t muted = -1;
    // Client 7 is still in view, so its muted state can be read; the notification cleared the mute
    // and did not remove the client.
    ASSERT_EQ(fixture->handler->getClientVariableAsInt(7, client_is_muted, muted), 0u);
    EXPECT_EQ(muted, 0);
    // Client 8 was muted by the same request and must stay so, which shows that one id is removed
    // and not the whole set.
    ASSERT_EQ(fixture->handler->getClientVariableAsInt(8, client_is_muted, muted), 0u);
    EXPECT_EQ(muted, 1);
}

}  // namespace
