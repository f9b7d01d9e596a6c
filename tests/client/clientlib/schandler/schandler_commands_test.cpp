// Outgoing command texts: return codes, passwords, kick and mute, the
// disconnect request, and the staged edits with their flushes.

#include <gtest/gtest.h>

#include <cstring>

#include "common/properties.h"
#include "schandlertesthelpers.h"
#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/decodemanager.h"
#include "common/packet/incomingpacket.h"
#include "tests/client/clientlib/voicepath/voicepathtesthelpers.h"
#endif

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

using Texts = std::vector<std::string>;

// One call of sendCommand with its two optional codes. For the codes a null pointer and an empty
// text are different inputs, and a null text expects an empty send list.
struct ReturnCodeCase {
    const char* callerCode;       // nullptr: none
    const char* internalCode;     // nullptr: none
    uint32_t result;
    const char* text;             // nullptr: nothing sent
};

class SendCommandReturnCodes : public ::testing::TestWithParam<ReturnCodeCase> {};

TEST_P(SendCommandReturnCodes, AreAttachedAsWritten) {
    EventRecorder rec;
    HandlerFixture f(rec);
    // The status is set directly instead of going through establish(), so no login traffic has to
    // be cleared before the send list is compared.
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    CommandBuilder cb("clientpoke");
    cb.addUShort("clid", 3);
    const auto& c = GetParam();
    EXPECT_EQ(f.handler->sendCommand(cb, c.callerCode, c.internalCode, false, false), c.result);
    EXPECT_EQ(f.sent(), c.text ? Texts{c.text} : Texts{});
}

// A null caller's code adds nothing, while an empty one adds the key with an empty value. An
// internal code is wrapped as two underscores, the code, one underscore, then the caller's code:
// "7" with "x y" gives __7_x\sy, after the caller's own return_code. Because two leading
// underscores mark that form, "__two" from a caller is refused with 0x0602 and nothing leaves; one
// underscore is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendCommandReturnCodes,
    ::testing::Values(ReturnCodeCase{nullptr, nullptr, 0, "clientpoke clid=3"},
                      ReturnCodeCase{"", nullptr, 0, "clientpoke clid=3 return_code="},
                      ReturnCodeCase{"a b|c", nullptr, 0, "clientpoke clid=3 return_code=a\\sb\\pc"},
                      ReturnCodeCase{"_one", nullptr, 0, "clientpoke clid=3 return_code=_one"},
                      ReturnCodeCase{"__two", nullptr, 0x0602, nullptr},
                      ReturnCodeCase{nullptr, "7", 0, "clientpoke clid=3 return_code=__7_"},
                      ReturnCodeCase{"x y", "7", 0, "clientpoke clid=3 return_code=x\\sy return_code=__7_x\\sy"}));

// The fourth argument lets a command leave while the handler is still connecting, but it does not
// help when disconnected. Without it, connecting is refused with 0x0702 just as disconnected is,
// and sendCommandText has no such way round. Of the four attempts one reaches the send list.
TEST(SendCommand, StateDecidesWhatMayLeave) {
    EventRecorder rec;
    HandlerFixture f(rec);
    CommandBuilder cb("whoami");
    EXPECT_EQ(f.handler->sendCommand(cb, nullptr, nullptr, true, false), 0x0702u);  // disconnected
    f.handler->setConnectStatusForTesting(STATUS_CONNECTING);
    EXPECT_EQ(f.handler->sendCommand(cb, nullptr, nullptr, false, false), 0x0702u);
    EXPECT_EQ(f.handler->sendCommandText(cb, nullptr), 0x0702u);
    EXPECT_EQ(f.handler->sendCommand(cb, nullptr, nullptr, true, false), 0u);
    EXPECT_EQ(f.sent(), (Texts{"whoami"}));
}

// sendCommandText uses a send list of its own, read by sentLow(), so the ordinary list must stay
// empty. The refused "__1_" must leave no trace in either list.
TEST(SendCommandText, LowPriorityRefusesDoubleUnderscoreCodesToo) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    CommandBuilder cb("clientchatcomposing");
    cb.addUShort("clid", 4);
    EXPECT_EQ(f.handler->sendCommandText(cb, "__1_"), 0x0602u);
    EXPECT_EQ(f.handler->sendCommandText(cb, "r 1"), 0u);
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(f.sentLow(), (Texts{"clientchatcomposing clid=4 return_code=r\\s1"}));
}

