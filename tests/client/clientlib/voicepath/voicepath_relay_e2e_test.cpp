// Voice between clients logged in to the loopback server, heard through each
// listener's real playback: a whisper to a client list is heard only by the
// listed client, voice to the channel by everyone else in it, and a whisper
// that is not let through is not heard at all.

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/voicepacket.h"
#include "client/clientlib/sound/soundwiring.h"
#include "client/clientlib/voicepathconstants.h"
#include "common/connection.h"
#include "common/packet/outgoingpacket.h"
#include "common/packethandler.h"
#include "common/encryption/keymanager.h"
#include "common/net/udpsockets.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "loopbackserver.h"
#include "schandlertesthelpers.h"
#include "voicepathtesthelpers.h"

using schtest::EventRecorder;
using namespace vmx::loopback;
using Bytes = std::vector<uint8_t>;

namespace {

void recordTalk(uint64 h, int status, int whisper, anyID client) {
    schtest::currentRecorder()->add("talk " + std::to_string(h) + " " + std::to_string(status) + " " +
                                    std::to_string(whisper) + " " + std::to_string(client));
}

bool waitUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// A handler with the library's sound services; its playback discards what it mixes.
struct Client {
    Client(EventRecorder& rec, SoundWiring& sound, uint64_t id, bool capture = false) : udp(1) {
        uint32_t err = 0;
        handler = ServerConnectionHandler::create(id, &udp, &rec.events1, &rec.events2, &rec.events3, nullptr,
                                                  capture ? sound.captureManager() : nullptr, sound.playbackManager(),
                                                  nullptr, 0, sound.soundDeviceManager(), nullptr, err);
        EXPECT_EQ(err, 0u);
    }
    ~Client() {
        handler->closeCaptureDevice();
        handler->closePlaybackDevice();
        handler.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udp.stop();
    }
    void login(EventRecorder& rec, uint16_t port, const std::string& nick) {
        ASSERT_EQ(handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", port, nick,
                                           "", "", "", "hw", nullptr),
                  0u);
        ASSERT_TRUE(rec.waitFor("status " + std::to_string(handler->getServerConnectionHandlerID()) + " 4 0"));
        // a microphone, so the others may hear this client
        ASSERT_EQ(handler->setClientSelfVariableAsInt(client_input_hardware, 1), 0u);
        handler->flushClientSelfUpdates(nullptr);
    }
    void listen(int period) {
        handler->setIncomingVoiceObserverForTesting([this](const VoicePacket& p) { gaps.note(p.getVoiceClientID()); });
        ASSERT_EQ(handler->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=" +
                                                          std::to_string(period)),
                  0u);
    }
    bool sees(uint16_t other) {
        int32_t v = 0;
        return handler->getClientVariableAsInt(other, client_input_hardware, v) == 0 && v == 1;
    }
    void talk(const std::vector<Bytes>& frames) {
        auto next = std::chrono::steady_clock::now();
        for (const Bytes& f : frames) {
            ASSERT_EQ(handler->sendVoiceData(f.data(), static_cast<uint32_t>(f.size()), 4), 0u);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        ASSERT_EQ(handler->sendVoiceData(nullptr, 0, 4), 0u);
    }
    void target(const std::vector<uint16_t>& clients, bool talkNormally) {
        ASSERT_EQ(handler->setWhisperList({}, clients, talkNormally), 0u);
        bool changed = false, muteOnly = false;
        handler->isVoiceSendAllowed(false, changed, muteOnly);
    }

    voicetest::ArrivalGaps gaps;  // of the voice this client receives
    UDPServer udp;
    std::shared_ptr<ServerConnectionHandler> handler;
};

// 400 ms of real Opus voice frames (a tone).
std::vector<Bytes> opusFrames() {
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
    std::vector<Bytes> frames;
    std::vector<int16_t> pcm(960);
    for (int f = 0; f < 20; ++f) {
        for (int i = 0; i < 960; ++i)
            pcm[static_cast<size_t>(i)] =
                static_cast<int16_t>(8000.0 * std::sin(2 * M_PI * 440.0 * (f * 960 + i) / 48000.0));
        Bytes out(483);
        const int n = opus_encode(enc, pcm.data(), 960, out.data(), 483);
        out.resize(static_cast<size_t>(std::max(n, 1)));
        frames.push_back(out);
    }
    opus_encoder_destroy(enc);
    return frames;
}


