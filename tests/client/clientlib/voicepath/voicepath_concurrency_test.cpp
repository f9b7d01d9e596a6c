// One connection's voice path with all its threads at once: the capture
// thread sending frames and reporting talk status, the network thread
// delivering voice, moving the own client between channels and changing their
// latency factors, the caller changing whisper targets, and the playback
// reporting streams; and device events of the sound device layer while the
// caller opens and closes the capture device. Meant for the thread checker:
// a data race or a lock-order cycle between these threads fails the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingpacket.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"
#include "soundbackends/vmxsoundbackend.h"
#include "voicepathtesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kFrameBytes = 40;

void recordTalk(uint64 h, int status, int whisper, anyID client) {
    schtest::currentRecorder()->add("talk " + std::to_string(h) + " " + std::to_string(status) + " " +
                                    std::to_string(whisper) + " " + std::to_string(client));
}

// A received voice packet in the server-to-client layout from `talker`.
std::unique_ptr<IncomingPacket> voiceFrom(uint16_t talker, bool whisper, uint16_t voiceId) {
    Bytes b(8, 0xAA);
    b.push_back(0x00);
    b.push_back(0x10);
    b.push_back(whisper ? 0x01 : 0x00);
    b.push_back(static_cast<uint8_t>(voiceId >> 8));
    b.push_back(static_cast<uint8_t>(voiceId));
    b.push_back(static_cast<uint8_t>(talker >> 8));
    b.push_back(static_cast<uint8_t>(talker));
    b.push_back(4);
    for (uint32_t i = 0; i < kFrameBytes; ++i) b.push_back(static_cast<uint8_t>(i));
    sockaddr_in from{};
    return std::make_unique<IncomingPacket>(b.data(), b.size(), from);
}

// What a sent voice packet says about itself (from the client id on):
// frame count and the bytes of voice data after the headers.
struct SentShape {
    uint32_t frames;
    size_t voiceBytes;
};

SentShape shapeOf(const Bytes& p) {
    const uint8_t flags = p[2];
    const bool whisper = (p[2] & 0x0F) == 1;
    size_t at = 6;  // client id, type byte, voice packet id, codec
    uint32_t frames = 1;
    if (flags & 0x10) frames = p[at++];
    if (whisper) {
        if (flags & 0x20) {
            at += 10;
        } else {
            const size_t channels = p[at], clients = p[at + 1];
            at += 2 + 8 * channels + 2 * clients;
        }
    }
    size_t end = p.size();
    if (flags & 0x40) --end;
    return {frames, end >= at ? end - at : 0};
}

TEST(VoicePathThreads, CaptureNetworkCallerAndPlaybackAtOnce) {
    EventRecorder rec;
    rec.events1.onTalkStatusChangeEvent = recordTalk;
    HandlerFixture f(rec);
    f.establish();
    ServerConnectionHandler& h = *f.handler;
    // channel 2 groups three frames per packet, channel 1 sends each alone
    f.inject("notifychanneledited cid=2 reasonid=10 invokerid=0 invokername=Server channel_codec_latency_factor=3");
    f.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
    f.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=Alice client_input_hardware=1");
    ASSERT_EQ(h.setClientSelfVariableAsInt(client_input_hardware, 1), 0u);
    voicetest::NullPlayback playback;
    DecodeManager decoders(&playback, false, false);
    h.attachPlaybackForTesting(&playback, &decoders);

    std::mutex lock;
    std::vector<Bytes> sent;
    h.setOutgoingVoiceObserverForTesting([&](const OutgoingPacket& p) {
        std::lock_guard<std::mutex> g(lock);
        sent.emplace_back(p.getData() + 10, p.getData() + p.getPacketSize());
    });

    constexpr int kRounds = 300;
    std::atomic<bool> captureDone{false};
    std::thread capture([&] {
        const Bytes frame(kFrameBytes, 0x5A);
        for (int i = 0; i < kRounds; ++i) {
            bool changed = false, muteOnly = false;
            const bool transmitting = i % 20 != 0;
            h.isVoiceSendAllowed(transmitting, changed, muteOnly);
            if (!transmitting) h.setOwnTalkStatus(STATUS_TALKING);
            EXPECT_EQ(h.sendVoiceData(frame.data(), kFrameBytes, 4), 0u);
            if (i % 20 == 19) {
                EXPECT_EQ(h.sendVoiceData(nullptr, 0, 4), 0u);
                h.setOwnTalkStatus(STATUS_NOT_TALKING);
            }
        }
        captureDone = true;
    });
    std::thread network([&] {
        for (int i = 0; !captureDone || i < 40; ++i) {
            h.processVoiceData(voiceFrom(7, i % 3 == 0, static_cast<uint16_t>(i)), nullptr,
                               h.getServerConnectionHandlerID(), false);
            if (i % 10 == 0)
                f.inject(std::string("notifyclientmoved ctid=") + (i % 20 == 0 ? "2" : "1") + " reasonid=0 clid=5");
            // and edits of whichever channel the own client is in now
            if (i % 10 == 5)
                f.inject(std::string("notifychanneledited cid=") + (i % 20 == 5 ? "1" : "2") +
                         " reasonid=10 invokerid=0 invokername=Server channel_codec_latency_factor=" +
                         (i % 30 < 15 ? "2" : "3"));
        }
    });
    std::thread caller([&] {
        for (int i = 0; !captureDone || i < 40; ++i) {
            switch (i % 4) {
                case 0: EXPECT_EQ(h.setWhisperList({1, 2}, {7}, false), 0u); break;
                case 1: EXPECT_EQ(h.setWhisperGroupTarget(1, 2, 3), 0u); break;
                case 2: EXPECT_EQ(h.setWhisperList({}, {}, true), 0u); break;
                default:
                    EXPECT_EQ(h.allowWhispersFrom(7), 0u);
                    EXPECT_EQ(h.removeFromAllowedWhispersFrom(7), 0u);
                    break;
            }
            std::this_thread::yield();
        }
    });
    std::thread player([&] {
        for (int i = 0; !captureDone || i < 40; ++i) {
            const bool whisper = i % 2 != 0;
            h.clientStartedTalking(7, whisper);
            h.clientStoppedTalking(7, whisper);
        }
    });
    capture.join();
    network.join();
    caller.join();
    player.join();
    h.attachPlaybackForTesting(nullptr, nullptr);

    // Every packet is whole: its frames are the frame count times the frame
    // size, or an end of transmission without data.
    std::lock_guard<std::mutex> g(lock);
    ASSERT_FALSE(sent.empty());
    for (const Bytes& p : sent) {
        const SentShape s = shapeOf(p);
        EXPECT_TRUE(s.voiceBytes == size_t(s.frames) * kFrameBytes || (s.voiceBytes == 0 && s.frames == 1))
            << ::testing::PrintToString(p);
        EXPECT_LE(s.frames, 3u);
    }
    // The playback's streams all ended: each start has its stop.
    const std::vector<std::string> talk = rec.eventsStartingWith("talk 1 ");
    for (const char* kind : {" 0 7", " 1 7"}) {
        const auto starts = std::count(talk.begin(), talk.end(), std::string("talk 1 1") + kind);
        const auto stops = std::count(talk.begin(), talk.end(), std::string("talk 1 0") + kind);
        EXPECT_EQ(starts, stops) << kind;
        EXPECT_GT(starts, 0) << kind;
    }
}