char g_transformed[200];
// Writes within the given size and always ends the text, as a well-behaved hook does: "secret"
// becomes "T(secret)".
void transformPassword(uint64, const char* plain, char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "T(%s)", plain);
}
// Fills the whole buffer without a terminating zero, so a caller that treated the result as a C
// string would read past its end.
void overfillPassword(uint64, const char*, char* out, int size) { std::memset(out, 'x', static_cast<size_t>(size)); }

// Without a hook the 20-byte digest becomes 28 Base64 characters. An empty password stays empty
// instead of becoming the digest of an empty text.
TEST(HashPassword, Sha1Base64UnlessTheHookIsSet) {
    EventRecorder rec;
    HandlerFixture f(rec);
    EXPECT_EQ(f.handler->hashPassword(""), "");
    EXPECT_EQ(f.handler->hashPassword("secret"), "5ee5B1HluIufM5RQsiaJInF/CgC=");
    // The hook is set after the handler was built, so the handler has to pick it up at the time of
    // the call rather than at construction.
    rec.events1.onPasswordTransform = transformPassword;
    EXPECT_EQ(f.handler->hashPassword("secret"), "T(secret)");
    // a hook that leaves no terminator is cut at the buffer's end
    rec.events1.onPasswordTransform = overfillPassword;
    EXPECT_EQ(f.handler->hashPassword("secret"), std::string(128, 'x'));
    (void)g_transformed;
}

// An empty text is written differently by the two requests. A kick keeps the bare key reasonmsg
// without a value, while a disconnect drops both reasonid and reasonmsg. With a message the
// disconnect adds reasonid=8, and the kick passes on the reason number it was given.
TEST(Requests, ConnectionInfoKickAndDisconnect) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    EXPECT_EQ(f.handler->requestConnectionInfo(12, "ci"), 0u);
    EXPECT_EQ(f.handler->requestClientKick(7, "", 5, nullptr), 0u);
    EXPECT_EQ(f.handler->requestClientKick(8, "go away", 4, "k"), 0u);
    EXPECT_EQ(f.handler->stopConnection(""), 0u);
    EXPECT_EQ(f.handler->stopConnection("bye now"), 0u);
    EXPECT_EQ(f.sent(), (Texts{"getconnectioninfo clid=12 return_code=ci", "clientkick reasonid=5 reasonmsg clid=7",
                               "clientkick reasonid=4 reasonmsg=go\\saway clid=8 return_code=k", "clientdisconnect",
                               "clientdisconnect reasonid=8 reasonmsg=bye\\snow"}));
    int32_t status = 0;
    f.handler->getConnectionStatus(status);
    EXPECT_EQ(status, STATUS_CONNECTION_ESTABLISHED);  // the server ends it, not the request
}

// While connecting, the handler ends the attempt itself: it reports status 0 with error 0 and
// sends no clientdisconnect. On an established connection the same call sends the request and
// leaves the status alone.
TEST(Requests, StopWhileConnectingEndsAtOnce) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTING);
    EXPECT_EQ(f.handler->stopConnection("x"), 0u);
    EXPECT_EQ(rec.events(), (std::vector<std::string>{"status 1 0 0"}));
    EXPECT_TRUE(f.sent().empty());
}

