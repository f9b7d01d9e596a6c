// The voice receive path of one connection: which received voice may be
// heard, what reaches the decoders (always the packet, its voice data emptied
// when it may not be heard), the sender's trailing byte and the reports of
// ignored whispers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/voicepacket.h"
#include "common/chanclients/chanclients.h"
#include "common/chanclients/client.h"
#include "common/packet/incomingpacket.h"
#include "common/properties.h"
#include "common/time/customtime.h"
#include "schandlertesthelpers.h"
#include "voicepathtesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using Bytes = std::vector<uint8_t>;

namespace {

// Copied out by value during the observer call, so a test can check a packet after receive() has
// returned.
struct Seen {
    uint8_t type;
    uint16_t voiceId;
    uint16_t client;
    uint8_t codec;
    uint8_t frames;
    Bytes payload;
    uint8_t trailing;
};

// Own client 5 in channel 1 with client 7; client 8 in channel 2.
struct VoiceReceiver {
    // Members are built in declaration order, not in the order written here: recorder exists
    // before the fixture that uses it, and playback before the DecodeManager that takes its
    // address. Keep that order when adding members.
    VoiceReceiver() : fixture(recorder), decoders(&playback, false, false) {
        fixture.establish();
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
        // Input hardware has to be 1 for both talkers, because a sender with 0 is emptied. With it
        // set, client 8 in channel 2 differs from client 7 only by its channel.
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=Alice "
                       "client_input_hardware=1");
        fixture.inject("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=8 client_nickname=Bob "
                       "client_input_hardware=1");
        // Without this attachment the observer below is not called for a received packet, and
        // every check that expects one would fail.
        fixture.handler->attachPlaybackForTesting(&playback, &decoders);
        fixture.handler->setIncomingVoiceObserverForTesting([this](const VoicePacket& p) {
            std::lock_guard<std::mutex> g(lock);
            seen.push_back({p.getPacketType(), p.getVoicePacketID(), p.getVoiceClientID(), p.getVoiceCodec(),
                            p.getVoiceFrameCount(),
                            Bytes(p.getVoicePayload(), p.getVoicePayload() + p.getVoicePayloadSize()),
                            p.getTrailingByte()});
        });
    }
    // Members die in reverse order, so decoders and playback go before the fixture's handler.
    // Detaching first keeps the handler from holding pointers to destroyed objects.
    ~VoiceReceiver() { fixture.handler->attachPlaybackForTesting(nullptr, nullptr); }

    // Server-to-client layout: tag, packet id, type byte, voice id, talker,
    // codec, [count byte], data, [trailing byte].
    void receive(uint8_t typeByte, uint16_t talker, uint8_t codec, int countByte, const Bytes& data, int trailing = -1) {
        // Eight filler bytes for the tag. With packet id, type byte, voice id, talker and codec
        // the fixed part is 8 + 2 + 1 + 2 + 2 + 1 = 16 bytes.
        Bytes b(8, 0xAA);
        b.push_back(0x00);
        b.push_back(0x10);
        b.push_back(typeByte);
        b.push_back(0x00);
        b.push_back(0x2A);  // voice id 42
        // Two-byte numbers go high byte first: talker 99 becomes 0x00 0x63.
        b.push_back(static_cast<uint8_t>(talker >> 8));
        b.push_back(static_cast<uint8_t>(talker));
        b.push_back(codec);
        // A negative value means the byte is left out, so 0 can still be sent. Nothing here ties
        // it to typeByte: the caller must set flag 0x10 with a count byte and flag 0x40 with a
        // trailing byte.
        if (countByte >= 0) b.push_back(static_cast<uint8_t>(countByte));
        b.insert(b.end(), data.begin(), data.end());
        if (trailing >= 0) b.push_back(static_cast<uint8_t>(trailing));
        sockaddr_in from{};
        // The tests read the result straight after this call without waiting, so they rely on the
        // observer having run before it returns.
        fixture.handler->processVoiceData(std::make_unique<IncomingPacket>(b.data(), b.size(), from), nullptr,
                                          fixture.handler->getServerConnectionHandlerID(), false);
    }
    std::vector<Seen> taken() {
        // Returns a copy made under the lock, so callers can index and loop over it without
        // holding the lock.
        std::lock_guard<std::mutex> g(lock);
        return seen;
    }

    EventRecorder recorder;
    HandlerFixture fixture;
    voicetest::NullPlayback playback;
    DecodeManager decoders;
    // Guards seen, which the observer appends to and taken() copies.
    std::mutex lock;
    std::vector<Seen> seen;
};

// Six different values, so a lost, added or shifted byte shows up in a payload comparison.
const Bytes kVoice{1, 2, 3, 4, 5, 6};

// Heard means the payload arrives unchanged, Emptied that the packet arrives with no payload,
// Dropped that the observer is not called at all.
enum class Outcome { Heard, Emptied, Dropped };

