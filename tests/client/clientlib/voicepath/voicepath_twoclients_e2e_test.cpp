// Two clients talking through the loopback server: client A sends encoded
// voice of a known signal at the real frame pace, client B plays it on the
// "file" playback device, and the written WAV must match the signal.
// Talk status start and stop are reported once each on both sides (on the
// listener's side as long as the packets came without a stream-breaking
// pause, which only a stalled thread of a busy machine causes).

#include <gtest/gtest.h>
#include <opus/opus.h>
#include <speex/speex.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/codec/celtcodec.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/playback/voicepacket.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/encryption/keymanager.h"
#include "common/net/udpsockets.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "loopbackserver.h"
#include "schandlertesthelpers.h"
#include "voicepathtesthelpers.h"
#include "voicepathwav.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using namespace vmx::loopback;
using voicetest::readWav;
using voicetest::writeWav;

namespace {

constexpr int kRate = 48000;
constexpr int kFrame = 960;          // 20 ms
constexpr int kFrames = 75;          // 1.5 s of voice
constexpr int kMaxPayload = 483;     // the most voice one packet carries
constexpr int kPlayFrames = kRate * 3;  // what the file device writes

// Voice-like test signal: three partials under a syllable-rate envelope.
std::vector<int16_t> testSignal(int rate, int samples) {
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = 0.55 + 0.45 * std::sin(2 * M_PI * 4.0 * t);
        const double v = 0.5 * std::sin(2 * M_PI * 220.0 * t) + 0.3 * std::sin(2 * M_PI * 660.0 * t + 0.3) +
                         0.2 * std::sin(2 * M_PI * 1320.0 * t + 1.1);
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(9000.0 * env * v));
    }
    return s;
}

double correlationAt(const std::vector<int16_t>& source, const std::vector<int16_t>& played, size_t lag, bool rectify,
                     size_t stride = 1) {
    // compare the middle of the signal, away from codec start-up and the end
    const size_t from = source.size() / 5, to = source.size() * 4 / 5;
    if (to + lag > played.size()) return 0.0;
    double sp = 0, ss = 0, pp = 0;
    for (size_t i = from; i < to; i += stride) {
        const double a = rectify ? std::abs(source[i]) : source[i];
        const double b = rectify ? std::abs(played[i + lag]) : played[i + lag];
        sp += a * b;
        ss += a * a;
        pp += b * b;
    }
    return ss > 0 && pp > 0 ? sp / std::sqrt(ss * pp) : 0.0;
}

// Best normalised correlation of `played` with `source` over the lags: the
// delay is found coarsely on the envelopes (every 8th sample is enough for
// them, and keeps the search cheap under the thread checker), then exactly
// around it.
double bestCorrelation(const std::vector<int16_t>& source, const std::vector<int16_t>& played, size_t maxLag) {
    constexpr size_t kCoarseStep = 32, kCoarseStride = 8, kFineSpan = 400;
    maxLag = std::min(maxLag, played.size());
    size_t coarse = 0;
    double coarseBest = -1.0;
    for (size_t lag = 0; lag <= maxLag; lag += kCoarseStep) {
        const double r = correlationAt(source, played, lag, true, kCoarseStride);
        if (r > coarseBest) coarseBest = r, coarse = lag;
    }
    double best = 0.0;
    for (size_t lag = coarse > kFineSpan ? coarse - kFineSpan : 0; lag <= coarse + kFineSpan; ++lag)
        best = std::max(best, correlationAt(source, played, lag, false));
    return best;
}

// Names of this process only: several copies of these tests may run at once,
// and one copy must not read, overwrite or remove another one's files.
std::string tempWav(const std::string& name) {
    return ::testing::TempDir() + "voicepath_" + std::to_string(::getpid()) + "_" + name + ".wav";
}

bool waitUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

