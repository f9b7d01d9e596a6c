// The voice send path of one connection: frames grouped by the own channel's
// latency factor within the 483-byte voice buffer, the frame-count and
// trailing bytes, the three voice targets and when new targets take effect.
// Packets are checked byte for byte as the handler gives them to the
// transport (client id, type and flag byte, then the voice payload).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientlib/voicepathconstants.h"
#include "common/log/log.h"
#include "common/packet/outgoingpacket.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"
#include "voicepathtesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using Bytes = std::vector<uint8_t>;

namespace {

// A frame of `size` bytes whose bytes tell frames apart.
Bytes frame(uint32_t size, uint8_t seed) {
    // The step of 7 is odd, so the byte pattern repeats only after 256 bytes, and two frames with
    // different seeds differ at every index. Size 0 gives an empty frame, which the tests use as
    // the end of transmission.
    Bytes f(size);
    for (uint32_t i = 0; i < size; ++i) f[i] = static_cast<uint8_t>(seed + i * 7);
    return f;
}

struct VoiceSender {
    // Own client 5 enters channel 1, so the latency factor of that channel governs the grouping.
    // The edit is injected only for factors other than 1, so the tests at factor 1 run with the
    // value the channel has without any edit, while 0 does reach the handler.
    explicit VoiceSender(uint32_t latencyFactor) : fixture(recorder) {
        fixture.establish();
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
        if (latencyFactor != 1)
            fixture.inject("notifychanneledited cid=1 reasonid=10 invokerid=0 invokername=Server "
                           "channel_codec_latency_factor=" +
                           std::to_string(latencyFactor));
        // The observer copies the bytes under the lock that sent() also takes. In the stored
        // packets, index 0..1 is the client id, 2 the type byte, 3..4 the voice packet id, 5 the
        // codec, and from 6 on comes the count byte, target header or voice.
        fixture.handler->setOutgoingVoiceObserverForTesting([this](const OutgoingPacket& p) {
            std::lock_guard<std::mutex> g(lock);
            const uint8_t* d = p.getData();
            // From the client id on: the packet id and tag are the transport's.
            packets.emplace_back(d + 10, d + p.getPacketSize());
        });
    }
    // An empty frame goes out as a null pointer with size 0, the mark that ends a transmission. A
    // failed ASSERT leaves only this helper: the test records the failure and runs on.
    void send(const Bytes& f, uint8_t codec) {
        ASSERT_EQ(fixture.handler->sendVoiceData(f.empty() ? nullptr : f.data(), static_cast<uint32_t>(f.size()), codec),
                  0u);
    }
    std::vector<Bytes> sent() {
        std::lock_guard<std::mutex> g(lock);
        return packets;
    }

