// The connection playback: records, senders, settings, waves, the playback pass and the decoder registry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <thread>
#include <atomic>
#include <string>
#include <unistd.h>

#include "client/clientlib/sound/playback/decode.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/resamplestage.h"
#include "client/clientlib/sound/playback/sendercontext.h"
#include "client/clientlib/sound/playback/senderdata.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "client/clientlib/sound/playback/waveplaydata.h"
#include "common/genericringbuffer.h"
#include "common/time/customtime.h"
#include "playbacktesthelpers.h"

namespace {
using namespace pbtest;
namespace pe = playback_error;

// The layout is a function-local static built from mask 0x3, so it has two speaker channels.
// Callers may keep the returned reference for the whole run, since the object is built once and
// outlives the tests.
const SpeakerChannelInfo& stereoLayout() {
    static const SpeakerChannelInfo layout(0x3);
    return layout;
}

// Playback without its thread; the test runs the passes.
struct PlaybackFixture : ::testing::Test {
    // Declared first so that it is in place before the playback and the decode manager are
    // constructed and is destroyed after them. Tests count log lines from it, including lines
    // written while the other members start up.
    LogCapture log;
    GenericPlayback playback{PlaybackHooks{}, false};
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(5);
    // Built with the address of the playback above and therefore declared after it: members are
    // destroyed in reverse order, so the manager goes away while the playback still exists.
    DecodeManager decodes{&playback, false, true};
    // State shared by the fake readers that the factory creates. It records their reads as pairs
    // of start frame and frame count, and it can hold back their work when `deferred` is set.
    std::shared_ptr<FakeWaveReader::Shared> waves = std::make_shared<FakeWaveReader::Shared>();
    // One name per process: the same test may run in another build at the same time.
    std::filesystem::path waveFile = std::filesystem::temp_directory_path() /
                                     ("pbtest_wave_placeholder_" + std::to_string(::getpid()) + ".wav");

    void SetUp() override {
        // The playback and the manager point at each other: the manager took the playback in its
        // constructor, and this call closes the circle before the first connection is registered.
        playback.setDecodeManager(&decodes);
        ASSERT_EQ(playback.registerDevice(handler), 0u);
        // The wave starts need a path that exists. The content does not matter to tests that
        // install a fake reader, because the samples then come from the factory and not from this
        // file.
        std::ofstream(waveFile) << "x";
    }
    void TearDown() override {
        // Unregistering here, while handler, manager and playback are all still alive, lets stop
        // callbacks for leftover senders reach a live handler before the members are destroyed.
        playback.unregisterDevice(handler.get());
        std::filesystem::remove(waveFile);
    }
    // Pulls one 20 ms stereo buffer of the connection mix.
    std::vector<int16_t> pull(uint32_t* maskOut = nullptr, int32_t frames = 960) {
        // Interleaved 16-bit stereo: 960 frames need 1920 samples, which is 20 ms at 48 kHz. The
        // buffer starts as silence, so a fill that mixes nothing in reads as zeros.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
        uint32_t mask = 0;
        // EXPECT is used because the helper returns a value, and the ASSERT macros compile only in
        // functions returning void. After a failure the caller still gets the buffer.
        EXPECT_EQ(playback.fillConnectionBuffer(handler.get(), out.data(), frames, 2, nullptr, &mask, stereoLayout()),
                  0u);
        if (maskOut) *maskOut = mask;
        return out;
    }
    // Looks the record up again on each call and returns a shared pointer, so the record stays
    // alive for the expression that uses it.
    std::shared_ptr<SenderContext> record() { return playback.findSenderContext(handler.get()); }
    // Installs a factory whose readers deliver these samples under this header. It replaces the
    // former factory, so it affects waves started afterwards; a wave already playing keeps the
    // reader it was given.
    void useWave(std::vector<int16_t> samples, uint32_t channels, uint32_t rate, uint32_t mask = 0) {
        auto shared = waves;
        // The factory is called after this function has returned, so it owns copies of the samples
        // and a shared pointer to the read log and refers to no local variable.
        playback.setWaveReaderFactory([shared, samples, channels, rate, mask](const std::string&) {
            return std::make_unique<FakeWaveReader>(shared, samples, channels, rate, mask);
        });
    }
};

// ---------------------------------------------------------------- conversions
TEST(PlaybackConversions, DeciBellTable) {
    LogCapture log;
    struct DbCase {
        float dB;
        uint32_t error;
        float volume;
    };
    // The expected values follow 10^(dB/20): 30 dB gives 31.6228 and -6 dB gives 0.50119. At -40
    // dB and below, minus infinity included, the result is exactly 0, while -39.9 dB still gives
    // about 0.0101. Above 30 dB, and for NaN, the value is refused with 0x605.
    const DbCase cases[] = {{30.0f, 0, 31.6228f}, {30.5f, 0x605, -1}, {-40.0f, 0, 0.0f},
                            {-39.9f, 0, 0.0101f}, {0.0f, 0, 1.0f},    {-6.0f, 0, 0.50119f},
                            {NAN, 0x605, -1},     {INFINITY, 0x605, -1}, {-INFINITY, 0, 0.0f}};
    for (const auto& c : cases) {
        // The starting value of -1 is no possible volume. Rows that expect -1 prove that a refused
        // conversion leaves the output untouched.
        float v = -1;
        EXPECT_EQ(GenericPlayback::deciBellToVolume(c.dB, &v), c.error) << c.dB;
        EXPECT_NEAR(v, c.volume, 1e-4) << c.dB;
    }
    EXPECT_EQ(log.count("deciBellToVolume invalid value 30.5"), 1);
    // The way back has a floor: silence maps to -40 dB and not to minus infinity, which matches
    // the lower limit of the forward conversion.
    EXPECT_FLOAT_EQ(GenericPlayback::volumeToDeciBell(0.0f), -40.0f);
    EXPECT_NEAR(GenericPlayback::volumeToDeciBell(0.5f), -6.0206f, 1e-3);
    // The sign of a volume is ignored, so -0.5 gives the same -6.0206 dB as 0.5.
    EXPECT_NEAR(GenericPlayback::volumeToDeciBell(-0.5f), -6.0206f, 1e-3);
    EXPECT_NEAR(GenericPlayback::volumeToDeciBell(1.0f), 0.0f, 1e-6);
}

// ---------------------------------------------------------------- records
TEST_F(PlaybackFixture, UnregisteredConnectionIsRefusedEverywhere) {
    // This handler is fully usable but was not registered. The calls below therefore fail on the
    // lookup of the connection, with otherwise plausible arguments, and not on a bad argument.
    FakeHandler stranger(77);
    PlaybackConnection* h = &stranger;
    float f = 0;
    uint64_t handle = 0;
    const float pos[3] = {1, 2, 3};
    std::vector<int16_t> buf(16);
    uint32_t mask = 0;
    EXPECT_EQ(playback.getPlaybackConfigValueAsFloat(h, "volume_modifier", &f), pe::invalid_server_connection_handler_id);
    EXPECT_EQ(playback.setPlaybackConfigValue(h, "volume_modifier", "1"), 0x707u);
    EXPECT_EQ(playback.setClientPrioritySpeaker(h, 1, true), 0x707u);
    EXPECT_EQ(playback.setClientVolumeModifier(h, 1, 1.0f), 0x707u);
    EXPECT_EQ(playback.setPrioritySpeakerDimmModificator(h, -10.0f), 0x707u);
    EXPECT_EQ(playback.playWaveFile(h, waveFile.string()), 0x707u);
    EXPECT_EQ(playback.playWaveFileHandle(h, waveFile.string(), false, &handle, 77), 0x707u);
    EXPECT_EQ(playback.pauseWaveFileHandle(h, 1, true), 0x707u);
    EXPECT_EQ(playback.closeWaveFileHandle(h, 1), 0x707u);
    EXPECT_EQ(playback.unregisterDevice(h), 0x707u);
    EXPECT_EQ(playback.deactivatePlayback(h), 0x707u);
    EXPECT_EQ(playback.activatePlayback(h), 0x707u);
    EXPECT_EQ(playback.fillConnectionBuffer(h, buf.data(), 8, 2, nullptr, &mask, stereoLayout()), 0x707u);
    EXPECT_EQ(playback.set3DClientAttributes(h, 1), 0x707u);
    EXPECT_EQ(playback.set3DWaveAttributes(h, 1, pos), 0x707u);
    EXPECT_EQ(playback.set3DListenerAttributes(h, pos, pos, pos), 0x707u);
    EXPECT_EQ(playback.set3DSettings(h, 1, 1), 0x707u);
    // Adding a sender answers with a bool, so the unknown connection shows as false here and not
    // as 0x707.
    EXPECT_FALSE(playback.addSender(h, 77, 1, 0.0f, false, std::make_shared<FakeDecoder>(), false, 20));
    // Registering twice gives the distinct result 1 and a log line. The first registration stays
    // in force, which the fixture's teardown relies on.
    EXPECT_EQ(playback.registerDevice(handler), 1u);  // already registered
    EXPECT_EQ(log.count("registerDevice() ServerConnection already registered"), 1);
    // The refused calls must have no side effect on the handler either: in particular, the refused
    // sender may not be announced as talking.
    EXPECT_TRUE(stranger.talk().empty());
}

TEST_F(PlaybackFixture, SettingsByName) {
    struct SetCase {
        const char* name;
        const char* value;
        uint32_t error;
    };
    // The rows run in order against one record, and a later row must not undo an earlier one.
    // Names match exactly, so a capital letter or a trailing space gives 0x602, as does a mono
    // destination other than an accepted plain digit. Text that is no usable number, "nan"
    // included, gives 0x604, and a number out of range gives 0x605.
    const SetCase sets[] = {
        {"volume_modifier", "abc", 0x604},   {"volume_modifier", "31", 0x605},
        {"Volume_modifier", "1", 0x602},     {"volume_modifier ", "1", 0x602},
        {"mono_speaker_destination", "3", 0x602}, {"mono_speaker_destination", "1.0", 0x602},
        {"mono_speaker_destination", " 1", 0x602}, {"volume_factor_wave", "-12", 0},
        {"volume_modifier", "-6", 0},        {"mono_speaker_destination", "1", 0},
        {"volume_modifier", "nan", 0x604},   {"volume_factor_wave", "-nan", 0x604},
    };
    float v = 0;
    // The defaults are checked before the table changes them: 0 dB for the volume and 2 for the
    // mono destination.
    ASSERT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "volume_modifier", &v), 0u);
    EXPECT_NEAR(v, 0.0f, 1e-6);
    ASSERT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "mono_speaker_destination", &v), 0u);
    EXPECT_EQ(v, 2.0f);
    for (const auto& c : sets)
        EXPECT_EQ(playback.setPlaybackConfigValue(handler.get(), c.name, c.value), c.error) << c.name << "=" << c.value;
    ASSERT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "volume_modifier", &v), 0u);
    // The row with -6 was followed by "nan" for the same setting. Reading -6 back shows that the
    // refused value was not stored.
    EXPECT_NEAR(v, -6.0f, 1e-3);
    EXPECT_NEAR(record()->m_VoiceMixer.getCurrentVolume(), 0.50119f, 1e-4);  // immediate while nothing plays
    ASSERT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "volume_factor_wave", &v), 0u);
    EXPECT_NEAR(v, -12.0f, 1e-3);
    ASSERT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "mono_speaker_destination", &v), 0u);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(record()->m_PriorityVoiceMixer.getMonoSpeakerDestination(), 1u);
    EXPECT_EQ(record()->m_WaveMixer.getMonoSpeakerDestination(), 1u);
    // The mono destination was passed on to the priority voice mixer and the wave mixer, but the
    // enclosing voice mixer stays at 2. Setting it there as well would fail here.
    EXPECT_EQ(record()->m_VoiceMixer.getMonoSpeakerDestination(), 2u);
    // A marker value: the failed read below must return its error without writing to the output.
    v = 123;
    EXPECT_EQ(playback.getPlaybackConfigValueAsFloat(handler.get(), "volume modifier", &v), 0x602u);
    EXPECT_EQ(v, 123.0f);
    EXPECT_EQ(log.count("Tried to get value with an invalid ident"), 1);
    // Two lines stand for the two misspelled names. The rows with a bad mono destination return
    // the same 0x602 but do not write this line, because their name was valid.
    EXPECT_EQ(log.count("Tried to set value with an invalid ident"), 2);
}

