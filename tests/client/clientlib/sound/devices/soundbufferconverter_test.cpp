/*
 * Feeds small sample blocks through the converters that SoundBufferConverter::create returns and
 * compares the output bytes with values worked out by hand or by a second statement of the rules.
 * Input is built as raw little-endian bytes, converted into a buffer with guard bytes behind it,
 * and checked both for content and for writes past the end. Legal formats must also leave no
 * assertion in the log, while the factory tests expect exact assertion texts. For that, a
 * LogRecorder has to be created before the converter is requested.
 */
#include "client/clientlib/sound/devices/soundbufferconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sounddevicefakes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores each value low byte first, so 0x1234 gives 34 12 and -2 gives FE FF. The detour through
// uint16_t makes the shift work on the plain bit pattern of negative values.
Bytes s16(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        uint16_t u = uint16_t(int16_t(v));
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}
// Copies the floats in the machine's own byte order, which is how reference16 reads them back too.
Bytes f32(std::initializer_list<float> values) {
    Bytes out(values.size() * 4);
    size_t i = 0;
    for (float v : values) std::memcpy(out.data() + 4 * i++, &v, 4);
    return out;
}

// The unique_ptr takes over the converter from the factory and is empty when the factory refuses
// the request.
std::unique_ptr<SoundBufferConverter> make(int ib, int ic, int ob, int oc) {
    return std::unique_ptr<SoundBufferConverter>(SoundBufferConverter::create(ib, ic, ob, oc));
}