    // The recorder must stay declared before the fixture, because members are built in declaration
    // order and the fixture takes the recorder in its constructor.
    EventRecorder recorder;
    HandlerFixture fixture;
    std::mutex lock;
    std::vector<Bytes> packets;
};

// Client id 5, type byte, voice packet id, codec, [count byte], frames.
Bytes voicePacket(uint8_t typeByte, uint16_t voiceId, uint8_t codec, int countByte, const std::vector<Bytes>& frames) {
    // The voice packet id is written high byte first, so id 0x0102 becomes 01 02.
    Bytes b{0x00, 0x05, typeByte, static_cast<uint8_t>(voiceId >> 8), static_cast<uint8_t>(voiceId & 0xFF), codec};
    // A negative count means the packet has no count byte at all, which differs from a count byte
    // of 0.
    if (countByte >= 0) b.push_back(static_cast<uint8_t>(countByte));
    for (const Bytes& f : frames) b.insert(b.end(), f.begin(), f.end());
    return b;
}

// One row of the grouping table: the frames to send in order, and the packets that must come out.
// Frames still waiting in an unfinished group appear in no expected packet, as with the last frame
// of EndOfTransmissionFlushesAndIsSent: alone in a group of three, it is never sent.
struct GroupingCase {
    const char* name;
    uint32_t latencyFactor;
    std::vector<std::pair<uint32_t, uint8_t>> frames;  // size (0 = end of transmission), codec
    // Expected packets as (first frame index, frame count, voice id, type byte, count byte or -1)
    struct Packet {
        // Index into the frames above. The frame found there also supplies the codec expected in
        // the packet header.
        size_t first;
        size_t count;
        // The id is that of the first frame in the packet, and it advances by frames, not by
        // packets. At factor 2, frames 1 and 2 travel under id 1, so the next pair has id 3.
        uint16_t voiceId;
        uint8_t typeByte;
        // An int, so that -1 can stand for "no count byte". For codec 3 the value includes the
        // marker: 0x0A is 1 << 3 plus a count of 2.
        int countByte;
    };
    std::vector<Packet> packets;
    bool oversizeLogged;
};

// gtest finds this overload by argument type and shows the case name in its messages instead of a
// dump of the struct.
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

class Grouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(Grouping, PacketsAsTheTransportGetsThem) {
    const GroupingCase& c = GetParam();
    voicetest::LogLines log;
    VoiceSender s(c.latencyFactor);
    std::vector<Bytes> frames;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // Seeds run 1, 32, 63 and so on, so a swapped, lost or repeated frame changes the bytes of
        // the packet even when all frames have one size.
        frames.push_back(frame(c.frames[i].first, static_cast<uint8_t>(i * 31 + 1)));
        s.send(frames.back(), c.frames[i].second);
    }
    std::vector<Bytes> expected;
    for (const auto& p : c.packets) {
        // The slice is joined back into one payload. An end-of-transmission frame adds no bytes,
        // so its expected packet is just the six header bytes.
        std::vector<Bytes> parts(frames.begin() + static_cast<long>(p.first),
                                 frames.begin() + static_cast<long>(p.first + p.count));
        expected.push_back(voicePacket(p.typeByte, p.voiceId, c.frames[p.first].second, p.countByte, parts));
    }
    // Comparing whole vectors checks the number and order of the packets too, so an extra or early
    // packet also fails.
    EXPECT_EQ(s.sent(), expected);
    // The message must come exactly once when a full buffer forces a group out early, and not at
    // all when a group ends because of a new codec, a new size or the end mark.
    EXPECT_EQ(log.count("Tried to send oversized voice packet"), c.oversizeLogged ? 1u : 0u);
}