TEST_F(PlaybackFixture, ListenerAttributesAreNormalised) {
    struct ListenerCase {
        bool given;
        float pos[3], fwd[3], up[3];
        float ePos[3], eFwd[3], eUp[3];
    };
    // Missing vectors fall back to position 0, forward +z and up +y. An up vector of zero length
    // has no direction and falls back too. Others are scaled to length 1: (3, 0, 4) has length 5
    // and becomes (0.6, 0, 0.8). The position is kept as given.
    const ListenerCase cases[] = {
        {false, {}, {}, {}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {true, {10, 0, -3}, {0, 0, 5}, {0, 0, 0}, {10, 0, -3}, {0, 0, 1}, {0, 1, 0}},
        {true, {0, 0, 0}, {3, 0, 4}, {0, 2, 0}, {0, 0, 0}, {0.6f, 0, 0.8f}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(playback.set3DListenerAttributes(handler.get(), c.given ? c.pos : nullptr,
                                                   c.given ? c.fwd : nullptr, c.given ? c.up : nullptr),
                  0u);
        const SoundRender3DInfo& l = record()->m_Listener;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(l.m_Position[i], c.ePos[i]);
            EXPECT_FLOAT_EQ(l.m_Forward[i], c.eFwd[i]);
            EXPECT_FLOAT_EQ(l.m_Up[i], c.eUp[i]);
        }
    }
    // The distance factor and the rolloff scale are stored as given: zero and negative numbers are
    // neither refused nor clamped.
    EXPECT_EQ(playback.set3DSettings(handler.get(), 0.0f, -2.0f), 0u);
    EXPECT_EQ(record()->m_Listener.m_DistanceFactor, 0.0f);
    EXPECT_EQ(record()->m_Listener.m_RolloffScale, -2.0f);
}

// ---------------------------------------------------------------- broken invariants
// Each broken invariant is reported under the expression text its readers know.
TEST(PlaybackInvariants, ReportedWithTheirKnownTexts) {
    struct Case {
        // The expression as it appears between the quotes of the assertion line. Rewording the
        // condition in the playback code changes that line and fails the matching row.
        const char* text;
        std::function<void()> provoke;
    };
    const SpeakerChannelInfo stereo(0x3);
    const Case cases[] = {
        {"fabs(volume)< 32",
         [] {
             GenericComplexSoundChannelContent ch([](int16_t*, int32_t, int32_t, const uint32_t*, uint32_t*,
                                                     const SoundRender3DInfo*, const SpeakerChannelInfo&) {},
                                                  48000, 500);
             // A volume of 40 lies beyond the bound of 32 in the asserted expression.
             ch.setVolume(40.0f, false);
         }},
        {"(m_FillSimpleCallback) || (m_FillComplexCallback)",
         [&] {
             // The callback is empty, and the channel must be active for the fill to get as far as
             // needing it.
             GenericComplexSoundChannelContent ch(FillComplexCallback{}, 48000, 500);
             ch.setActive(true);
             std::vector<int16_t> out(20);
             uint32_t mask = 0;
             ch.fill(out.data(), 10, nullptr, stereo, &mask, false);
         }},
        {"(int)speakerChannelInfo->m_Channels.size() == channelCount",
         [&] {
             GenericSoundChannelMixer mixer(48000, 500, false);
             std::vector<int16_t> out(20);
             uint32_t mask = 0;
             // The call asks for one channel but passes a layout with two, so the two counts
             // disagree.
             mixer.mixChannels(out.data(), 10, 1, nullptr, &mask, nullptr, stereo);
         }},
        {"p_Decoder != 0",
         [] {
             auto h = std::make_shared<FakeHandler>(3);
             SenderContext record(h, nullptr, 48000);
             // A sender with a null decoder. Besides the report, the fill must still give a usable
             // result: silence over the old content of 5, with one run that covers the whole
             // request.
             SenderData sender(&record, nullptr, 7, false, 48000, 0, nullptr, 3);
             std::vector<int16_t> out(480, 5);
             std::vector<uint32_t> runs;
             sender.fillbuffer(out.data(), 480, runs, 1);
             // A run packs its length and its format into one number: the frame count doubled,
             // with the lowest bit set for stereo. 480 mono frames give 480 * 2 + 0 = 960.
             EXPECT_EQ(runs, std::vector<uint32_t>{960u});
             for (int16_t v : out) EXPECT_EQ(v, 0);
         }},
        {"err==0",
         [] {
             ResampleStage stage;
             // An input rate of 0 cannot be converted to 48000, so setting up the resampler fails
             // and its error code trips the check.
             stage.setInput(std::vector<int16_t>(160), 160, 1, 0, 48000);
         }},
        {"false", [] { EXPECT_EQ(monoDestinationToConverterMode(7), 0u); }},
        {"false",
         [] {
             GenericPlayback playback(PlaybackHooks{}, false);
             auto h = std::make_shared<FakeHandler>(3);
             // The handler was not registered. The question is reported as a broken invariant, yet
             // the answer is true, so a caller waiting for the drain is not held up by an unknown
             // connection.
             EXPECT_TRUE(playback.isPlaybackDrained(h.get()));
         }},
    };
    for (const Case& c : cases) {
        // A new capture per case keeps the counts apart. Two cases share the text "false", and
        // with one common capture the second of them would count 2.
        LogCapture log;
        c.provoke();
        EXPECT_EQ(log.count(std::string("Assertion \"") + c.text + "\" failed at "), 1) << c.text;
    }
}

// ---------------------------------------------------------------- senders
TEST(SenderDataPrebuffer, TargetTable) {
    // Pairs of milliseconds and frames at 48 kHz. The target is 48 frames per millisecond but not
    // less than 1440, which is 30 ms: 10 and 20 ms are raised to 1440, and 100 ms gives 100 * 48 =
    // 4800.
    const std::pair<int, int> rows[] = {{20, 1440}, {10, 1440}, {30, 1440}, {100, 4800}, {250, 12000}};
    for (auto& r : rows) EXPECT_EQ(SenderData::preBufferTarget(r.first, 48000), r.second) << r.first;
}

// Drives one sender directly, without a playback or a mixer around it, so a test sees exactly
// which batches a fill reads and which runs it reports.
struct SenderFixture : ::testing::Test {
    LogCapture log;
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(3);
    SenderContext record{handler, nullptr, 48000};
    std::shared_ptr<FakeDecoder> decoder = std::make_shared<FakeDecoder>();
    std::unique_ptr<SenderData> sender;
    // The sender takes the decoder that is set at this moment, so a test that wants another
    // decoder must replace it before calling this. An earlier sender is destroyed by the
    // assignment.
    void make(int bufferMs) {
        sender = std::make_unique<SenderData>(&record, decoder, 7, false, 48000, bufferMs, nullptr, 3);
    }
    // The record may list the sender as finished. That list is emptied first, so that it holds no
    // entry for a sender that is already gone.
    ~SenderFixture() override {
        record.m_FinishedSenders.clear();
        sender.reset();
    }
};

TEST_F(SenderFixture, PrebufferSilenceThenVoice) {
    make(20);  // 1440 frames
    decoder->m_Buffered = 120;  // 60 span units ahead: 960 frames, below the target
    decoder->m_Script = {{1000}};
    std::vector<int16_t> out(960);
    // Three fills of 480 frames make up the 1440 frames of the target. During them the sender
    // gives silence and leaves the decoder alone; the fourth fill is the first one to decode.
    for (int i = 0; i < 3; ++i) {
        std::vector<uint32_t> runs;
        // The buffer is dirtied before each fill, so the zeros checked below must have been
        // written by the fill itself.
        out.assign(960, 7);
        sender->fillbuffer(out.data(), 480, runs, 2);
        // The silence is reported as a mono run, 480 * 2 + 0, although up to two channels were
        // allowed. That is why just the first 480 samples are checked.
        ASSERT_EQ(runs, std::vector<uint32_t>{960}) << i;
        for (int k = 0; k < 480; ++k) ASSERT_EQ(out[k], 0) << i;
        EXPECT_EQ(decoder->m_Reads, 0);
    }
    std::vector<uint32_t> runs;
    sender->fillbuffer(out.data(), 480, runs, 2);
    EXPECT_EQ(decoder->m_Reads, 1);
    EXPECT_EQ(out[0], 1000);
}

TEST_F(SenderFixture, PrebufferWithLessThanOneFrameBufferedKeepsWaiting) {
    make(100);
    decoder->m_Buffered = 0;  // fewer span units than one frame
    std::vector<int16_t> out(480);
    std::vector<uint32_t> runs;
    sender->fillbuffer(out.data(), 480, runs, 1);
    EXPECT_EQ(decoder->m_Reads, 0);  // no wrap-around into "plenty buffered"
    EXPECT_EQ(runs, std::vector<uint32_t>{960});
}

TEST_F(SenderFixture, PrebufferAlreadySatisfiedPlaysAtOnce) {
    make(20);
    // The span already buffered exceeds the 1440 frames of the target, so the wait is skipped and
    // the first fill delivers voice.
    decoder->m_Buffered = 3000;
    decoder->m_Script = {{1234}};
    std::vector<int16_t> out(480);
    std::vector<uint32_t> runs;
    sender->fillbuffer(out.data(), 480, runs, 1);
    EXPECT_EQ(out[0], 1234);
    EXPECT_EQ(runs, std::vector<uint32_t>{960});
}

TEST_F(SenderFixture, RunsAndResamplerFollowTheBatches) {
    make(0);
    // In a script entry the first value is the sample and the last one the channel count. The
    // first batch here is mono and the second stereo.
    decoder->m_Script = {{100, false, false, false, 1}, {200, false, false, false, 2}};
    decoder->m_RepeatLast = true;
    std::vector<int16_t> out(2 * 1920);
    std::vector<uint32_t> runs;
    sender->fillbuffer(out.data(), 1920, runs, 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], 960u * 2);
    // The request of 1920 frames spans two batches of 960. They differ in channel count, so they
    // stay two runs: 960 * 2 = 1920 for the mono one and 960 * 2 + 1 = 1921 for the stereo one.
    EXPECT_EQ(runs[1], 960u * 2 + 1);
    // The decoder runs at the output rate of 48000, so no conversion stage is created.
    EXPECT_FALSE(sender->m_Resample.hasResampler());
    // A fill served from what is left does not decode.
    std::vector<uint32_t> r2;
    decoder->m_Script = {{300, false, false, false, 1}};
    // Takes 480 frames of a 960-frame batch. The other half stays in the sender and must serve the
    // next fill, whose read count is compared below.
    sender->fillbuffer(out.data(), 480, r2, 2);
    const int reads = decoder->m_Reads;
    std::vector<uint32_t> r3;
    sender->fillbuffer(out.data(), 480, r3, 2);
    EXPECT_EQ(decoder->m_Reads, reads);
    EXPECT_TRUE(record.m_FinishedSenders.empty());
    // The decoder changes its rate in the middle of the stream. 320 frames at 16000 are still 20
    // ms, or 960 frames at the output, and the next batch must bring in a resampler.
    decoder->m_SampleRate = 16000;
    decoder->m_PeriodSizeInSamples = 320;
    std::vector<uint32_t> r4;
    sender->fillbuffer(out.data(), 960, r4, 1);
    EXPECT_TRUE(sender->m_Resample.hasResampler());
    // A second change, from one converted rate to another: the sender must cope with it while a
    // resampler is already in use.
    decoder->m_SampleRate = 24000;
    decoder->m_PeriodSizeInSamples = 480;
    std::vector<uint32_t> r5;
    // 2000 is no multiple of the 960 frames that a batch yields, so the fill has to stop inside a
    // converted batch and keep the rest.
    sender->fillbuffer(out.data(), 2000, r5, 1);
    EXPECT_TRUE(sender->m_Resample.hasResampler());
}

