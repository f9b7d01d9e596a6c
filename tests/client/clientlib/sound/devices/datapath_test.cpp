// The playback pull (four routes) and the capture push of one device stream,
// against a fake mixer and a fake capture queue.
#include <gtest/gtest.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "client/clientlib/sound/devices/sounddevicemanagerinfo.h"
#include "sounddevicefakes.h"

namespace {

// The context both stream helpers put into their mode instance; a block has to carry the same
// number, or the pull and the push refuse it.
constexpr uint32_t kContext = 77;

// One playback stream: a mode instance and the state built for it. Successive pulls share the
// state, and with it the frames still waiting and the resampler's filter history, so a test that
// needs a fresh start builds a new Stream.
struct Stream {
    ModeInfoInstancePtr instance;
    PlaybackStatePtr state;
    bool supported = true;
    Stream(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t mask = 0) {
        // Without a mask, one channel gets 0x40000000, two get 0x3, and N channels the lowest N
        // bits: 6 gives (1 << 6) - 1 = 0x3f. Since 0 means "not given", a stream with an empty
        // mask can't be built here.
        if (!mask) mask = channels == 1 ? 0x40000000u : (channels == 2 ? 0x3u : (1u << channels) - 1);
        instance = std::make_shared<ModeInfoInstance>(ModeInfoInstance{kContext, rate, channels, bits});
        state = SoundDeviceManagerInfo::initPlaybackBuffers(*instance, mask, supported);
    }
    // Wraps the buffer in a new block and goes through acquirePlaybackData, where the instance's
    // rate and width decide the route. The result is a status code, 0 for success; another context
    // is passed to play a foreign block.
    uint32_t pull(FakePlaybackManager& mixer, void* buffer, int32_t frames, uint32_t context = kContext) {
        SoundDataBlock block{context, 0, buffer, frames};
        return SoundDeviceManagerInfo::acquirePlaybackData(&mixer, "m", "d", &block, instance, state);
    }
};

TEST(PlaybackPull, DirectRouteSilencesChannelsTheMixerLeftEmpty) {
    FakePlaybackManager mixer;
    // Bit 0 alone: the mixer fills channel 0, and the pull has to silence channel 1 itself.
    mixer.fillMask = 0x1;
    Stream s(48000, 2, 16);
    // The 555 in every sample shows that the zeros expected in channel 1 were written and are not
    // left over from a cleared vector.
    std::vector<int16_t> out(2 * 480, 555);
    ASSERT_EQ(s.pull(mixer, out.data(), 480), 0u);
    EXPECT_EQ(mixer.requests, std::vector<int32_t>{480});
    for (int f = 0; f < 480; ++f) {
        EXPECT_EQ(out[2 * f], FakePlaybackManager::sampleAt(f, 1000, 8000));
        EXPECT_EQ(out[2 * f + 1], 0);
    }
}

TEST(PlaybackPull, ForeignContextIsRefusedAndTheBufferUntouched) {
    FakePlaybackManager mixer;
    // One format for each route: the mixer's 48000 Hz or another rate, each with 16 bits or a
    // width that needs conversion. 44100 Hz at 8 bits takes both the resampler and the conversion.
    for (auto [rate, bits] : {std::pair{48000u, 16u}, {48000u, 24u}, {44100u, 16u}, {44100u, 8u}}) {
        Stream s(rate, 2, bits);
        // 100 stereo frames need 600 bytes at most, at 24 bits; the rest of the 4096 would show a
        // write past the pull.
        std::vector<uint8_t> out(4096, 0xAB);
        EXPECT_EQ(s.pull(mixer, out.data(), 100, kContext + 1), 0x903u);
        EXPECT_EQ(out, std::vector<uint8_t>(4096, 0xAB));
    }
    EXPECT_TRUE(mixer.requests.empty());
    // The block's context is the usual one, but there is no instance to match it against and no
    // state to pull with, which gives the same 0x903 as a foreign context.
    SoundDataBlock block{kContext, 0, nullptr, 10};
    EXPECT_EQ(SoundDeviceManagerInfo::acquirePlaybackData(&mixer, "m", "d", &block, nullptr, nullptr), 0x903u);
}

// A backend or the application's custom-device call may ask for no frames or
// a negative count; the mixer counts frames unsigned, so a negative count
// that reached it would fill about four billion frames into the buffer.
TEST(PlaybackPull, CountsOfZeroOrLessPullNothingOnEveryRoute) {
    for (auto [rate, bits] : {std::pair{48000u, 16u}, {48000u, 24u}, {44100u, 16u}, {44100u, 8u}}) {
        for (int32_t frames : {0, -1, -480}) {
            // A new mixer for each count keeps the request list to this one pull.
            FakePlaybackManager mixer;
            Stream s(rate, 2, bits);
            std::vector<uint8_t> out(64, 0xAB);
            EXPECT_EQ(s.pull(mixer, out.data(), frames), 0u) << rate << "/" << bits << " " << frames;
            EXPECT_TRUE(mixer.requests.empty()) << rate << "/" << bits << " " << frames;
            EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAB)) << rate << "/" << bits << " " << frames;
        }
    }
}