// Type byte: VOICE 0x00, frame-count flag 0x10. Codec 3 always carries the
// count byte with its marker 1 in bits 7..3.
INSTANTIATE_TEST_SUITE_P(
    SendPath, Grouping,
    ::testing::Values(
        GroupingCase{"FactorOneSendsEachFrame", 1, {{60, 4}, {60, 4}, {60, 4}},
                     {{0, 1, 1, 0x00, -1}, {1, 1, 2, 0x00, -1}, {2, 1, 3, 0x00, -1}}, false},
        GroupingCase{"FactorTwoPairsFrames", 2, {{60, 4}, {60, 4}, {60, 4}, {60, 4}},
                     {{0, 2, 1, 0x10, 2}, {2, 2, 3, 0x10, 2}}, false},
        GroupingCase{"FactorZeroActsAsOne", 0, {{50, 2}, {50, 2}}, {{0, 1, 1, 0x00, -1}, {1, 1, 2, 0x00, -1}},
                     false},
        GroupingCase{"FullBufferSendsEarly", 3, {{200, 4}, {200, 4}, {200, 4}, {200, 4}, {0, 4}},
                     // 3 x 200 > 483: two frames go early; the rest at the end, then the end mark alone
                     {{0, 2, 1, 0x10, 2}, {2, 2, 3, 0x10, 2}, {4, 1, 5, 0x00, -1}}, true},
        GroupingCase{"OtherCodecEndsTheGroupQuietly", 3, {{60, 4}, {60, 4}, {60, 5}, {60, 5}, {60, 5}},
                     {{0, 2, 1, 0x10, 2}, {2, 3, 3, 0x10, 3}}, false},
        GroupingCase{"OtherSizeEndsTheGroupQuietly", 3, {{60, 4}, {61, 4}, {61, 4}, {61, 4}},
                     {{0, 1, 1, 0x00, -1}, {1, 3, 2, 0x10, 3}}, false},
        GroupingCase{"EndOfTransmissionFlushesAndIsSent", 3, {{60, 4}, {0, 4}, {60, 4}},
                     {{0, 1, 1, 0x00, -1}, {1, 1, 2, 0x00, -1}}, false},
        GroupingCase{"EndOfTransmissionAloneAtFactorOne", 1, {{0, 4}}, {{0, 1, 1, 0x00, -1}}, false},
        GroupingCase{"Codec3MarkerOnSingleFrames", 1, {{100, 3}, {100, 3}},
                     {{0, 1, 1, 0x10, 0x09}, {1, 1, 2, 0x10, 0x09}}, false},
        GroupingCase{"Codec3MarkerOnGroups", 2, {{100, 3}, {100, 3}}, {{0, 2, 1, 0x10, 0x0A}}, false},
        GroupingCase{"ExactlyFullBufferIsOnePacket", 3, {{161, 4}, {161, 4}, {161, 4}},
                     {{0, 3, 1, 0x10, 3}}, false}),
    [](const ::testing::TestParamInfo<GroupingCase>& i) { return std::string(i.param.name); });

TEST(SendPath, FrameLargerThanTheBufferIsDroppedLoudlyAndSendingGoesOn) {
    voicetest::LogLines log;
    VoiceSender s(2);
    // 484 is one byte over the buffer, the smallest size that must be dropped.
    const Bytes big = frame(484, 9), a = frame(40, 1), b = frame(40, 2);
    // send() also checks for result 0, so the caller sees no error for the dropped frame; only the
    // log tells of it.
    s.send(big, 4);
    EXPECT_TRUE(s.sent().empty());
    EXPECT_GE(log.count("size <= 483"), 1u);
    EXPECT_GE(log.count("dropped"), 1u);
    s.send(a, 4);
    s.send(b, 4);
    // The dropped frame took no voice packet id.
    EXPECT_EQ(s.sent(), (std::vector<Bytes>{voicePacket(0x10, 1, 4, 2, {a, b})}));
}

TEST(SendPath, BelowConnectedRefusesAndKeepsTheGroup) {
    VoiceSender s(2);
    const Bytes a = frame(30, 1), b = frame(30, 2);
    // At factor 2 this frame waits for a partner, so a group is open when the status drops.
    s.send(a, 4);
    s.fixture.handler->setConnectStatusForTesting(STATUS_CONNECTING);
    EXPECT_EQ(s.fixture.handler->sendVoiceData(b.data(), 30, 4), 0x0702u);
    s.fixture.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    // This frame completes the group opened before the refusal. Had the refused call discarded the
    // waiting frame, nothing would be sent here.
    s.send(b, 4);
    EXPECT_EQ(s.sent(), (std::vector<Bytes>{voicePacket(0x10, 1, 4, 2, {a, b})}));
}

// ---- targets

void switchTargetNow(ServerConnectionHandler& h) {
    // Passing false for "transmitting" makes a pending target current at once. A new target must
    // have been set before: without one, no change is reported and the check below fails. The
    // result is ignored, since only the switch matters here.
    bool changed = false, inputMuteOnly = false;
    h.isVoiceSendAllowed(false, changed, inputMuteOnly);
    EXPECT_TRUE(changed);
}