TEST_F(SenderFixture, SixConcealedBatchesEndTheSenderFiveDoNot) {
    for (int concealedBatches : {5, 6}) {
        // Emptied before `make` destroys the sender of the previous round, so the record does not
        // list a sender that no longer exists.
        record.m_FinishedSenders.clear();
        decoder = std::make_shared<FakeDecoder>();
        make(0);
        decoder->m_RepeatLast = false;
        // Ten batches of real voice come first, so the sender is well under way when the concealed
        // ones begin. With 20 ms per batch, the limit lies between 100 ms and 120 ms of
        // concealment.
        for (int i = 0; i < 10; ++i) decoder->m_Script.push_back({1000, false, false, false, 1});
        for (int i = 0; i < concealedBatches; ++i) decoder->m_Script.push_back({0, true, true, false, 1});
        std::vector<int16_t> out(960);
        // One fill of 960 frames consumes one batch, so the loop ends exactly with the last
        // concealed batch. One more round would read past the script and blur the border between
        // five and six.
        for (int i = 0; i < 10 + concealedBatches; ++i) {
            std::vector<uint32_t> runs;
            sender->fillbuffer(out.data(), 960, runs, 1);
        }
        EXPECT_EQ(record.m_FinishedSenders.size(), concealedBatches == 6 ? 1u : 0u) << concealedBatches;
    }
}

