// Push-to-talk as the user interface drives it: while the key is up the own
// input is deactivated (client_input_deactivated 1, set and flushed; a local
// value, so the flush sends nothing to the server), while it is held the
// input is active. A real preprocessor and encoder sit in front of the
// handler, so the whole decision chain is exercised: the first period
// captured after the press must already leave as a voice packet, and a
// release ends the transmission with exactly one end-of-transmission packet.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capturetesthelpers.h"
#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "common/packet/outgoingpacket.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using Bytes = std::vector<uint8_t>;

namespace {

void recordTalk(uint64, int status, int whisper, anyID client) {
    schtest::currentRecorder()->add("talk " + std::to_string(status) + " " + std::to_string(whisper) + " " +
                                    std::to_string(client));
}

// The capture chain's view of the handler.
class HandlerConnection : public CaptureConnection {
public:
    explicit HandlerConnection(ServerConnectionHandler& h) : m_h(h) {}
    uint64_t getServerConnectionHandlerID() const override { return m_h.getServerConnectionHandlerID(); }
    uint32_t sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec) override {
        return m_h.sendVoiceData(data, size, codec);
    }
    bool isVoiceSendAllowed(bool transmitting, bool& stopRequested, bool& mutedTalk) override {
        return m_h.isVoiceSendAllowed(transmitting, stopRequested, mutedTalk);
    }
    void setOwnTalkStatus(uint32_t status) override { m_h.setOwnTalkStatus(status); }
    void captureDeviceDeactivated() override {}

private:
    ServerConnectionHandler& m_h;
};

struct PushToTalk {
    PushToTalk() : fixture(recorder) {
        recorder.events1.onTalkStatusChangeEvent = recordTalk;
        fixture.establish();
        fixture.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
        ServerConnectionHandler& h = *fixture.handler;
        h.setClientSelfVariableAsInt(client_input_hardware, 1);
        h.flushClientSelfUpdates(nullptr);
        h.setOutgoingVoiceObserverForTesting([this](const OutgoingPacket& p) {
            std::lock_guard<std::mutex> g(lock);
            // client id, type byte, voice packet id, codec, frames
            packets.emplace_back(p.getData() + 10, p.getData() + p.getPacketSize());
        });
        connection = std::make_unique<HandlerConnection>(h);
        uint32_t error = 0;
        encoder = std::make_unique<EncodeOPUS>(connection.get(), 4, 7, error);
        EXPECT_EQ(error, 0u);
        const uint32_t rate = encoder->getSampleRate(), period = encoder->getPeriodSamples();
        pp = std::make_unique<PreProcessSpeex>(encoder.get(), connection.get(), nullptr, rate, rate, period, period,
                                               1);
        EXPECT_EQ(pp->setConfigValue("vad", "false"), 0u);
        voice = captest::voiceSignal(period * 40, rate, 1, 12000.0);
        samplesPerPeriod = period;
        recorder.clear();
    }
    // Key up (true) or down (false), set and flushed as the interface does.
    // The gate is the own client's local value: the flush sends nothing.
    void inputDeactivated(bool up) {
        fixture.clearSent();
        ASSERT_EQ(fixture.handler->setClientSelfVariableAsInt(client_input_deactivated, up ? 1 : 0), 0u);
        EXPECT_EQ(fixture.handler->flushClientSelfUpdates(nullptr), 0x0003u);
        EXPECT_TRUE(fixture.sent().empty()) << ::testing::PrintToString(fixture.sent());
    }
    void capture(int periods) {
        for (int i = 0; i < periods; ++i) {
            pp->process(voice.data() + (next % 40) * samplesPerPeriod, nullptr);
            ++next;
        }
    }
    std::vector<Bytes> sent() {
        std::lock_guard<std::mutex> g(lock);
        return packets;
    }
    std::vector<std::string> talk() { return recorder.eventsStartingWith("talk "); }

    EventRecorder recorder;
    HandlerFixture fixture;
    std::mutex lock;
    std::vector<Bytes> packets;
    std::unique_ptr<HandlerConnection> connection;
    std::unique_ptr<EncodeBase> encoder;
    std::unique_ptr<PreProcessSpeex> pp;
    std::vector<int16_t> voice;
    uint32_t samplesPerPeriod = 0;
    uint32_t next = 0;
};

uint16_t voiceId(const Bytes& p) { return static_cast<uint16_t>(p[3] << 8 | p[4]); }
bool isEnd(const Bytes& p) { return p.size() == 6; }  // no frame bytes after the codec

TEST(PushToTalk, InputDeactivatedGatesTheTransmissionWithoutLosingItsFirstPeriod) {
    PushToTalk t;
    t.inputDeactivated(true);
    t.capture(5);
    EXPECT_TRUE(t.sent().empty()) << "voice left while the key was up";
    EXPECT_TRUE(t.talk().empty());

    // press: the very first period captured is sent, and the talk starts with it
    t.inputDeactivated(false);
    t.capture(1);
    std::vector<Bytes> sent = t.sent();
    ASSERT_EQ(sent.size(), 1u) << "the first period after the press was not sent on its own period";
    EXPECT_FALSE(isEnd(sent[0]));
    EXPECT_EQ(sent[0][2], 0x00);  // VOICE to the own channel
    EXPECT_EQ(voiceId(sent[0]), 1);
    EXPECT_EQ(sent[0][5], 4);  // codec
    EXPECT_EQ(t.talk(), std::vector<std::string>{"talk 1 0 5"});

    t.capture(3);
    sent = t.sent();
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_FALSE(isEnd(sent[i])) << i;
        EXPECT_EQ(voiceId(sent[i]), i + 1) << i;
    }

    // release: one end-of-transmission packet on the next period, then nothing
    t.inputDeactivated(true);
    t.capture(4);
    sent = t.sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(isEnd(sent[4]));
    EXPECT_EQ(voiceId(sent[4]), 5);
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 5", "talk 0 0 5"}));

    // the next press again sends from its first period
    t.inputDeactivated(false);
    t.capture(1);
    sent = t.sent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_FALSE(isEnd(sent[5]));
    EXPECT_EQ(voiceId(sent[5]), 6);
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 1 0 5", "talk 0 0 5", "talk 1 0 5"}));
}

TEST(PushToTalk, OtherOwnFlagsStillStopAHeldKey) {
    // Holding the key does not override a mute: the talk shows as muted and
    // nothing leaves; unmuting while the key is held ends the muted talk at
    // once and starts a new one after the count.
    PushToTalk t;
    t.inputDeactivated(false);
    ASSERT_EQ(t.fixture.handler->setClientSelfVariableAsInt(client_input_muted, 1), 0u);
    t.capture(3);
    EXPECT_TRUE(t.sent().empty());
    EXPECT_EQ(t.talk(), std::vector<std::string>{"talk 2 0 5"});
    ASSERT_EQ(t.fixture.handler->setClientSelfVariableAsInt(client_input_muted, 0), 0u);
    t.capture(2);
    EXPECT_TRUE(t.sent().empty());
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 2 0 5", "talk 0 0 5"}));
    t.capture(1);
    const std::vector<Bytes> sent = t.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(isEnd(sent[0]));
    EXPECT_EQ(t.talk(), (std::vector<std::string>{"talk 2 0 5", "talk 0 0 5", "talk 1 0 5"}));
}

}  // namespace