TEST(SendPath, WhisperListHeader) {
    VoiceSender s(1);
    // With false as the last argument the two lists become the target; with true the voice goes to
    // the channel.
    ASSERT_EQ(s.fixture.handler->setWhisperList({0x0102030405060708ull}, {9, 0x1234}, false), 0u);
    switchTargetNow(*s.fixture.handler);
    const Bytes a = frame(20, 3);
    s.send(a, 4);
    // Type byte 0x01 is a whisper without the count flag, so the target header follows the codec
    // directly. Channel ids take 8 bytes and client ids 2, all high byte first: client 9 becomes
    // 00 09.
    Bytes expected{0x00, 0x05, 0x01, 0x00, 0x01, 0x04,
                   0x01, 0x02,                                      // channel count, client count
                   0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // channel
                   0x00, 0x09, 0x12, 0x34};                         // clients
    expected.insert(expected.end(), a.begin(), a.end());
    EXPECT_EQ(s.sent(), std::vector<Bytes>{expected});
}

TEST(SendPath, GroupWhisperHeader) {
    VoiceSender s(2);
    ASSERT_EQ(s.fixture.handler->setWhisperGroupTarget(3, 1, 0x1122334455667788ull), 0u);
    switchTargetNow(*s.fixture.handler);
    const Bytes a = frame(20, 3), b = frame(20, 4);
    s.send(a, 4);
    s.send(b, 4);
    // 0x31 combines whisper 0x01, frame count 0x10 and group target 0x20. The count byte 2 stands
    // before the target header, and one header serves both frames.
    Bytes expected{0x00, 0x05, 0x31, 0x00, 0x01, 0x04, 0x02,
                   0x03, 0x01,                                       // type, target mode
                   0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};  // target id
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(s.sent(), std::vector<Bytes>{expected});
}

TEST(SendPath, EmptyWhisperListSendsNothingButCountsFrames) {
    VoiceSender s(2);
    ASSERT_EQ(s.fixture.handler->setWhisperList({}, {}, false), 0u);
    switchTargetNow(*s.fixture.handler);
    // Four frames use up voice packet ids 1 to 4 although no packet leaves, which is why the first
    // packet after the switch back carries id 5.
    for (uint8_t i = 0; i < 4; ++i) s.send(frame(10, i), 4);
    EXPECT_TRUE(s.sent().empty());
    ASSERT_EQ(s.fixture.handler->setWhisperList({}, {}, true), 0u);
    switchTargetNow(*s.fixture.handler);
    const Bytes a = frame(10, 7), b = frame(10, 8);
    s.send(a, 4);
    s.send(b, 4);
    EXPECT_EQ(s.sent(), (std::vector<Bytes>{voicePacket(0x10, 5, 4, 2, {a, b})}));
}

TEST(SendPath, TalkNormallyKeepsTheListsButSendsToTheChannel) {
    VoiceSender s(1);
    ASSERT_EQ(s.fixture.handler->setWhisperList({7}, {8}, true), 0u);
    switchTargetNow(*s.fixture.handler);
    const Bytes a = frame(10, 1);
    s.send(a, 4);
    // Type byte 0x00 and voice right after the codec: neither the channel nor the client in the
    // lists leaves a trace in the packet.
    EXPECT_EQ(s.sent(), (std::vector<Bytes>{voicePacket(0x00, 1, 4, -1, {a})}));
}

TEST(SendPath, NewTargetWhileTransmittingTakesEffectAfterTheNextPacket) {
    VoiceSender s(1);
    const Bytes a = frame(10, 1), b = frame(10, 2);
    ASSERT_EQ(s.fixture.handler->setWhisperGroupTarget(0, 0, 42), 0u);
    bool changed = false, muteOnly = false;
    // True means a transmission is running. The change is reported now, yet the old target stays
    // in force for one more packet.
    s.fixture.handler->isVoiceSendAllowed(true, changed, muteOnly);
    EXPECT_TRUE(changed);
    s.send(a, 4);  // still to the channel
    s.send(b, 4);  // now a group whisper
    // The same change must not be reported a second time.
    s.fixture.handler->isVoiceSendAllowed(true, changed, muteOnly);
    EXPECT_FALSE(changed);
    const std::vector<Bytes> sent = s.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], voicePacket(0x00, 1, 4, -1, {a}));
    // 0x21 is whisper 0x01 plus group flag 0x20; the count flag is absent because the factor is 1.
    EXPECT_EQ(sent[1][2], 0x21);  // VOICE_WHISPER with the group flag
}

