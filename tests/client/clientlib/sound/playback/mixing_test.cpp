// Speaker layouts, gains, fades, the mixing tree, 3D placement and layout converters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/clientlib/sound/playback/genericchannelconverter.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"
#include "client/clientlib/sound/playback/samplegain.h"
#include "client/clientlib/sound/playback/soundrender3d.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "playbacktesthelpers.h"

namespace {

// ---------------------------------------------------------------- layouts
struct LayoutCase {
    // Speaker bits as WAVEFORMATEXTENSIBLE defines them, not channel indices: 0x60F names six
    // speakers whose samples sit at indices 0 to 5.
    uint32_t mask;
    // Expected speaker bit of each channel, lowest bit first, which is also the order of the
    // samples in an interleaved frame.
    std::vector<uint32_t> channels;
    // In the rows with four, six and eight channels this is two thirds of the channel count (4
    // gives 2.6667, 8 gives 5.3333); the empty and the stereo layout have 1.
    float exponent;
};

TEST(SpeakerChannelInfo, LayoutsFromMasks) {
    const LayoutCase cases[] = {
        {0x0, {}, 1.0f},
        {0x3, {0x1, 0x2}, 1.0f},
        {0x3F, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20}, 4.0f},
        {0x60F, {0x1, 0x2, 0x4, 0x8, 0x200, 0x400}, 4.0f},
        {0x33, {0x1, 0x2, 0x10, 0x20}, 2.6667f},
        {0x63F, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x200, 0x400}, 5.3333f},
    };
    for (const auto& c : cases) {
        SpeakerChannelInfo info(c.mask);
        EXPECT_EQ(info.m_Channels, c.channels) << std::hex << c.mask;
        EXPECT_EQ(info.m_Positions.size(), c.channels.size());
        // The tolerance covers table values rounded to four decimals, such as 2.6667 for 8/3.
        EXPECT_NEAR(info.m_DirectivityExponent, c.exponent, 1e-4) << std::hex << c.mask;
        EXPECT_EQ(info.m_ChannelMask, c.mask);
    }
    // Listener space has x to the right and z to the front, so the left speaker has a negative x
    // and both stereo speakers lie ahead.
    SpeakerChannelInfo stereo(0x3);
    EXPECT_FLOAT_EQ(stereo.m_Positions[0].x, -0.5f);
    EXPECT_FLOAT_EQ(stereo.m_Positions[0].z, 1.0f);
    EXPECT_FLOAT_EQ(stereo.m_Positions[1].x, 0.5f);
}

// A bit without a known speaker must still take a channel: the device delivers a sample for it,
// and dropping the bit would shift the samples of a frame against the layout.
TEST(SpeakerChannelInfo, UnknownBitCountsAndWarnsOnce) {
    pbtest::LogCapture log;
    SpeakerChannelInfo info(0x80000003u);
    ASSERT_EQ(info.m_Channels.size(), 3u);
    EXPECT_FLOAT_EQ(info.m_Positions[2].x, 0.0f);
    EXPECT_FLOAT_EQ(info.m_Positions[2].z, 0.0f);
    // The message gives the bit number and the whole mask in decimal: 0x80000003 is 2147483651,
    // and its top bit is 31.
    EXPECT_EQ(log.count("Unknown speaker location 31 in mask 2147483651"), 1);
}

TEST(SpeakerChannelInfo, MaskFunctions) {
    struct IndexCase {
        uint32_t speaker, mask;
        int32_t index;
    };
    // The index is the number of mask bits below the speaker. In 0x3F two bits lie below 0x4, so
    // it is 2; in 0x30000000 one bit lies below 0x20000000, so it is 1. A speaker that is not in
    // the mask gives -1.
    const IndexCase cases[] = {{0x4, 0x3F, 2}, {0x1, 0x3, 0}, {0x100, 0x3F, -1}, {0x20000000, 0x30000000, 1}};
    for (const auto& c : cases) EXPECT_EQ(SpeakerChannelInfo::speakerIndexInMask(c.speaker, c.mask), c.index);
    // Counting goes by bits alone, so positions without a known speaker count as well.
    EXPECT_EQ(SpeakerChannelInfo::speakerMaskChannelCount(0xFFFFFFFFu), 32);
    EXPECT_EQ(SpeakerChannelInfo::speakerMaskChannelCount(0), 0);
    const auto& mono = SpeakerChannelInfo::monoLayout();
    ASSERT_EQ(mono.m_Channels.size(), 1u);
    EXPECT_EQ(mono.m_Channels[0], SPEAKER_MONO);
    EXPECT_FLOAT_EQ(mono.m_Positions[0].z, 1.0f);
}