TEST(Mute, SetChangesFirstAndOnlyNewIdsAreSent) {
    EventRecorder rec;
    HandlerFixture f(rec);
    // The id list ends at the first 0, so 0 cannot be a client id here. The 7 appears twice to
    // show that a repeated id is sent and reported once.
    const uint16_t list[] = {7, 9, 7, 0};
    // Refused before the mute set is touched: the same list still counts as new after establish(),
    // or the clientmute below would not be sent.
    EXPECT_EQ(f.handler->requestMuteClients(list, nullptr), 0x0702u);
    f.establish();
    f.clearSent();
    rec.clear();
    EXPECT_EQ(f.handler->requestMuteClients(list, "m"), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientmute clid=7|clid=9 return_code=m"}));
    EXPECT_EQ(rec.events(), (std::vector<std::string>{"updateclient 1 7 0 (null) (null)",
                                                      "updateclient 1 9 0 (null) (null)"}));
    int32_t muted = -1;
    EXPECT_EQ(f.handler->getClientVariableAsInt(9, client_is_muted, muted), 0u);  // no such client: still answered
    EXPECT_EQ(muted, 1);
    EXPECT_EQ(f.handler->requestMuteClients(list, nullptr), 0u);  // all muted already
    // Client 4 was not muted, so 9 alone goes out. A list in which nothing changes, like the empty
    // one below, succeeds without sending, which is why the send list ends with two entries.
    const uint16_t unmute[] = {9, 4, 0};
    EXPECT_EQ(f.handler->requestUnmuteClients(unmute, nullptr), 0u);
    const uint16_t none[] = {0};
    EXPECT_EQ(f.handler->requestUnmuteClients(none, nullptr), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientmute clid=7|clid=9 return_code=m", "clientunmute clid=9"}));
    EXPECT_EQ(f.handler->getClientVariableAsInt(9, client_is_muted, muted), 0u);
    EXPECT_EQ(muted, 0);
    // after a disconnection and a new connection the set is empty again
    f.inject("dummy_connectionlost");
    f.establish();
    f.clearSent();
    // Client 7 was still muted when the connection was lost. Had the set survived, this request
    // would find nothing new and send nothing.
    const uint16_t seven[] = {7, 0};
    EXPECT_EQ(f.handler->requestMuteClients(seven, nullptr), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientmute clid=7"}));
}

#if VMX_SCHANDLER_HAVE_VOICEPATH
// Muting a client ends what its decoders still hold of its voice at once;
// unmuting leaves the decoders alone, and other clients keep theirs.
TEST(Mute, MutingEndsTheVoiceAlreadyBufferedForTheClient) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    // This client's own entry comes first, as clid 5; the two talkers then enter the same channel,
    // 1.
    f.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
    for (const char* c : {"clid=7 client_nickname=Alice", "clid=8 client_nickname=Bob"})
        f.inject(std::string("notifycliententerview cfid=0 ctid=1 reasonid=0 ") + c + " client_input_hardware=1");
    // A playback that keeps every sender, so the decoders stay registered.
    struct KeepingPlayback : voicetest::NullPlayback {
        bool addSender(PlaybackConnection*, uint64_t, int32_t, float, bool, std::shared_ptr<DecodeBase>, bool,
                       int32_t) override {
            return true;
        }
    } playback;
    DecodeManager decoders(&playback, false, false);
    f.handler->attachPlaybackForTesting(&playback, &decoders);
    // Server-to-client voice: tag, packet id, type 0, voice id, talker, codec 4, data.
    for (uint8_t talker : {7, 8}) {
        // Numbers of two bytes have the high byte first: 00 10 is packet id 16, 00 2A is voice id
        // 42, and 00 with the talker byte is the client id. The last six bytes are the voice data.
        std::vector<uint8_t> b{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x00, 0x00, 0x2A,
                               0x00, talker, 0x04, 1, 2, 3, 4, 5, 6};
        sockaddr_in from{};
        f.handler->processVoiceData(std::make_unique<IncomingPacket>(b.data(), b.size(), from), nullptr, 1, false);
    }
    auto alice = decoders.getDecoder(1, 7);
    auto bob = decoders.getDecoder(1, 8);
    ASSERT_TRUE(alice && bob);
    // Voice must be waiting here, or the zero after muting would prove nothing.
    ASSERT_GT(alice->getBufferedSpan(), 0u);
    const uint16_t seven[] = {7, 0};
    EXPECT_EQ(f.handler->requestMuteClients(seven, nullptr), 0u);
    EXPECT_EQ(alice->getBufferedSpan(), 0u);
    EXPECT_GT(bob->getBufferedSpan(), 0u);
    EXPECT_EQ(f.handler->requestUnmuteClients(seven, nullptr), 0u);
    EXPECT_GT(bob->getBufferedSpan(), 0u);
    // Locals are destroyed in reverse order, so the decoders and the playback go before the
    // fixture. Detaching them first keeps the handler from holding pointers to dead objects while
    // it is torn down.
    f.handler->attachPlaybackForTesting(nullptr, nullptr);
}
#endif

// ---------------------------------------------------------------------------
// Staged edits

TEST(ServerEdits, OnlyTheStagedServerIsFlushedAndPasswordsAlwaysTravel) {
    // One server edit can be staged at a time. Staging or flushing another server id gives 0x0400
    // and leaves the pending edit as it was, so the later flush of server 5 still carries its
    // name. A successful flush ends the edit, and repeating it gives 0x0400 again.
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    EXPECT_EQ(f.handler->setServerVariableAsString(5, virtualserver_name, "New Name"), 0u);
    EXPECT_EQ(f.handler->setServerVariableAsString(6, virtualserver_name, "Other"), 0x0400u);
    EXPECT_EQ(f.handler->flushServerUpdates(6, nullptr), 0x0400u);  // pending copy kept
    EXPECT_EQ(f.handler->flushServerUpdates(5, "s"), 0u);
    EXPECT_EQ(f.handler->flushServerUpdates(5, nullptr), 0x0400u);  // nothing staged any more
    // the current server is 0 here, so the edit of server 0 sends differences only
    EXPECT_EQ(f.handler->setServerVariableAsString(0, virtualserver_name, ""), 0u);
    EXPECT_EQ(f.handler->setServerVariableAsString(0, virtualserver_password, "pw"), 0u);
    EXPECT_EQ(f.handler->flushServerUpdates(0, nullptr), 0u);
    // In the edit of server 0 the empty name equals the value already held and is left out. The
    // password pair is expected twice, so this comparison is sensitive to any change in how the
    // text is put together.
    EXPECT_EQ(f.sent(), (Texts{"serveredit sid=5 virtualserver_name=New\\sName return_code=s",
                               "serveredit sid=0 virtualserver_password=pw virtualserver_password=pw"}));
}

TEST(ChannelEdits, UnchangedValuesSendNothingAndAreForgotten) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    // Channel 2 already has this name after establish(). The first flush therefore answers 0x0003,
    // no difference, and also drops the edit, so the second finds nothing staged and answers
    // 0x0300.
    EXPECT_EQ(f.handler->setChannelVariableAsString(2, channel_name, "Games"), 0u);
    EXPECT_EQ(f.handler->flushChannelUpdates(2, nullptr), 0x0003u);
    EXPECT_EQ(f.handler->flushChannelUpdates(2, nullptr), 0x0300u);
    EXPECT_EQ(f.handler->setChannelVariableAsString(2, channel_topic, "chess & go"), 0u);
    // As long as channel 2 has staged values, neither an edit of channel 3 nor the creation of a
    // channel is accepted. Both fail with 0x0300 and leave the topic of channel 2 staged for the
    // flush below.
    EXPECT_EQ(f.handler->setChannelVariableAsString(3, channel_topic, "x"), 0x0300u);
    EXPECT_EQ(f.handler->flushChannelCreation(0, nullptr, false), 0x0300u);  // channel 2 is being edited
    EXPECT_EQ(f.handler->flushChannelUpdates(2, "e"), 0u);
    // Staging does not check that the channel exists; the flush does. An unknown id is thus
    // reported late, with 0x0300.
    EXPECT_EQ(f.handler->setChannelVariableAsString(99, channel_topic, "x"), 0u);
    EXPECT_EQ(f.handler->flushChannelUpdates(99, nullptr), 0x0300u);  // not in the model: dropped
    EXPECT_EQ(f.handler->flushChannelUpdates(99, nullptr), 0x0300u);
    EXPECT_EQ(f.sent(), (Texts{"channeledit cid=2 channel_topic=chess\\s&\\sgo return_code=e"}));
}

// Channel id 0 stages the values of a channel yet to be created, and the first argument of the
// flush is its parent, sent as cpid. A private channel uses another command name and gets
// channel_flag_private=1 after the staged properties. The two spaces before cpid are part of the
// expected text.
TEST(ChannelEdits, CreationOfAPrivateChannelCarriesTheFlagLast) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    EXPECT_EQ(f.handler->flushChannelCreation(7, nullptr, true), 0x0300u);  // nothing staged
    EXPECT_EQ(f.handler->setChannelVariableAsString(0, channel_name, "Room"), 0u);
    EXPECT_EQ(f.handler->flushChannelCreation(7, nullptr, true), 0u);
    EXPECT_EQ(f.handler->setChannelVariableAsString(0, channel_name, "Top"), 0u);
    EXPECT_EQ(f.handler->setChannelVariableAsInt(0, channel_codec_quality, 7), 0u);
    EXPECT_EQ(f.handler->flushChannelCreation(0, "c", false), 0u);
    EXPECT_EQ(f.sent(), (Texts{"channelcreateprivate  cpid=7 channel_name=Room channel_flag_private=1",
                               "channelcreate  cpid=0 channel_name=Top channel_codec_quality=7 return_code=c"}));
}