TEST(SendPath, WhisperListLimits) {
    VoiceSender s(1);
    // 64 entries is the most either list may hold. The entries are all equal, so the limit applies
    // to the length of the list and repeated ids are accepted.
    const std::vector<uint64_t> channels64(64, 1), channels65(65, 1);
    const std::vector<uint16_t> clients64(64, 2), clients65(65, 2);
    EXPECT_EQ(s.fixture.handler->setWhisperList(channels64, clients64, false), 0u);
    // A second accepted call before the switch replaces the pending lists; it does not add to
    // them.
    EXPECT_EQ(s.fixture.handler->setWhisperList({1, 2}, {3}, false), 0u);
    EXPECT_EQ(s.fixture.handler->setWhisperList({5}, clients65, false), 0x0605u);
    EXPECT_EQ(s.fixture.handler->setWhisperList(channels65, {5}, false), 0x0605u);
    // the refused lists left the last accepted ones pending
    switchTargetNow(*s.fixture.handler);
    s.send(frame(1, 1), 4);
    const std::vector<Bytes> sent = s.sent();
    ASSERT_EQ(sent.size(), 1u);
    // Without a count byte, index 6 holds the channel count and index 7 the client count. The size
    // below is 8 header bytes, 16 for two channels, 2 for one client and 1 of voice, 27 in all.
    EXPECT_EQ(sent[0][6], 2);
    EXPECT_EQ(sent[0][7], 1);
    EXPECT_EQ(sent[0].size(), 8u + 2 * 8 + 1 * 2 + 1);
}

// ---- trailing byte

struct DeviationCase {
    float deviation;
    uint8_t byte;
};

TEST(SendPath, PingDeviationByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The byte is three times the deviation, cut to a whole number and capped at 254: 12.5 gives
    // 37.5 and so 37, 84.6 gives 253.8 and so 253, while 84.67 just reaches 254. Negative values
    // and NaN give 255, which no valid deviation can produce; infinity is merely capped.
    for (const DeviationCase& c : std::vector<DeviationCase>{{100.4f, 254},
                                                             {12.5f, 37},
                                                             {0.0f, 0},
                                                             {84.6f, 253},
                                                             {84.67f, 254},
                                                             {-0.5f, 255},
                                                             {nan, 255},
                                                             {std::numeric_limits<float>::infinity(), 254}})
        EXPECT_EQ(voicepathconstants::pingDeviationByte(c.deviation), c.byte) << c.deviation;
}

TEST(SendPath, NoTrailingByteWhileThePingDeviationIsUnknown) {
    VoiceSender s(1);
    for (uint8_t i = 0; i < 7; ++i) s.send(frame(5, i), 4);
    for (const Bytes& p : s.sent()) {
        EXPECT_EQ(p[2] & 0x40, 0) << "flag 0x40 without a measured ping deviation";
        // Six header bytes and five of voice leave no room for a trailing byte.
        EXPECT_EQ(p.size(), 6u + 5u);
    }
}

// ---- may the own client send?

struct SendAllowedCase {
    const char* name;
    // For inputHardware, 1 is the value that permits sending; for the other four it is 0.
    int away, inputMuted, inputHardware, inputDeactivated, outputMuted;
    bool allowed;
    // True only when the input mute is the single obstacle, so that unmuting alone would allow
    // sending.
    bool inputMuteOnly;
};