// ---------------------------------------------------------------- gains
TEST(SampleGain, ConstantGainTable) {
    struct GainCase {
        float volume;
        int16_t in, out;
    };
    // Halves go down, not toward zero: 500.5 becomes 500 and -500.5 becomes -501. Products outside
    // 16 bits stop at the limit instead of wrapping, as 40000 does at 32767.
    const GainCase cases[] = {
        {0.5f, 1001, 500}, {0.5f, -1001, -501}, {2.0f, 20000, 32767}, {2.0f, -20000, -32768},
        {1.5f, 1000, 1500}, {0.25f, 4, 1},
    };
    for (const auto& c : cases) {
        int16_t s = c.in;
        scaleSamples(&s, 1, c.volume);
        EXPECT_EQ(s, c.out) << c.volume << " " << c.in;
    }
}

// The mask given to the index list selects positions within a frame, not speakers: 0x2 with two
// channels is the second sample of each frame.
TEST(SampleGain, IndexedGainTouchesOnlyListedChannels) {
    std::vector<int16_t> b = {1000, 1000, 1000, 1000};
    scaleSamplesIndexed(b.data(), 2, 0.5f, ChannelIndexList::fromMask(0x2, 2));
    EXPECT_EQ(b, (std::vector<int16_t>{1000, 500, 1000, 500}));
    std::vector<int16_t> r = {10000, 10000, 10000, 10000};
    // The arguments are the start gain and the change per frame. The first frame gets the start
    // gain itself, so four frames use 1.0, 0.75, 0.5 and 0.25, and the ramp's end value would
    // first apply to the frame after them.
    rampSamplesIndexed(r.data(), 4, 1.0f, -0.25f, ChannelIndexList::fromMask(0x1, 1));
    EXPECT_EQ(r, (std::vector<int16_t>{10000, 7500, 5000, 2500}));
    std::vector<int16_t> sat = {30000, 30000};
    // The second frame has gain 1.5, and 45000 is clipped to 32767.
    rampSamplesIndexed(sat.data(), 2, 1.0f, 0.5f, ChannelIndexList::fromMask(0x1, 1));
    EXPECT_EQ(sat, (std::vector<int16_t>{30000, 32767}));
}

// A leaf that writes a constant into the channels of its mask.
struct ConstantSource {
    int16_t value;
    // Bit c stands for sample c of a frame, whatever speaker the layout has there.
    uint32_t mask;
    int calls = 0;
    // The callback keeps a pointer to this source, so the source must stay in place and outlive
    // each channel content built from it.
    FillComplexCallback callback() {
        return [this](int16_t* buffer, int32_t frames, int32_t channels, const uint32_t*, uint32_t* fillMask,
                      const SoundRender3DInfo*, const SpeakerChannelInfo&) {
            ++calls;
            // Samples outside the mask are left as they were, which lets the tests tell untouched
            // samples from written ones. The reported mask is cut to the channels that exist: a
            // source with 0x3 on a mono layout reports 0x1.
            for (int32_t f = 0; f < frames; ++f)
                for (int32_t c = 0; c < channels; ++c)
                    if (mask & (1u << c)) buffer[f * channels + c] = value;
            *fillMask = mask & ((1u << channels) - 1u);
        };
    }
};

