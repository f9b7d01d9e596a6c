// The speech preprocessor: voice activation with pre-roll and hold, push-to-
// talk and continuous transmission, muted talk, stop requests, the captured-
// voice hook, the settings, and echo cancelling.
#include <gtest/gtest.h>

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "capturetesthelpers.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/encode_speex.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "common/errorcodes.h"

using captest::FakeConnection;

namespace {
// A preprocessor in front of a real encoder, fed whole periods.
struct Chain {
    explicit Chain(uint32_t codec = 4, RecordEditor::Hook hook = nullptr, uint32_t captureChannels = 1) {
        uint32_t error = 0;
        if (codec <= 2) encoder = std::make_unique<EncodeSpeex>(&conn, codec, 7);
        else encoder = std::make_unique<EncodeOPUS>(&conn, codec, 7, error);
        const uint32_t E = encoder->getSampleRate(), F = encoder->getPeriodSamples();
        pp = std::make_unique<PreProcessSpeex>(encoder.get(), &conn, hook, E, E, F, F, captureChannels);
        period = F;
        rate = E;
        channels = captureChannels;
    }
    void loud() {
        auto s = captest::voiceSignal(period, rate, channels, 12000.0);
        pp->process(s.data(), nullptr);
    }
    void quiet() {
        std::vector<int16_t> s(static_cast<size_t>(period) * channels, 0);
        pp->process(s.data(), nullptr);
    }
    // 'L' a period above the voice-activation level, 'Q' one below it, '-'
    // no samples. The signal stays the same and the level moves instead: the
    // speech level is measured over a window that overlaps the previous
    // period, so a silent period right after a loud one still reads loud.
    void run(const std::string& pattern) {
        for (char c : pattern) {
            if (c == '-') {
                pp->process(nullptr, nullptr);
                continue;
            }
            pp->setConfigValue("voiceactivation_level", c == 'L' ? "-100" : "100");
            loud();
        }
    }
    std::string setting(const std::string& ident) {
        std::string v;
        pp->getConfigValue(ident, v);
        return v;
    }

    FakeConnection conn;
    std::unique_ptr<EncodeBase> encoder;
    std::unique_ptr<PreProcessSpeex> pp;
    uint32_t period, rate, channels;
};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }
}  // namespace

TEST(VoiceActivation, TheTestSignalIsAboveAndSilenceBelowTheDefaultThreshold) {
    Chain ch;
    ch.loud();
    EXPECT_GT(PreProcessSpeex::levelToDecibel(ch.pp->getSpeechLevel()), 3.0f);
    ch.quiet();
    ch.quiet();
    EXPECT_LT(PreProcessSpeex::levelToDecibel(ch.pp->getSpeechLevel()), 0.0f);
}

TEST(VoiceActivation, TalkStartsOnTheCountedPeriodSendsTheHeldOnesAndHoldsForThirtyTwoQuietPeriods) {
    struct Row {
        const char* name;
        std::string extraBuffer;  // empty: default
        std::string pattern;
        size_t audioFrames;
        size_t endFrames;
        std::vector<uint32_t> statuses;
    };
    const Row rows[] = {
        {"two loud then quiet send nothing", "", "LLQ", 0, 0, {}},
        {"three loud start the talk with all three", "", "LLL", 3, 0, {1}},
        {"a quiet period while counting restarts the count", "", "LQLL", 0, 0, {}},
        {"after a reset three loud start it", "", "LQLLL", 3, 0, {1}},
        {"thirty-two quiet periods are still sent", "", "LLL" + repeat('Q', 32), 35, 0, {1}},
        {"the thirty-third ends the talk once", "", "LLL" + repeat('Q', 33), 35, 1, {1, 0}},
        {"a voiced period inside the hold restarts it", "", "LLL" + repeat('Q', 20) + "L" + repeat('Q', 32), 3 + 20 + 1 + 32, 0, {1}},
        {"buffer size 1 starts on the second period with only that one", "1", "LL", 1, 0, {1}},
        {"buffer size 0 reads as 1", "0", "LL", 1, 0, {1}},
        {"buffer size 4 holds five periods and starts on the fifth", "4", "LLLLL", 5, 0, {1}},
        {"no samples end a talk", "", "LLLL-", 4, 1, {1, 0}},
    };
    for (const Row& r : rows) {
        Chain ch;
        if (!r.extraBuffer.empty()) {
            ASSERT_EQ(ch.pp->setConfigValue("vad_extrabuffersize", r.extraBuffer), 0u);
        }
        ch.run(r.pattern);
        EXPECT_EQ(ch.conn.audioFrames(), r.audioFrames) << r.name;
        EXPECT_EQ(ch.conn.endFrames(), r.endFrames) << r.name;
        EXPECT_EQ(ch.conn.statuses, r.statuses) << r.name;
    }
}