TEST(SendPath, SendAllowedByOwnFlags) {
    const std::vector<SendAllowedCase> cases = {
        {"all clear", 0, 0, 1, 0, 0, true, false},
        {"input muted only", 0, 1, 1, 0, 0, false, true},
        {"input muted and away", 1, 1, 1, 0, 0, false, false},
        {"away", 1, 0, 1, 0, 0, false, false},
        {"no input hardware", 0, 0, 0, 0, 0, false, false},
        {"input muted, no hardware", 0, 1, 0, 0, 0, false, false},
        {"input deactivated", 0, 0, 1, 1, 0, false, false},
        {"output muted", 0, 0, 1, 0, 1, false, false},
        {"input and output muted", 0, 1, 1, 0, 1, false, false},
    };
    for (const SendAllowedCase& c : cases) {
        // A fresh connection for each row keeps the flags of one case out of the next.
        VoiceSender s(1);
        ServerConnectionHandler& h = *s.fixture.handler;
        h.setClientSelfVariableAsInt(client_away, c.away);
        h.setClientSelfVariableAsInt(client_input_muted, c.inputMuted);
        h.setClientSelfVariableAsInt(client_input_hardware, c.inputHardware);
        h.setClientSelfVariableAsInt(client_input_deactivated, c.inputDeactivated);
        h.setClientSelfVariableAsInt(client_output_muted, c.outputMuted);
        // Both outputs start at the opposite of what is expected, so a call that leaves them
        // unwritten fails. No target is pending here, so changed must come back false.
        bool changed = true, muteOnly = !c.inputMuteOnly;
        EXPECT_EQ(h.isVoiceSendAllowed(false, changed, muteOnly), c.allowed) << c.name;
        EXPECT_EQ(muteOnly, c.inputMuteOnly) << c.name;
        EXPECT_FALSE(changed) << c.name;
    }
}

TEST(SendPath, SendAllowedNeedsAnEstablishedConnectionUnlessTesting) {
    VoiceSender s(1);
    ServerConnectionHandler& h = *s.fixture.handler;
    // With the hardware flag set, the connection status is the only thing that decides the calls
    // below.
    h.setClientSelfVariableAsInt(client_input_hardware, 1);
    bool changed = false, muteOnly = false;
    EXPECT_TRUE(h.isVoiceSendAllowed(false, changed, muteOnly));
    // STATUS_CONNECTED is not yet enough; local test mode then lifts the requirement without any
    // change of status.
    h.setConnectStatusForTesting(STATUS_CONNECTED);
    EXPECT_FALSE(h.isVoiceSendAllowed(false, changed, muteOnly));
    h.setLocalTestMode(true);
    EXPECT_TRUE(h.isVoiceSendAllowed(false, changed, muteOnly));
}

// Before the own client has entered a channel there is no needed talk power
// to compare with: only a talker may send.
TEST(SendPath, SendAllowedWithoutTheOwnChannelOnlyForATalker) {
    // Built by hand because VoiceSender would put the own client into channel 1.
    EventRecorder recorder;
    HandlerFixture fixture(recorder);
    fixture.establish();
    ServerConnectionHandler& h = *fixture.handler;
    h.setClientSelfVariableAsInt(client_input_hardware, 1);
    bool changed = false, muteOnly = false;
    EXPECT_FALSE(h.isVoiceSendAllowed(false, changed, muteOnly));
    h.setClientSelfVariableAsInt(client_is_talker, 1);
    EXPECT_TRUE(h.isVoiceSendAllowed(false, changed, muteOnly));
}

TEST(SendPath, LocalTestModeWithoutPlaybackDropsTheFrame) {
    VoiceSender s(1);
    s.fixture.handler->setLocalTestMode(true);
    // Without local test mode a call below the connected state is refused with 0x0702. Here it
    // returns 0, and the frame neither reaches the transport nor causes an error, although no
    // playback device is open.
    s.fixture.handler->setConnectStatusForTesting(STATUS_DISCONNECTED);
    const Bytes a = frame(10, 1);
    EXPECT_EQ(s.fixture.handler->sendVoiceData(a.data(), 10, 4), 0u);
    EXPECT_TRUE(s.sent().empty());
}

}  // namespace
