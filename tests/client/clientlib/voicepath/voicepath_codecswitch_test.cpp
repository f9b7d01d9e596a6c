// The own capture chain follows the codec of the own channel: a move of the
// own client into a channel of another codec or quality, and an edit of the
// own channel's codec or quality, switch the encoder, so the voice packets
// sent next carry the new codec. The capture thread runs for real (the
// "file" backend's capture device delivers silence at the device's pace and
// the preprocessor sends every period), so the thread checker sees the switch
// race against the encoding.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/net/udpsockets.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingpacket.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"

using schtest::EventRecorder;

namespace {

// Offset of the codec byte in a sent voice packet: the transport's 10 bytes,
// then client id, type byte and voice packet id.
constexpr size_t kCodecOffset = 15;
// Packets that must follow a change before the test judges their codec.
constexpr size_t kPacketsToJudge = 8;
constexpr int kWaitMs = 60000;

// A connection on the library's sound services with a small model: channels
// 1 "Lobby" (Opus voice, quality 6, the default), 2 "Music" (Opus music,
// quality 7), 3 "Speex" (Speex wideband, quality 5); own client 5 in channel
// 1, capturing from the "file" backend with voice detection off.
class CapturingConnection {
public:
    explicit CapturingConnection(EventRecorder& rec) : sound(&rec.events1, SoundDeviceManager::programFolder()) {
        udp = std::make_unique<UDPServer>(1);
        uint32_t err = 0;
        handler = ServerConnectionHandler::create(1, udp.get(), &rec.events1, &rec.events2, &rec.events3, nullptr,
                                                  sound.captureManager(), sound.playbackManager(), nullptr, 0,
                                                  sound.soundDeviceManager(), nullptr, err);
        EXPECT_EQ(err, 0u);
        handler->setOutgoingCommandObserverForTesting([](const std::string&, bool, bool, bool) {});
        handler->setOutgoingVoiceObserverForTesting([this](const OutgoingPacket& p) {
            if (p.getPacketSize() <= kCodecOffset) return;
            std::lock_guard<std::mutex> g(m_lock);
            m_codecs.push_back(p.getData()[kCodecOffset]);
            m_arrived.notify_all();
        });
        handler->setConnectStatusForTesting(STATUS_CONNECTED);
        handler->setClientIDForTesting(5);
        inject("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1 "
               "channel_codec=4 channel_codec_quality=6"
               "|cid=2 cpid=0 channel_name=Music channel_codec=5 channel_codec_quality=7"
               "|cid=3 cpid=0 channel_name=Speex channel_codec=1 channel_codec_quality=5");
        inject("channellistfinished");
        inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
        inject("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7 client_nickname=Alice");
    }
    ~CapturingConnection() {
        SoundWiring::closeDevicesOf(*handler);
        handler.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udp->stop();
    }

    void inject(const std::string& text) {
        sockaddr_in from{};
        handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr,
                                    handler->getServerConnectionHandlerID(), false);
    }
    // Opens the capture device and waits until it sends.
    void startCapture() {
        ASSERT_EQ(handler->openCaptureDevice("file", "cap;period=480"), 0u);
        ASSERT_EQ(handler->setPreProcessorConfigValue("vad", "false"), 0u);
        ASSERT_TRUE(waitForPacketsAfter(sentSoFar(), 1)) << "the capture chain sends nothing";
    }
    size_t sentSoFar() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_codecs.size();
    }
    bool waitForPacketsAfter(size_t from, size_t count) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_arrived.wait_for(g, std::chrono::milliseconds(kWaitMs),
                                  [&] { return m_codecs.size() >= from + count; });
    }
    // Codecs of the packets sent from index `from` on.
    std::vector<int> codecsFrom(size_t from) {
        std::lock_guard<std::mutex> g(m_lock);
        return std::vector<int>(m_codecs.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_codecs.size())),
                                m_codecs.end());
    }
    std::string encoderValue(const std::string& ident) {
        std::string value;
        EXPECT_EQ(handler->getEncodeConfigValue(ident, value), 0u) << ident;
        return value;
    }

    SoundWiring sound;
    std::unique_ptr<UDPServer> udp;
    std::shared_ptr<ServerConnectionHandler> handler;

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<int> m_codecs;
};