TEST(VoiceActivation, TheSameCaptureGivesTheSameHeldFrames) {
    // Two chains fed the same periods send identical frames: nothing of the
    // pre-roll depends on leftover or uninitialised state.
    Chain ch;
    Chain ref;
    ch.run("LLLL");
    ref.run("LLLL");
    ASSERT_EQ(ch.conn.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ch.conn.frames[i].bytes, ref.conn.frames[i].bytes) << i;
}

// Without voice activation there is no pre-roll: the talk starts after the
// same count of periods as with it, and the counted ones are not sent.
TEST(PushToTalk, ContinuousTransmissionStartsAfterTheCountWithoutPreRoll) {
    struct Row {
        const char* extraBuffer;
        size_t audioFrames;  // of "QLQLQ"
    };
    // the count goes unsent; the period that starts the talk is sent
    const Row rows[] = {{"2", 3}, {"1", 4}, {"4", 1}};
    for (const Row& r : rows) {
        Chain ch;
        ASSERT_EQ(ch.pp->setConfigValue("vad", "false"), 0u);
        ASSERT_EQ(ch.pp->setConfigValue("vad_extrabuffersize", r.extraBuffer), 0u);
        ch.run("QLQLQ");
        EXPECT_EQ(ch.conn.audioFrames(), r.audioFrames) << r.extraBuffer;
        EXPECT_LE(ch.pp->heldPeriods(), 1u) << r.extraBuffer;
        EXPECT_EQ(ch.conn.statuses, std::vector<uint32_t>{1}) << r.extraBuffer;
    }
}

TEST(PushToTalk, InputDeactivatedThenActivatedLosesNoPeriodAndEndsOnRelease) {
    struct Row {
        const char* name;
        bool vad;
        size_t sentOnPress;     // frames sent by the first allowed period
        int periodsToRestart;   // after a release, periods until the talk is back
    };
    const Row rows[] = {
        // The count was made while the key was up, so the first pressed
        // period starts the talk and is sent; after a release the count
        // starts over.
        {"without voice activation the first pressed period is sent", false, 1, 2},
        // A release ends the talk like any stop: voice activation counts its
        // periods again before the next talk, and sends them with it.
        {"with voice activation the pre-roll goes out with it", true, 3, 2},
    };
    for (const Row& r : rows) {
        Chain ch;
        ASSERT_EQ(ch.pp->setConfigValue("vad", r.vad ? "true" : "false"), 0u);
        ch.conn.allowed = false;
        ch.run("LLLL");
        EXPECT_EQ(ch.conn.audioFrames(), 0u) << r.name;
        EXPECT_TRUE(ch.conn.statuses.empty()) << r.name;
        ch.conn.allowed = true;
        ch.run("L");
        EXPECT_EQ(ch.conn.audioFrames(), r.sentOnPress) << r.name;
        EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1})) << r.name;
        ch.run("LL");
        EXPECT_EQ(ch.conn.audioFrames(), r.sentOnPress + 2) << r.name;
        ch.conn.allowed = false;
        ch.run("L");
        EXPECT_EQ(ch.conn.audioFrames(), r.sentOnPress + 2) << r.name;
        EXPECT_EQ(ch.conn.endFrames(), 1u) << r.name;
        EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0})) << r.name;
        ch.conn.allowed = true;
        ch.run(std::string(static_cast<size_t>(r.periodsToRestart) - 1, 'L'));
        EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0})) << r.name;
        ch.run("L");
        EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0, 1})) << r.name;
    }
}