TEST(PlaybackPull, ConversionRouteChunksAndKeepsGoingThroughSilence) {
    FakePlaybackManager mixer;
    // 48000 Hz needs no resampling, but the mixer's 16-bit samples must be widened, and that goes
    // in chunks of at most 2048 frames: 5000 = 2048 + 2048 + 904.
    Stream s(48000, 2, 24);
    std::vector<uint8_t> out(5000 * 2 * 3);
    ASSERT_EQ(s.pull(mixer, out.data(), 5000), 0u);
    EXPECT_EQ(mixer.requests, (std::vector<int32_t>{2048, 2048, 904}));
    // The two ends of the request and both sides of the first chunk border, where a wrong output
    // offset would show.
    for (int f : {0, 2047, 2048, 4999}) {
        const int16_t v = FakePlaybackManager::sampleAt(f, 1000, 8000);
        for (int c = 0; c < 2; ++c) {
            const uint8_t* p = out.data() + (f * 2 + c) * 3;
            // A widened sample sits in the upper two of three little-endian bytes, and the lowest
            // byte is 0: 0x1234 is stored as 00 34 12.
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(int16_t(uint16_t(p[1] | p[2] << 8)), v) << f;
        }
    }
    // No data: a long request is silence and succeeds; a short one reports "no data".
    mixer.result = 0x917;
    std::fill(out.begin(), out.end(), 0x55);
    EXPECT_EQ(s.pull(mixer, out.data(), 5000), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
    std::fill(out.begin(), out.end(), 0x55);
    // 2048 frames fit into one chunk, so the code for missing data goes back to the caller, unlike
    // in the request of several chunks above.
    EXPECT_EQ(s.pull(mixer, out.data(), 2048), 0x917u);
    // 0x905 is not the code for missing data, so silence does not stand in for it and even the
    // long request fails.
    mixer.result = 0x905;
    EXPECT_EQ(s.pull(mixer, out.data(), 5000), 0x905u);
}

TEST(PlaybackPull, EightBitSilenceIsTheByte128) {
    FakePlaybackManager mixer;
    mixer.fillMask = 0x2;
    // 48000 Hz goes through the width conversion alone, 32000 Hz through the resampler as well;
    // either way the empty channel 0 has to end up at the midpoint of unsigned 8-bit samples.
    for (uint32_t rate : {48000u, 32000u}) {
        Stream s(rate, 2, 8);
        // In unsigned 8 bits a 0 is the lowest value and not silence, so a channel that nobody
        // wrote fails the check.
        std::vector<uint8_t> out(2 * 320, 0);
        ASSERT_EQ(s.pull(mixer, out.data(), 320), 0u) << rate;
        for (int f = 0; f < 320; ++f) EXPECT_EQ(out[2 * f], 128) << rate << " frame " << f;
    }
}

// One resample of the whole mixed signal, the way the routes must produce it
// piece by piece.
std::vector<int16_t> referenceResample(uint32_t rate, uint32_t channels, uint32_t outFrames) {
    int err = 0;
    // The rate of 48000 and the quality of 3 have to agree with the resampler the stream uses;
    // another quality means another filter, and the samples would drift apart by more than the
    // tolerance.
    SpeexResamplerState* st = speex_resampler_init(channels, 48000, rate, 3, &err);
    // The samples are interleaved, and each call below handles one channel, so both strides are
    // the channel count and the pointers start at the channel's index.
    speex_resampler_set_input_stride(st, channels);
    speex_resampler_set_output_stride(st, channels);
    // The spare 4096 frames cover the input the filter needs ahead of the last output frame. For
    // 30000 frames at 44100 Hz this gives 32653 + 4096 = 36749. The product is taken in 64 bits
    // because 32 bits overflow from 89479 frames on.
    const uint32_t inFrames = uint32_t(uint64_t(outFrames) * 48000 / rate + 4096);
    std::vector<int16_t> in(size_t(inFrames) * channels);
    for (uint32_t f = 0; f < inFrames; ++f)
        for (uint32_t c = 0; c < channels; ++c) in[size_t(f) * channels + c] = FakePlaybackManager::sampleAt(f, 1000, 8000);
    std::vector<int16_t> out(size_t(outFrames) * channels);
    for (uint32_t c = 0; c < channels; ++c) {
        // The call overwrites both lengths with what it consumed and produced, so they are set
        // again for each channel.
        spx_uint32_t inLen = inFrames, outLen = outFrames;
        speex_resampler_process_int(st, c, in.data() + c, &inLen, out.data() + c, &outLen);
        // A smaller count would mean the input ran out and the end of the reference is not real
        // signal.
        EXPECT_EQ(outLen, outFrames);
    }
    speex_resampler_destroy(st);
    return out;
}

// Reads one little-endian device sample back as 16 bits so that every width can be compared with
// one reference. A byte of 129 becomes (129 - 128) * 256 = 256, and 24 bits lose their lowest
// byte.
int16_t deviceSampleTo16(const uint8_t* p, uint32_t bits) {
    switch (bits) {
        case 8: return int16_t((int(p[0]) - 128) * 256);
        case 16: return int16_t(uint16_t(p[0] | p[1] << 8));
        case 24: return int16_t(uint16_t(p[1] | p[2] << 8));
        default: {
            float f;
            std::memcpy(&f, p, 4);
            return int16_t(std::lround(f * 32767.0f));
        }
    }
}

// One device format with a pattern of pull sizes. The pattern matters as much as the format, since
// the size of a pull decides what is left waiting for the next one.
struct ResampleCase {
    uint32_t rate, channels, bits;
    std::vector<int32_t> pulls;  // sizes, repeated until the total is reached
    uint32_t total;
};

class ResampledPull : public ::testing::TestWithParam<ResampleCase> {};

// Strings the output of many uneven pulls together and compares it with one resample of the same
// signal. A frame lost, repeated or resampled with a reset filter at a pull border shifts or bends
// all that follows.
TEST_P(ResampledPull, OutputAcrossOddPullsEqualsOneResampleOfTheWholeSignal) {
    const ResampleCase& c = GetParam();
    FakePlaybackManager mixer;
    Stream s(c.rate, c.channels, c.bits);
    ASSERT_TRUE(s.supported);
    const size_t frameBytes = size_t(c.channels) * c.bits / 8;
    std::vector<uint8_t> all;
    uint32_t done = 0;
    for (size_t i = 0; done < c.total; ++i) {
        // The last pull is cut to what is missing, so the output has exactly the length of the
        // reference.
        const int32_t n = std::min<int32_t>(c.pulls[i % c.pulls.size()], int32_t(c.total - done));
        // The 16 extra bytes are a guard zone: they must still hold 0xEE after the pull and are
        // left off when the output is collected.
        std::vector<uint8_t> out(size_t(n) * frameBytes + 16, 0xEE);
        ASSERT_EQ(s.pull(mixer, out.data(), n), 0u) << "pull " << i;
        for (size_t b = out.size() - 16; b < out.size(); ++b) ASSERT_EQ(out[b], 0xEE) << "wrote past the pull";
        all.insert(all.end(), out.begin(), out.end() - 16);
        done += uint32_t(n);
        // 2048 is the capacity of the buffer of waiting frames, and the bound has to hold after
        // each pull, not just at the end.
        ASSERT_LE(s.state->m_BufferedFrames, 2048u);
    }
    const auto ref = referenceResample(c.rate, c.channels, c.total);
    // The device width costs precision (8 bits keeps the high byte).
    const int tolerance = c.bits == 8 ? 256 : 1;
    // Stops after five mismatches, as one slipped frame would otherwise report thousands of
    // samples.
    int mismatches = 0;
    for (uint32_t i = 0; i < c.total * c.channels && mismatches < 5; ++i) {
        const int16_t got = deviceSampleTo16(all.data() + size_t(i) * (c.bits / 8), c.bits);
        // The reference is cut to 8 bits by division, toward zero: 300 becomes 256 and -300
        // becomes -256. The tolerance of 256 is then one step of the 8-bit scale.
        const int16_t want = c.bits == 8 ? int16_t((ref[i] / 256) * 256) : ref[i];
        if (std::abs(int(got) - int(want)) > tolerance) {
            ADD_FAILURE() << "sample " << i << " (frame " << i / c.channels << "): " << got << " vs " << want;
            ++mismatches;
        }
    }
    // The mixer was never asked for more than the buffer holds, and no more
    // than needed: what it mixed is what was resampled plus what still waits.
    uint64_t asked = std::accumulate(mixer.requests.begin(), mixer.requests.end(), uint64_t(0));
    for (int32_t r : mixer.requests) EXPECT_LE(r, 2048);
    // For 30000 frames at 44100 Hz the limit is 32653 + 2048 = 34701 mixer frames. Asking for more
    // would mean that mixed audio was thrown away.
    EXPECT_LE(asked, uint64_t(c.total) * 48000 / c.rate + 2048);
}

// Sizes above 2048 force several passes within one pull, and sizes of 1 are often met from waiting
// frames. At 96000 Hz a pull of 1 steps over just half a mixer frame.
INSTANTIATE_TEST_SUITE_P(
    Rates, ResampledPull,
    ::testing::Values(ResampleCase{44100, 2, 16, {441, 1, 17, 1000, 3, 4999, 257}, 30000},
                      ResampleCase{22050, 1, 16, {220, 7, 1, 2047, 333}, 20000},
                      ResampleCase{22050, 2, 8, {221, 13, 4000}, 15000},
                      ResampleCase{96000, 2, 24, {960, 1, 9999, 5, 4609}, 40000},
                      ResampleCase{96000, 1, 16, {1}, 3000},
                      ResampleCase{44100, 2, 32, {441, 1, 2, 3}, 8000}));

// The frame count is the same for each pull of a case, and the length of the request list also
// sets how many pulls are made.
struct FirstPullCase {
    uint32_t rate, bits;
    int32_t frames;
    std::vector<int32_t> requests;  // what the mixer is asked for, pull by pull
};

class ResampledFirstPulls : public ::testing::TestWithParam<FirstPullCase> {};

// Each pull asks the mixer for the input the resampler's position steps over
// for the wanted frames: 441 frames at 44100 Hz step over 441 x 160 / 147 =
// exactly 480 mixer frames, so every such pull asks 480 and nothing waits.
TEST_P(ResampledFirstPulls, AskTheMixerForTheInputThePositionStepsOver) {
    const FirstPullCase& c = GetParam();
    FakePlaybackManager mixer;
    Stream s(c.rate, 2, c.bits);
    ASSERT_TRUE(s.supported);
    for (size_t i = 0; i < c.requests.size(); ++i) {
        std::vector<uint8_t> out(size_t(c.frames) * 2 * c.bits / 8);
        ASSERT_EQ(s.pull(mixer, out.data(), c.frames), 0u) << "pull " << i;
    }
    EXPECT_EQ(mixer.requests, c.requests);
}

// Only whole input frames count: 220 frames at 22050 Hz step over 220 x 320 / 147 = 478.9 mixer
// frames, and 478 are asked for. At 96000 Hz, 960 frames step over exactly 480.
INSTANTIATE_TEST_SUITE_P(Rates, ResampledFirstPulls,
                         ::testing::Values(FirstPullCase{44100, 16, 441, {480, 480, 480}},
                                           FirstPullCase{44100, 24, 441, {480, 480}},
                                           FirstPullCase{22050, 16, 220, {478}},
                                           FirstPullCase{96000, 16, 960, {480, 480}}));

// A plain test under the fixture's name; the parameterized ones register with the prefix Rates/,
// so the two groups need different filters when run alone.
TEST(ResampledPull, MixRoutePassesAreLimitedByTheOutputBuffer) {
    FakePlaybackManager mixer;
    Stream s(96000, 1, 24);
    // Both sizes equal the output of 2048 mixer frames, rounded down, plus 512: 4096 + 512 = 4608
    // at 96000 Hz and 1881 + 512 = 2393 at 44100 Hz.
    EXPECT_EQ(s.state->m_ResampleOutputFrames, 4608);
    Stream s44(44100, 1, 24);
    EXPECT_EQ(s44.state->m_ResampleOutputFrames, 2393);
    std::vector<uint8_t> out(10000 * 3);
    ASSERT_EQ(s.pull(mixer, out.data(), 10000), 0u);
    // 10000 frames at 96 kHz need about 5000 mixer frames: three passes at most 4608 output frames.
    EXPECT_GE(mixer.requests.size(), 3u);
}

TEST(ResampledPull, ChannelsTheMixerLeavesEmptyAreSilenceInEveryPass) {
    for (uint32_t bits : {16u, 24u}) {
        FakePlaybackManager mixer;
        mixer.fillMask = 0x1;
        Stream s(96000, 2, bits);
        std::vector<uint8_t> out;
        // Pulls of one frame are mostly served from frames already waiting.
        for (int i = 0; i < 400; ++i) {
            // The 0x77 bytes make an unwritten sample of the empty channel count as sound.
            std::vector<uint8_t> one(2 * bits / 8, 0x77);
            ASSERT_EQ(s.pull(mixer, one.data(), 1), 0u);
            out.insert(out.end(), one.begin(), one.end());
        }
        // Counts the frames in which the filled channel still has sound. The limit below is 300 of
        // 400 and not 400, because the audio itself may contain zeros.
        int nonZeroLeft = 0;
        for (int f = 0; f < 400; ++f) {
            EXPECT_EQ(deviceSampleTo16(out.data() + (2 * f + 1) * bits / 8, bits), 0) << bits << " frame " << f;
            if (deviceSampleTo16(out.data() + (2 * f) * bits / 8, bits) != 0) ++nonZeroLeft;
        }
        // Served-from-waiting pulls keep their audio instead of being silenced whole.
        EXPECT_GT(nonZeroLeft, 300) << bits;
    }
}

TEST(ResampledPull, ZeroFramesWriteNothingAndReportAllChannels) {
    FakePlaybackManager mixer;
    Stream s(44100, 2, 16);
    uint32_t mask = 0;
    uint8_t buffer[4] = {1, 2, 3, 4};
    // Calls the resampling route directly, since the channel mask it reports is not visible
    // through pull.
    EXPECT_EQ(SoundDeviceManagerInfo::acquirePlaybackDataResample(&mixer, "m", "d", buffer, 0, *s.instance, *s.state,
                                                                  mask),
              0u);
    // Both channels count as filled although nothing was mixed.
    EXPECT_EQ(mask, 0x3u);
    EXPECT_TRUE(mixer.requests.empty());
}

// The sound layer's assertions are logged at level 0 and the work goes on:
// no critical handler is installed here, so a line that ended the process
// would end this test.
TEST(SoundLayerAssertions, AreLoggedAtLevelZeroAndThePullGoesOn) {
    std::vector<std::pair<std::string, int>> lines;
    // The observer holds a reference to the local vector, so it has to be removed before the
    // vector goes out of scope.
    soundlog::setObserver([&](const std::string& m, int l, const std::string&) { lines.emplace_back(m, l); });
    FakePlaybackManager mixer;
    Stream s(44100, 1, 24);
    uint32_t mask = 0;
    // 441 mono samples of 16 bits take 882 bytes, while 24 bits would take 1323. The test relies
    // on the route still writing 16-bit samples after its assertion.
    std::vector<int16_t> out(441, 0x7777);
    // the 16-bit route asked for a 24-bit device
    const uint32_t result = SoundDeviceManagerInfo::acquirePlaybackDataResample(
        &mixer, "m", "d", reinterpret_cast<uint8_t*>(out.data()), 441, *s.instance, *s.state, mask);
    // a converter the factory cannot make
    const std::unique_ptr<SoundBufferConverter> none(SoundBufferConverter::create(16, 3, 16, 5));
    soundlog::setObserver(nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(none, nullptr);
    int asserted = 0;
    for (const auto& [message, level] : lines) {
        // Other log lines may arrive as well and are passed over.
        if (message.rfind("Assertion \"", 0) != 0) continue;
        ++asserted;
        EXPECT_EQ(level, 0) << message;
    }
    // At least one assertion from the route and one from the factory; how many the factory logs
    // for such a request is pinned in the converter tests.
    EXPECT_GE(asserted, 2) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.first.find("\"modeInstance->m_BitsPerSample == 16\"") !=
                                                       std::string::npos; }),
              1);
}