size_t count(const std::vector<std::string>& v, const std::string& e) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), e));
}

ServerConfig relayServer() {
    ServerConfig cfg;
    cfg.runTimeMs = 60000;
    cfg.puzzleLevel = 20;
    cfg.firstClientId = 7;
    return cfg;
}

// What every test here runs on: the server, the event record and the
// library's sound services, which the clients of a test share.
struct Relay {
    Relay() : srv(relayServer()) {
        srv.start();
        rec.events1.onTalkStatusChangeEvent = recordTalk;
    }
    LoopbackServer srv;
    EventRecorder rec;
    SoundWiring sound{&rec.events1, SoundDeviceManager::programFolder()};
};

TEST(VoiceRelay, WhisperToAClientListIsHeardOnlyByThatClient) {
    Relay r;
    EventRecorder& rec = r.rec;
    Client a(rec, r.sound, 1), b(rec, r.sound, 2), c(rec, r.sound, 3);
    a.login(rec, r.srv.port(), "A");
    b.login(rec, r.srv.port(), "B");
    c.login(rec, r.srv.port(), "C");
    const std::string idA = std::to_string(a.handler->getClientID());
    const uint16_t idC = c.handler->getClientID();
    ASSERT_TRUE(waitUntil([&] { return b.sees(a.handler->getClientID()) && c.sees(a.handler->getClientID()); }));
    b.listen(480);
    c.listen(960);
    // both would hear A's whispers: only the relay decides who gets them
    ASSERT_EQ(b.handler->allowWhispersFrom(a.handler->getClientID()), 0u);
    ASSERT_EQ(c.handler->allowWhispersFrom(a.handler->getClientID()), 0u);

    a.target({idC}, false);
    a.talk(opusFrames());
    ASSERT_TRUE(rec.waitFor("talk 3 0 1 " + idA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    ASSERT_TRUE(voicetest::waitStreamEnded(rec, c.gaps, a.handler->getClientID(), opusFrames().size(),
                                           "talk 3 1 1 " + idA, "talk 3 0 1 " + idA));
    const std::vector<std::string> whispered = rec.eventsStartingWith("talk");
    voicetest::expectOneStream(whispered, "talk 3 1 1 " + idA, "talk 3 0 1 " + idA, c.gaps, a.handler->getClientID());
    EXPECT_EQ(count(whispered, "talk 2 1 1 " + idA), 0u) << "B heard a whisper meant for C";
    rec.clear();
    b.gaps.clear();
    c.gaps.clear();

    // then to the channel, so B's own path is shown to work
    a.target({}, true);
    a.talk(opusFrames());
    ASSERT_TRUE(rec.waitFor("talk 2 0 0 " + idA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    ASSERT_TRUE(rec.waitFor("talk 3 0 0 " + idA, 15000));
    ASSERT_TRUE(voicetest::waitStreamEnded(rec, b.gaps, a.handler->getClientID(), opusFrames().size(),
                                           "talk 2 1 0 " + idA, "talk 2 0 0 " + idA));
    ASSERT_TRUE(voicetest::waitStreamEnded(rec, c.gaps, a.handler->getClientID(), opusFrames().size(),
                                           "talk 3 1 0 " + idA, "talk 3 0 0 " + idA));

    const std::vector<std::string> talk = rec.eventsStartingWith("talk");
    EXPECT_EQ(count(talk, "talk 2 1 1 " + idA), 0u) << "B heard a whisper meant for C";
    voicetest::expectOneStream(talk, "talk 2 1 0 " + idA, "talk 2 0 0 " + idA, b.gaps, a.handler->getClientID());
    voicetest::expectOneStream(talk, "talk 3 1 0 " + idA, "talk 3 0 0 " + idA, c.gaps, a.handler->getClientID());
    for (const std::string& e : whispered)
        EXPECT_EQ(e.rfind("talk 1 ", 0), std::string::npos) << "A heard itself: " << e;
    for (const std::string& e : talk) EXPECT_EQ(e.rfind("talk 1 ", 0), std::string::npos) << "A heard itself: " << e;
}

TEST(VoiceRelay, WhisperNotLetThroughIsNotHeard) {
    Relay r;
    EventRecorder& rec = r.rec;
    // Raised on B's network thread, read here.
    static std::atomic<int> s_ignored{0};
    s_ignored = 0;
    rec.events1.onIgnoredWhisperEvent = [](uint64, anyID) { ++s_ignored; };
    Client a(rec, r.sound, 1), b(rec, r.sound, 2);
    a.login(rec, r.srv.port(), "A");
    b.login(rec, r.srv.port(), "B");
    ASSERT_TRUE(waitUntil([&] { return b.sees(a.handler->getClientID()); }));
    b.listen(480);
    a.target({b.handler->getClientID()}, false);
    // B reports an ignored whisper once one arrives a second after the first:
    // A whispers in 400 ms bursts until then, however slowly the packets get
    // through on a busy machine (bounded).
    const std::vector<Bytes> burst = opusFrames();
    for (int i = 0; i < 60 && s_ignored == 0; ++i) a.talk(burst);
    EXPECT_GE(s_ignored.load(), 1);
    // once the channel voice is heard, every earlier whisper packet has arrived
    a.target({}, true);
    a.talk(opusFrames());
    const std::string idA = std::to_string(a.handler->getClientID());
    ASSERT_TRUE(rec.waitFor("talk 2 0 0 " + idA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    EXPECT_EQ(count(rec.eventsStartingWith("talk"), "talk 2 1 1 " + idA), 0u);
}

TEST(VoiceRelay, ATalkerWhoLeavesStopsTalkingOnce) {
    Relay r;
    EventRecorder& rec = r.rec;
    Client a(rec, r.sound, 1), b(rec, r.sound, 2);
    a.login(rec, r.srv.port(), "A");
    b.login(rec, r.srv.port(), "B");
    ASSERT_TRUE(waitUntil([&] { return b.sees(a.handler->getClientID()); }));
    b.listen(480);
    const std::string idA = std::to_string(a.handler->getClientID());
    // A talks and leaves in the middle of it: no end of transmission arrives
    for (const Bytes& f : opusFrames())
        ASSERT_EQ(a.handler->sendVoiceData(f.data(), static_cast<uint32_t>(f.size()), 4), 0u);
    ASSERT_TRUE(rec.waitFor("talk 2 1 0 " + idA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    ASSERT_EQ(a.handler->stopConnection("bye"), 0u);
    ASSERT_TRUE(rec.waitFor("talk 2 0 0 " + idA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    // the playback's own end of the stream later is not reported again
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(count(rec.eventsStartingWith("talk"), "talk 2 0 0 " + idA), 1u);
    EXPECT_EQ(count(rec.eventsStartingWith("talk"), "talk 2 1 0 " + idA), 1u);
}

// The trailing byte on a real connection: once the ping deviation is known,
// the first five voice packets of every transmission carry it (flag 0x40 and
// the deviation x 3 as the last byte); later ones do not, and a talk status
// of 0 starts the count again.
TEST(VoiceRelay, FirstFivePacketsOfEveryTransmissionCarryThePingDeviation) {
    Relay r;
    EventRecorder& rec = r.rec;
    Client a(rec, r.sound, 1);
    a.login(rec, r.srv.port(), "A");
    std::mutex lock;
    std::vector<Bytes> sent;  // from the client id on
    a.handler->setOutgoingVoiceObserverForTesting([&](const OutgoingPacket& p) {
        std::lock_guard<std::mutex> g(lock);
        sent.emplace_back(p.getData() + 10, p.getData() + p.getPacketSize());
    });
    PacketHandler* transport = a.handler->getPacketHandlerForTesting();
    ASSERT_NE(transport, nullptr);
    std::shared_ptr<Connection> connection = transport->getConnection();
    ASSERT_NE(connection, nullptr);
    // answered pings of 10 and 30 ms: a deviation of 10 ms once more than five are in
    for (int i = 0; i < 20; ++i) connection->addPingTime(i % 2 ? 30 : 10);
    float before = -1.0f, after = -2.0f;
    ASSERT_EQ(connection->getPingDeviation(before), 0u);

    const std::vector<Bytes> frames = opusFrames();
    auto transmit = [&](size_t count) {
        a.handler->setOwnTalkStatus(STATUS_TALKING);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(a.handler->sendVoiceData(frames[i].data(), static_cast<uint32_t>(frames[i].size()), 4), 0u);
        ASSERT_EQ(a.handler->sendVoiceData(nullptr, 0, 4), 0u);
        a.handler->setOwnTalkStatus(STATUS_NOT_TALKING);
    };
    transmit(7);  // 8 packets with the end of transmission
    transmit(2);  // 3 packets
    ASSERT_EQ(connection->getPingDeviation(after), 0u);

    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(sent.size(), 11u);
    const std::vector<bool> carries = {true, true, true, true, true, false, false, false, true, true, true};
    for (size_t i = 0; i < sent.size(); ++i) {
        const Bytes& p = sent[i];
        const size_t frameBytes = i == 7 || i == 10 ? 0 : frames[i < 8 ? i : i - 8].size();
        EXPECT_EQ((p[2] & 0x40) != 0, carries[i]) << "packet " << i;
        EXPECT_EQ(p.size(), 6u + frameBytes + (carries[i] ? 1u : 0u)) << "packet " << i;
        // a pong of the real connection may have moved the deviation meanwhile
        if (carries[i] && before == after) {
            EXPECT_EQ(p.back(), voicepathconstants::pingDeviationByte(before)) << "packet " << i;
        }
    }
    if (before == after) {
        EXPECT_EQ(voicepathconstants::pingDeviationByte(before), 30u);
    }
}

// A playback opened before the connect dims the other voices by the server's
// value once the login is through, not by what it found before it.
TEST(PrioritySpeakerDimming, TheServersValueHoldsAfterLogin) {
    ServerConfig cfg = relayServer();
    cfg.extraServerProperties = {{"virtualserver_priority_speaker_dimm_modificator", "-30.0000"}};
    LoopbackServer srv(cfg);
    srv.start();
    EventRecorder rec;
    SoundWiring sound{&rec.events1, SoundDeviceManager::programFolder()};
    Client a(rec, sound, 1);
    a.listen(480);
    auto* playback = dynamic_cast<GenericPlayback*>(a.handler->playbackForTesting());
    ASSERT_NE(playback, nullptr);
    const float before = playback->getPrioritySpeakerDimFactor(a.handler.get());
    a.login(rec, srv.port(), "A");
    const float expected = static_cast<float>(std::pow(10.0, -30.0 / 20.0));
    EXPECT_NE(before, expected);
    EXPECT_NEAR(playback->getPrioritySpeakerDimFactor(a.handler.get()), expected, 1e-5f);
}

// The values of the own input hardware that a client told the server, in order.
std::vector<std::string> toldInputHardware(const LoopbackServer& srv, size_t session) {
    std::vector<std::string> out;
    for (const ServerCommand& c : srv.commands(session))
        if (c.name == "clientupdate")
            if (auto v = c.get("client_input_hardware")) out.push_back(*v);
    return out;
}

// A second connection that opens the capture device of a first takes it
// over: the first tells the server at once that its microphone is gone, and
// raises no change of its own variables, which nobody of this client made.
TEST(CaptureDeviceTakenOver, TheDisplacedConnectionTellsTheServerAtOnce) {
    Relay r;
    EventRecorder& rec = r.rec;
    Client a(rec, r.sound, 1, true), b(rec, r.sound, 2, true);
    a.login(rec, r.srv.port(), "A");
    b.login(rec, r.srv.port(), "B");
    ASSERT_EQ(a.handler->openCaptureDevice("file", "cap;period=480"), 0u);
    ASSERT_TRUE(waitUntil([&] { return toldInputHardware(r.srv, 0) == std::vector<std::string>{"1"}; }))
        << ::testing::PrintToString(toldInputHardware(r.srv, 0));
    rec.clear();
    ASSERT_EQ(b.handler->openCaptureDevice("file", "cap;period=480"), 0u);
    ASSERT_TRUE(waitUntil([&] { return toldInputHardware(r.srv, 0).size() == 2; }))
        << ::testing::PrintToString(toldInputHardware(r.srv, 0));
    EXPECT_EQ(toldInputHardware(r.srv, 0).back(), "0");
    int32_t hardware = -1;
    ASSERT_EQ(a.handler->getClientSelfVariableAsInt(client_input_hardware, hardware), 0u);
    EXPECT_EQ(hardware, 0);
    for (const std::string& e : rec.eventsStartingWith("self 1 "))
        ADD_FAILURE() << "the displaced connection reported a change of its own: " << e;
}

}  // namespace