TEST_F(SenderFixture, MonoThenStereoBecomesOneStereoBuffer) {
    make(0);
    // Tiny batches keep the expected buffer readable: four mono frames and four stereo frames fill
    // the eight frames requested.
    decoder->m_PeriodSizeInSamples = 4;
    decoder->m_Script = {{111, false, false, false, 1}, {222, false, false, false, 2}};
    std::vector<int16_t> out(16, -1);
    uint32_t mask = 0;
    sender->fillChannel(out.data(), 8, 2, nullptr, &mask, nullptr, stereoLayout());
    EXPECT_EQ(mask, 0x3u);
    // The mono frames are copied to both sides, so four samples of 111 become eight. The stereo
    // frames pass through unchanged, and the caller gets one uniform stereo layout.
    const std::vector<int16_t> expect = {111, 111, 111, 111, 111, 111, 111, 111, 222, 222, 222, 222, 222, 222, 222, 222};
    EXPECT_EQ(out, expect);
}

// ---------------------------------------------------------------- talk status through the registry
std::vector<std::vector<uint8_t>> toneFrames(int count) {
    // The same codec number, 4, is put into the voice packets built from these frames. Changing
    // one without the other would make the decoder read foreign data.
    TestEncoder enc(4);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        // The last argument advances by the frame length, so the tone runs on from frame to frame
        // and does not restart at each packet.
        auto pcm = sine(960, 48000, 300.0, 6000.0, 1, i * 960);
        frames.push_back(enc.encode(pcm.data()));
    }
    return frames;
}

// Sends one complete talk: the frames under consecutive ids, then a packet without payload as the
// end mark. With 15 frames and a first id of 100, the voice uses ids 100 to 114 and the mark 115.
void sendBurst(DecodeManager& decodes, FakeHandler& h, uint16_t client, uint8_t type,
               const std::vector<std::vector<uint8_t>>& frames, uint16_t firstId = 0) {
    for (size_t i = 0; i < frames.size(); ++i) {
        decodes.addVoicePacket(h.m_Id, h,
                               std::make_unique<VoicePacket>(type, static_cast<uint16_t>(firstId + i), client, 4, 1,
                                                             frames[i].data(), frames[i].size(), 0));
    }
    // The end mark takes the id right after the last frame, so it sorts behind the voice. Without
    // it the sender would have to run into concealment before it ended.
    decodes.addVoicePacket(h.m_Id, h,
                           std::make_unique<VoicePacket>(type, static_cast<uint16_t>(firstId + frames.size()), client,
                                                         4, 1, nullptr, 0, 0));
}

TEST_F(PlaybackFixture, ExactlyOneTalkStartAndStopPerSenderAcrossABurst) {
    handler->addClient(7);
    handler->setDeviation(0, 0.0);
    auto frames = toneFrames(15);
    // Voice and whisper of one client are separate senders, kept under the keys 7 and -7, so each
    // of them must give its own start and stop.
    sendBurst(decodes, *handler, 7, VoicePacket::TYPE_VOICE, frames);
    sendBurst(decodes, *handler, 7, VoicePacket::TYPE_WHISPER, frames);
    playback.runPass();
    EXPECT_EQ(handler->talk().size(), 2u);
    // Pulling plays the voice, and the pass then retires what has finished; both are needed for
    // progress. Sixty rounds are 1.2 s for a burst of 300 ms, so a sender that does not end fails
    // the check below and does not hang the test.
    for (int i = 0; i < 60 && !record()->m_SenderList.empty(); ++i) {
        pull();
        playback.runPass();
    }
    EXPECT_TRUE(record()->m_SenderList.empty());
    const std::vector<TalkEvent> expect = {{true, 7, false}, {true, 7, true}};
    auto talk = handler->talk();
    ASSERT_EQ(talk.size(), 4u);
    // The starts must come in the order in which the packets arrived. For the stops, just their
    // number is checked, since the order in which two finished senders are retired is left open.
    EXPECT_EQ(std::vector<TalkEvent>(talk.begin(), talk.begin() + 2), expect);
    int stops = 0;
    for (size_t i = 2; i < 4; ++i) stops += talk[i].started ? 0 : 1;
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(handler->countBroken());
    // Retiring the senders must also remove both decoders from the registry, or the next burst
    // would meet the old ones.
    EXPECT_FALSE(decodes.getDecoder(5, 7));
    EXPECT_FALSE(decodes.getDecoder(5, -7));
    // A second burst is a new talk of its own.
    sendBurst(decodes, *handler, 7, VoicePacket::TYPE_VOICE, frames, 100);
    // Runs until the list is empty and six events are there: four from the first burst plus one
    // start and one stop.
    for (int i = 0; i < 60 && (record()->m_SenderList.size() || handler->talk().size() < 6); ++i) {
        pull();
        playback.runPass();
    }
    EXPECT_EQ(handler->talk().size(), 6u);
    EXPECT_FALSE(handler->countBroken());
}

TEST_F(PlaybackFixture, PrioritySpeakerDimsOrdinaryVoices) {
    // The dimming comes from a server property: an unreadable one is refused, never a volume.
    EXPECT_EQ(playback.setPrioritySpeakerDimmModificator(handler.get(), NAN), 0x605u);
    ASSERT_EQ(playback.setPrioritySpeakerDimmModificator(handler.get(), -20.0f), 0u);
    // No priority speaker is sending yet, so the new value is kept for later and ordinary voices
    // stay at full volume.
    EXPECT_EQ(record()->m_OrdinaryVoiceMixer.getVolume(), 1.0f);  // stored only
    auto d1 = std::make_shared<FakeDecoder>(), d2 = std::make_shared<FakeDecoder>();
    ASSERT_TRUE(playback.addSender(handler.get(), 5, 1, 0.0f, false, d1, false, 20));
    ASSERT_TRUE(playback.addSender(handler.get(), 5, 2, 0.0f, true, d2, false, 20));
    EXPECT_EQ(record()->m_NumberSendingPrioritySpeakers, 1);
    // The second sender came in with priority and switched the dimming on: 10^(-20/20) = 0.1.
    // `getVolume` gives the target, while `getCurrentVolume` below gives the value the fade has
    // reached.
    EXPECT_NEAR(record()->m_OrdinaryVoiceMixer.getVolume(), 0.1f, 1e-5);
    EXPECT_EQ(record()->m_PriorityVoiceMixer.getVolume(), 1.0f);
    EXPECT_EQ(record()->m_OrdinaryVoiceMixer.getCurrentVolume(), 1.0f);  // fades, not a jump
    EXPECT_EQ(playback.setClientPrioritySpeaker(handler.get(), 2, false), 0u);
    EXPECT_EQ(record()->m_NumberSendingPrioritySpeakers, 0);
    EXPECT_EQ(record()->m_OrdinaryVoiceMixer.getVolume(), 1.0f);
    EXPECT_EQ(playback.setClientPrioritySpeaker(handler.get(), 1, true), 0u);
    // Repeated on purpose: the number of sending priority speakers may go up on a change alone. If
    // the repeat were counted, one removal would not bring the number back to 0 and the dimming
    // would stay.
    EXPECT_EQ(playback.setClientPrioritySpeaker(handler.get(), 1, true), 0u);
    EXPECT_EQ(record()->m_NumberSendingPrioritySpeakers, 1);
    // Changing the priority also moves the sender between the mixers: client 1 is now in the
    // priority mixer and client 2 in the ordinary one.
    EXPECT_EQ(record()->m_PriorityVoiceMixer.childCount(), 1u);
    EXPECT_EQ(record()->m_OrdinaryVoiceMixer.childCount(), 1u);
    // Losing the device while a priority speaker talks lifts the dimming.
    EXPECT_EQ(playback.deactivatePlayback(handler.get()), 0u);
    EXPECT_EQ(record()->m_NumberSendingPrioritySpeakers, 0);
    EXPECT_EQ(record()->m_OrdinaryVoiceMixer.getVolume(), 1.0f);
    // A deactivated connection accepts no new senders. After activation the same key is accepted,
    // so the refused attempt left nothing behind.
    EXPECT_FALSE(playback.addSender(handler.get(), 5, 3, 0.0f, false, std::make_shared<FakeDecoder>(), false, 20));
    EXPECT_EQ(playback.activatePlayback(handler.get()), 0u);
    EXPECT_TRUE(playback.addSender(handler.get(), 5, 3, 0.0f, false, std::make_shared<FakeDecoder>(), false, 20));
}

