// Talk status of the own client and of the clients heard on a connection,
// and the set of clients whose whispers are let through.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/properties.h"
#include "schandlertesthelpers.h"
#include "tests/client/clientlib/voicepath/voicepathtesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

void recordTalk(uint64, int status, int whisper, anyID client) {
    schtest::currentRecorder()->add("talk " + std::to_string(status) + " " + std::to_string(whisper) + " " +
                                    std::to_string(client));
}

struct TalkFixture {
    TalkFixture() : fixture(recorder) {
        recorder.events1.onTalkStatusChangeEvent = recordTalk;
        fixture.establish();
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=Alice");
        recorder.clear();
    }
    std::vector<std::string> talk() { return recorder.eventsStartingWith("talk "); }
    std::vector<std::string> selfUpdates() { return recorder.eventsStartingWith("self "); }
    bool talking(uint16_t client) {
        int32_t v = -1;
        EXPECT_EQ(fixture.handler->getClientVariableAsInt(client, client_flag_talking, v), 0u);
        return v == 1;
    }

    EventRecorder recorder;
    HandlerFixture fixture;
};

// Each step: +N / -N for a normal stream of client N starting / stopping,
// +wN / -wN for a whisper stream.
struct StreamCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> events;
    bool talkingAfter;
};

TEST(TalkStatus, StreamsOfOtherClients) {
    const std::vector<StreamCase> cases = {
        {"one stream", {"+7", "-7"}, {"talk 1 0 7", "talk 0 0 7"}, false},
        {"two streams, one stops", {"+7", "+7", "-7"}, {"talk 1 0 7"}, true},
        {"two streams, both stop", {"+7", "+7", "-7", "-7"}, {"talk 1 0 7", "talk 0 0 7"}, false},
        {"normal and whisper are separate kinds",
         {"+7", "+w7", "-7", "-w7"},
         {"talk 1 0 7", "talk 1 1 7", "talk 0 0 7", "talk 0 1 7"},
         false},
        {"whisper still heard", {"+7", "+w7", "-7"}, {"talk 1 0 7", "talk 1 1 7", "talk 0 0 7"}, true},
        // a stop without a start changes nothing and reports nothing
        {"stop without start", {"-7"}, {}, false},
        {"extra stop of one kind", {"+w7", "-7", "-w7"}, {"talk 1 1 7", "talk 0 1 7"}, false},
        {"client 0 is never counted", {"+0", "-0"}, {}, false},
    };
    for (const StreamCase& c : cases) {
        TalkFixture t;
        for (const std::string& step : c.steps) {
            const bool start = step[0] == '+';
            const bool whisper = step[1] == 'w';
            const uint16_t client = static_cast<uint16_t>(std::stoi(step.substr(whisper ? 2 : 1)));
            if (start)
                t.fixture.handler->clientStartedTalking(client, whisper);
            else
                t.fixture.handler->clientStoppedTalking(client, whisper);
        }
        EXPECT_EQ(t.talk(), c.events) << c.name;
        EXPECT_EQ(t.talking(7), c.talkingAfter) << c.name;
    }
}

TEST(TalkStatus, OwnStatusReportedEveryTimeFlagOnChange) {
    TalkFixture t;
    ServerConnectionHandler& h = *t.fixture.handler;
    h.setOwnTalkStatus(STATUS_TALKING);
    h.setOwnTalkStatus(STATUS_TALKING);
    h.setOwnTalkStatus(STATUS_NOT_TALKING);
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 5", "talk 1 0 5", "talk 0 0 5"}));
    EXPECT_EQ(t.selfUpdates(), (std::vector<std::string>{"self 1 4 0 1", "self 1 4 1 0"}));
    EXPECT_FALSE(t.talking(5));
}