// One row of the table: prepare changes the state of a fresh receiver, then one packet is built
// from the other fields. A countByte of -1 sends none.
struct ReceiveCase {
    const char* name;
    std::function<void(VoiceReceiver&)> prepare;
    uint8_t typeByte;
    uint16_t talker;
    uint8_t codec;
    int countByte;
    Outcome outcome;
};

TEST(ReceivePath, WhoMayBeHeard) {
    auto nothing = [](VoiceReceiver&) {};
    const std::vector<ReceiveCase> cases = {
        {"same channel", nothing, 0x00, 7, 4, -1, Outcome::Heard},
        {"own voice", nothing, 0x00, 5, 4, -1, Outcome::Dropped},
        {"other channel", nothing, 0x00, 8, 4, -1, Outcome::Emptied},
        {"unknown sender", nothing, 0x00, 99, 4, -1, Outcome::Emptied},
        {"muted locally",
         [](VoiceReceiver& r) {
             // No length is passed along, so the 0 ends the list of ids.
             const uint16_t ids[] = {7, 0};
             r.fixture.handler->requestMuteClients(ids, nullptr);
         },
         0x00, 7, 4, -1, Outcome::Emptied},
        {"sender input muted",
         [](VoiceReceiver& r) { r.fixture.inject("notifyclientupdated clid=7 client_input_muted=1"); }, 0x00, 7, 4,
         -1, Outcome::Emptied},
        {"sender away", [](VoiceReceiver& r) { r.fixture.inject("notifyclientupdated clid=7 client_away=1"); }, 0x00,
         7, 4, -1, Outcome::Emptied},
        {"sender without input hardware",
         [](VoiceReceiver& r) { r.fixture.inject("notifyclientupdated clid=7 client_input_hardware=0"); }, 0x00, 7, 4,
         -1, Outcome::Emptied},
        {"sender output muted",
         [](VoiceReceiver& r) { r.fixture.inject("notifyclientupdated clid=7 client_output_muted=1"); }, 0x00, 7, 4,
         -1, Outcome::Emptied},
        {"own output muted",
         [](VoiceReceiver& r) { r.fixture.handler->setClientSelfVariableAsInt(client_output_muted, 1); }, 0x00, 7,
         4, -1, Outcome::Emptied},
        {"own output-only muted",
         [](VoiceReceiver& r) { r.fixture.handler->setClientSelfVariableAsInt(client_outputonly_muted, 1); }, 0x00,
         7, 4, -1, Outcome::Emptied},
        {"talk power too low",
         [](VoiceReceiver& r) {
             r.fixture.inject("notifychanneledited cid=1 reasonid=10 invokerid=0 invokername=Server "
                              "channel_needed_talk_power=10");
         },
         0x00, 7, 4, -1, Outcome::Emptied},
        {"talker despite low talk power",
         [](VoiceReceiver& r) {
             r.fixture.inject("notifychanneledited cid=1 reasonid=10 invokerid=0 invokername=Server "
                              "channel_needed_talk_power=10");
             // The only difference from the row above: the talker flag lets the voice through
             // although the channel still needs a talk power of 10.
             r.fixture.inject("notifyclientupdated clid=7 client_is_talker=1");
         },
         0x00, 7, 4, -1, Outcome::Heard},
        {"whisper not allowed", nothing, 0x01, 8, 4, -1, Outcome::Emptied},
        {"whisper allowed from another channel",
         [](VoiceReceiver& r) { ASSERT_EQ(r.fixture.handler->allowWhispersFrom(8), 0u); }, 0x01, 8, 4, -1,
         Outcome::Heard},
        {"codec 3 without marker", nothing, 0x00, 7, 3, -1, Outcome::Emptied},
        {"codec 3 with marker", nothing, 0x10, 7, 3, 0x09, Outcome::Heard},
        {"still establishing",
         [](VoiceReceiver& r) { r.fixture.handler->setConnectStatusForTesting(STATUS_CONNECTED); }, 0x00, 7, 4, -1,
         Outcome::Emptied},
    };
    for (const ReceiveCase& c : cases) {
        // A new receiver for each row, so a mute or channel edit from one case cannot decide the
        // next.
        VoiceReceiver r;
        c.prepare(r);
        r.receive(c.typeByte, c.talker, c.codec, c.countByte, kVoice);
        const std::vector<Seen> seen = r.taken();
        if (c.outcome == Outcome::Dropped) {
            EXPECT_TRUE(seen.empty()) << c.name;
            continue;
        }
        // Stops the whole test on a mismatch, since the checks below index seen[0].
        ASSERT_EQ(seen.size(), 1u) << c.name;
        // An emptied packet still carries its number, sender, codec and count.
        EXPECT_EQ(seen[0].voiceId, 42) << c.name;
        EXPECT_EQ(seen[0].client, c.talker) << c.name;
        EXPECT_EQ(seen[0].codec, c.codec) << c.name;
        // A packet without a count byte counts as one frame, and so does the codec 3 row, whose
        // 0x09 is 0x08 plus 1.
        EXPECT_EQ(seen[0].frames, 1) << c.name;
        // The low four bits choose the type, so 0x10 is still plain voice: the count flag lies
        // outside them.
        EXPECT_EQ(seen[0].type, (c.typeByte & 0x0F) == 1 ? VoicePacket::TYPE_WHISPER : VoicePacket::TYPE_VOICE)
            << c.name;
        EXPECT_EQ(seen[0].payload, c.outcome == Outcome::Heard ? kVoice : Bytes{}) << c.name;
    }
}