TEST(ResampledPull, SilenceIsFedForABudgetThenNoDataIsReported) {
    FakePlaybackManager mixer;
    Stream s(44100, 1, 16);
    // 441 frames at 44100 Hz take 480 mixer frames, so a single silent pull can use up the whole
    // budget; that is why one or two are accepted below.
    std::vector<int16_t> out(441);
    // A new stream starts with the budget spent: a silent device reports no data at once.
    mixer.result = 0x917;
    EXPECT_EQ(s.pull(mixer, out.data(), 441), 0x917u);
    // Data, then silence: the filter tail keeps coming for about 480 mixer frames.
    mixer.result = 0;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(s.pull(mixer, out.data(), 441), 0u);
    mixer.result = 0x917;
    int silentPulls = 0;
    uint32_t r = 0;
    while ((r = s.pull(mixer, out.data(), 441)) == 0 && silentPulls < 100) ++silentPulls;
    EXPECT_EQ(r, 0x917u);
    EXPECT_GE(silentPulls, 1);
    EXPECT_LE(silentPulls, 2);
    EXPECT_GE(s.state->m_SilentFrames, 480);
    // The tail ends in exact zeros once the filter history is spent.
    mixer.result = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(s.pull(mixer, out.data(), 441), 0u);
    mixer.result = 0x917;
    // Setting the counter back by hand gives the coming silence its full budget whatever the pulls
    // before it left there.
    s.state->m_SilentFrames = 0;
    // Collects the pulls that still succeed; the loop ends with the first one that reports missing
    // data, whose buffer is not added.
    std::vector<int16_t> tail;
    while (s.pull(mixer, out.data(), 441) == 0) tail.insert(tail.end(), out.begin(), out.end());
    ASSERT_GE(tail.size(), 441u);
    for (size_t i = tail.size() - 100; i < tail.size(); ++i) EXPECT_EQ(tail[i], 0) << i;
}