// A handler wired to real sound managers (file backend) without a server;
// its devices are closed and its destruction awaited before the managers go.
struct WiredHandler {
    EventRecorder rec;
    SoundWiring sound{&rec.events1, SoundDeviceManager::programFolder()};
    UDPServer udp{1};
    std::shared_ptr<ServerConnectionHandler> h;
    WiredHandler() {
        uint32_t err = 0;
        h = ServerConnectionHandler::create(1, &udp, &rec.events1, &rec.events2, &rec.events3, nullptr,
                                            sound.captureManager(), sound.playbackManager(), nullptr, 0,
                                            sound.soundDeviceManager(), nullptr, err);
        if (err != 0) h.reset();
    }
    ~WiredHandler() {
        if (h) SoundWiring::closeDevicesOf(*h);
        h.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udp.stop();
    }
};

// A default-device change of the sound device layer holds the backends' DSP
// lock and then reaches the capture manager; a connection opening or closing
// its capture device at the same time must take the locks in that order too.
TEST(VoicePathThreads, DefaultDeviceChangesWhileTheCaptureDeviceOpensAndCloses) {
    WiredHandler wired;
    ASSERT_TRUE(wired.h);
    SoundWiring& sound = wired.sound;
    const std::shared_ptr<ServerConnectionHandler>& h = wired.h;
    SoundDeviceManager& devices = *sound.soundDeviceManager();
    const std::string defaultCapture = devices.getDefaultDevice(SoundDeviceManager::MODE_CAPTURE, "file").deviceId;
    ASSERT_FALSE(defaultCapture.empty()) << "the file backend was not loaded";
    ASSERT_EQ(h->openCaptureDevice("file", ""), 0u);

    constexpr int kRounds = 15;
    std::atomic<bool> opening{true};
    std::thread events([&] {
        for (int i = 0; opening || i < 3; ++i)
            devices.onDeviceEvent("file", VMXSOUNDBACKEND_EVENT_DEFAULT_CHANGED, defaultCapture,
                                  VMXSOUNDBACKEND_MODE_CAPTURE);
    });
    for (int i = 0; i < kRounds; ++i) {
        h->closeCaptureDevice();
        EXPECT_EQ(h->openCaptureDevice("file", ""), 0u) << "round " << i;
        EXPECT_EQ(h->setPreProcessorConfigValue("echo_canceling", i % 2 ? "false" : "true"), 0u);
        const uint32_t activated = h->activateCaptureDevice();
        EXPECT_TRUE(activated == 0u || activated == 0x0003u) << activated;
    }
    opening = false;
    events.join();
}

// The preprocessor and encoder values of the public functions while the
// caller's other thread opens and closes the capture device: each call sees
// the whole chain or none, never one that is being torn down.
TEST(VoicePathThreads, VoiceValuesWhileTheCaptureDeviceOpensAndCloses) {
    WiredHandler wired;
    ASSERT_TRUE(wired.h);
    const std::shared_ptr<ServerConnectionHandler>& h = wired.h;

    std::atomic<bool> opening{true};
    std::atomic<int> seenOpen{0};
    std::thread reader([&] {
        for (int i = 0; opening || i < 3; ++i) {
            std::string value;
            const uint32_t pp = h->getPreProcessorConfigValue("vad", value);
            EXPECT_TRUE(pp == 0u || pp == 0x0900u) << pp;
            const uint32_t enc = h->getEncodeConfigValue("quality", value);
            EXPECT_TRUE(enc == 0u || enc == 0x0904u) << enc;
            float level = 0.0f;
            const uint32_t info = h->getPreProcessorInfoValueFloat("decibel_last_period", level);
            EXPECT_TRUE(info == 0u || info == 0x0900u) << info;
            if (pp == 0u) ++seenOpen;
        }
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(h->openCaptureDevice("file", ""), 0u) << "round " << i;
        EXPECT_EQ(h->setPreProcessorConfigValue("vad", i % 2 ? "true" : "false"), 0u);
        h->closeCaptureDevice();
    }
    opening = false;
    reader.join();
}

}  // namespace