// CONNECTED is too early for a flush, which answers 0x0702. Unlike a flush without differences,
// this refusal must not drop the edit.
TEST(ChannelEdits, FlushBelowEstablishingKeepsTheStagedValues) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_EQ(f.handler->setChannelVariableAsString(4, channel_topic, "t"), 0u);
    EXPECT_EQ(f.handler->flushChannelUpdates(4, nullptr), 0x0702u);
    EXPECT_EQ(f.handler->setChannelVariableAsString(4, channel_name, "n"), 0u);  // same edit still pending
}

// A local-only property changes the own client and raises the "self" event at once, when it is set
// and not when it is flushed. The flush then has nothing for the server and answers 0x0003.
TEST(OwnClient, LocalOnlyPropertiesReportButAreNotSent) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    rec.clear();
    EXPECT_EQ(f.handler->setClientSelfVariableAsInt(client_input_deactivated, 1), 0u);
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0x0003u);
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(rec.events(), (std::vector<std::string>{"self 1 10 0 1"}));
    // a text that does not convert: not stored, no report
    EXPECT_EQ(f.handler->setClientSelfVariableAsString(client_away, "maybe"), 0x0604u);
    int32_t away = -1;
    EXPECT_EQ(f.handler->getClientSelfVariableAsInt(client_away, away), 0u);
    EXPECT_EQ(away, 0);
    EXPECT_EQ(rec.events().size(), 1u);
}