TEST(ResampledPull, MixerErrorsEndThePull) {
    FakePlaybackManager mixer;
    mixer.result = 0x905;
    // Resampling and width conversion together, so the error has to pass through both stages.
    Stream s(44100, 2, 24);
    std::vector<uint8_t> out(441 * 6);
    EXPECT_EQ(s.pull(mixer, out.data(), 441), 0x905u);
}

// ---------------------------------------------------------------- capture push

struct CaptureStream {
    ModeInfoInstancePtr instance;
    CaptureStatePtr state;
    // Builds the capture state with a simple down-mix in place of a real one, so that the expected
    // samples can be read straight off the input.
    CaptureStream(uint32_t channels, uint32_t bits, uint32_t mask) {
        instance = std::make_shared<ModeInfoInstance>(ModeInfoInstance{kContext, 48000, channels, bits});
        state = SoundDeviceManagerInfo::initCaptureState(*instance, mask, [](uint32_t inMask, uint32_t, int) {
            // Keeps channels 0 and 1 of each frame and drops the others, without mixing.
            struct Pair : CaptureChannelConverter {
                uint32_t n;
                explicit Pair(uint32_t c) : n(c) {}
                void convert(const int16_t* in, int16_t* out, int32_t frames) override {
                    for (int32_t f = 0; f < frames; ++f) {
                        // Input frames are n samples apart and output frames two: with n = 6,
                        // frame 1 reads samples 6 and 7 and writes samples 2 and 3.
                        out[2 * f] = in[f * n];
                        out[2 * f + 1] = in[f * n + 1];
                    }
                }
            };
            // The input channel count is taken from the mask, 0x3f giving 6, so a case's mask must
            // have as many bits set as the stream has channels.
            return std::unique_ptr<CaptureChannelConverter>(new Pair(speakerBitCount(inMask)));
        });
    }
};