// A fade of 500 ms at 48000 Hz takes 24000 frames. Each fill of 960 frames moves the volume by
// 960/24000 = 0.04, so fill 25 is the one that reaches zero.
TEST(GenericSoundChannel, FadeFromOneToZeroLandsAfterItsLength) {
    ConstantSource src{10000, 0x1};
    GenericComplexSoundChannelContent ch(src.callback(), 48000, 500);
    ch.setActive(true);
    // False asks for a fade from the current volume; true would jump to the target at once.
    ch.setVolume(0.0f, false);
    const SpeakerChannelInfo& mono = SpeakerChannelInfo::monoLayout();
    std::vector<int16_t> buf(960);
    for (int i = 1; i <= 25; ++i) {
        uint32_t mask = 0;
        ASSERT_TRUE(ch.fill(buf.data(), 960, nullptr, mono, &mask, false));
        EXPECT_NEAR(ch.getCurrentVolume(), i == 25 ? 0.0f : 1.0f - 0.04f * i, 1e-4) << i;
        // Ramped per frame: the first sample of fill i starts at the volume reached by fill i-1.
        EXPECT_NEAR(buf[0], 10000 * (1.0f - 0.04f * (i - 1)), 2.0) << i;
    }
    // Compared exactly, unlike the steps before: the fade has to land on its target without a
    // rounding rest, or the silence checked below could keep a faint signal.
    EXPECT_EQ(ch.getCurrentVolume(), 0.0f);
    uint32_t mask = 0;
    ch.fill(buf.data(), 960, nullptr, mono, &mask, false);
    for (int16_t s : buf) ASSERT_EQ(s, 0);
    EXPECT_EQ(mask, 1u);  // the callback's channels are still reported
}

TEST(GenericSoundChannel, VolumeRules) {
    ConstantSource src{1234, 0x1};
    GenericComplexSoundChannelContent ch(src.callback(), 48000, 500);
    const SpeakerChannelInfo& mono = SpeakerChannelInfo::monoLayout();
    // Prefilled with a value the source never writes, so that the check for 1234 proves the
    // samples were written.
    std::vector<int16_t> buf(10, -7);
    uint32_t mask = 0xABC;
    // The return value tells whether the channel is active, not whether it wrote anything: the
    // active channel below returns true even for zero frames.
    EXPECT_FALSE(ch.fill(buf.data(), 10, nullptr, mono, &mask, false));
    EXPECT_EQ(mask, 0xABCu);  // inactive: mask untouched
    ch.setActive(true);
    EXPECT_TRUE(ch.fill(buf.data(), 0, nullptr, mono, &mask, false));
    EXPECT_EQ(mask, 0xABCu);  // zero frames: mask untouched
    ch.fill(buf.data(), 10, nullptr, mono, &mask, false);
    for (int16_t s : buf) EXPECT_EQ(s, 1234);  // volume 1.0: bit for bit
    ch.setVolume(0.5f, false);
    ch.setVolume(0.5f, false);  // same target: running fade untouched
    ch.fill(buf.data(), 10, nullptr, mono, &mask, false);
    // Ten of the 24000 fade frames have passed, so the volume has left 1.0 but hardly moved. A
    // target applied at once would already show 0.5 here.
    EXPECT_LT(ch.getCurrentVolume(), 1.0f);
    EXPECT_GT(ch.getCurrentVolume(), 0.99f);
    // An immediate volume also ends a running fade.
    ch.setVolume(0.25f, true);
    EXPECT_EQ(ch.getCurrentVolume(), 0.25f);
    // With a fade length of 0 there is nothing to ramp over, so even a volume set without the
    // immediate flag applies at once, here on a channel that was never activated or filled.
    GenericComplexSoundChannelContent noFade(src.callback(), 48000, 0);
    noFade.setVolume(0.75f, false);
    EXPECT_EQ(noFade.getCurrentVolume(), 0.75f);
}

TEST(GenericSoundChannelMixer, SumsWithOneSaturationAndUnionMask) {
    SpeakerChannelInfo stereo(0x3);
    struct MixCase {
        ConstantSource a, b;
        // Expected frame, where -1 is the prefilled value and marks a channel that no child wrote.
        std::vector<int16_t> frame;
        uint32_t mask;
    };
    // In the first row 30000 + 30000 is clipped to 32767 while the right channel stays untouched.
    // In the fourth row the second child reports an empty mask, and the first child's samples must
    // come through unchanged although it was not the last to be mixed.
    std::vector<MixCase> cases = {
        {{30000, 0x1}, {30000, 0x1}, {32767, -1}, 0x1},
        {{-30000, 0x3}, {-30000, 0x3}, {-32768, -32768}, 0x3},
        {{100, 0x1}, {200, 0x2}, {100, 200}, 0x3},
        {{100, 0x3}, {0, 0x0}, {100, 100}, 0x3},  // last child writes nothing
        {{30000, 0x3}, {-20000, 0x3}, {10000, 10000}, 0x3},
    };
    // Taken by reference because the callbacks point into the row's own sources; the contents and
    // the mixer are rebuilt for each row, so no volume or activity carries over.
    for (auto& c : cases) {
        GenericSoundChannelMixer mixer(48000, 500, false);
        GenericComplexSoundChannelContent ca(c.a.callback(), 48000, 500), cb(c.b.callback(), 48000, 500);
        mixer.addChannel(&ca);
        mixer.addChannel(&cb);
        ca.setActive(true);
        cb.setActive(true);
        std::vector<int16_t> out(8, -1);
        uint32_t mask = 0;
        // The last argument is off, so channels without a writer keep the prefilled -1; the next
        // test turns it on.
        mixer.fill(out.data(), 4, nullptr, stereo, &mask, false);
        EXPECT_EQ(mask, c.mask);
        for (int f = 0; f < 4; ++f) {
            for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(out[f * 2 + ch], c.frame[ch]) << c.a.value << "/" << c.b.value;
        }
    }
}