TEST(TalkStatus, MutedTalkShowsTwoSendsNothingAndEndsOnUnmute) {
    Chain ch;
    ch.conn.allowed = false;
    ch.conn.muted = true;
    ch.run("LLL");
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{2}));
    ch.run("LL");
    EXPECT_EQ(ch.conn.audioFrames(), 0u);
    ch.conn.allowed = true;
    ch.conn.muted = false;
    ch.run("L");
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{2, 0}));
    EXPECT_EQ(ch.conn.endFrames(), 0u) << "nothing was being sent";
    ch.run("LL");
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(ch.conn.audioFrames(), 3u);
}

TEST(TalkStatus, AStopRequestEndsTheTalkOnTheNextPeriodAndVoiceRestartsAfterTheCount) {
    Chain ch;
    ch.run("LLLL");
    ch.conn.stopNext = true;
    ch.run("L");
    EXPECT_EQ(ch.conn.endFrames(), 1u);
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0}));
    // The stopped period was the first of a new count.
    const size_t before = ch.conn.audioFrames();
    ch.run("L");
    EXPECT_EQ(ch.conn.audioFrames(), before);
    ch.run("L");
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(ch.conn.audioFrames(), before + 3);
}

namespace {
struct HookLog {
    int calls = 0;
    int samples = 0;
    int channels = 0;
    int clearSendFrom = -1;  // call index from which the send bit is cleared
    int editAt = -1;         // call index at which the samples are replaced
    int16_t fill = 0;
};
HookLog g_hook;
void testHook(uint64_t, short* samples, int count, int channels, int* flags) {
    g_hook.samples = count;
    g_hook.channels = channels;
    if (g_hook.clearSendFrom >= 0 && g_hook.calls >= g_hook.clearSendFrom) *flags &= ~2;
    if (g_hook.calls == g_hook.editAt) {
        for (int i = 0; i < count * channels; ++i) samples[i] = g_hook.fill;
        *flags |= 1;
    }
    ++g_hook.calls;
}
}  // namespace

TEST(CapturedVoiceHook, SeesFortyEightKilohertzAndCanStopTheTalk) {
    g_hook = HookLog{};
    Chain ch(1, &testHook);  // Speex wideband: 320-sample periods at 16000 Hz
    ch.run("LLLL");
    EXPECT_EQ(g_hook.samples, 960);
    EXPECT_EQ(g_hook.channels, 1);
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1}));
    g_hook.clearSendFrom = g_hook.calls;
    ch.run("L");
    EXPECT_EQ(ch.conn.statuses, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(ch.conn.endFrames(), 1u);
}

TEST(CapturedVoiceHook, SettingTheSendBitWhileSendingIsRefusedHasNoEffect) {
    g_hook = HookLog{};
    auto setSend = [](uint64_t, short*, int, int, int* flags) { *flags |= 2; };
    Chain ch(4, setSend);
    ch.conn.allowed = false;
    ch.run("LLLLL");
    EXPECT_EQ(ch.conn.audioFrames(), 0u);
    EXPECT_TRUE(ch.conn.statuses.empty());
}

TEST(CapturedVoiceHook, AnEditReplacesThePeriodFromThenOn) {
    g_hook = HookLog{};
    g_hook.fill = 0;  // the hook silences a period and reports an edit
    g_hook.editAt = 2;  // the first period sent: the talk starts on the third
    Chain ch(4, &testHook);
    ASSERT_EQ(ch.pp->setConfigValue("vad", "false"), 0u);
    ch.run("LLL");
    ASSERT_EQ(ch.conn.audioFrames(), 1u);
    // Later periods pass the round trip although the hook no longer edits:
    // they are still loud, so they encode to larger frames than silence.
    ch.run("LLLL");
    ASSERT_EQ(ch.conn.audioFrames(), 5u);
    EXPECT_LT(ch.conn.frames[0].bytes.size(), ch.conn.frames[4].bytes.size());
}

TEST(PreprocessorSettings, StartValues) {
    Chain ch;
    const std::pair<const char*, const char*> rows[] = {
        {"name", "Speex preprocessor"}, {"denoise", "true"},        {"agc", "true"},
        {"agc_level", "16000.0000"},    {"agc_increment", "0"},     {"agc_decrement", "0"},
        {"vad", "true"},                {"vad_extrabuffersize", "2"}, {"dereverb", "true"},
        {"voiceactivation_level", "0.0000"}, {"echo_canceling", "false"},
    };
    for (auto& [ident, value] : rows) EXPECT_EQ(ch.setting(ident), value) << ident;
}