void recordTalk(uint64 h, int status, int whisper, anyID client) {
    schtest::currentRecorder()->add("talk " + std::to_string(h) + " " + std::to_string(status) + " " +
                                    std::to_string(whisper) + " " + std::to_string(client));
}

// Encoded 20 ms frames of the signal at its codec rate.
struct Encoded {
    int rate;
    std::vector<int16_t> source;
    std::vector<std::vector<uint8_t>> frames;
};

Encoded encodeOpus(int application, int bitrate) {
    Encoded e{kRate, testSignal(kRate, kFrame * kFrames), {}};
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(kRate, 1, application, &err);
    EXPECT_EQ(err, OPUS_OK);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(bitrate));
    for (int f = 0; f < kFrames; ++f) {
        std::vector<uint8_t> out(kMaxPayload);
        const int n = opus_encode(enc, e.source.data() + f * kFrame, kFrame, out.data(), kMaxPayload);
        EXPECT_GT(n, 0);
        // Cut to what the encoder wrote without growing: resize() may grow
        // as far as the compiler can tell, and it warns of a write past the
        // buffer in the code it inlines.
        out.erase(out.begin() + std::clamp(n, 0, kMaxPayload), out.end());
        e.frames.push_back(out);
    }
    opus_encoder_destroy(enc);
    return e;
}

Encoded encodeSpeexWideband() {
    const int rate = 16000, frame = 320;
    Encoded e{rate, testSignal(rate, frame * kFrames), {}};
    void* enc = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    int quality = 8;
    speex_encoder_ctl(enc, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<float> in(frame);
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < frame; ++i) in[i] = e.source[static_cast<size_t>(f * frame + i)];
        speex_bits_reset(&bits);
        speex_encode(enc, in.data(), &bits);
        std::vector<uint8_t> out(kMaxPayload);
        const int n = speex_bits_write(&bits, reinterpret_cast<char*>(out.data()), kMaxPayload);
        out.erase(out.begin() + std::clamp(n, 0, kMaxPayload), out.end());
        e.frames.push_back(out);
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(enc);
    return e;
}

// Codec 3: constant bit rate frames of the shared 48 kHz / 20 ms mode.
Encoded encodeCodec3(int bytesPerFrame) {
    Encoded e{kRate, testSignal(kRate, kFrame * kFrames), {}};
    int err = 0;
    VmxCeltMode* mode = vmxcelt_celt_mode_create(kRate, kFrame, &err);
    EXPECT_NE(mode, nullptr);
    VmxCeltEncoder* enc = mode ? vmxcelt_celt_encoder_create_custom(mode, 1, &err) : nullptr;
    EXPECT_NE(enc, nullptr);
    for (int f = 0; enc && f < kFrames; ++f) {
        std::vector<uint8_t> out(static_cast<size_t>(bytesPerFrame));
        const int n = vmxcelt_celt_encode(enc, e.source.data() + f * kFrame, kFrame, out.data(), bytesPerFrame);
        EXPECT_GT(n, 0);
        out.erase(out.begin() + std::clamp(n, 0, bytesPerFrame), out.end());  // as above
        e.frames.push_back(out);
    }
    if (enc) vmxcelt_celt_encoder_destroy(enc);
    if (mode) vmxcelt_celt_mode_destroy(mode);
    return e;
}

// Played samples resampled by picking: the file device runs at 48 kHz.
std::vector<int16_t> atRate(const std::vector<int16_t>& played48k, int rate) {
    if (rate == kRate) return played48k;
    std::vector<int16_t> out;
    const int step = kRate / rate;
    for (size_t i = 0; i + static_cast<size_t>(step) <= played48k.size(); i += static_cast<size_t>(step)) {
        int sum = 0;
        for (int k = 0; k < step; ++k) sum += played48k[i + static_cast<size_t>(k)];
        out.push_back(static_cast<int16_t>(sum / step));
    }
    return out;
}