TEST_F(PlaybackFixture, AddSenderVolumeAndWhisperBinding) {
    handler->setPosition(9, 1, 0, 0);
    // 31 dB is above the limit of 30, so the sender is refused as a whole and not added at some
    // default volume.
    EXPECT_FALSE(playback.addSender(handler.get(), 5, 9, 31.0f, false, std::make_shared<FakeDecoder>(), false, 20));
    EXPECT_TRUE(record()->m_SenderList.empty());
    // A negative key marks a whisper, reported to the handler as client 9 with the whisper flag.
    // -50 dB is below the floor of -40, so the sender is accepted but silent.
    ASSERT_TRUE(playback.addSender(handler.get(), 5, -9, -50.0f, false, std::make_shared<FakeDecoder>(), false, 20));
    // A raw pointer into the list. It stays valid below because neither a fill nor a pass runs
    // that could finish and remove the sender.
    SenderData* s = *record()->m_SenderList.begin();
    EXPECT_EQ(s->m_Channel.getCurrentVolume(), 0.0f);
    EXPECT_TRUE(s->m_Channel.has3D());
    EXPECT_EQ(handler->talk(), (std::vector<TalkEvent>{{true, 9, true}}));
    // A position at the origin takes the sender out of 3D. The change takes effect when the
    // attributes are requested again through `set3DClientAttributes`.
    handler->setPosition(9, 0, 0, 0);
    EXPECT_EQ(playback.set3DClientAttributes(handler.get(), 9), 0u);
    EXPECT_FALSE(s->m_Channel.has3D());
    // A client without a sender is no error, since a client may well be silent when its position
    // changes.
    EXPECT_EQ(playback.set3DClientAttributes(handler.get(), 44), 0u);
    // The call names client 9, and the volume reaches its whisper sender, kept under -9. 10^(6/20)
    // is 1.9953, and the two refused values after it leave that volume in place.
    EXPECT_EQ(playback.setClientVolumeModifier(handler.get(), 9, 6.0f), 0u);
    EXPECT_NEAR(s->m_Channel.getVolume(), 1.9953f, 1e-3);
    EXPECT_EQ(playback.setClientVolumeModifier(handler.get(), 9, 40.0f), 0x605u);
    EXPECT_EQ(playback.setClientVolumeModifier(handler.get(), 9, NAN), 0x605u);
    EXPECT_NEAR(s->m_Channel.getVolume(), 1.9953f, 1e-3);
}

TEST_F(PlaybackFixture, DeactivateStopsAFinishedSenderOnlyOnce) {
    auto d = std::make_shared<FakeDecoder>();
    // This script ends with its first batch, so the pull below moves the sender to the finished
    // list while the second sender goes on talking.
    d->m_Script = {{0, true, true, true, 1}};
    ASSERT_TRUE(playback.addSender(handler.get(), 5, 4, 0.0f, false, d, false, 0));
    auto d2 = std::make_shared<FakeDecoder>();
    d2->m_Script = {{700, false, false, false, 1}};
    ASSERT_TRUE(playback.addSender(handler.get(), 5, -4, 0.0f, false, d2, false, 0));
    pull();
    EXPECT_EQ(record()->m_FinishedSenders.size(), 1u);
    // The device is lost while one sender waits to be retired and another still plays. Both are
    // stopped here, and the finished list must be emptied too, or the next pass would stop the
    // first sender a second time.
    EXPECT_EQ(playback.deactivatePlayback(handler.get()), 0u);
    EXPECT_TRUE(record()->m_FinishedSenders.empty());
    playback.runPass();
    auto talk = handler->talk();
    int stops = 0;
    for (auto& t : talk) stops += t.started ? 0 : 1;
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(handler->countBroken());
}

// ---------------------------------------------------------------- decoder registry
class RecordingPlayback : public GenericPlayback {
public:
    RecordingPlayback() : GenericPlayback(PlaybackHooks{}, false) {}
    // Stands between the registry and the real playback: it notes the volume, priority and buffer
    // length that the registry worked out and then passes the call on.
    bool addSender(PlaybackConnection* h, uint64_t id, int32_t key, float dB, bool prio, std::shared_ptr<DecodeBase> d,
                   bool unused, int32_t bufferMs) override {
        // Noted before the decision, so a refused sender appears in the list as well.
        calls.push_back({key, dB, prio, bufferMs});
        // With `accept` false the base class is not called, and the registry sees the same answer
        // as for a sender the playback turned down.
        return accept && GenericPlayback::addSender(h, id, key, dB, prio, std::move(d), unused, bufferMs);
    }
    struct Call {
        int32_t key;
        float dB;
        bool prio;
        int32_t bufferMs;
    };
    std::vector<Call> calls;
    bool accept = true;
};

// Feeds packets into the decoder registry and looks at what comes out: the senders it requests,
// the decoders it keeps and the lines it logs. No audio needs to be pulled for that.
struct RegistryFixture : ::testing::Test {
    LogCapture log;
    RecordingPlayback playback;
    DecodeManager decodes{&playback, false, true};
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(8);
    std::vector<std::vector<uint8_t>> frames = toneFrames(2);
    void SetUp() override {
        playback.setDecodeManager(&decodes);
        playback.registerDevice(handler);
    }
    // Handlers replaced during a test. They stay registered, so they are kept here until teardown
    // can unregister them.
    std::vector<std::shared_ptr<FakeHandler>> extra;
    void TearDown() override {
        playback.unregisterDevice(handler.get());
        for (auto& h : extra) playback.unregisterDevice(h.get());
    }
    // Sends one packet on connection 8, with the first prepared frame as payload. `empty` turns it
    // into an end mark. A test that sends again for the same client passes a new id, so that the
    // packet counts as the next one.
    void send(uint16_t client, uint8_t type = 0, uint8_t trailing = 0xFF, bool empty = false, uint16_t id = 0) {
        decodes.addVoicePacket(8, *handler,
                               std::make_unique<VoicePacket>(type, id, client, 4, 1, empty ? nullptr : frames[0].data(),
                                                             empty ? 0 : frames[0].size(), trailing));
    }
};

TEST_F(RegistryFixture, SenderAttributesTable) {
    struct AttrCase {
        const char* modifier;
        bool priority;
        double ownDeviation;  // < 0: read fails
        double senderDeviation;
        uint8_t trailing;
        float expectDb;
        int32_t expectBuffer;
    };
    // The client's modifier text is limited to -30..30 dB: "-45" becomes -30, "35" becomes 30, and
    // "12.5" is kept. The limiting happens before the sender is added, because the playback
    // refuses values above 30 dB.
    const AttrCase cases[] = {
        {"0", false, 2.0, -1, 30, 0.0f, 40},      {"0", false, -1, -1, 0xFF, 0.0f, 64},
        {"0", true, 100, 100, 0xFF, 0.0f, 250},   {"-45", false, 0, 0, 0xFF, -30.0f, 0},
        {"12.5", false, 0, 0, 0xFF, 12.5f, 0},    {"35", false, 0, 0, 0xFF, 30.0f, 0},
    };
    uint16_t client = 10;
    for (const auto& c : cases) {
        // Each row uses a fresh client, starting with 11. The decoder of the previous row is still
        // in the registry, and with the same client no new sender would be requested.
        ++client;
        handler->addClient(client, c.priority, c.modifier);
        // A negative entry leaves the deviation unset, which makes the fake handler's read fail.
        if (c.ownDeviation >= 0) handler->setDeviation(0, c.ownDeviation);
        if (c.senderDeviation >= 0) handler->setDeviation(client, c.senderDeviation);
        playback.calls.clear();
        send(client, 0, c.trailing);
        ASSERT_EQ(playback.calls.size(), 1u) << c.modifier;
        EXPECT_FLOAT_EQ(playback.calls[0].dB, c.expectDb) << c.modifier;
        EXPECT_EQ(playback.calls[0].prio, c.priority);
        EXPECT_EQ(playback.calls[0].bufferMs, c.expectBuffer) << c.modifier;
        EXPECT_TRUE(decodes.getDecoder(8, client)) << "a sender of 30..40 dB is still heard";
        // The shared pointer keeps the old handler alive while it is still registered; its
        // replacement has the same connection id but its own client and deviation data.
        extra.push_back(handler);
        handler = std::make_shared<FakeHandler>(8);  // fresh deviations for the next row
        playback.registerDevice(handler);
    }
}