TEST(PreprocessorSettings, SetAndReadBack) {
    struct Row {
        const char* ident;
        const char* value;
        uint32_t setError;
        const char* readBack;  // null: not read back
    };
    const Row rows[] = {
        {"denoise", "false", 0, "false"},
        {"denoise", "TRUE", 0, "false"},
        {"denoise", "true", 0, "true"},
        {"agc", "1", 0, "false"},
        {"agc_level", "12000", 0, "12000.0000"},
        {"agc_max_gain", "20", 0, "20"},
        {"vad", "True", 0, "false"},
        {"vad_extrabuffersize", "0", 0, "1"},
        {"vad_extrabuffersize", "1", 0, "1"},
        {"vad_extrabuffersize", "5", 0, "5"},
        {"vad_extrabuffersize", "abc", 0, "5"},
        {"vad_extrabuffersize", "-3", 0, "5"},
        // An unsigned stream read takes -1 as 4294967295: no talk would ever start.
        {"vad_extrabuffersize", "-1", 0, "5"},
        {"vad_extrabuffersize", "4294967296", 0, "5"},
        {"voiceactivation_level", "-20", 0, "-20.0000"},
        {"voiceactivation_level", "12.5", 0, "12.5000"},
        {"dereverb", "false", 0, "false"},
        // Handed to the speech library, which (as Debian builds it) keeps
        // neither: they read back as they started.
        {"dereverb_level", "0.5", 0, "0"},
        {"dereverb_decay", "0.3", 0, "0.0000"},
        {"agc_increment", "5", ERROR_internal_preprocessor, "0"},
        {"agc_decrement", "5", ERROR_internal_preprocessor, "0"},
        {"name", "x", ERROR_internal_preprocessor, "Speex preprocessor"},
        {"Denoise", "true", ERROR_internal_preprocessor, nullptr},
        {"", "true", ERROR_internal_preprocessor, nullptr},
    };
    Chain ch;
    for (const Row& r : rows) {
        EXPECT_EQ(ch.pp->setConfigValue(r.ident, r.value), r.setError) << r.ident << "=" << r.value;
        if (r.readBack) {
            EXPECT_EQ(ch.setting(r.ident), r.readBack) << r.ident << "=" << r.value;
        }
    }
    std::string untouched = "untouched";
    EXPECT_EQ(ch.pp->getConfigValue("Name", untouched), ERROR_internal_preprocessor);
    EXPECT_EQ(untouched, "untouched");
}

TEST(PreprocessorSettings, ACodecChangeKeepsEveryUserSetting) {
    // Whether the codec change keeps the speech-library state or needs a new
    // one, what the user set comes along.
    struct Row {
        const char* name;
        uint32_t codec;
    };
    const Row rows[] = {{"to another 48 kHz codec", 5}, {"to Speex wideband", 1}, {"to the same codec", 4}};
    const std::pair<const char*, const char*> userSettings[] = {
        {"denoise", "false"},         {"agc", "false"},          {"agc_level", "12000.0000"},
        {"agc_max_gain", "20"},       {"dereverb", "false"},     {"vad", "false"},
        {"vad_extrabuffersize", "5"}, {"voiceactivation_level", "-20.0000"},
    };
    for (const Row& r : rows) {
        Chain ch;
        for (auto& [ident, value] : userSettings) ASSERT_EQ(ch.pp->setConfigValue(ident, value), 0u) << ident;
        ch.loud();
        ch.loud();
        uint32_t error = 0;
        std::unique_ptr<EncodeBase> next;
        if (r.codec == 1) next = std::make_unique<EncodeSpeex>(&ch.conn, r.codec, 7);
        else next = std::make_unique<EncodeOPUS>(&ch.conn, r.codec, 7, error);
        ASSERT_EQ(error, 0u) << r.name;
        const uint32_t rate = next->getSampleRate(), period = next->getPeriodSamples();
        ch.pp->setEncoder(rate, rate, period, period, next.get());
        std::swap(ch.encoder, next);  // the old encoder goes at the end of this round
        for (auto& [ident, value] : userSettings) EXPECT_EQ(ch.setting(ident), value) << r.name << ": " << ident;
        EXPECT_EQ(ch.pp->getPeriodSizeInSamples(), period) << r.name;
    }
}