struct SwitchCase {
    const char* name;
    const char* setup;     // handled before the capture starts, or null
    const char* notification;
    int codec;             // of every packet sent after the notification
    const char* quality;   // the encoder's quality afterwards
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class CodecOfTheOwnChannel : public ::testing::TestWithParam<SwitchCase> {};

// Every packet the capture thread sends after the notification was handled
// carries the expected codec: the switch is done by then, not later.
TEST_P(CodecOfTheOwnChannel, NextVoicePacketsCarryIt) {
    const SwitchCase& c = GetParam();
    EventRecorder rec;
    CapturingConnection conn(rec);
    if (c.setup) conn.inject(c.setup);
    conn.startCapture();
    ASSERT_EQ(conn.encoderValue("quality"), "6");
    const size_t before = conn.sentSoFar();
    ASSERT_EQ(conn.codecsFrom(before > 0 ? before - 1 : 0).front(), 4) << "the chain starts with channel 1's codec";

    conn.inject(c.notification);
    const size_t after = conn.sentSoFar();
    ASSERT_TRUE(conn.waitForPacketsAfter(after, kPacketsToJudge));
    const std::vector<int> codecs = conn.codecsFrom(after);
    EXPECT_EQ(codecs, std::vector<int>(codecs.size(), c.codec));
    // The public functions reach the encoder the chain uses now.
    EXPECT_EQ(conn.encoderValue("quality"), c.quality);
}

INSTANTIATE_TEST_SUITE_P(
    VoicePath, CodecOfTheOwnChannel,
    ::testing::Values(
        SwitchCase{"MoveToOpusMusic", nullptr, "notifyclientmoved ctid=2 reasonid=0 clid=5", 5, "7"},
        SwitchCase{"MovedToSpeexByAnother", nullptr,
                   "notifyclientmoved ctid=3 reasonid=1 invokerid=7 invokername=Alice invokeruid=alice clid=5", 1, "5"},
        SwitchCase{"MoveToSameCodecOtherQuality", "notifychanneledited cid=2 reasonid=9 channel_codec=4",
                   "notifyclientmoved ctid=2 reasonid=0 clid=5", 4, "7"},
        SwitchCase{"EditOwnChannelCodec", nullptr,
                   "notifychanneledited cid=1 reasonid=10 invokerid=0 invokername=Server channel_codec=1 "
                   "channel_codec_quality=8",
                   1, "8"},
        SwitchCase{"EditOwnChannelQualityOnly", nullptr,
                   "notifychanneledited cid=1 reasonid=9 channel_codec_quality=9", 4, "9"},
        SwitchCase{"EditOtherChannel", nullptr,
                   "notifychanneledited cid=3 reasonid=10 invokerid=0 invokername=Server channel_codec=5", 4, "6"},
        SwitchCase{"OtherClientMoves", nullptr, "notifyclientmoved ctid=3 reasonid=0 clid=7", 4, "6"}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// The own client need not be the first record of a move.
TEST(CodecOfTheOwnChannel, OwnClientInALaterRecord) {
    EventRecorder rec;
    CapturingConnection conn(rec);
    conn.startCapture();
    conn.inject("notifyclientmoved ctid=3 reasonid=0 clid=7|clid=5");
    const size_t after = conn.sentSoFar();
    ASSERT_TRUE(conn.waitForPacketsAfter(after, kPacketsToJudge));
    const std::vector<int> codecs = conn.codecsFrom(after);
    EXPECT_EQ(codecs, std::vector<int>(codecs.size(), 1));
    EXPECT_EQ(conn.encoderValue("quality"), "5");
}

// A move without a capture device switches nothing; the device opened
// afterwards encodes with the channel the own client is in then.
TEST(CodecOfTheOwnChannel, CaptureOpenedAfterAMoveUsesTheNewChannel) {
    EventRecorder rec;
    CapturingConnection conn(rec);
    conn.inject("notifyclientmoved ctid=2 reasonid=0 clid=5");
    conn.startCapture();
    EXPECT_EQ(conn.encoderValue("quality"), "7");
    const size_t after = conn.sentSoFar();
    ASSERT_TRUE(conn.waitForPacketsAfter(after, kPacketsToJudge));
    const std::vector<int> codecs = conn.codecsFrom(after);
    EXPECT_EQ(codecs, std::vector<int>(codecs.size(), 5));
}

// A move handled while the caller opens the capture device: the open reads
// the own channel's codec before the chain exists, so the switch of that move
// finds no chain. The chain built afterwards must still encode with the
// channel the own client is in by then, not the one read at the start.
TEST(CodecOfTheOwnChannel, MoveDuringTheCaptureDeviceOpen) {
    EventRecorder rec;
    CapturingConnection conn(rec);
    conn.handler->setCaptureCodecReadHookForTesting(
        [&] { conn.inject("notifyclientmoved ctid=2 reasonid=0 clid=5"); });
    conn.startCapture();
    conn.handler->setCaptureCodecReadHookForTesting(nullptr);
    EXPECT_EQ(conn.encoderValue("quality"), "7");
    const size_t after = conn.sentSoFar();
    ASSERT_TRUE(conn.waitForPacketsAfter(after, kPacketsToJudge));
    const std::vector<int> codecs = conn.codecsFrom(after);
    EXPECT_EQ(codecs, std::vector<int>(codecs.size(), 5));
}

// Moves and own-channel edits on the network thread, the caller reading the
// encoder's values and reopening the capture device, while the capture
// thread encodes: no race, no cycle, and the final channel's codec wins.
TEST(CodecOfTheOwnChannel, SwitchesWhileTheCaptureThreadEncodes) {
    EventRecorder rec;
    CapturingConnection conn(rec);
    conn.startCapture();
    constexpr int kRounds = 40;
    std::atomic<bool> switching{true};
    std::thread caller([&] {
        for (int i = 0; switching || i < 3; ++i) {
            std::string value;
            const uint32_t err = conn.handler->getEncodeConfigValue("name", value);
            EXPECT_TRUE(err == 0u || err == 0x0904u) << err;
            if (i % 25 == 24) {
                conn.handler->closeCaptureDevice();
                EXPECT_EQ(conn.handler->openCaptureDevice("file", "cap;period=480"), 0u);
            }
            std::this_thread::yield();
        }
    });
    // Each round moves to another channel than the one before (a move into
    // the own channel is refused by the model and ends the connection).
    auto channelOfRound = [](int i) { return 1 + (i + 1) % 3; };
    for (int i = 0; i < kRounds; ++i) {
        const std::string target = std::to_string(channelOfRound(i));
        conn.inject("notifyclientmoved ctid=" + target + " reasonid=0 clid=5");
        conn.inject("notifychanneledited cid=" + target + " reasonid=9 channel_codec_quality=" +
                    std::to_string(i % 11) + " channel_codec_latency_factor=" + std::to_string(1 + i % 2));
    }
    switching = false;
    caller.join();
    const int last = channelOfRound(kRounds);
    const int codecOfChannel[] = {0, 4, 5, 1};
    conn.inject("notifyclientmoved ctid=" + std::to_string(last) + " reasonid=0 clid=5");
    conn.inject("notifychanneledited cid=" + std::to_string(last) +
                " reasonid=9 channel_codec_quality=3 channel_codec_latency_factor=1");
    int32_t status = 0;
    ASSERT_EQ(conn.handler->getConnectionStatus(status), 0u);
    ASSERT_EQ(status, STATUS_CONNECTION_ESTABLISHED) << "a notification of the test was refused";
    ASSERT_EQ(conn.handler->setPreProcessorConfigValue("vad", "false"), 0u);
    const size_t after = conn.sentSoFar();
    ASSERT_TRUE(conn.waitForPacketsAfter(after, kPacketsToJudge + 1));
    std::vector<int> codecs = conn.codecsFrom(after);
    // The rounds give the channels latency factors of 2, so a group of frames
    // the capture thread encoded with an earlier channel's codec can still be
    // waiting when the last switch is done: the first frame of the new codec
    // ends that group and sends it, with the codec its frames were encoded
    // with. That one packet may lead; every later one carries the new codec.
    if (codecs.front() != codecOfChannel[last]) codecs.erase(codecs.begin());
    EXPECT_EQ(codecs, std::vector<int>(codecs.size(), codecOfChannel[last]));
    EXPECT_EQ(conn.encoderValue("quality"), "3");
}

}  // namespace