TEST(GenericSoundChannelMixer, ThreeChildrenSumAndZeroing) {
    SpeakerChannelInfo stereo(0x3);
    ConstantSource a{1000, 0x1}, b{2000, 0x1}, c{3000, 0x1};
    GenericSoundChannelMixer mixer(48000, 500, false);
    GenericComplexSoundChannelContent ca(a.callback(), 48000, 500), cb(b.callback(), 48000, 500),
        cc(c.callback(), 48000, 500);
    // Children are added while inactive and activated afterwards; activity is looked up when
    // mixing, not when a child is added.
    for (auto* ch : {&ca, &cb, &cc}) {
        mixer.addChannel(ch);
        ch->setActive(true);
    }
    std::vector<int16_t> out(8, 77);
    uint32_t mask = 0;
    // The last argument asks for channels that no child wrote to be set to zero. They stay out of
    // the reported mask, so the 77 in the right channel becomes 0 while the mask is 0x1.
    mixer.fill(out.data(), 4, nullptr, stereo, &mask, true);
    EXPECT_EQ(mask, 0x1u);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(out[f * 2], 6000);
        EXPECT_EQ(out[f * 2 + 1], 0);  // zeroing of the unwritten channel
    }
    // A mixer with no active child leaves the buffer alone and reports nothing.
    for (auto* ch : {&ca, &cb, &cc}) ch->setActive(false);
    // The mixer was built with false as its last argument, so it stays active without active
    // children. Its fill therefore runs and overwrites the mask left from the mix above with 0,
    // whereas an inactive channel leaves the mask alone.
    std::vector<int16_t> untouched(8, 5);
    mixer.fill(untouched.data(), 4, nullptr, stereo, &mask, false);
    EXPECT_EQ(mask, 0u);
    for (int16_t s : untouched) EXPECT_EQ(s, 5);
}

TEST(GenericSoundChannelMixer, ActivityPropagation) {
    ConstantSource src{1, 1};
    // The last argument makes a mixer automatic: it becomes active with its first active child and
    // inactive with its last. The root is not automatic and is active from the start. The tree is
    // root, outer, inner, leaf, and other later joins outer.
    GenericSoundChannelMixer root(48000, 500, false), outer(48000, 500, true), inner(48000, 500, true);
    GenericComplexSoundChannelContent leaf(src.callback(), 48000, 500), other(src.callback(), 48000, 500);
    EXPECT_TRUE(root.isActive());
    root.addChannel(&outer);
    outer.addChannel(&inner);
    inner.addChannel(&leaf);
    EXPECT_FALSE(outer.isActive());  // inactive child: nothing changes
    // One activation travels up through both automatic mixers.
    leaf.setActive(true);
    EXPECT_TRUE(inner.isActive());
    EXPECT_TRUE(outer.isActive());
    leaf.setActive(false);
    EXPECT_FALSE(inner.isActive());
    EXPECT_FALSE(outer.isActive());
    outer.addChannel(&other);
    // With both children of outer active, the leaf's deactivation stops at inner, because outer
    // still has the other one.
    other.setActive(true);
    leaf.setActive(true);
    leaf.setActive(false);
    EXPECT_FALSE(inner.isActive());
    EXPECT_TRUE(outer.isActive());  // still has an active child
    // Deactivation on request applies at the end of the cycle only.
    other.requestDeactivation();
    EXPECT_TRUE(other.isActive());
    // Ending the cycle at the root reaches requests anywhere below it through active mixers, and
    // the deactivation then travels up to outer.
    root.finishCycle();
    EXPECT_FALSE(other.isActive());
    EXPECT_FALSE(outer.isActive());
    EXPECT_TRUE(root.isActive());  // not automatic
    // A request on an inactive mixer's child waits until the mixer is active again.
    leaf.requestDeactivation();
    // The leaf is already inactive, and so are the mixers above it, so this cycle does not reach
    // its request. The request stays pending and takes effect in the first cycle after the leaf is
    // activated again.
    root.finishCycle();
    EXPECT_FALSE(leaf.isActive());
    leaf.setActive(true);
    EXPECT_TRUE(inner.isActive());
    root.finishCycle();
    EXPECT_FALSE(leaf.isActive());  // the held request applied now
    GenericComplexSoundChannelContent stray(src.callback(), 48000, 500);
    EXPECT_FALSE(inner.removeChannel(&stray));  // not its child
    // Non-automatic channels ignore deactivation requests.
    root.requestDeactivation();
    root.finishCycle();
    EXPECT_TRUE(root.isActive());
    // A refused duplicate leaves the tree as it is; a child entered twice would be mixed twice.
    EXPECT_FALSE(outer.addChannel(&other));  // already a child
    EXPECT_TRUE(root.hasChannels());
    root.removeChannel(&outer);
    EXPECT_TRUE(root.isActive());
}