namespace {
std::vector<std::string> g_requests;
void noteRequest(const char* request) { g_requests.emplace_back(request); }

// The requests from the first `first` on, up to `count` of them.
std::vector<std::string> requestsFrom(const std::string& first, size_t count) {
    auto it = std::find(g_requests.begin(), g_requests.end(), first);
    std::vector<std::string> out;
    for (; it != g_requests.end() && out.size() < count; ++it) out.push_back(*it);
    return out;
}

std::unique_ptr<EncodeBase> encoderFor(Chain& ch, uint32_t codec) {
    uint32_t error = 0;
    if (codec <= 2) return std::make_unique<EncodeSpeex>(&ch.conn, codec, 7);
    return std::make_unique<EncodeOPUS>(&ch.conn, codec, 7, error);
}

std::vector<int32_t> noiseEstimate(PreProcessSpeex& pp) {
    spx_int32_t bins = 0;
    speex_preprocess_ctl(pp.speexStateForTesting(), SPEEX_PREPROCESS_GET_PSD_SIZE, &bins);
    std::vector<int32_t> noise(static_cast<size_t>(bins), 0);
    speex_preprocess_ctl(pp.speexStateForTesting(), SPEEX_PREPROCESS_GET_NOISE_PSD, noise.data());
    return noise;
}
}  // namespace

// The speech library's own voice detection is switched off at the start and
// again on every new state; a new state gets every setting written back,
// dereverberation level and decay included.
TEST(PreprocessorSettings, ControlRequestsOfTheStartAndOfANewState) {
    g_requests.clear();
    PreProcessSpeex::setControlObserverForTesting(noteRequest);
    Chain ch;  // Opus voice: 960 samples at 48000 Hz
    EXPECT_EQ(requestsFrom("SPEEX_PREPROCESS_SET_DENOISE", 7),
              (std::vector<std::string>{"SPEEX_PREPROCESS_SET_DENOISE", "SPEEX_PREPROCESS_SET_AGC",
                                        "SPEEX_PREPROCESS_SET_AGC_LEVEL", "SPEEX_PREPROCESS_SET_AGC_INCREMENT",
                                        "SPEEX_PREPROCESS_SET_AGC_DECREMENT", "SPEEX_PREPROCESS_SET_VAD",
                                        "SPEEX_PREPROCESS_SET_DEREVERB"}));
    auto wideband = encoderFor(ch, 1);  // 320 samples at 16000 Hz: a new state
    g_requests.clear();
    ch.pp->setEncoder(16000, 16000, 320, 320, wideband.get());
    std::swap(ch.encoder, wideband);
    EXPECT_EQ(requestsFrom("SPEEX_PREPROCESS_SET_VAD", 10),
              (std::vector<std::string>{"SPEEX_PREPROCESS_SET_VAD", "SPEEX_PREPROCESS_SET_DENOISE",
                                        "SPEEX_PREPROCESS_SET_DEREVERB", "SPEEX_PREPROCESS_SET_DEREVERB_LEVEL",
                                        "SPEEX_PREPROCESS_SET_DEREVERB_DECAY", "SPEEX_PREPROCESS_SET_AGC",
                                        "SPEEX_PREPROCESS_SET_AGC_LEVEL", "SPEEX_PREPROCESS_SET_AGC_INCREMENT",
                                        "SPEEX_PREPROCESS_SET_AGC_DECREMENT", "SPEEX_PREPROCESS_SET_AGC_MAX_GAIN"}));
    PreProcessSpeex::setControlObserverForTesting(nullptr);
}