TEST_F(RegistryFixture, KeysStateChangesAndRefusals) {
    handler->addClient(3);
    send(3, VoicePacket::TYPE_VOICE);
    send(3, VoicePacket::TYPE_WHISPER);
    EXPECT_TRUE(decodes.hasClientDecoders(8, 3));
    auto voice = decodes.getDecoder(8, 3), whisper = decodes.getDecoder(8, -3);
    // The flag chooses the kind: false ends the voice of the client and true its whisper. The
    // buffered spans show that ending one leaves the other alone.
    decodes.clientStateChanged(8, 3, false);
    EXPECT_EQ(voice->getBufferedSpan(), 0u);  // terminated
    EXPECT_NE(whisper->getBufferedSpan(), 0u);
    decodes.clientStateChanged(8, 3, true);
    EXPECT_EQ(whisper->getBufferedSpan(), 0u);
    // An unknown (invisible) client: plain voice is dropped, whispers use defaults.
    playback.calls.clear();
    send(50, VoicePacket::TYPE_VOICE);
    EXPECT_FALSE(decodes.getDecoder(8, 50));
    send(50, VoicePacket::TYPE_WHISPER);
    EXPECT_TRUE(decodes.getDecoder(8, -50));
    ASSERT_EQ(playback.calls.size(), 1u);
    EXPECT_EQ(playback.calls[0].dB, 1.0f);
    // The first packet of a sender being an end mark leaves nothing behind.
    handler->addClient(60);
    send(60, 0, 0xFF, true);
    EXPECT_FALSE(decodes.getDecoder(8, 60));
    // A refused sender loses its new decoder; the next packet tries again.
    playback.accept = false;
    handler->addClient(61);
    send(61);
    EXPECT_FALSE(decodes.getDecoder(8, 61));
    playback.accept = true;
    // The refusal is not remembered. Since the decoder was removed with it, this packet is again
    // the first of its sender and leads to a new request.
    send(61, 0, 0xFF, false, 1);
    EXPECT_TRUE(decodes.getDecoder(8, 61));
    // Removal rules.
    EXPECT_FALSE(decodes.removeDecoder(8, 61, false));  // still buffered
    EXPECT_TRUE(decodes.getDecoder(8, 61));
    // The forced removal succeeds where the plain one was refused because voice was still waiting
    // in the decoder.
    EXPECT_TRUE(decodes.removeDecoder(8, 61, true));
    EXPECT_FALSE(decodes.getDecoder(8, 61));
    // Removing something that does not exist returns true: the caller learns that no decoder is
    // left. An unknown connection and an unknown client are told apart in the log alone.
    EXPECT_TRUE(decodes.removeDecoder(12345, 1, false));
    EXPECT_EQ(log.count("removing an invalid client"), 1);
    EXPECT_TRUE(decodes.removeDecoder(8, 999, false));
    EXPECT_EQ(log.count("clID = '999'"), 1);
    // The reset empties the decoders of the connection but keeps them registered, so the lookup
    // below still finds the whisper decoder of client 50.
    decodes.resetClientDecoder(8);
    EXPECT_EQ(decodes.getDecoder(8, -50)->getBufferedSpan(), 0u);
}

// A peer's packets of the undefined codec ids 6 and 7 are dropped with a
// line: nothing of them can be decoded, so the client must not show as
// talking. The same client's next packet of a real codec is played.
TEST_F(RegistryFixture, UndefinedCodecNeitherDecodesNorReportsTalking) {
    handler->addClient(70);
    // The codec varies while client and payload stay the same, so nothing but the codec number can
    // make the difference.
    auto packet = [&](uint8_t codec, uint16_t id) {
        decodes.addVoicePacket(8, *handler,
                               std::make_unique<VoicePacket>(0, id, 70, codec, 1, frames[0].data(), frames[0].size(),
                                                             0xFF));
    };
    packet(6, 0);
    packet(7, 1);
    EXPECT_TRUE(playback.calls.empty());
    EXPECT_FALSE(decodes.getDecoder(8, 70));
    EXPECT_TRUE(handler->talk().empty());
    EXPECT_EQ(log.count("unknown codec"), 2);
    packet(4, 2);
    EXPECT_TRUE(decodes.getDecoder(8, 70));
    // One start in total: the two dropped packets neither announced the client nor stopped the
    // later packet from announcing it.
    ASSERT_EQ(handler->talk().size(), 1u);
    EXPECT_TRUE(handler->talk()[0].started);
}

TEST_F(RegistryFixture, StaleDecoderIsRemovedAndLoggedOnce) {
    FakeTickClock clock(5000);
    handler->addClient(4);
    send(4, 0, 0xFF, false, 0);
    // Holding the pointer keeps the removed decoder alive. That makes the comparison with its
    // successor below reliable, since the address cannot be used again.
    auto first = decodes.getDecoder(8, 4);
    ASSERT_TRUE(first);
    clock.advance(6000);
    send(4, 0, 0xFF, false, 1);  // stale: dropped, decoder removed
    EXPECT_FALSE(decodes.getDecoder(8, 4));
    send(4, 0, 0xFF, false, 2);  // a new decoder
    auto second = decodes.getDecoder(8, 4);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(log.count("Stale Decoder detected"), 1);
    // The old sender still reads its own decoder and may not remove the new one.
    EXPECT_TRUE(decodes.removeDecoder(8, 4, false, first.get()));
    EXPECT_TRUE(decodes.getDecoder(8, 4));
}

// ---------------------------------------------------------------- waves
TEST_F(PlaybackFixture, WaveStartRules) {
    useWave(std::vector<int16_t>(48000, 100), 1, 48000);
    uint64_t handle = 0;
    // The handle is an output the caller must supply; a null pointer is refused with 0x602.
    EXPECT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, nullptr, 5), 0x602u);
    // The path exists but is a directory, which is refused with 0x803 and uses up no handle: the
    // first wave below still gets 1.
    EXPECT_EQ(playback.playWaveFileHandle(handler.get(), std::filesystem::temp_directory_path().string(), false,
                                          &handle, 5),
              0x803u);
    for (uint64_t i = 1; i <= 10; ++i) {
        ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &handle, 5), 0u);
        EXPECT_EQ(handle, i);
    }
    // an eleventh wave played once: 0x0003 (an "ok" code), nothing started, no handle written
    handle = 77;
    EXPECT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &handle, 5), 3u);
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(playback.playWaveFile(handler.get(), waveFile.string()), 3u);
    EXPECT_EQ(record()->m_WaveMap.size(), 10u);
    // The limit of ten applies to waves played once, so a loop still starts. Its handle is 11,
    // which shows that the refused starts did not use up a number.
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0u);
    EXPECT_EQ(handle, 11u);
    playback.setWaveReaderFactory({});
    EXPECT_NE(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0u);
    useWave(std::vector<int16_t>(480, 1), 1, 48000);
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0u);
    EXPECT_EQ(handle, 13u);  // the failed start used up handle 12
    // Closing an unknown handle succeeds, so a caller may close a wave that has already ended by
    // itself.
    EXPECT_EQ(playback.closeWaveFileHandle(handler.get(), 999), 0u);
    EXPECT_EQ(playback.closeWaveFileHandle(handler.get(), 13), 0u);
    // Ten waves played once plus the loop with handle 11. The failed start left no entry, and
    // handle 13 has just been closed.
    EXPECT_EQ(record()->m_WaveMap.size(), 11u);
    // A shutdown start other than zero means that the connection is closing. New waves are then
    // refused with 0x903, as they would delay the drain.
    handler->m_ShutdownStart = 1;
    EXPECT_EQ(playback.playWaveFile(handler.get(), waveFile.string()), 0x903u);
    EXPECT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0x903u);
    handler->m_ShutdownStart = 0;
}