TEST(TalkStatus, TalkingWhileMutedIsNotTalking) {
    TalkFixture t;
    t.fixture.handler->setOwnTalkStatus(STATUS_TALKING_WHILE_MUTED);
    EXPECT_EQ(t.talk(), std::vector<std::string>{"talk 2 0 5"});
    EXPECT_TRUE(t.selfUpdates().empty());
    EXPECT_FALSE(t.talking(5));
}

TEST(TalkStatus, OwnStatusCarriesTheCurrentTargetNotThePendingOne) {
    TalkFixture t;
    ServerConnectionHandler& h = *t.fixture.handler;
    ASSERT_EQ(h.setWhisperList({}, {7}, false), 0u);
    h.setOwnTalkStatus(STATUS_TALKING);  // still the channel: pending only
    bool changed = false, muteOnly = false;
    h.isVoiceSendAllowed(false, changed, muteOnly);
    h.setOwnTalkStatus(STATUS_TALKING);
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 5", "talk 1 1 5"}));
}

// A client that leaves, or a connection that ends, stops the talking shown
// at once; the playback ends those streams later. Those ends are expected:
// reported once, never as a broken count, and never taken from a new client
// that got the id meanwhile.
TEST(TalkStatus, LeavingClientStopsTalking) {
    voicetest::LogLines log;
    TalkFixture t;
    t.fixture.handler->clientStartedTalking(7, false);
    t.fixture.handler->clientStartedTalking(7, true);
    t.fixture.inject("notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=7");
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 7", "talk 1 1 7", "talk 0 0 7", "talk 0 1 7"}));
    // The id comes back with a new client, who talks.
    t.fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=Bea");
    t.fixture.handler->clientStartedTalking(7, false);
    EXPECT_TRUE(t.talking(7));
    // The playback's own ends of the old streams come afterwards.
    t.fixture.handler->clientStoppedTalking(7, false);
    t.fixture.handler->clientStoppedTalking(7, true);
    EXPECT_TRUE(t.talking(7)) << "the new client still talks";
    EXPECT_EQ(log.count("Assertion"), 0u);
    t.fixture.handler->clientStoppedTalking(7, false);
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 7", "talk 1 1 7", "talk 0 0 7", "talk 0 1 7", "talk 1 0 7",
                                                  "talk 0 0 7"}));
    EXPECT_FALSE(t.talking(7));
    // Only a stop beyond every stream counted is a broken count.
    t.fixture.handler->clientStoppedTalking(7, false);
    EXPECT_EQ(log.count("Assertion \"iter != m_clientTalkStatus.end()\" failed at "
                        "client/clientlib/serverconnectionhandler_voice.cpp:"),
              1u);
}

TEST(TalkStatus, DisconnectStopsEveryoneHeard) {
    voicetest::LogLines log;
    TalkFixture t;
    t.fixture.handler->clientStartedTalking(7, false);
    t.fixture.handler->clientStartedTalking(7, true);
    t.fixture.inject("dummy_connectionlost");
    const std::vector<std::string> talk = t.talk();
    EXPECT_EQ(std::count(talk.begin(), talk.end(), "talk 0 0 7"), 1);
    EXPECT_EQ(std::count(talk.begin(), talk.end(), "talk 0 1 7"), 1);
    t.fixture.handler->clientStoppedTalking(7, true);
    t.fixture.handler->clientStoppedTalking(7, false);
    EXPECT_EQ(t.talk(), talk) << "the playback's ends are not reported again";
    EXPECT_EQ(log.count("Assertion"), 0u);
}

TEST(WhisperFrom, AllowAndRemove) {
    TalkFixture t;
    ServerConnectionHandler& h = *t.fixture.handler;
    EXPECT_EQ(h.allowWhispersFrom(9), 0u);
    EXPECT_EQ(h.allowWhispersFrom(9), 0u);
    EXPECT_EQ(h.removeFromAllowedWhispersFrom(9), 0u);
    EXPECT_EQ(h.removeFromAllowedWhispersFrom(9), 0x0200u);
    EXPECT_EQ(h.removeFromAllowedWhispersFrom(10), 0x0200u);
}

}  // namespace