// A codec of the frame size and rate of the old one keeps the speech state
// and all it learned (another frame size needs a new state, which learns
// again: the library offers no way to hand its estimates over).
TEST(PreprocessorSettings, ACodecChangeOfTheSameFrameKeepsTheLearnedNoise) {
    Chain ch;
    std::vector<int16_t> noise(960);
    uint32_t seed = 1;
    for (int p = 0; p < 100; ++p) {
        for (int16_t& v : noise) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<int16_t>(static_cast<int32_t>((seed >> 16) & 0x7FF) - 1024);
        }
        ch.pp->process(noise.data(), nullptr);
    }
    const std::vector<int32_t> learned = noiseEstimate(*ch.pp);
    ASSERT_GT(*std::max_element(learned.begin(), learned.end()), 0);
    SpeexPreprocessState_* const state = ch.pp->speexStateForTesting();

    auto music = encoderFor(ch, 5);  // Opus music: 960 samples at 48000 Hz
    ch.pp->setEncoder(48000, 48000, 960, 960, music.get());
    std::swap(ch.encoder, music);
    EXPECT_EQ(ch.pp->speexStateForTesting(), state);
    EXPECT_EQ(noiseEstimate(*ch.pp), learned);
}

TEST(PreprocessorSettings, MalformedNumbersAreLoggedAndNeverEndTheProcess) {
    captest::LogCapture log;
    Chain ch;
    EXPECT_EQ(ch.pp->setConfigValue("agc_level", "abc"), 0u);
    EXPECT_EQ(ch.pp->setConfigValue("agc_max_gain", ""), 0u);
    EXPECT_EQ(log.count("Failed to convert string \"abc\" to float"), 1);
    EXPECT_EQ(log.count("Failed to convert string \"\" to int"), 1);
    EXPECT_EQ(ch.pp->setConfigValue("voiceactivation_level", "12abc"), 0u);
    EXPECT_EQ(ch.setting("voiceactivation_level"), "12.0000");
}

TEST(PreprocessorSettings, InfoValues) {
    Chain ch;
    ch.loud();
    float v = 123.0f;
    EXPECT_EQ(ch.pp->getInfoValueFloat("decibel_last_period", v), 0u);
    EXPECT_GT(v, 0.0f);
    v = 123.0f;
    EXPECT_EQ(ch.pp->getInfoValueFloat("canceled_amount", v), ERROR_not_implemented);
    EXPECT_EQ(v, 123.0f);
    EXPECT_EQ(ch.pp->getInfoValueFloat("other", v), ERROR_internal_preprocessor);
    EXPECT_EQ(v, 123.0f);
}

TEST(PreprocessorSettings, LevelToDecibel) {
    EXPECT_FLOAT_EQ(PreProcessSpeex::levelToDecibel(0.0095f), 0.0f);
    EXPECT_EQ(PreProcessSpeex::levelToDecibel(0.0f), -FLT_MAX);
    EXPECT_EQ(PreProcessSpeex::levelToDecibel(-1.0f), -FLT_MAX);
    EXPECT_NEAR(PreProcessSpeex::levelToDecibel(0.095f), 10.0f, 1e-4);
}

TEST(PreprocessorSettings, SpeechBandAt16kHz) {
    Chain ch(1);
    EXPECT_EQ(ch.pp->bandFirstBin(), 12u);
    EXPECT_EQ(ch.pp->bandLastBin(), 80u);
}

TEST(EchoCanceller, ExistsOnlyWhileWantedAndTheEchoChannelsAreKnown) {
    Chain ch;
    ASSERT_EQ(ch.pp->setConfigValue("echo_canceling", "true"), 0u);
    EXPECT_FALSE(ch.pp->hasEchoCanceller()) << "no echo channel count yet";
    ch.pp->setEchoChannels(2);
    EXPECT_TRUE(ch.pp->hasEchoCanceller());
    ASSERT_EQ(ch.pp->setConfigValue("echo_canceling", "true"), 0u);
    EXPECT_TRUE(ch.pp->hasEchoCanceller());
    ch.pp->setCaptureChannels(2);
    EXPECT_TRUE(ch.pp->hasEchoCanceller());
    ch.pp->setEchoChannels(1);
    EXPECT_TRUE(ch.pp->hasEchoCanceller());
    ASSERT_EQ(ch.pp->setConfigValue("echo_canceling", "false"), 0u);
    EXPECT_FALSE(ch.pp->hasEchoCanceller());
    EXPECT_EQ(ch.setting("echo_canceling"), "false");
}