TEST(CapturePush, ChannelsAndWidthsReachTheQueueAsSixteenBitMonoOrStereo) {
    struct Case {
        uint32_t channels, bits, mask;
        std::vector<uint8_t> block;  // one or more frames in the device format
        std::vector<int16_t> expected;
    };
    // Devices with one or two channels keep their count, and six are reduced to two. The 24-bit
    // samples {0, 5, 0} lose their lowest byte and give 5; the 8-bit ones give (129 - 128) * 256 =
    // 256 and (127 - 128) * 256 = -256.
    std::vector<Case> cases = {
        {1, 16, 0x40000000, {0x01, 0x02, 0x03, 0x04}, {0x0201, 0x0403}},
        {6, 16, 0x3f, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, {1, 2}},
        {2, 24, 0x3, {0, 5, 0, 0, 7, 0}, {5, 7}},
        // One frame: widening and down-mix share a buffer of N x (6 + 2) samples.
        {6, 24, 0x3f, {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0}, {1, 2}},
        {2, 8, 0x3, {129, 127}, {256, -256}},
    };
    for (const auto& c : cases) {
        FakeCaptureManager queue;
        CaptureStream s(c.channels, c.bits, c.mask);
        // The frame count follows from the block's size: 18 bytes at 6 channels and 24 bits are 18
        // / 18 = 1 frame. The bytes must therefore make up whole frames.
        SoundDataBlock block{kContext, 0, const_cast<uint8_t*>(c.block.data()),
                             int32_t(c.block.size() / (c.channels * c.bits / 8))};
        ASSERT_EQ(SoundDeviceManagerInfo::processCaptureData(&queue, "m", "d", &block, nullptr, s.instance, s.state,
                                                             nullptr),
                  0u);
        ASSERT_EQ(queue.blocks.size(), 1u);
        EXPECT_EQ(queue.blocks[0]->samples, c.expected) << c.channels << "ch " << c.bits;
        EXPECT_EQ(queue.blocks[0]->frameCount, uint32_t(block.frameCount));
        EXPECT_FALSE(queue.blocks[0]->hasEcho);
        EXPECT_EQ(queue.blocks[0]->modeName, "m");
        EXPECT_EQ(queue.blocks[0]->deviceId, "d");
    }
}