// A refused text keeps the value that was there, so nothing changes on the
// server either: the away flag and the input mute stay on.
TEST(OwnClient, ARefusedTextKeepsTheValueAndSendsNothing) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    for (const uint64_t property : {uint64_t(client_away), uint64_t(client_input_muted)}) {
        SCOPED_TRACE(property);
        ASSERT_EQ(f.handler->setClientSelfVariableAsInt(property, 1), 0u);
        // Sends the value 1 and leaves it unanswered. The 0x0003 further down therefore shows that
        // a flush compares with what was last sent, not only with what the server has accepted.
        ASSERT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
        f.clearSent();
        EXPECT_EQ(f.handler->setClientSelfVariableAsString(property, "maybe"), 0x0604u);
        int32_t value = -1;
        EXPECT_EQ(f.handler->getClientSelfVariableAsInt(property, value), 0u);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0x0003u);
        EXPECT_TRUE(f.sent().empty());
    }
}

// Setting the same nickname again raises no event, as the value did not change, yet it marks the
// nickname for sending. Other properties with an unchanged value give 0x0003 instead.
TEST(OwnClient, AStagedNicknameIsSentEvenWhenUnchanged) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setClientSelfVariableAsString(client_nickname, "Same");
    f.establish();
    f.clearSent();
    rec.clear();
    EXPECT_EQ(f.handler->setClientSelfVariableAsString(client_nickname, "Same"), 0u);
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientupdate client_nickname=Same return_code=__1_"}));
}

