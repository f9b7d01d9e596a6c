/*
 * Converts interleaved 16-bit frames from one speaker layout to another, each layout given as a
 * bit mask. create() picks a converter from the two masks and the mode; its constructor works out
 * positions and gains once, and convert() then applies them frame by frame. convert() also hands
 * back m_WrittenMask, whose bits count positions in the output frame, not speaker bits. Some
 * converters leave output channels untouched, so those samples keep what the buffer held before
 * the call.
 */
#include "client/clientlib/sound/playback/genericchannelconverter.h"

#include <algorithm>
#include <vector>

#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
const char* const kChannelWord = "GenericChannelConverter";
constexpr uint32_t kStereoMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
constexpr uint32_t kNearStereoMask = SPEAKER_NEAR_LEFT | SPEAKER_NEAR_RIGHT;
// The two group masks share no bit, so an output speaker belongs to one side at most. The
// contributor masks do overlap, and an input speaker found in both is mixed into left and right.
constexpr uint32_t kLeftGroup = 0x10009251;
constexpr uint32_t kRightGroup = 0x200244A2;
constexpr uint32_t kLeftContributors = 0x5001BB55;
constexpr uint32_t kRightContributors = 0x60036DA6;

// The limits are tested before the cast because converting a float outside the integer range is
// undefined. The cast cuts towards zero: 100.9 gives 100 and -100.9 gives -100.
int16_t clampTrunc(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}
int16_t clampInt(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

bool isStereo(uint32_t mask) { return mask == kStereoMask || mask == kNearStereoMask; }
// Unlike isStereo, this also accepts layouts that have further speakers besides the pair.
bool hasPair(uint32_t mask) {
    return (mask & kStereoMask) == kStereoMask || (mask & kNearStereoMask) == kNearStereoMask;
}
// Callers treat a negative index as an absent speaker, so max picks whichever of the near and
// front speaker is there, or the later position if both are.
int32_t leftIndex(uint32_t mask) {
    return std::max(SpeakerChannelInfo::speakerIndexInMask(SPEAKER_NEAR_LEFT, mask),
                    SpeakerChannelInfo::speakerIndexInMask(SPEAKER_FRONT_LEFT, mask));
}
int32_t rightIndex(uint32_t mask) {
    return std::max(SpeakerChannelInfo::speakerIndexInMask(SPEAKER_NEAR_RIGHT, mask),
                    SpeakerChannelInfo::speakerIndexInMask(SPEAKER_FRONT_RIGHT, mask));
}
int32_t count(uint32_t mask) { return SpeakerChannelInfo::speakerMaskChannelCount(mask); }
// Shifting a 32-bit value by 32 is undefined, hence the separate case. Six channels give 0x3F.
uint32_t allBits(int32_t n) { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }

class ChannelConverter_NoConverting : public GenericChannelConverter {
public:
    // Also serves a front pair feeding a near pair, so the masks may differ, but the channel count
    // is equal on both sides and m_N fits either.
    ChannelConverter_NoConverting(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d), m_N(count(o)) {
        m_WrittenMask = allBits(m_N);
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        if (frames > 0) std::copy(in, in + frames * m_N, out);
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_N;
};

class ChannelConverter_MonoToStereo : public GenericChannelConverter {
public:
    ChannelConverter_MonoToStereo(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d) { m_WrittenMask = 3; }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        // The buffers must not overlap: writing the first output frame would overwrite in[1]
        // before it is read.
        for (int32_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = in[f];
        *mask = m_WrittenMask;
        return mask;
    }
};

class ChannelConverter_StereoToMono : public GenericChannelConverter {
public:
    ChannelConverter_StereoToMono(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d) { m_WrittenMask = 1; }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        // The sum is formed as int and cannot overflow. Division cuts towards zero, so 3 and 4
        // give 3, and -3 and -4 give -3.
        for (int32_t f = 0; f < frames; ++f) out[f] = clampInt((in[2 * f] + in[2 * f + 1]) / 2);
        *mask = m_WrittenMask;
        return mask;
    }
};

class ChannelConverter_MonoToCenter : public GenericChannelConverter {
public:
    ChannelConverter_MonoToCenter(uint32_t i, uint32_t o, uint32_t d)
        : GenericChannelConverter(i, o, d), m_Center(SpeakerChannelInfo::speakerIndexInMask(SPEAKER_FRONT_CENTER, o)),
          m_N(count(o)) {
        PB_ASSERT_TEXT(m_Center >= 0, "m_CenterChannelIndex >= 0", kChannelWord);
        // The bit is the channel's position: a centre speaker that comes third in the frame gives
        // 1 << 2 = 4.
        m_WrittenMask = m_Center >= 0 ? (1u << m_Center) : 0;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        // Without a centre position nothing is written, which matches the mask of 0.
        if (m_Center >= 0)
            for (int32_t f = 0; f < frames; ++f) out[f * m_N + m_Center] = in[f];
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_Center;
    int32_t m_N;
};

class ChannelConverter_MonoToFrontLeftRight : public GenericChannelConverter {
public:
    ChannelConverter_MonoToFrontLeftRight(uint32_t i, uint32_t o, uint32_t d)
        : GenericChannelConverter(i, o, d), m_Left(leftIndex(o)), m_Right(rightIndex(o)), m_N(count(o)) {
        PB_ASSERT_TEXT(m_Left >= 0 && m_Right >= 0, "m_LeftChannelIndex >= 0 && m_RightChannelIndex >= 0", kChannelWord);
        // Both sides or none: if one speaker of the pair is missing, the mask is 0 and convert()
        // skips the frames.
        m_WrittenMask = (m_Left >= 0 && m_Right >= 0) ? ((1u << m_Left) | (1u << m_Right)) : 0;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        if (m_Left >= 0 && m_Right >= 0) {
            for (int32_t f = 0; f < frames; ++f) out[f * m_N + m_Left] = out[f * m_N + m_Right] = in[f];
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_Left, m_Right, m_N;
};

class ChannelConverter_StereoToFrontLeftRight : public GenericChannelConverter {
public:
    // The input order is fixed as left, right; the output positions depend on the layout, so they
    // are looked up once here.
    ChannelConverter_StereoToFrontLeftRight(uint32_t i, uint32_t o, uint32_t d)
        : GenericChannelConverter(i, o, d), m_Left(leftIndex(o)), m_Right(rightIndex(o)), m_N(count(o)) {
        PB_ASSERT_TEXT(m_Left >= 0 && m_Right >= 0, "m_LeftChannelIndex >= 0 && m_RightChannelIndex >= 0", kChannelWord);
        m_WrittenMask = (m_Left >= 0 && m_Right >= 0) ? ((1u << m_Left) | (1u << m_Right)) : 0;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        if (m_Left >= 0 && m_Right >= 0) {
            for (int32_t f = 0; f < frames; ++f) {
                out[f * m_N + m_Left] = in[2 * f];
                out[f * m_N + m_Right] = in[2 * f + 1];
            }
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_Left, m_Right, m_N;
};

class ChannelConverter_MonoToSurround : public GenericChannelConverter {
public:
    ChannelConverter_MonoToSurround(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d), m_N(count(o)) {
        const bool lfe = (o & SPEAKER_LOW_FREQUENCY) != 0;
        // The gains of the speakers other than the low-frequency one add up to 2, the same total
        // as a mono sample copied to two stereo channels. Six channels with a low-frequency one
        // get 2/5 = 0.4, so 1000 becomes 400; four channels without it get 0.5.
        m_Gain = static_cast<float>(lfe && m_N > 2 ? 2.0 / (m_N - 1) : 2.0 / m_N);
        m_WrittenMask = allBits(m_N);
        const int32_t lfeIndex = SpeakerChannelInfo::speakerIndexInMask(SPEAKER_LOW_FREQUENCY, o);
        if (lfeIndex >= 0) m_WrittenMask &= ~(1u << lfeIndex);
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        for (int32_t f = 0; f < frames; ++f) {
            // One value serves the whole frame, since the gain is the same for each channel. The
            // clamp matters for a single output channel, where the gain is 2.
            const int16_t v = clampTrunc(in[f] * m_Gain);
            for (int32_t c = 0; c < m_N; ++c) out[f * m_N + c] = v;
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_N;
    float m_Gain;
};

class ChannelConverter_StereoToSurround : public GenericChannelConverter {
public:
    ChannelConverter_StereoToSurround(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d), m_N(count(o)) {
        int32_t left = 0, right = 0, idx = 0;
        // Walking the bits upwards gives the channels in frame order, so m_Source[c] belongs to
        // position c. 1 takes the left input, 2 the right, and 0 marks a speaker in neither group,
        // which is neither written nor reported.
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (!(o & bit)) continue;
            int side = 0;
            if (bit & kLeftGroup) side = 1, ++left;
            else if (bit & kRightGroup) side = 2, ++right;
            m_Source.push_back(side);
            ++idx;
        }
        // Each side's level is shared out among its speakers: with three on the left, a sample of
        // 900 gives about 300 on each. The test avoids dividing by zero on an empty side.
        m_LeftGain = left ? 1.0f / left : 0.0f;
        m_RightGain = right ? 1.0f / right : 0.0f;
        // A layout with speakers on one side only is not served at all, as half of the stereo
        // signal would be lost; the mask then stays 0.
        m_Usable = left > 0 && right > 0;
        m_WrittenMask = 0;
        if (m_Usable)
            for (int32_t c = 0; c < m_N; ++c)
                if (m_Source[c]) m_WrittenMask |= 1u << c;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        if (m_Usable) {
            for (int32_t f = 0; f < frames; ++f)
                for (int32_t c = 0; c < m_N; ++c) {
                    if (m_Source[c] == 1) out[f * m_N + c] = clampTrunc(in[2 * f] * m_LeftGain);
                    else if (m_Source[c] == 2) out[f * m_N + c] = clampTrunc(in[2 * f + 1] * m_RightGain);
                }
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_N;
    std::vector<int> m_Source;
    float m_LeftGain, m_RightGain;
    bool m_Usable;
};

class ChannelConverter_SurroundToStereo : public GenericChannelConverter {
public:
    ChannelConverter_SurroundToStereo(uint32_t i, uint32_t o, uint32_t d) : GenericChannelConverter(i, o, d), m_M(count(i)) {
        int32_t left = 0, right = 0;
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (!(i & bit)) continue;
            int flags = 0;
            // Two separate tests rather than else-if, because a speaker may feed both sides. It
            // then counts in both divisors.
            if (bit & kLeftContributors) flags |= 1, ++left;
            if (bit & kRightContributors) flags |= 2, ++right;
            m_Flags.push_back(flags);
        }
        // The reciprocal turns each side's sum into an average, so several loud inputs do not add
        // up beyond the sample range. A side without contributors gets gain 0 and stays silent.
        m_LeftGain = left ? 1.0f / left : 0.0f;
        m_RightGain = right ? 1.0f / right : 0.0f;
        m_WrittenMask = 3;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        for (int32_t f = 0; f < frames; ++f) {
            // 32-bit sums are wide enough: a mask has at most 32 channels, and 32 full-scale
            // samples reach about one million.
            int32_t l = 0, r = 0;
            for (int32_t c = 0; c < m_M; ++c) {
                if (m_Flags[c] & 1) l += in[f * m_M + c];
                if (m_Flags[c] & 2) r += in[f * m_M + c];
            }
            out[2 * f] = clampTrunc(static_cast<float>(l) * m_LeftGain);
            out[2 * f + 1] = clampTrunc(static_cast<float>(r) * m_RightGain);
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_M;
    std::vector<int> m_Flags;
    float m_LeftGain, m_RightGain;
};

class ChannelConverter_SurroundWithoutLFEToMono : public GenericChannelConverter {
public:
    ChannelConverter_SurroundWithoutLFEToMono(uint32_t i, uint32_t o, uint32_t d)
        : GenericChannelConverter(i, o, d), m_M(count(i)), m_Gain(1.0f / static_cast<float>(m_M)) {
        m_WrittenMask = 1;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        for (int32_t f = 0; f < frames; ++f) {
            int32_t sum = 0;
            for (int32_t c = 0; c < m_M; ++c) sum += in[f * m_M + c];
            out[f] = clampTrunc(static_cast<float>(sum) * m_Gain);
        }
        *mask = m_WrittenMask;
        return mask;
    }
    // Declared before m_Gain, whose initializer reads it; members are initialized in declaration
    // order, so swapping the two would use an unset count.
    int32_t m_M;
    float m_Gain;
};

class ChannelConverter_SurroundWithLFEToMono : public GenericChannelConverter {
public:
    ChannelConverter_SurroundWithLFEToMono(uint32_t i, uint32_t o, uint32_t d)
        : GenericChannelConverter(i, o, d), m_M(count(i)),
          m_Lfe(SpeakerChannelInfo::speakerIndexInMask(SPEAKER_LOW_FREQUENCY, i)),
          m_Gain(m_M > 1 ? 1.0f / static_cast<float>(m_M - 1) : 0.0f) {
        PB_ASSERT_TEXT(m_Lfe >= 0, "m_LFEIdx >= 0", kChannelWord);
        m_WrittenMask = 1;
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        for (int32_t f = 0; f < frames; ++f) {
            int32_t sum = 0;
            for (int32_t c = 0; c < m_M; ++c)
                if (c != m_Lfe) sum += in[f * m_M + c];
            out[f] = clampTrunc(static_cast<float>(sum) * m_Gain);
        }
        *mask = m_WrittenMask;
        return mask;
    }
    // Both must stay ahead of m_Gain, which is computed from m_M during initialization.
    int32_t m_M, m_Lfe;
    float m_Gain;
};

class ChannelConverter_SurroundConvert : public GenericChannelConverter {
public:
    // One step of the mixing program. With the top bit of input clear, input is a source channel
    // to add with gain. With it set, the current output channel is finished and the low 7 bits say
    // how far to move on; gain is then unused. Source positions are at most 31, so they cannot be
    // mistaken for a move.
    struct Entry {
        uint8_t input;
        float gain;
    };
    // Builds the mix in three stages: speakers present in both layouts are connected directly, the
    // remaining input speakers are folded into neighbours, and the resulting routes are scaled and
    // flattened into m_Program for convert().
    ChannelConverter_SurroundConvert(uint32_t in, uint32_t out, uint32_t d)
        : GenericChannelConverter(in, out, d), m_M(count(in)), m_N(count(out)) {
        // routes[k] lists the input positions and gains that are mixed into output position k.
        std::vector<std::vector<std::pair<int32_t, float>>> routes(static_cast<size_t>(m_N));
        int32_t routed = 0;
        auto idxOut = [&](uint32_t bit) { return SpeakerChannelInfo::speakerIndexInMask(bit, out); };
        auto idxIn = [&](uint32_t bit) { return SpeakerChannelInfo::speakerIndexInMask(bit, in); };
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if ((in & bit) && (out & bit)) {
                routes[idxOut(bit)].push_back({idxIn(bit), 1.0f});
                ++routed;
            }
        }
        const int32_t l = leftIndex(out), r = rightIndex(out);
        const bool pair = l >= 0 && r >= 0;
        // Second pass, for input speakers that the output lacks; the others were connected above
        // at full gain.
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (!(in & bit) || (out & bit)) continue;
            const int32_t src = idxIn(bit);
            // Lets an input count once in routed however many outputs it is split between, and not
            // at all if it found no place.
            bool any = false;
            auto route = [&](int32_t dst, float g) {
                routes[dst].push_back({src, g});
                any = true;
            };
            switch (bit) {
                case SPEAKER_FRONT_CENTER:
                    // Split in halves over the pair so that it still sounds from the middle;
                    // without a pair it is dropped.
                    if (pair) route(l, 0.5f), route(r, 0.5f);
                    break;
                case SPEAKER_BACK_LEFT:
                case SPEAKER_BACK_RIGHT:
                    // A single back speaker takes both back channels at full gain; failing that,
                    // each goes to the front speaker of its own side.
                    if (out & SPEAKER_BACK_CENTER) route(idxOut(SPEAKER_BACK_CENTER), 1.0f);
                    else if (pair) route(bit == SPEAKER_BACK_LEFT ? l : r, 1.0f);
                    break;
                case SPEAKER_FRONT_LEFT_OF_CENTER:
                case SPEAKER_FRONT_RIGHT_OF_CENTER: {
                    if (!pair) break;
                    const bool leftSide = bit == SPEAKER_FRONT_LEFT_OF_CENTER;
                    const uint32_t side = leftSide ? SPEAKER_SIDE_LEFT : SPEAKER_SIDE_RIGHT;
                    const int32_t main = leftSide ? l : r;
                    // Shared between the side speaker and the front one when both exist, otherwise
                    // all of it goes to the front. The two halves keep the total gain at 1.
                    if (out & side) route(idxOut(side), 0.5f), route(main, 0.5f);
                    else route(main, 1.0f);
                    break;
                }
                case SPEAKER_BACK_CENTER:
                    // Both back speakers are needed here, since routing to one alone would pull a
                    // centred sound to that side.
                    if ((out & SPEAKER_BACK_LEFT) && (out & SPEAKER_BACK_RIGHT))
                        route(idxOut(SPEAKER_BACK_LEFT), 0.5f), route(idxOut(SPEAKER_BACK_RIGHT), 0.5f);
                    else if (pair) route(l, 0.5f), route(r, 0.5f);
                    break;
                case SPEAKER_SIDE_LEFT:
                case SPEAKER_SIDE_RIGHT: {
                    // Each route below includes the front speaker of the same side, so a missing
                    // pair leaves nowhere to send the channel.
                    if (!pair) break;
                    const bool leftSide = bit == SPEAKER_SIDE_LEFT;
                    const uint32_t back = leftSide ? SPEAKER_BACK_LEFT : SPEAKER_BACK_RIGHT;
                    const int32_t main = leftSide ? l : r;
                    if (out & back) route(idxOut(back), 0.5f), route(main, 0.5f);
                    else if (out & SPEAKER_BACK_CENTER) route(idxOut(SPEAKER_BACK_CENTER), 0.5f), route(main, 0.5f);
                    else route(main, 1.0f);
                    break;
                }
                // Other speakers that the output lacks, the low-frequency one among them, are
                // dropped and do not count in routed.
                default:
                    break;
            }
            if (any) ++routed;
        }
        int32_t used = 0;
        // Starts with bit 0 set because convert() begins at output channel 0 and stores it even
        // without a route, as silence.
        m_WrittenMask = 1;
        for (int32_t k = 0; k < m_N; ++k)
            if (!routes[k].empty()) {
                m_WrittenMask |= 1u << k;
                ++used;
            }
        if (routed > 0) {
            // Lowers the level when more inputs are mixed than outputs are used. Front pair,
            // centre, low-frequency and back pair into front and back pairs: five inputs are
            // routed to four outputs, so the scale is 0.8, and the centre reaches each front
            // speaker with 0.5 * 0.8 = 0.4.
            const float scale = static_cast<float>(used) / static_cast<float>(routed);
            for (auto& list : routes)
                for (auto& p : list) p.second *= scale;
        }
        int32_t previous = 0;
        for (int32_t k = 0; k < m_N; ++k) {
            if (routes[k].empty()) continue;
            // Moves are relative to the last routed channel, and convert() starts at 0, so channel
            // 0 needs none. Routes at outputs 0 and 3 give the sources of 0, then 0x83, then the
            // sources of 3.
            if (k != 0) {
                int32_t step = k - previous;
                while (step > 0x7F) {
                    m_Program.push_back({static_cast<uint8_t>(0x80 | 0x7F), 0.0f});
                    step -= 0x7F;
                }
                if (step > 0) m_Program.push_back({static_cast<uint8_t>(0x80 | step), 0.0f});
            }
            for (auto& p : routes[k]) m_Program.push_back({static_cast<uint8_t>(p.first), p.second});
            previous = k;
        }
    }
    uint32_t* convert(const int16_t* in, int16_t* out, int32_t frames, uint32_t* mask) override {
        for (int32_t f = 0; f < frames; ++f) {
            const int16_t* src = in + f * m_M;
            int16_t* dst = out + f * m_N;
            // Must start at 0 for each frame, as the moves in m_Program are counted from there.
            int32_t current = 0;
            float accumulator = 0.0f;
            for (const Entry& e : m_Program) {
                if (e.input & 0x80) {
                    // A move stores the finished channel before stepping on. The sum is kept as
                    // float and clamped once here, so inputs that cancel out are not distorted by
                    // clamping in between. Channels passed over are not written.
                    dst[current] = clampTrunc(accumulator);
                    accumulator = 0.0f;
                    current += e.input & 0x7F;
                } else {
                    accumulator += static_cast<float>(src[e.input]) * e.gain;
                }
            }
            // No move follows the last channel, so it is stored after the loop; an empty program
            // writes silence to channel 0 here.
            dst[current] = clampTrunc(accumulator);
        }
        *mask = m_WrittenMask;
        return mask;
    }
    int32_t m_M, m_N;
    std::vector<Entry> m_Program;
};
}  // namespace

GenericChannelConverter::GenericChannelConverter(uint32_t inputMask, uint32_t outputMask, uint32_t destination)
    : m_InputMask(inputMask), m_OutputMask(outputMask), m_Destination(destination) {}

// The order of the tests matters: equal layouts are copied first, then mono and stereo inputs are
// handled, and what remains is treated as surround. An empty mask gives nullptr, which the caller
// has to check for.
std::unique_ptr<GenericChannelConverter> GenericChannelConverter::create(uint32_t in, uint32_t out, uint32_t mode) {
    if (in == 0 || out == 0) return nullptr;
    if (in == out) return std::make_unique<ChannelConverter_NoConverting>(in, out, mode);
    const bool outPair = hasPair(out);
    if (in == SPEAKER_MONO) {
        if (isStereo(out)) return std::make_unique<ChannelConverter_MonoToStereo>(in, out, mode);
        // Modes 1 and 2 are wishes: if the output lacks the centre or the pair, the choice falls
        // through to the pair if there is one, else to all speakers. Mode 3 spreads over all
        // speakers even when a pair exists.
        if (mode == 1 && (out & SPEAKER_FRONT_CENTER))
            return std::make_unique<ChannelConverter_MonoToCenter>(in, out, mode);
        if (mode == 2 && outPair) return std::make_unique<ChannelConverter_MonoToFrontLeftRight>(in, out, mode);
        if (mode == 3) return std::make_unique<ChannelConverter_MonoToSurround>(in, out, mode);
        if (outPair) return std::make_unique<ChannelConverter_MonoToFrontLeftRight>(in, out, mode);
        return std::make_unique<ChannelConverter_MonoToSurround>(in, out, mode);
    }
    if (isStereo(in)) {
        // Front and near pairs both hold left then right, so the samples can be copied as they
        // are.
        if (isStereo(out)) return std::make_unique<ChannelConverter_NoConverting>(in, out, mode);
        if (out == SPEAKER_MONO) return std::make_unique<ChannelConverter_StereoToMono>(in, out, mode);
        // Mode 1 has no case of its own for stereo input and ends in the general choice below.
        if (mode == 2 && outPair) return std::make_unique<ChannelConverter_StereoToFrontLeftRight>(in, out, mode);
        if (mode == 3) return std::make_unique<ChannelConverter_StereoToSurround>(in, out, mode);
        if (outPair) return std::make_unique<ChannelConverter_StereoToFrontLeftRight>(in, out, mode);
        return std::make_unique<ChannelConverter_StereoToSurround>(in, out, mode);
    }
    // From here on the mode no longer affects which converter is chosen; the layouts alone decide.
    if (out == SPEAKER_MONO) {
        if (in & SPEAKER_LOW_FREQUENCY) return std::make_unique<ChannelConverter_SurroundWithLFEToMono>(in, out, mode);
        return std::make_unique<ChannelConverter_SurroundWithoutLFEToMono>(in, out, mode);
    }
    if (isStereo(out)) return std::make_unique<ChannelConverter_SurroundToStereo>(in, out, mode);
    return std::make_unique<ChannelConverter_SurroundConvert>(in, out, mode);
}