TEST(ReceivePath, NothingReachesAConnectionWithoutPlayback) {
    VoiceReceiver r;
    r.fixture.handler->attachPlaybackForTesting(nullptr, nullptr);
    r.receive(0x00, 7, 4, -1, kVoice);
    EXPECT_TRUE(r.taken().empty());
}

TEST(ReceivePath, ShortPacketsAreDroppedUnread) {
    VoiceReceiver r;
    sockaddr_in from{};
    // 15 is the edge case, one byte short of the 16 that receive() writes before the voice data.
    for (size_t len : {0u, 1u, 11u, 15u}) {
        Bytes b(len, 0x00);
        r.fixture.handler->processVoiceData(std::make_unique<IncomingPacket>(b.data(), b.size(), from), nullptr, 1,
                                            false);
    }
    EXPECT_TRUE(r.taken().empty());
}

TEST(ReceivePath, TrailingByteIsKeptForTheSenderAndPassedOn) {
    VoiceReceiver r;
    r.receive(0x40, 7, 4, -1, kVoice, 30);  // flag 0x40: trailing byte present
    const std::vector<Seen> seen = r.taken();
    ASSERT_EQ(seen.size(), 1u);
    // The trailing 30 must be cut off the voice data, not handed on as its seventh byte.
    EXPECT_EQ(seen[0].payload, kVoice);
    EXPECT_EQ(seen[0].trailing, 30);
    EXPECT_EQ(r.fixture.handler->chanClientsForTesting()->findClient(7)->getVoiceTrailingByte(), 30);
    // a packet without the byte leaves the stored value
    r.receive(0x00, 7, 4, -1, kVoice);
    EXPECT_EQ(r.fixture.handler->chanClientsForTesting()->findClient(7)->getVoiceTrailingByte(), 30);
    // an emptied packet keeps its trailing byte too
    r.receive(0x40, 8, 4, -1, kVoice, 60);
    // Two packets from client 7 came first, so the one from client 8 is at index 2.
    ASSERT_EQ(r.taken().size(), 3u);
    EXPECT_TRUE(r.taken()[2].payload.empty());
    EXPECT_EQ(r.taken()[2].trailing, 60);
}

TEST(ReceivePath, GroupedFramesKeepTheirCount) {
    VoiceReceiver r;
    // The count byte is not part of the data: 30 bytes follow it and 30 must come out.
    r.receive(0x10, 7, 4, 3, Bytes(30, 7));
    r.receive(0x10, 7, 3, 0x0A, Bytes(20, 7));  // codec 3: marker 1, two frames
    const std::vector<Seen> seen = r.taken();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].frames, 3);
    EXPECT_EQ(seen[0].payload.size(), 30u);
    EXPECT_EQ(seen[1].frames, 2);
    EXPECT_EQ(seen[1].payload.size(), 20u);
}

// Global because the callback below captures nothing. It outlives the test, which therefore clears
// it at the start.
std::vector<uint64_t> g_ignoredAt;

TEST(ReceivePath, IgnoredWhispersAreReportedOncePerSecond) {
    // Replaces the time that CustomTime::now() returns, so the loop covers 3.5 s without waiting
    // and the report times are exact.
    FakeTickClock clock(10000);
    g_ignoredAt.clear();
    VoiceReceiver r;
    r.recorder.events1.onIgnoredWhisperEvent = [](uint64, anyID client) {
        EXPECT_EQ(client, 8);
        g_ignoredAt.push_back(CustomTime::now());
    };
    // a stream of whispers 20 ms apart for 3.5 s
    for (uint64_t t = 10000; t <= 13500; t += 20) {
        clock.set(t);
        r.receive(0x01, 8, 4, -1, kVoice);
    }
    // The first whisper at 10000 only starts the second; the report comes with the packet at
    // 11000. The next one after 13000 would be due at 14000, past the end of the loop. Both ends
    // are included, which gives 3500 / 20 + 1 = 176 packets.
    EXPECT_EQ(g_ignoredAt, (std::vector<uint64_t>{11000, 12000, 13000}));
    // every packet still reached the decoders, emptied
    EXPECT_EQ(r.taken().size(), 176u);
    for (const Seen& s : r.taken()) EXPECT_TRUE(s.payload.empty());
    r.recorder.events1.onIgnoredWhisperEvent = nullptr;
}

}  // namespace