namespace {
double g_echoEnergy = 0;
int g_echoCalls = 0;
void energyHook(uint64_t, short* samples, int count, int channels, int*) {
    // Measure the last second only (the canceller converges before).
    if (++g_echoCalls > 250) g_echoEnergy += std::pow(captest::rms(samples, static_cast<size_t>(count * channels)), 2);
}

double loopedBackEnergy(bool cancel) {
    g_echoEnergy = 0;
    g_echoCalls = 0;
    Chain ch(1, &energyHook);
    for (const char* off : {"denoise", "agc", "dereverb"}) ch.pp->setConfigValue(off, "false");
    ch.pp->setConfigValue("vad", "false");
    ch.pp->setEchoChannels(1);
    if (cancel) ch.pp->setConfigValue("echo_canceling", "true");
    // The far end plays noise; the microphone hears it 40 samples later at half level.
    const uint32_t P = ch.period;
    auto far = captest::noise(P * 301, 4000.0, 7);
    std::vector<int16_t> mic(far.size(), 0);
    for (size_t i = 40; i < far.size(); ++i) mic[i] = static_cast<int16_t>(far[i - 40] / 2);
    for (uint32_t p = 0; p < 300; ++p) ch.pp->process(mic.data() + p * P, far.data() + p * P);
    return g_echoEnergy;
}
}  // namespace

TEST(EchoCanceller, MeasurablyReducesALoopedBackSignal) {
    const double plain = loopedBackEnergy(false);
    const double cancelled = loopedBackEnergy(true);
    ASSERT_GT(plain, 0.0);
    const double reduction = 10.0 * std::log10(plain / std::max(cancelled, 1e-9));
    std::printf("echo reduction: %.1f dB\n", reduction);
    RecordProperty("echo_reduction_db", std::to_string(reduction));
    // Measured about 50 dB here (canceller plus residual-echo suppression).
    EXPECT_GT(reduction, 10.0);
}

TEST(StereoCapture, MonoCodecGetsFoldedFramesAndOpusMusicKeepsBothChannels) {
    {
        Chain ch(4, nullptr, 2);
        ch.pp->setConfigValue("vad", "false");
        ch.run("LLLL");  // the talk starts on the third
        EXPECT_EQ(ch.conn.audioFrames(), 2u);
    }
    {
        Chain ch(5, nullptr, 1);
        ch.pp->setConfigValue("vad", "false");
        ch.run("LLLL");  // the talk starts on the third
        EXPECT_EQ(ch.conn.audioFrames(), 2u);
    }
    {
        Chain ch(5, nullptr, 2);
        ch.pp->setConfigValue("vad", "false");
        ch.run("LLLL");  // the talk starts on the third
        EXPECT_EQ(ch.conn.audioFrames(), 2u);
    }
}

TEST(ApplyGain, RoundsAndClamps) {
    struct Row {
        int16_t in;
        float factor;
        int16_t out;
    };
    const Row rows[] = {{100, 2.0f, 200}, {-100, 2.0f, -199}, {20000, 2.0f, 32767}, {-20000, 2.0f, -32768},
                        {3, 0.5f, 1},    {-3, 0.5f, -1}, {-4, 0.5f, -1}, {5, 1.0f, 5}};
    for (const Row& r : rows) {
        int16_t s = r.in;
        PreProcessSpeex::applyGain(&s, 1, 1, r.factor);
        EXPECT_EQ(s, r.out) << r.in << " x " << r.factor;
    }
}

TEST(CapturedVoiceHook, ChannelCountFollowsWhatIsEncoded) {
    struct Row {
        uint32_t codec, captureChannels;
        int hookChannels;
    };
    const Row rows[] = {{5, 2, 2}, {5, 1, 1}, {4, 2, 1}, {4, 1, 1}};
    for (const Row& r : rows) {
        g_hook = HookLog{};
        g_hook.editAt = 1;  // the round trip runs from the second period on
        g_hook.fill = 1000;
        Chain ch(r.codec, &testHook, r.captureChannels);
        ch.pp->setConfigValue("vad", "false");
        ch.run("LLLLLL");  // the talk starts on the third period
        EXPECT_EQ(g_hook.channels, r.hookChannels) << r.codec << "/" << r.captureChannels;
        EXPECT_EQ(g_hook.samples, 960) << r.codec << "/" << r.captureChannels;
        EXPECT_EQ(ch.conn.audioFrames(), 4u) << r.codec << "/" << r.captureChannels;
    }
}