TEST_F(PlaybackFixture, WaveBufferSizingTable) {
    struct SizeCase {
        uint32_t seconds, channels, rate;
        bool resampler;
        int32_t capacity;
        uint32_t firstRead;
    };
    // The capacity is in bytes of 16-bit samples at 48 kHz. The short file fits as a whole: 2 s
    // mono are 192000 bytes, with 87 more when resampling, and the first read takes its 44100
    // frames. Of the long file four seconds are buffered: 4 * 48000 * 4 = 768000 bytes, and the
    // first read takes 192000 frames.
    const SizeCase cases[] = {{2, 1, 22050, true, 192087, 44100}, {10, 2, 48000, false, 768000, 192000}};
    for (const auto& c : cases) {
        // The read log is shared between the rows, so it is emptied for `reads[0]` to mean the
        // first read of this wave.
        waves->reads.clear();
        useWave(std::vector<int16_t>(static_cast<size_t>(c.seconds) * c.rate * c.channels, 500), c.channels, c.rate);
        uint64_t handle = 0;
        ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &handle, 5), 0u);
        auto wave = record()->m_WaveMap[handle];
        EXPECT_EQ(wave->hasResampler(), c.resampler);
        EXPECT_EQ(wave->ringBuffer()->capacity(), c.capacity);
        ASSERT_GE(waves->reads.size(), 1u);
        EXPECT_EQ(waves->reads[0], (std::pair<uint32_t, uint32_t>{0, c.firstRead}));
        EXPECT_TRUE(wave->hasChannel());
        playback.closeWaveFileHandle(handler.get(), handle);
    }
    // Long file: later reads of one second whenever a second plus 512 bytes are free.
    waves->reads.clear();
    useWave(std::vector<int16_t>(10 * 48000 * 2, 500), 2, 48000);
    uint64_t handle = 0;
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0u);
    auto wave = record()->m_WaveMap[handle];
    // 700 rounds of 20 ms are 14 s, more than the 10 s of the file, so the loop has to come round
    // at least once.
    for (int i = 0; i < 700; ++i) {
        pull();
        playback.runPass();
    }
    ASSERT_GE(waves->reads.size(), 3u);
    // Starts at 1 because the first read fills the buffer with four seconds. The later ones may
    // ask for one second at most, which is 48000 frames.
    for (size_t i = 1; i < waves->reads.size(); ++i) EXPECT_LE(waves->reads[i].second, 48000u);
    bool wrapped = false;
    for (size_t i = 1; i < waves->reads.size(); ++i) wrapped |= waves->reads[i].first == 0;
    EXPECT_TRUE(wrapped);  // the loop reads the file again from frame 0
}

TEST_F(PlaybackFixture, ShortLoopFreezesAndPauseBeforeDataHasNoEffect) {
    useWave(std::vector<int16_t>(4800, 1000), 1, 48000);
    uint64_t handle = 0;
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &handle, 5), 0u);
    auto wave = record()->m_WaveMap[handle];
    // The 100 ms file fits into the ring buffer completely. The buffer is then closed for writing
    // and played round and round, with no further read of the file.
    EXPECT_FALSE(wave->ringBuffer()->isWritable());
    const size_t reads = waves->reads.size();
    // Twenty pulls are 400 ms, so the 100 ms of sound are used four times. Sample 1000 is the left
    // side of frame 500, in the middle of each pull.
    for (int i = 0; i < 20; ++i) {
        auto out = pull();
        EXPECT_EQ(out[1000], 1000) << i;  // cycles forever
        playback.runPass();
    }
    EXPECT_EQ(waves->reads.size(), reads);
    EXPECT_FALSE(wave->isFinished());

    // From here the fake reader queues its work until `run` is called, which opens a gap between
    // the start of a wave and its first data.
    waves->deferred = true;
    uint64_t paused = 0;
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &paused, 5), 0u);
    EXPECT_EQ(playback.pauseWaveFileHandle(handler.get(), paused, true), 0u);
    const float where[3] = {2, 0, 0};
    // Unlike the pause, a position given before there is a channel is remembered and applied once
    // the channel exists, as the 3D check below shows.
    EXPECT_EQ(playback.set3DWaveAttributes(handler.get(), paused, where), 0u);
    EXPECT_EQ(playback.set3DWaveAttributes(handler.get(), paused, nullptr), 0x602u);
    waves->run();  // header
    waves->run();  // first read
    auto pausedWave = record()->m_WaveMap[paused];
    ASSERT_TRUE(pausedWave->hasChannel());
    // The pause came before there was anything to pause: the wave plays.
    EXPECT_TRUE(pausedWave->channel()->isActive());
    EXPECT_TRUE(pausedWave->channel()->has3D());
    EXPECT_EQ(playback.pauseWaveFileHandle(handler.get(), paused, true), 0u);
    EXPECT_FALSE(pausedWave->channel()->isActive());
    EXPECT_EQ(playback.pauseWaveFileHandle(handler.get(), paused, false), 0u);
    EXPECT_TRUE(pausedWave->channel()->isActive());
    waves->deferred = false;
}

TEST_F(PlaybackFixture, BadWaveHeadersFinishTheWave) {
    struct HeaderCase {
        uint32_t channels, rate;
    };
    // An absurd rate would size the first read by the claimed data alone.
    for (const auto& c : {HeaderCase{0, 48000}, HeaderCase{1, 0}, HeaderCase{1, 0x40000000}}) {
        auto shared = waves;
        playback.setWaveReaderFactory([shared, c](const std::string&) {
            return std::make_unique<FakeWaveReader>(shared, std::vector<int16_t>(100, 1), c.channels, c.rate, 0);
        });
        uint64_t handle = 0;
        // The start itself succeeds even though the header is unusable. The error is found when
        // the header arrives, and it ends the wave.
        ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &handle, 5), 0u);
        EXPECT_TRUE(record()->m_WaveMap[handle]->isFinished());
        // The next pass removes the finished wave from the map, as it would after normal playback.
        playback.runPass();
        EXPECT_EQ(record()->m_WaveMap.count(handle), 0u);
    }
    EXPECT_EQ(log.count("WavePlayData::initCallback recieved error 2315"), 3);
    // The header is rejected before a buffer is sized or a read is requested, so no read is
    // recorded for the three cases.
    EXPECT_TRUE(waves->reads.empty());
}

TEST_F(PlaybackFixture, WaveReadWrapKeepsFrameOrder) {
    // A mono file played on stereo through a ring buffer whose read wraps.
    std::vector<int16_t> ramp(5 * 48000);
    // A ramp gives almost each frame a value of its own, so lost, repeated or swapped frames show.
    // It wraps at 30000 to stay within 16 bits.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 30000);
    useWave(ramp, 1, 48000);
    uint64_t handle = 0;
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &handle, 5), 0u);
    int16_t previous = -1;
    bool ok = true;
    // 240 pulls of 20 ms play 4.8 s: more than the four seconds a long file keeps buffered, so the
    // read position wraps, but less than the 5 s of the file.
    for (int i = 0; i < 240; ++i) {
        auto out = pull();
        playback.runPass();
        for (int f = 0; f < 960 && ok; ++f) {
            const int16_t l = out[2 * f], r = out[2 * f + 1];
            if (l != r) ok = false;
            // Each sample must follow its predecessor, with 0 after 29999. A zero and the sample
            // after it are not compared, because zero is both a ramp value and silence; -1 marks
            // that there is no predecessor yet.
            if (previous >= 0 && l != 0 && l != (previous + 1) % 30000 && previous != 0) ok = false;
            previous = l;
        }
    }
    EXPECT_TRUE(ok);
}