// ---------------------------------------------------------------- 3D
TEST(SoundRender3D, ListenerSpaceTable) {
    struct SpaceCase {
        // The expected vector is right, up, front as the listener sees it.
        float fwd[3], up[3], src[3], expect[3];
    };
    const SpaceCase cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 5}, {0, 0, 5}},
        {{0, 0, 1}, {0, 1, 0}, {5, 0, 0}, {5, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 0, 5}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {-5, 0, 0}},
        {{0, 0, -1}, {0, 1, 0}, {0, 0, -5}, {0, 0, 5}},
    };
    for (const auto& c : cases) {
        SoundRender3DInfo l;
        // Only the orientation is set; the expected values hold for a listener at the origin.
        // Facing +x, a source at +x is straight ahead (0, 0, 5), while one at +z is to the left
        // (-5, 0, 0).
        for (int i = 0; i < 3; ++i) l.m_Forward[i] = c.fwd[i], l.m_Up[i] = c.up[i];
        float r[3];
        SoundRender3D::toListenerSpace(c.src, l, r);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.expect[i], 1e-4) << i;
    }
}

TEST(SoundRender3D, AttenuationTable) {
    struct AttCase {
        float distance, factor, expect;
    };
    // The factor scales the distance: 5 with factor 2 gives the same 0.3195 as 10 with factor 1.
    // Very near sources stay at full volume, and the curve does not run down to zero but breaks
    // off between 20, still 0.1010, and 21.
    const AttCase cases[] = {{0.05f, 1, 1.0f}, {10, 1, 0.3195f}, {20, 1, 0.1010f},
                             {21, 1, 0.0f},    {5, 2, 0.3195f},  {0, 1, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(SoundRender3D::attenuation(c.distance, c.factor), c.expect, 1e-4);
}

TEST(SoundRender3D, StereoAndSurroundGainsTable) {
    SpeakerChannelInfo stereo(0x3);
    struct GainCase {
        float src[3];
        float left, right;
    };
    // The two gains of each row add up to about 1.801, so direction only moves level from one
    // speaker to the other. The nearer speaker can exceed 1, which is why placed samples need
    // clipping. Front and back are equal because both speakers lie symmetrically to the source.
    const GainCase cases[] = {{{0, 0, 1}, 0.9005f, 0.9005f}, {{1, 0, 0}, 0.6347f, 1.1663f}, {{0, 0, -1}, 0.9005f, 0.9005f}};
    SoundRender3DInfo l;
    for (const auto& c : cases) {
        const float d = std::sqrt(c.src[0] * c.src[0] + c.src[1] * c.src[1] + c.src[2] * c.src[2]);
        auto g = SoundRender3D::speakerGains(c.src, SoundRender3D::attenuation(d, 1.0f), stereo);
        EXPECT_NEAR(g[0], c.left, 2e-4);
        EXPECT_NEAR(g[1], c.right, 2e-4);
    }
    // A source at the listener has no direction and is spread evenly. The gains again total 2: 1.0
    // on each of two speakers, or 0.4 on each of five, with the low frequency channel at index 3
    // left out.
    const float at[3] = {0, 0, 0};
    auto two = SoundRender3D::speakerGains(at, 1.0f, stereo);
    EXPECT_FLOAT_EQ(two[0], 1.0f);
    EXPECT_FLOAT_EQ(two[1], 1.0f);
    auto six = SoundRender3D::speakerGains(at, 1.0f, SpeakerChannelInfo(0x3F));
    const float expect[6] = {0.4f, 0.4f, 0.4f, 0.0f, 0.4f, 0.4f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(six[i], expect[i], 1e-6) << i;
}

// A device may report a speaker bit without a known position; its channel
// sits at (0, 0, 0), has no direction and counts as perpendicular to every
// source, while the others keep finite gains.
TEST(SoundRender3D, SpeakerWithoutPositionKeepsGainsFinite) {
    SpeakerChannelInfo layout(0x80000003u);
    ASSERT_EQ(layout.m_Positions.size(), 3u);
    // Ahead, to the side, and above and behind, so the result does not hang on one favourable
    // direction.
    const float sources[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 2, -3}};
    for (const auto& src : sources) {
        const float d = std::sqrt(src[0] * src[0] + src[1] * src[1] + src[2] * src[2]);
        const auto g = SoundRender3D::speakerGains(src, SoundRender3D::attenuation(d, 1.0f), layout);
        ASSERT_EQ(g.size(), 3u);
        // Normalising the zero position would divide by zero, and the resulting NaN would spread
        // to the other speakers through the shared total.
        for (float v : g) EXPECT_TRUE(std::isfinite(v));
        // Perpendicular: half the weight of a speaker straight at the source.
        const float a = SoundRender3D::attenuation(d, 1.0f);
        const float sum = g[0] + g[1] + g[2];
        EXPECT_NEAR(sum, 2.0f * a, 1e-4f);
        EXPECT_GT(g[2], 0.0f);
    }
}

TEST(SoundRender3D, PlacedChannelFadesInThenHoldsAndSaturates) {
    ConstantSource src{30000, 0x1};
    // The volume fade is off, so the fade-in seen below comes from the placement gains alone.
    GenericComplexSoundChannelContent ch(src.callback(), 48000, 0);
    ch.setActive(true);
    const float pos[3] = {1, 0, 0};
    EXPECT_EQ(ch.set3DPosition(pos), 0);
    SoundRender3DInfo listener;
    SpeakerChannelInfo stereo(0x3);
    std::vector<int16_t> out(2 * 480);
    uint32_t mask = 0;
    // The source writes only the first channel; placement spreads that signal over the layout,
    // hence both bits in the mask.
    ch.fill(out.data(), 480, &listener, stereo, &mask, true);
    EXPECT_EQ(mask, 0x3u);
    EXPECT_EQ(out[0], 0);  // first buffer fades in from silence
    EXPECT_EQ(out[1], 0);
    ch.fill(out.data(), 480, &listener, stereo, &mask, true);
    // The tolerance of 5 covers the gain being rounded to four decimals, which is worth up to 1.5
    // at 30000.
    EXPECT_NEAR(out[0], 30000 * 0.6347, 5);
    EXPECT_EQ(out[1], 32767);  // 30000 x 1.1663 saturates on the right
    EXPECT_EQ(out[2 * 479], out[0]);  // constant gains on the second buffer
    // A mono layout never places.
    std::vector<int16_t> mono(480);
    // The position is still set, yet the sample arrives at its full 30000 without a gain.
    ch.fill(mono.data(), 480, &listener, SpeakerChannelInfo::monoLayout(), &mask, false);
    EXPECT_EQ(mono[100], 30000);
    // Removing the position plays the channel unplaced.
    const float zero[3] = {0, 0, 0};
    // The zero vector means no position, so a source cannot be placed exactly at the origin this
    // way.
    EXPECT_EQ(ch.set3DPosition(zero), 0);
    EXPECT_FALSE(ch.has3D());
}

TEST(SoundRender3D, LowFrequencyChannelStaysSilentAndRolloffOverrides) {
    ConstantSource src{10000, 0x1};
    GenericComplexSoundChannelContent ch(src.callback(), 48000, 0);
    ch.setActive(true);
    float seen = -1;
    ch.setRolloffCallback([&seen](float distance, float* volume) {
        seen = distance;
        *volume = 0.5f;
    });
    const float pos[3] = {0, 0, 30};  // beyond the silent distance: the callback raises it
    ch.set3DPosition(pos);
    SoundRender3DInfo listener;
    SpeakerChannelInfo surround(0x3F);
    std::vector<int16_t> out(6 * 64);
    uint32_t mask = 0;
    // The first buffer ramps up from silence, so the levels are checked on the second.
    ch.fill(out.data(), 64, &listener, surround, &mask, false);
    ch.fill(out.data(), 64, &listener, surround, &mask, false);
    EXPECT_FLOAT_EQ(seen, 30.0f);
    EXPECT_EQ(mask, 0x3Fu);
    // The low frequency channel is silent but still reported in the mask, as channel 3 of the six.
    for (int f = 0; f < 64; ++f) EXPECT_EQ(out[f * 6 + 3], 0);
    EXPECT_GT(out[2], 0);
}

TEST(SoundRender3D, PositionNeedsAFillCallback) {
    // The base channel has no callback that could supply samples to place. The position is refused
    // with 2 and not stored.
    GenericSoundChannel bare(48000, 500, true);
    const float pos[3] = {1, 2, 3};
    EXPECT_EQ(bare.set3DPosition(pos), 2);
    EXPECT_FALSE(bare.has3D());
}

// ---------------------------------------------------------------- converters
TEST(GenericChannelConverter, FactoryAndOutputTable) {
    struct ConvCase {
        // The mode only matters for mono input, where the rows place the signal on the centre (1),
        // the front pair (2) or all channels at 0.4 (3).
        uint32_t in, out, mode;
        std::vector<int16_t> input;   // one frame
        std::vector<int16_t> output;  // one frame, -1 = untouched
        // Bits count channels of the output frame, so output 0x30000000 reports 0x3.
        uint32_t mask;
    };
    // Downmixes to mono average and drop the fraction toward zero: -32767.5 gives -32767 and 1.5
    // gives 1. From 0x3F to stereo each side is the mean of front, centre and back, (300 + 900 +
    // 1500) / 3 = 900 on the left. The low frequency sample does not count, as the 9999 row shows.
    const std::vector<ConvCase> cases = {
        {0x3, 0x30000000, 0, {5, 6}, {5, 6}, 0x3},
        {0x30000000, 0x3, 0, {5, 6}, {5, 6}, 0x3},
        {SPEAKER_MONO, 0x3F, 1, {1000}, {-1, -1, 1000, -1, -1, -1}, 0x4},
        {SPEAKER_MONO, 0x3F, 2, {1000}, {1000, 1000, -1, -1, -1, -1}, 0x3},
        {SPEAKER_MONO, 0x3F, 3, {1000}, {400, 400, 400, 400, 400, 400}, 0x37},
        {SPEAKER_MONO, SPEAKER_FRONT_CENTER, 2, {20000}, {32767}, 0x1},
        {0x3, SPEAKER_MONO, 0, {-32768, -32767}, {-32767}, 0x1},
        {0x3, SPEAKER_MONO, 0, {1, 2}, {1}, 0x1},
        {SPEAKER_MONO, 0x3, 0, {7}, {7, 7}, 0x3},
        {0x3F, 0x3, 0, {300, 600, 900, 1200, 1500, 1800}, {900, 1100}, 0x3},
        {0x3, 0x3F, 0, {100, 200}, {100, 200, -1, -1, -1, -1}, 0x3},
        {0x3F, SPEAKER_MONO, 0, {100, 200, 300, 9999, 400, 500}, {300}, 0x1},
        {0x33, SPEAKER_MONO, 0, {100, 200, 300, 400}, {250}, 0x1},
    };
    for (const auto& c : cases) {
        auto conv = GenericChannelConverter::create(c.in, c.out, c.mode);
        ASSERT_TRUE(conv) << std::hex << c.in << "->" << c.out;
        std::vector<int16_t> out(c.output.size(), -1);
        uint32_t mask = 0;
        conv->convert(c.input.data(), out.data(), 1, &mask);
        EXPECT_EQ(mask, c.mask) << std::hex << c.in << "->" << c.out << " mode " << c.mode;
        EXPECT_EQ(out, c.output) << std::hex << c.in << "->" << c.out << " mode " << c.mode;
        std::vector<int16_t> none(c.output.size(), -1);
        uint32_t zeroMask = 0;
        // With zero frames no sample may be written, but the mask is still set, because it follows
        // from the two layouts and not from the audio.
        conv->convert(c.input.data(), none.data(), 0, &zeroMask);
        EXPECT_EQ(none, std::vector<int16_t>(c.output.size(), -1));
        EXPECT_EQ(zeroMask, c.mask);
    }
    // An empty mask on either side has no channels to convert, so the factory returns nothing and
    // callers must check for that.
    EXPECT_FALSE(GenericChannelConverter::create(0, 0x3, 0));
    EXPECT_FALSE(GenericChannelConverter::create(0x3, 0, 0));
}

TEST(GenericChannelConverter, SurroundDownmixPrograms) {
    // 7.1 with side speakers to 5.1: shared speakers pass, sides split, all gains x0.75.
    auto conv = GenericChannelConverter::create(0x63F, 0x3F, 0);
    // The side speakers are the last two channels, having the highest bits. Half of each goes to
    // the front and half to the back: 1000 x 0.75 + 500 x 0.75 = 1125, while centre and low
    // frequency only get 750.
    std::vector<int16_t> in = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    std::vector<int16_t> out(6, -1);
    uint32_t mask = 0;
    conv->convert(in.data(), out.data(), 1, &mask);
    EXPECT_EQ(mask, 0x3Fu);
    EXPECT_EQ(out, (std::vector<int16_t>{1125, 1125, 750, 750, 1125, 1125}));
    // 5.1 to quad: front 0.8 plus centre 0.4, back 0.8; the LFE is dropped.
    auto quad = GenericChannelConverter::create(0x3F, 0x33, 0);
    std::vector<int16_t> in6 = {1000, 1000, 1000, 1000, 1000, 1000};
    std::vector<int16_t> out4(4, -1);
    quad->convert(in6.data(), out4.data(), 1, &mask);
    // Four channels in the output frame give 0xF, although the speaker mask is 0x33.
    EXPECT_EQ(mask, 0xFu);
    EXPECT_EQ(out4, (std::vector<int16_t>{1200, 1200, 800, 800}));
}

// Masks come from wave headers and device backends: any of them, against any
// layout and mono placement, converts without an assertion, writes only its
// output frames and reports only channels of the output.
TEST(GenericChannelConverter, OddMasksFromFilesAndDevices) {
    pbtest::LogCapture log;
    const uint32_t inputs[] = {0x1,        0x4,        0x8,         0x40000000, 0x80000000, 0x3,   0x600,
                               0x7,        0x3F,       0x63F,       0x30,       0xC0000000, 0xFFFFFFFF, 0x40000003};
    const uint32_t outputs[] = {0x40000000, 0x3, 0x600, 0x4, 0x8, 0x33, 0x3F, 0x63F, 0x80000000, 0xFFFFFFFF};
    for (uint32_t in : inputs) {
        for (uint32_t out : outputs) {
            for (uint32_t mode : {0u, 1u, 2u, 3u}) {
                auto conv = GenericChannelConverter::create(in, out, mode);
                ASSERT_TRUE(conv) << std::hex << in << " " << out;
                const int32_t inCh = SpeakerChannelInfo::speakerMaskChannelCount(in);
                const int32_t outCh = SpeakerChannelInfo::speakerMaskChannelCount(out);
                const int32_t frames = 3;
                std::vector<int16_t> input(static_cast<size_t>(inCh * frames), 30000);
                // One frame more than is converted, filled with 7, so a write past the end shows
                // up as a changed value.
                std::vector<int16_t> output(static_cast<size_t>(outCh * (frames + 1)), 7);
                uint32_t mask = 0;
                conv->convert(input.data(), output.data(), frames, &mask);
                // Shifting a 32-bit value by 32 is undefined in C++, so the full mask with its 32
                // channels needs its own branch.
                const uint32_t allowed = outCh >= 32 ? 0xFFFFFFFFu : ((1u << outCh) - 1u);
                EXPECT_EQ(mask & ~allowed, 0u) << std::hex << in << " " << out << " " << mode;
                for (int32_t k = outCh * frames; k < outCh * (frames + 1); ++k)
                    ASSERT_EQ(output[static_cast<size_t>(k)], 7) << std::hex << in << " " << out << " " << mode;
            }
        }
    }
    // Checked once after all combinations, since the log capture spans the whole loop.
    EXPECT_EQ(log.countLevel(0), 0);
}

}  // namespace