struct CodecCase {
    const char* name;
    uint8_t codec;
    std::function<Encoded()> encode;
    double threshold;
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

// A on a handler fixture and B on a handler of its own, both logged in to one
// loopback server with the sound wiring of a program; A says it has a
// microphone, so B may hear it. Talk events are recorded as "talk h s w c".
struct TwoConnectedClients {
    TwoConnectedClients() : srv(config()), sound(&rec.events1, SoundDeviceManager::programFolder()), a(rec, 1) {
        srv.start();
        rec.events1.onTalkStatusChangeEvent = recordTalk;
    }
    ~TwoConnectedClients() {
        b.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udpB.stop();
    }
    static ServerConfig config() {
        ServerConfig cfg;
        cfg.runTimeMs = 60000;
        cfg.puzzleLevel = 20;
        cfg.firstClientId = 7;
        return cfg;
    }
    void connect() {
        uint32_t err = 0;
        b = ServerConnectionHandler::create(2, &udpB, &rec.events1, &rec.events2, &rec.events3, nullptr, nullptr,
                                            sound.playbackManager(), nullptr, 0, sound.soundDeviceManager(), nullptr,
                                            err);
        ASSERT_EQ(err, 0u);
        for (auto* h : {a.handler.get(), b.get()}) {
            ASSERT_EQ(h->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", srv.port(),
                                         h == b.get() ? "B" : "A", "", "", "", "hw", nullptr),
                      0u);
            ASSERT_TRUE(rec.waitFor("status " + std::to_string(h->getServerConnectionHandlerID()) + " 4 0"));
        }
        idA = a.handler->getClientID();
        ASSERT_EQ(a.handler->setClientSelfVariableAsInt(client_input_hardware, 1), 0u);
        a.handler->flushClientSelfUpdates(nullptr);
        ASSERT_TRUE(waitUntil([&] {
            int32_t v = 0;
            return b->getClientVariableAsInt(idA, client_input_hardware, v) == 0 && v == 1;
        }));
    }

    LoopbackServer srv;
    EventRecorder rec;
    SoundWiring sound;
    HandlerFixture a;
    UDPServer udpB{1};
    std::shared_ptr<ServerConnectionHandler> b;
    uint16_t idA = 0;
};

class TwoClients : public ::testing::TestWithParam<CodecCase> {};

TEST_P(TwoClients, VoiceOfAComesOutOfBsFilePlayback) {
    const CodecCase& c = GetParam();
    const Encoded voice = c.encode();
    voicetest::ArrivalGaps gaps;  // outlives the listener that feeds it

    TwoConnectedClients t;
    t.connect();
    if (::testing::Test::HasFatalFailure()) return;
    EventRecorder& rec = t.rec;
    HandlerFixture& a = t.a;
    std::shared_ptr<ServerConnectionHandler>& b = t.b;
    const uint16_t idA = t.idA;

    b->setIncomingVoiceObserverForTesting([&gaps](const VoicePacket& p) { gaps.note(p.getVoiceClientID()); });
    const std::string wav = tempWav(c.name);
    std::remove(wav.c_str());
    ASSERT_EQ(b->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480;frames=" +
                                                std::to_string(kPlayFrames) + ";file=" + wav),
              0u);

    // A talks at the real frame pace, then ends the transmission
    a.handler->setOwnTalkStatus(STATUS_TALKING);
    auto next = std::chrono::steady_clock::now();
    for (const auto& f : voice.frames) {
        ASSERT_EQ(a.handler->sendVoiceData(f.data(), static_cast<uint32_t>(f.size()), c.codec), 0u);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    ASSERT_EQ(a.handler->sendVoiceData(nullptr, 0, c.codec), 0u);
    a.handler->setOwnTalkStatus(STATUS_NOT_TALKING);
    const std::string stopB = "talk 2 0 0 " + std::to_string(idA);
    EXPECT_TRUE(rec.waitFor(stopB, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));

    // the device finishes its file once it has written all its frames
    EXPECT_TRUE(voicetest::waitForFinishedWav(wav, kPlayFrames * 2, 30000));
    b->closePlaybackDevice();

    const std::vector<std::string> talk = rec.eventsStartingWith("talk");
    auto count = [&](const std::string& e) { return std::count(talk.begin(), talk.end(), e); };
    voicetest::expectOneStream(talk, "talk 2 1 0 " + std::to_string(idA), stopB, gaps, idA);
    EXPECT_EQ(count("talk 1 1 0 " + std::to_string(idA)), 1) << ::testing::PrintToString(talk);
    EXPECT_EQ(count("talk 1 0 0 " + std::to_string(idA)), 1) << ::testing::PrintToString(talk);

    const std::vector<int16_t> played = atRate(readWav(wav), voice.rate);
    std::remove(wav.c_str());
    ASSERT_GT(played.size(), voice.source.size() / 2) << "the file device wrote too little";
    const double r = bestCorrelation(voice.source, played, played.size() > voice.source.size()
                                                               ? played.size() - voice.source.size() * 4 / 5
                                                               : 0);
    std::printf("[ %s ] correlation with the source: %.3f (threshold %.2f)\n", c.name, r, c.threshold);
    EXPECT_GT(r, c.threshold);

}