TEST_F(PlaybackFixture, DrainedAndGracefulShutdown) {
    FakeTickClock clock(10000);
    EXPECT_TRUE(playback.isPlaybackDrained(handler.get()));
    useWave(std::vector<int16_t>(4800, 1), 1, 48000);
    uint64_t loop = 0, once = 0;
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), true, &loop, 5), 0u);
    // A loop has no end, so it does not count when the playback is asked whether it has drained.
    // Otherwise a connection with a loop could not close by itself.
    EXPECT_TRUE(playback.isPlaybackDrained(handler.get()));
    useWave(std::vector<int16_t>(10 * 48000, 1), 1, 48000);  // 10 s, played once
    ASSERT_EQ(playback.playWaveFileHandle(handler.get(), waveFile.string(), false, &once, 5), 0u);
    EXPECT_FALSE(playback.isPlaybackDrained(handler.get()));
    handler->m_ShutdownStart = clock.value();
    // The stale check runs in one pass out of a hundred, so a block of 100 passes contains exactly
    // one check.
    for (int i = 0; i < 100; ++i) playback.runPass();  // pass 0 checked: not yet stale
    EXPECT_EQ(handler->m_ShutdownReports, 0);
    // After 5000 ticks the 10 s wave has not been pulled at all, so it cannot have drained. The
    // report below must come from the forced end.
    clock.advance(5000);
    for (int i = 0; i < 100; ++i) playback.runPass();  // pass 100: stale
    EXPECT_EQ(handler->m_ShutdownReports, 1);
    EXPECT_EQ(log.count("Stale gracefull playback detected, terminating forcefully"), 1);
    // A tick that went back below the start counts as stale too.
    auto other = std::make_shared<FakeHandler>(6);
    ASSERT_EQ(playback.registerDevice(other), 0u);
    ASSERT_EQ(playback.playWaveFileHandle(other.get(), waveFile.string(), false, &once, 6), 0u);
    // The start lies 100000 ticks in the future, so no time can have passed since then. Taking
    // this as stale keeps a clock that jumped back from leaving the connection waiting.
    other->m_ShutdownStart = clock.value() + 100000;
    for (int i = 0; i < 100; ++i) playback.runPass();
    EXPECT_EQ(other->m_ShutdownReports, 1);
    playback.unregisterDevice(other.get());
}

TEST_F(PlaybackFixture, ShutdownCompletesAfterTheLastSenderIsRetired) {
    auto d = std::make_shared<FakeDecoder>();
    // One batch of voice and then the end, with no repeat, so a few pulls are enough to finish the
    // sender.
    d->m_Script = {{500, false, false, false, 1}, {0, true, true, true, 1}};
    d->m_RepeatLast = false;
    ASSERT_TRUE(playback.addSender(handler.get(), 5, 2, 0.0f, false, d, false, 0));
    FakeTickClock clock(20000);
    handler->m_ShutdownStart = 20000;
    // The sender is still playing, so this pass must not report completion, even though the
    // shutdown has been requested.
    playback.runPass();
    EXPECT_EQ(handler->m_ShutdownReports, 0);
    for (int i = 0; i < 3; ++i) pull();
    // One pass does both steps in this order: it retires the finished sender and then finds the
    // connection drained. In the reverse order the report would come one pass late.
    playback.runPass();
    EXPECT_EQ(handler->m_ShutdownReports, 1);
    handler->m_ShutdownStart = 0;
}

// A tab being closed waits for its playback to drain. When the last thing
// it plays is removed outside a pass (speech closes the wave it replaces,
// the playback device is lost), the next pass must still ask whether the
// connection drained: before, nothing of it was retired in that pass, so the
// completion never came.
TEST_F(PlaybackFixture, ShutdownCompletesWhenItsLastItemIsRemovedOutsideAPass) {
    enum class Item { Wave, Speaker };
    enum class Removal { CloseWave, DeviceLost };
    struct Way {
        const char* name;
        Item item;
        Removal removal;
    };
    // The wave can go by an explicit close or with the device, a talking client with the device.
    // In these cases the record is already empty when the next pass looks at it.
    const Way ways[] = {{"speech closes the last wave", Item::Wave, Removal::CloseWave},
                        {"device lost while a wave plays", Item::Wave, Removal::DeviceLost},
                        {"device lost while a client talks", Item::Speaker, Removal::DeviceLost}};
    FakeTickClock clock(40000);  // never advanced: no forced end can complete it
    useWave(std::vector<int16_t>(10 * 48000, 1), 1, 48000);  // 10 s, played once
    uint64_t id = 20;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each case has its own connection, with ids 21 to 23, so the reports of one do not mix
        // with those of another.
        auto closing = std::make_shared<FakeHandler>(++id);
        ASSERT_EQ(playback.registerDevice(closing), 0u);
        uint64_t wave = 0;
        if (way.item == Item::Wave) {
            ASSERT_EQ(playback.playWaveFileHandle(closing.get(), waveFile.string(), false, &wave, id), 0u);
        } else {
            ASSERT_TRUE(playback.addSender(closing.get(), id, 3, 0.0f, false, std::make_shared<FakeDecoder>(),
                                           false, 0));
        }
        closing->m_ShutdownStart = clock.value();
        // Guards the setup: if the item did not hold up the drain, the first pass would report
        // completion and the removal would prove nothing.
        ASSERT_FALSE(playback.isPlaybackDrained(closing.get()));
        playback.runPass();
        EXPECT_EQ(closing->m_ShutdownReports, 0);
        if (way.removal == Removal::CloseWave) {
            ASSERT_EQ(playback.closeWaveFileHandle(closing.get(), wave), 0u);
        } else {
            ASSERT_EQ(playback.deactivatePlayback(closing.get()), 0u);
        }
        playback.runPass();
        EXPECT_EQ(closing->m_ShutdownReports, 1);
        // The completion is reported once. The connection is still registered and still drained,
        // so a second report would show here.
        playback.runPass();
        EXPECT_EQ(closing->m_ShutdownReports, 1);
        EXPECT_EQ(playback.unregisterDevice(closing.get()), 0u);
    }
    // None of the completions came from the forced end, so they all came from the drain check.
    EXPECT_EQ(log.count("Stale gracefull playback detected, terminating forcefully"), 0);
}

}  // namespace

namespace {
using namespace pbtest;

// A handler that, from inside its talk callbacks, has another thread use the
// playback: that only finishes when the calling thread holds no playback lock.
class ReenteringHandler : public FakeHandler {
public:
    explicit ReenteringHandler(GenericPlayback& playback) : FakeHandler(4), m_Playback(playback) {}
    // The event is recorded first and the probe runs second, so the event list is complete even if
    // the probe gets stuck.
    void clientStartedTalking(uint16_t clientId, bool whisper) override {
        FakeHandler::clientStartedTalking(clientId, whisper);
        probe();
    }
    void clientStoppedTalking(uint16_t clientId, bool whisper) override {
        FakeHandler::clientStoppedTalking(clientId, whisper);
        probe();
    }
    // Uses a second thread because a recursive lock would let the calling thread in again and hide
    // the problem. If a playback lock is held during the callback, the other thread waits for it,
    // `join` does not return, and the test hangs instead of failing a check.
    void probe() {
        // Activating a connection that is already active changes nothing but needs the lookup of
        // its record. A result of 0 is counted as an answer.
        std::thread other([this] { m_Answers += m_Playback.activatePlayback(this) == 0 ? 1 : 0; });
        other.join();
    }
    GenericPlayback& m_Playback;
    // Counts the probes that came back with success; the test expects one for each talk event.
    std::atomic<int> m_Answers{0};
};

TEST(PlaybackLocks, HandlerIsCalledWithoutPlaybackLocksHeld) {
    LogCapture log;
    GenericPlayback playback(PlaybackHooks{}, false);
    auto handler = std::make_shared<ReenteringHandler>(playback);
    ASSERT_EQ(playback.registerDevice(handler), 0u);
    auto d = std::make_shared<FakeDecoder>();
    // This sender ends with its first batch, so its stop comes from a pass. The whisper sender
    // below goes on, so its stop has to come from the unregistering.
    d->m_Script = {{0, true, true, true, 1}};
    ASSERT_TRUE(playback.addSender(handler.get(), 4, 3, 0.0f, false, d, false, 0));  // start
    ASSERT_TRUE(playback.addSender(handler.get(), 4, -3, 0.0f, false, std::make_shared<FakeDecoder>(), false, 0));
    std::vector<int16_t> out(2 * 480);
    uint32_t mask = 0;
    playback.fillConnectionBuffer(handler.get(), out.data(), 480, 2, nullptr, &mask, SpeakerChannelInfo(0x3));
    playback.runPass();                            // stop of the finished sender
    // The last stop is reported from inside this call. Its probe must still find the connection,
    // so the callback has to come before the record is taken out of the playback.
    EXPECT_EQ(playback.unregisterDevice(handler.get()), 0u);  // stop of the other one
    EXPECT_EQ(handler->talk().size(), 4u);
    // Two starts and two stops, each with a probe that got through: adding, retiring in a pass and
    // unregistering call the handler without holding a lock.
    EXPECT_EQ(handler->m_Answers.load(), 4);
}

}  // namespace