// Converts the whole input with a new converter. The frame count comes from the input size, 18
// bytes of 6 channels at 24 bits being one frame, so the input must hold whole frames. Eight guard
// bytes follow the output and are cut off from the result.
Bytes run(int ib, int ic, int ob, int oc, const Bytes& input) {
    auto conv = make(ib, ic, ob, oc);
    EXPECT_TRUE(conv) << ib << "/" << ic << " -> " << ob << "/" << oc;
    // The expectation above does not stop the function, so a refused format has to leave here
    // before the converter is used.
    if (!conv) return {};
    const int frames = int(input.size() / (size_t(ic) * (ib / 8)));
    Bytes out(size_t(frames) * oc * (ob / 8) + 8, 0xEE);
    conv->convert(input.data(), out.data(), frames);
    for (size_t i = out.size() - 8; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the output";
    return Bytes(out.begin(), out.begin() + (out.size() - 8));
}

// Bits and channels of the input, then of the output, in the order the factory takes them; the
// sample bytes are in those formats.
struct Case {
    const char* what;
    int ib, ic, ob, oc;
    Bytes in, expected;
};

class ConverterRules : public ::testing::TestWithParam<Case> {};

TEST_P(ConverterRules, ConvertsAsTheRulesSay) {
    const Case& c = GetParam();
    LogRecorder log;
    EXPECT_EQ(run(c.ib, c.ic, c.ob, c.oc, c.in), c.expected) << c.what;
    EXPECT_EQ(log.count("Assertion"), 0) << c.what;
}

// When width and channels both change, the order shows in the rounding. Stereo floats 0.5 and
// -0.25 become 16383 and -8191 first, and their mean is 4096; averaging first would give 4095.
// From 16 bits the channels go first: (3 - 6) / 2 = -1, then the division by 32767. Six channels
// to one 8-bit channel: 5376 / 6 = 896, then 896 / 256 = 3, stored as 131.
INSTANTIATE_TEST_SUITE_P(
    WidthsAndChannels, ConverterRules,
    ::testing::Values(
        // 16 -> 8: division truncating toward zero, not a shift
        Case{"16->8", 16, 1, 8, 1, s16({-1, -256, -257, 255, 256, 32767, -32768, 0}), {128, 127, 127, 128, 129, 255, 0, 128}},
        Case{"8->16", 8, 1, 16, 1, {0, 128, 255, 129}, s16({-32768, 0, 32512, 256})},
        Case{"24->16 drops the low byte", 24, 1, 16, 1, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF},
             s16({32767, -32768, -1})},
        Case{"16->24", 16, 1, 24, 1, s16({0x1234, -2, 0}), {0x00, 0x34, 0x12, 0x00, 0xFE, 0xFF, 0, 0, 0}},
        // float to 16 bits saturates: keeping the low 16 bits would turn an
        // over-full sample into loud noise (1.5 into -16386, 2.0 into -2);
        // NaN is silence
        Case{"32->16 saturates instead of wrapping into noise", 32, 1, 16, 1,
             f32({1.0f, -1.0f, 0.99999f, 1.5f, 2.0f, -1.5f, NAN, 1e30f, -1e30f, 0.5f}),
             s16({32767, -32767, 32766, 32767, 32767, -32768, 0, 32767, -32768, 16383})},
        Case{"16->32", 16, 1, 32, 1, s16({32767, -32768, 1, 0}),
             f32({1.0f, -32768.0f / 32767.0f, 1.0f / 32767.0f, 0.0f})},
        Case{"stereo->mono average", 16, 2, 16, 1, s16({3, -6, 32767, 32767, -32768, -32768}), s16({-1, 32767, -32768})},
        Case{"3->mono average", 16, 3, 16, 1, s16({1, 1, 0, -1, -1, -1}), s16({0, -1})},
        Case{"mono->stereo", 16, 1, 16, 2, s16({5, -7}), s16({5, 5, -7, -7})},
        Case{"mono->4", 16, 1, 16, 4, s16({5}), s16({5, 5, 0, 0})},
        Case{"stereo->4", 16, 2, 16, 4, s16({5, -7}), s16({5, -7, 0, 0})},
        Case{"6->stereo keeps 0 and 1", 16, 6, 16, 2, s16({1, 2, 3, 4, 5, 6}), s16({1, 2})},
        Case{"mono16->5ch 8 bit", 16, 1, 8, 5, s16({256}), {129, 129, 128, 128, 128}},
        Case{"mono16->3ch 24 bit silence", 16, 1, 24, 3, s16({0x0102}), {0, 2, 1, 0, 2, 1, 0, 0, 0}},
        Case{"stereo16->mono float: channel rule first", 16, 2, 32, 1, s16({3, -6}), f32({-1.0f / 32767.0f})},
        Case{"stereo float->mono 16: width rule first", 32, 2, 16, 1, f32({0.5f, -0.25f}), s16({4096})},
        Case{"stereo24->mono16 averages", 24, 2, 16, 1, {0, 0x10, 0, 0, 0x30, 0}, s16({0x20})},
        Case{"4ch 24->16 keeps each channel", 24, 4, 16, 4, {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0}, s16({1, 2, 3, 4})},
        Case{"6ch 16->8 mono averages all six", 16, 6, 8, 1, s16({256, 512, 768, 1024, 1280, 1536}), {128 + 3}},
        Case{"6ch 24->16 stereo keeps 0 and 1", 24, 6, 16, 2, {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0},
             s16({1, 2})},
        Case{"mono 16 -> mono float uses the mono member", 16, 1, 32, 1, s16({-32767}), f32({-1.0f})}));

// Every member the factory hands out, fixed or any-count, against the rules
// written out once more: catches a member wired to the wrong counts or widths.
int32_t reference16(int width, const uint8_t* p) {
    switch (width) {
        // The samples are returned as 32 bits so that up to twelve of them can be added without
        // overflow.
        case 8: return (int32_t(p[0]) - 128) * 256;
        case 16: return int16_t(uint16_t(p[0] | p[1] << 8));
        case 24: return int16_t(uint16_t(p[1] | p[2] << 8));
        default: {
            float f;
            std::memcpy(&f, p, 4);
            float v = f * 32767.0f;
            // Clamps before the cast, since converting a float outside the integer's range is
            // undefined; values within it are cut toward zero.
            return v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int32_t(v);
        }
    }
}