// A leaves while B still hears it: B shows the stop at once, and the end of
// A's stream that B's playback reports afterwards is expected, not a broken
// count (it used to log an assertion at ERROR for every such leave).
TEST(TwoClientsLeave, TalkerWhoLeavesMidStream) {
    const Encoded voice = encodeOpus(OPUS_APPLICATION_VOIP, 32000);
    voicetest::LogLines log;
    TwoConnectedClients t;
    t.connect();
    if (::testing::Test::HasFatalFailure()) return;
    EventRecorder& rec = t.rec;
    HandlerFixture& a = t.a;
    std::shared_ptr<ServerConnectionHandler>& b = t.b;
    const uint16_t idA = t.idA;
    ASSERT_EQ(b->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480"), 0u);

    // A talks until B hears it, then leaves without ending the transmission.
    const std::string startB = "talk 2 1 0 " + std::to_string(idA);
    auto heard = [&] { return !rec.eventsStartingWith(startB).empty(); };
    a.handler->setOwnTalkStatus(STATUS_TALKING);
    auto next = std::chrono::steady_clock::now();
    for (size_t f = 0; f < voice.frames.size() && !heard(); ++f) {
        ASSERT_EQ(a.handler->sendVoiceData(voice.frames[f].data(), static_cast<uint32_t>(voice.frames[f].size()), 4),
                  0u);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    ASSERT_TRUE(heard()) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    ASSERT_EQ(a.handler->stopConnection("bye"), 0u);
    EXPECT_TRUE(rec.waitFor("talk 2 0 0 " + std::to_string(idA), 15000));
    // B's playback ends the stream it still had.
    EXPECT_TRUE(waitUntil([&] { return b->getEndedTalkStreamCountForTesting() == 0; }, 15000));
    EXPECT_EQ(log.count("Assertion"), 0u);
    const std::vector<std::string> talk = rec.eventsStartingWith("talk 2 ");
    EXPECT_EQ(std::count(talk.begin(), talk.end(), "talk 2 0 0 " + std::to_string(idA)), 1)
        << ::testing::PrintToString(talk);

    b->closePlaybackDevice();
}

INSTANTIATE_TEST_SUITE_P(
    VoicePath, TwoClients,
    ::testing::Values(CodecCase{"OpusVoice", 4, [] { return encodeOpus(OPUS_APPLICATION_VOIP, 32000); }, 0.8},
                      CodecCase{"OpusMusic", 5, [] { return encodeOpus(OPUS_APPLICATION_AUDIO, 64000); }, 0.8},
                      CodecCase{"SpeexWideband", 1, [] { return encodeSpeexWideband(); }, 0.6},
                      CodecCase{"Codec3", 3, [] { return encodeCodec3(120); }, 0.8}),
    [](const ::testing::TestParamInfo<CodecCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The whole chain: A's "file" capture device reads a WAV of the signal
// followed by silence, A's preprocessor detects the voice and its end, A's
// encoder uses the channel's codec, the loopback server relays, and B's
// "file" playback device writes what B hears.
struct CaptureCase {
    const char* name;
    int codec;
    int quality;
    double threshold;
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class CapturedWav : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CapturedWav, CapturedByAComesOutOfBsFilePlayback) {
    const CaptureCase& c = GetParam();
    voicetest::ArrivalGaps gaps;  // outlives the listener that feeds it
    ServerConfig cfg;
    cfg.runTimeMs = 60000;
    cfg.puzzleLevel = 20;
    cfg.firstClientId = 7;
    ChannelSpec lobby;
    lobby.cid = 1;
    lobby.name = "Lobby";
    lobby.isDefault = true;
    lobby.codec = c.codec;
    lobby.codecQuality = c.quality;
    cfg.channels = {lobby};
    LoopbackServer srv(cfg);
    srv.start();

    EventRecorder rec;
    rec.events1.onTalkStatusChangeEvent = recordTalk;
    SoundWiring sound(&rec.events1, SoundDeviceManager::programFolder());
    UDPServer udp(2);
    std::vector<std::shared_ptr<ServerConnectionHandler>> handlers;
    for (uint64_t id : {1u, 2u}) {
        uint32_t err = 0;
        handlers.push_back(ServerConnectionHandler::create(id, &udp, &rec.events1, &rec.events2, &rec.events3, nullptr,
                                                           sound.captureManager(), sound.playbackManager(), nullptr, 0,
                                                           sound.soundDeviceManager(), nullptr, err));
        ASSERT_EQ(err, 0u);
        ASSERT_EQ(handlers.back()->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1",
                                                   srv.port(), id == 1 ? "A" : "B", "", "", "", "hw", nullptr),
                  0u);
        ASSERT_TRUE(rec.waitFor("status " + std::to_string(id) + " 4 0"));
    }
    ServerConnectionHandler& a = *handlers[0];
    ServerConnectionHandler& b = *handlers[1];
    const std::string idA = std::to_string(a.getClientID());

    // the source: the signal, then silence for the voice detection to end on
    std::vector<int16_t> source = testSignal(kRate, kFrame * kFrames);
    std::vector<int16_t> captured = source;
    captured.resize(captured.size() + kRate, 0);
    const std::string in = tempWav(std::string("in_") + c.name);
    const std::string outWav = tempWav(std::string("out_") + c.name);
    writeWav(in, captured, kRate);
    std::remove(outWav.c_str());

    b.setIncomingVoiceObserverForTesting([&gaps](const VoicePacket& p) { gaps.note(p.getVoiceClientID()); });
    ASSERT_EQ(b.openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480;frames=" +
                                               std::to_string(kPlayFrames) + ";file=" + outWav),
              0u);
    ASSERT_EQ(a.openCaptureDevice("file", "cap;period=480;file=" + in), 0u);
    // A's first packets may reach B before A's input hardware flag does and
    // arrive emptied; the correlation window starts later in the signal.
    const std::string stopA = "talk 1 0 0 " + idA, stopB = "talk 2 0 0 " + idA;
    EXPECT_TRUE(rec.waitFor(stopA, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    EXPECT_TRUE(rec.waitFor(stopB, 15000)) << ::testing::PrintToString(rec.eventsStartingWith("talk"));
    EXPECT_TRUE(voicetest::waitForFinishedWav(outWav, kPlayFrames * 2, 30000));
    a.closeCaptureDevice();
    b.closePlaybackDevice();

    const std::vector<std::string> talk = rec.eventsStartingWith("talk");
    auto count = [&](const std::string& e) { return std::count(talk.begin(), talk.end(), e); };
    EXPECT_EQ(count("talk 1 1 0 " + idA), 1) << ::testing::PrintToString(talk);
    EXPECT_EQ(count(stopA), 1) << ::testing::PrintToString(talk);
    voicetest::expectOneStream(talk, "talk 2 1 0 " + idA, stopB, gaps, a.getClientID());

    const int codecRate = c.codec == 1 ? 16000 : kRate;
    const std::vector<int16_t> played = atRate(readWav(outWav), codecRate);
    std::remove(outWav.c_str());
    std::remove(in.c_str());
    const std::vector<int16_t> reference = atRate(source, codecRate);
    ASSERT_GT(played.size(), reference.size() / 2) << "the file device wrote too little";
    const double r = bestCorrelation(reference, played,
                                     played.size() > reference.size() ? played.size() - reference.size() * 4 / 5
                                                                      : 0);
    std::printf("[ captured %s ] correlation with the source: %.3f (threshold %.2f)\n", c.name, r, c.threshold);
    EXPECT_GT(r, c.threshold);

    handlers.clear();
    ServerConnectionHandler::waitForDeferredDestruction();
    udp.stop();
}

INSTANTIATE_TEST_SUITE_P(VoicePath, CapturedWav,
                         ::testing::Values(CaptureCase{"OpusVoice", 4, 6, 0.7}, CaptureCase{"OpusMusic", 5, 6, 0.7},
                                           CaptureCase{"SpeexWideband", 1, 7, 0.5},
                                           CaptureCase{"Codec3", 3, 6, 0.7}),
                         [](const ::testing::TestParamInfo<CaptureCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// In local test mode the own voice goes to the own playback instead of the
// network, even without a connection.
TEST(LocalTestMode, OwnVoiceComesOutOfTheOwnPlayback) {
    const Encoded voice = encodeOpus(OPUS_APPLICATION_VOIP, 32000);
    EventRecorder rec;
    SoundWiring sound(&rec.events1, SoundDeviceManager::programFolder());
    UDPServer udp(1);
    uint32_t err = 0;
    std::shared_ptr<ServerConnectionHandler> h = ServerConnectionHandler::create(
        1, &udp, &rec.events1, &rec.events2, &rec.events3, nullptr, sound.captureManager(), sound.playbackManager(),
        nullptr, 0, sound.soundDeviceManager(), nullptr, err);
    ASSERT_EQ(err, 0u);
    const std::string wav = tempWav("localtest");
    std::remove(wav.c_str());
    ASSERT_EQ(h->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480;frames=" +
                                                std::to_string(kPlayFrames) + ";file=" + wav),
              0u);
    ASSERT_EQ(h->sendVoiceData(voice.frames[0].data(), static_cast<uint32_t>(voice.frames[0].size()), 4), 0x0702u);
    h->setLocalTestMode(true);
    auto next = std::chrono::steady_clock::now();
    for (const auto& f : voice.frames) {
        ASSERT_EQ(h->sendVoiceData(f.data(), static_cast<uint32_t>(f.size()), 4), 0u);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    ASSERT_EQ(h->sendVoiceData(nullptr, 0, 4), 0u);
    EXPECT_TRUE(voicetest::waitForFinishedWav(wav, kPlayFrames * 2, 30000));
    h->closePlaybackDevice();
    const std::vector<int16_t> played = readWav(wav);
    std::remove(wav.c_str());
    ASSERT_GT(played.size(), voice.source.size() / 2);
    const double r = bestCorrelation(voice.source, played, played.size());
    std::printf("[ local test ] correlation with the source: %.3f (threshold 0.80)\n", r);
    EXPECT_GT(r, 0.8);
    h.reset();
    ServerConnectionHandler::waitForDeferredDestruction();
    udp.stop();
}

}  // namespace