// Each flush that sends something gets the next number, written as __1_, __2_ and so on, followed
// by the caller's code if there is one. The server's answer repeats this tag, which is how the
// handler finds the update to commit or to roll back.
TEST(OwnClient, AnswersCommitOrRollBackTheUpdate) {
    EventRecorder rec;
    HandlerFixture f(rec);
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);  // below connected: waits
    f.establish();
    f.clearSent();
    rec.clear();
    f.handler->setClientSelfVariableAsInt(client_input_muted, 1);
    EXPECT_EQ(f.handler->flushClientSelfUpdates("mine"), 0u);
    // The first update has no answer yet, but its property must not travel again: the second text
    // holds the away message alone, and both updates wait side by side.
    f.handler->setClientSelfVariableAsString(client_away_message, "lunch");
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientupdate client_input_muted=1 return_code=mine return_code=__1_mine",
                               "clientupdate client_away_message=lunch return_code=__2_"}));
    EXPECT_EQ(f.handler->getPendingClientUpdateCountForTesting(), 2u);
    rec.clear();
    // accepted, with the caller's code: committed and reported
    f.inject("error id=0 msg=ok return_code=__1_mine");
    EXPECT_EQ(rec.events(), (std::vector<std::string>{"error 1 ok 0 mine (null)"}));
    // The confirmed copy takes over a value when the server accepts it. Until then the value lives
    // in the local copy and in the pending update.
    EXPECT_EQ(f.handler->confirmedClientVariablesForTesting()->getVariableAsInt(client_input_muted), 1);
    // refused, without a caller's code: rolled back and reported without a code
    f.inject("error id=2568 msg=insufficient return_code=__2_");
    EXPECT_EQ(rec.events().back(), "error 1 insufficient 2568 (null) (null)");
    EXPECT_EQ(f.handler->getPendingClientUpdateCountForTesting(), 0u);
    f.clearSent();
    // the still staged local value goes out again with the next flush
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
    // The number of a refused update is not used again: the same property goes out as __3_, so a
    // late answer to __2_ could not be mistaken for this one.
    EXPECT_EQ(f.sent(), (Texts{"clientupdate client_away_message=lunch return_code=__3_"}));
    // accepted without a caller's code: committed silently
    rec.clear();
    f.inject("error id=0 msg=ok return_code=__3_");
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(f.handler->confirmedClientVariablesForTesting()->getVariableAsString(client_away_message), "lunch");
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0x0003u);
}

// A refused update rolls back every property it carried, not only the last
// one, so the next flush sends all of them again.
TEST(OwnClient, ARefusedUpdateOfSeveralPropertiesIsSentAgainWhole) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    f.handler->setClientSelfVariableAsInt(client_input_muted, 1);
    f.handler->setClientSelfVariableAsString(client_away_message, "back soon");
    f.handler->setClientSelfVariableAsInt(client_away, 1);
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
    f.inject("error id=2568 msg=insufficient return_code=__1_");
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0u);
    // The properties are not written in the order they were staged: away was set last but stands
    // before the away message. The two sends may differ in their tag only.
    const std::string update = "clientupdate client_input_muted=1 client_away=1 client_away_message=back\\ssoon";
    EXPECT_EQ(f.sent(), (Texts{update + " return_code=__1_", update + " return_code=__2_"}));
}

// This path goes round the staging: the command carries no return code, and the value is not
// stored among the own client's variables. The flush at the end therefore finds nothing to send.
TEST(OwnClient, RecordingStatusIsSentDirectly) {
    EventRecorder rec;
    HandlerFixture f(rec);
    EXPECT_EQ(f.handler->setRecordingStatus(true), 0u);  // not connected: nothing
    f.establish();
    f.clearSent();
    EXPECT_EQ(f.handler->setRecordingStatus(true), 0u);
    EXPECT_EQ(f.sent(), (Texts{"clientupdate client_is_recording=1"}));
    EXPECT_FALSE(f.handler->ownClientVariablesForTesting().isVariableSet(client_is_recording));
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0x0003u);
}

}  // namespace

namespace {

// Some property numbers are unused slots with a digit for a name. Setting them succeeds, but
// writing the command must skip them, or a pair such as 0=7 would go out. The server edit still
// leaves, without any property; the own client's flush counts the slot as no difference and
// answers 0x0003.
TEST(PropertyTables, PlaceholderSlotsNeverReachACommand) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.establish();
    f.clearSent();
    EXPECT_EQ(f.handler->setServerVariableAsString(5, 12, "7"), 0u);  // virtual server placeholder "0"
    EXPECT_EQ(f.handler->flushServerUpdates(5, nullptr), 0u);
    EXPECT_EQ(f.handler->setChannelVariableAsString(0, 17, "7"), 0u);  // channel placeholder "2"
    EXPECT_EQ(f.handler->setChannelVariableAsString(0, channel_name, "P"), 0u);
    EXPECT_EQ(f.handler->flushChannelCreation(0, nullptr, false), 0u);
    EXPECT_EQ(f.handler->setClientSelfVariableAsInt(21, 7), 0u);  // client placeholder "3"
    EXPECT_EQ(f.handler->flushClientSelfUpdates(nullptr), 0x0003u);
    EXPECT_EQ(f.sent(), (Texts{"serveredit sid=5", "channelcreate  cpid=0 channel_name=P"}));
}

}  // namespace