TEST(ConverterMembers, EveryCountAndWidthFollowsTheChannelRules) {
    LogRecorder log;
    // 16 bits are on one side of every pair, as the factory requires; these are the widths for the
    // other side, tried in both directions.
    const int widths[] = {8, 24, 32};
    for (int w : widths) {
        for (int direction = 0; direction < 2; ++direction) {
            for (int ic = 1; ic <= 12; ++ic) {
                for (int oc = 1; oc <= 12; ++oc) {
                    // The pairs the factory serves: one side has one or two channels, or both
                    // counts are equal. 3 to 5 is left out, 3 to 3 is kept.
                    if (!(ic == 1 || oc == 1 || ic == 2 || oc == 2 || ic == oc)) continue;
                    const int ib = direction == 0 ? 16 : w;
                    const int ob = direction == 0 ? w : 16;
                    auto conv = make(ib, ic, ob, oc);
                    ASSERT_TRUE(conv) << ib << "/" << ic << "->" << ob << "/" << oc;
                    EXPECT_EQ(conv->inChannels, ic);
                    EXPECT_EQ(conv->outChannels, oc);
                    // With more than one frame, a member that steps by the wrong channel count
                    // reads or writes the wrong samples from the second frame on.
                    const int frames = 3;
                    // Input: distinct 16-bit-representable values per sample.
                    std::vector<int32_t> values;
                    Bytes in;
                    for (int i = 0; i < frames * ic; ++i) {
                        // Multiples of 256 with alternating sign, 256, -512, 768 and so on,
                        // survive 8 bits without loss. The largest is 36 * 256 = 9216, which as a
                        // byte is 36 + 128 = 164.
                        int32_t v = (i + 1) * 256 * (i % 2 ? -1 : 1);
                        values.push_back(v);
                        uint8_t s[4] = {};
                        if (ib == 16) { s[0] = uint8_t(uint16_t(v)); s[1] = uint8_t(uint16_t(v) >> 8); }
                        else if (ib == 8) s[0] = uint8_t(v / 256 + 128);
                        else if (ib == 24) { s[1] = uint8_t(uint16_t(v)); s[2] = uint8_t(uint16_t(v) >> 8); }
                        else { float f = float(v) / 32767.0f; std::memcpy(s, &f, 4); }
                        in.insert(in.end(), s, s + ib / 8);
                    }
                    Bytes out(size_t(frames) * oc * (ob / 8) + 16, 0xEE);
                    conv->convert(in.data(), out.data(), frames);
                    for (size_t i = out.size() - 16; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
                    for (int f = 0; f < frames; ++f) {
                        std::vector<int32_t> s(ic);
                        // The expectation starts from the bytes the converter was given, so the
                        // rounding of a float sample is the same on both sides.
                        for (int c = 0; c < ic; ++c) s[c] = reference16(ib, in.data() + (f * ic + c) * (ib / 8));
                        for (int c = 0; c < oc; ++c) {
                            int32_t want;
                            // Silence is tracked apart from the value because it is compared as
                            // raw bytes: 128 in 8 bits, zeros in the other widths.
                            bool silence = false;
                            // Equal counts come first, so 2 to 2 is a copy and not a case of the
                            // stereo rules. The last branch is left with more than two channels
                            // going to two, which keeps the first two. A mean is cut toward zero:
                            // 256, -512 and 768 give 512 / 3 = 170.
                            if (ic == oc) want = s[c];
                            else if (ic == 1) { want = s[0]; silence = c >= 2; }
                            else if (ic == 2 && oc == 1) want = (s[0] + s[1]) / 2;
                            else if (ic == 2) { want = c < 2 ? s[c] : 0; silence = c >= 2; }
                            else if (oc == 1) { int32_t sum = 0; for (int x : s) sum += x; want = sum / ic; }
                            else want = s[c];
                            const uint8_t* o = out.data() + (f * oc + c) * (ob / 8);
                            if (silence) {
                                if (ob == 8) EXPECT_EQ(o[0], 128);
                                else for (int b = 0; b < ob / 8; ++b) EXPECT_EQ(o[b], 0);
                                continue;
                            }
                            // An 8-bit result is compared in steps of 256, so a mean of 170 is
                            // expected as 0, the byte 128. Floats are rounded, as the division by
                            // 32767 is not exact.
                            int32_t got;
                            if (ob == 16) got = reference16(16, o);
                            else if (ob == 8) got = int32_t(o[0]) - 128, want = want / 256;
                            else if (ob == 24) got = reference16(24, o);
                            else { float fv; std::memcpy(&fv, o, 4); got = int32_t(std::lround(fv * 32767.0f)); }
                            ASSERT_EQ(got, want) << ib << "/" << ic << "->" << ob << "/" << oc << " frame " << f
                                                 << " channel " << c;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(log.count("Assertion"), 0);
}

TEST(ConverterMembers, TwelveChannelsOfFloatsConvertEveryChannel) {
    auto conv = make(16, 12, 32, 12);
    ASSERT_TRUE(conv);
    std::vector<int16_t> in(24);
    for (int i = 0; i < 24; ++i) in[i] = int16_t(i * 100 - 1000);
    // 99.0 is far outside the range of converted samples, so a channel that was skipped can't
    // pass.
    std::vector<float> out(24, 99.0f);
    conv->convert(in.data(), out.data(), 2);
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(out[i], float(in[i]) / 32767.0f);
}

TEST(ConverterMembers, NoFramesWriteNothing) {
    auto conv = make(16, 1, 24, 1);
    ASSERT_TRUE(conv);
    Bytes in = s16({1, 2, 3});
    for (int frames : {0, -1, -100}) {
        // Nine bytes are room for the three 24-bit samples of the input, so a conversion that
        // ignored the count would change them.
        Bytes out(9, 0xEE);
        conv->convert(in.data(), out.data(), frames);
        EXPECT_EQ(out, Bytes(9, 0xEE));
    }
}

// A broken precondition does not always mean a refusal, so whether a converter is made and what is
// logged are stated separately.
struct FactoryCase {
    int ib, ic, ob, oc;
    bool made;
    std::vector<std::string> assertions;  // expressions, in order
};

class ConverterFactory : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(ConverterFactory, LogsEachBrokenPreconditionAndRefusesWhatNoMemberServes) {
    const FactoryCase& c = GetParam();
    LogRecorder log;
    auto conv = make(c.ib, c.ic, c.ob, c.oc);
    EXPECT_EQ(bool(conv), c.made);
    std::vector<std::string> seen;
    for (const auto& l : log.lines()) {
        EXPECT_EQ(l.level, 0);
        EXPECT_EQ(l.channel, "");
        // Named by the converter unit, without the file's folder or suffix.
        EXPECT_NE(l.message.find("\" failed at client/clientlib/sound/soundbufferconverter:"), std::string::npos)
            << l.message;
        // The expression lies between the first and the last quote of the message. A message
        // without quotes gives the same position twice and stops the test before substr.
        auto a = l.message.find('"'), b = l.message.rfind('"');
        ASSERT_NE(a, b);
        seen.push_back(l.message.substr(a + 1, b - a - 1));
    }
    // Compares the whole list, so order and repeated entries count.
    EXPECT_EQ(seen, c.assertions);
}

// Equal width and channel count trips an assertion, yet mono and stereo still get a converter,
// while three channels do not. The texts repeat the factory's conditions letter by letter, spacing
// included, so rewording a condition there means changing it here.
INSTANTIATE_TEST_SUITE_P(
    Requests, ConverterFactory,
    ::testing::Values(
        FactoryCase{16, 3, 16, 5, false,
                    {"inChannels == 1 || outChannels == 1 || inChannels == 2 || outChannels == 2 || inChannels==outChannels",
                     "false", "false"}},
        FactoryCase{24, 2, 32, 2, false, {"inBitsPerSample == 16 || outBitsPerSample == 16", "false"}},
        FactoryCase{16, 2, 16, 2, true, {"inChannels != outChannels"}},
        FactoryCase{16, 1, 16, 1, true, {"inChannels != outChannels"}},
        FactoryCase{16, 3, 16, 3, false, {"inChannels != outChannels", "false", "false"}},
        FactoryCase{16, 1, 20, 1, false,
                    {"outBitsPerSample == 8 || outBitsPerSample == 16 || outBitsPerSample == 24 || outBitsPerSample == 32",
                     "false", "false"}},
        FactoryCase{16, 0, 24, 0, false, {"inChannels > 0 && outChannels > 0", "false", "false"}},
        FactoryCase{24, 1, 24, 2, false, {"inBitsPerSample == 16 || outBitsPerSample == 16", "false"}}));

// Both requests are among those that log an assertion and are served all the same; the samples
// must come out unchanged.
TEST(ConverterFactory, IdentityRequestsCopy) {
    LogRecorder log;
    EXPECT_EQ(run(16, 2, 16, 2, s16({1, -2, 3, -4})), s16({1, -2, 3, -4}));
    EXPECT_EQ(run(16, 1, 16, 1, s16({9, -9})), s16({9, -9}));
}

}  // namespace