// The echo reference travels with the captured block but has its own context, format and
// converter. If it does not fit, it is left out and the capture is queued all the same.
TEST(CapturePush, EchoBlocksNeedTheirContextAndAreConverted) {
    CaptureStream s(1, 16, 0x40000000);
    auto echo = std::make_shared<EchoState>();
    echo->m_Converter.reset(SoundBufferConverter::create(24, 2, 16, 2));
    echo->m_Context = 9;
    // The echo rate differs from the capture's 48000 Hz and is passed on with the block; the
    // single echo frame stays one frame, so nothing is resampled on the way.
    echo->m_SampleRate = 44100;
    echo->m_Channels = 2;
    int16_t captured[2] = {10, 20};
    uint8_t echoSamples[6] = {0, 1, 0, 0, 2, 0};
    SoundDataBlock cap{kContext, 0, captured, 2};
    struct Case {
        uint32_t echoContext;
        bool withEcho;
        bool expectEcho;
    };
    // A matching echo block, one with a foreign context, and none at all although the echo state
    // exists.
    for (const Case& c : {Case{9, true, true}, Case{10, true, false}, Case{9, false, false}}) {
        FakeCaptureManager queue;
        SoundDataBlock e{c.echoContext, 0, echoSamples, 1};
        ASSERT_EQ(SoundDeviceManagerInfo::processCaptureData(&queue, "m", "d", &cap, c.withEcho ? &e : nullptr,
                                                             s.instance, s.state, echo),
                  0u);
        ASSERT_EQ(queue.blocks.size(), 1u);
        const auto& b = *queue.blocks[0];
        EXPECT_EQ(b.samples, (std::vector<int16_t>{10, 20}));
        EXPECT_EQ(b.hasEcho, c.expectEcho);
        if (c.expectEcho) {
            EXPECT_EQ(b.echoSamples, (std::vector<int16_t>{1, 2}));
            EXPECT_EQ(b.echoFrameCount, 1u);
            EXPECT_EQ(b.echoSampleRate, 44100u);
            EXPECT_EQ(b.echoChannels, 2u);
        } else {
            EXPECT_TRUE(b.echoSamples.empty());
            EXPECT_EQ(b.echoChannels, 0u);
        }
    }
}

TEST(CapturePush, ForeignContextOrMissingStateQueuesNothing) {
    FakeCaptureManager queue;
    CaptureStream s(2, 16, 0x3);
    int16_t samples[4] = {};
    SoundDataBlock wrong{kContext + 1, 0, samples, 2};
    EXPECT_EQ(SoundDeviceManagerInfo::processCaptureData(&queue, "m", "d", &wrong, nullptr, s.instance, s.state, nullptr),
              0x90eu);
    // The context is right this time, so the missing state alone causes the refusal.
    SoundDataBlock right{kContext, 0, samples, 2};
    EXPECT_EQ(SoundDeviceManagerInfo::processCaptureData(&queue, "m", "d", &right, nullptr, s.instance, nullptr, nullptr),
              0x90eu);
    EXPECT_TRUE(queue.blocks.empty());
}

}  // namespace
