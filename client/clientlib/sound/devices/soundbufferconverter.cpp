/*
 * Chooses and builds the converter for a requested pair of sample widths and channel counts. The
 * create function logs each rule the request breaks, then separately works out whether some
 * converter can serve it. The select functions turn the run-time counts into template arguments:
 * small counts get a class with both counts fixed, larger ones a class that reads the open count
 * from its fields. A request that no class fits ends as null.
 */
#include "client/clientlib/sound/devices/soundbufferconverter_impl.h"
#include "client/clientlib/sound/devices/soundlog.h"

#include <utility>

namespace {

const std::string kChannel;  // the factory's assertions carry no channel

// The factory's failed checks name the converter unit by this path, the one
// the log readers know them by, not by the file that holds it here.
const char* const kSourcePath = "client/clientlib/sound/soundbufferconverter";

// Only reports; the code after it must cope with the failed case itself. The condition's source
// text goes into the log, so rewording a condition changes the message. The do/while form makes
// the macro a single statement, usable after an if without braces.
#define CONVERTER_ASSERT(cond) \
    do {                                                                          \
        if (!(cond)) soundlog::assertFailed(#cond, kSourcePath, __LINE__, kChannel); \
    } while (0)

// The fixed members cover counts up to this; larger counts use the run-time loop.
constexpr int kMaxFixedChannels = 8;

using Counts = std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8>;

// Turns the run-time count into a template argument by trying N from 1 to 8; the fold stops at the
// first match. With IC 1 and oc 3, it passes 1 and 2, then builds the class for 1 to 3 channels. A
// count outside the list gives null.
template <int IC, int IW, int OW, int... N>
SoundBufferConverter* fixedIn(int oc, std::integer_sequence<int, N...>) {
    SoundBufferConverter* result = nullptr;
    (void)((oc == N ? (result = new SoundBufferConverter_Spec<IC, N, IW, OW>(), true) : false) || ...);
    return result;
}

// The mirror of fixedIn: the output count is fixed and the input count is searched for.
template <int OC, int IW, int OW, int... N>
SoundBufferConverter* fixedOut(int ic, std::integer_sequence<int, N...>) {
    SoundBufferConverter* result = nullptr;
    (void)((ic == N ? (result = new SoundBufferConverter_Spec<N, OC, IW, OW>(), true) : false) || ...);
    return result;
}

// Separate from the other two because one N has to fill both channel arguments.
template <int IW, int OW, int... N>
SoundBufferConverter* fixedEqual(int n, std::integer_sequence<int, N...>) {
    SoundBufferConverter* result = nullptr;
    (void)((n == N ? (result = new SoundBufferConverter_Spec<N, N, IW, OW>(), true) : false) || ...);
    return result;
}

// low leaves out the counts that the caller handles elsewhere. A count of 9 fails the test and
// leads to the run-time class.
bool inFixedRange(int n, int low) { return n >= low && n <= kMaxFixedChannels; }

// Channel-only members (equal widths, served at 16 bits).
SoundBufferConverter* selectChannelOnly(int ic, int oc) {
    // For 1 to 1 the range test fails, since it starts at 2, so the run-time class is built and
    // acts as a plain copy. 2 to 2 ends the same way in the next branch.
    if (ic == 1) return inFixedRange(oc, 2) ? fixedIn<1, 16, 16>(oc, Counts{}) : new SoundBufferConverter_Unspec<1, 0, 16, 16>();
    if (ic == 2) {
        if (oc == 1 || inFixedRange(oc, 3)) return fixedIn<2, 16, 16>(oc, Counts{});
        return new SoundBufferConverter_Unspec<2, 0, 16, 16>();
    }
    // Inputs of 1 and 2 have already returned, so the range starts at 3.
    if (oc == 1) return inFixedRange(ic, 3) ? fixedOut<1, 16, 16>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 1, 16, 16>();
    if (oc == 2) return inFixedRange(ic, 3) ? fixedOut<2, 16, 16>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 2, 16, 16>();
    // Reached when both counts are 3 or more, for example 6 to 4: there is no mixing rule for
    // that.
    CONVERTER_ASSERT(false);
    return nullptr;
}

// Converts 16 bits to W. With W 32, 6 to 6 gives the fixed class, 10 to 10 the class with both
// counts open, 12 to 2 the class with only the input open, and 6 to 4 null. Unlike
// selectChannelOnly it reports nothing; create does.
template <int W>
SoundBufferConverter* selectFrom16(int ic, int oc) {
    if (ic == 1) return inFixedRange(oc, 1) ? fixedIn<1, 16, W>(oc, Counts{}) : new SoundBufferConverter_Unspec<1, 0, 16, W>();
    if (ic == 2) return inFixedRange(oc, 1) ? fixedIn<2, 16, W>(oc, Counts{}) : new SoundBufferConverter_Unspec<2, 0, 16, W>();
    if (ic >= 3 && ic == oc) return inFixedRange(ic, 3) ? fixedEqual<16, W>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 0, 16, W>();
    if (oc == 1) return inFixedRange(ic, 3) ? fixedOut<1, 16, W>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 1, 16, W>();
    if (oc == 2) return inFixedRange(ic, 3) ? fixedOut<2, 16, W>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 2, 16, W>();
    return nullptr;
}

// The same choice in the other direction. Only the two width arguments change places, so a change
// to the channel rules has to be made in both.
template <int W>
SoundBufferConverter* selectTo16(int ic, int oc) {
    if (ic == 1) return inFixedRange(oc, 1) ? fixedIn<1, W, 16>(oc, Counts{}) : new SoundBufferConverter_Unspec<1, 0, W, 16>();
    if (ic == 2) return inFixedRange(oc, 1) ? fixedIn<2, W, 16>(oc, Counts{}) : new SoundBufferConverter_Unspec<2, 0, W, 16>();
    if (ic >= 3 && ic == oc) return inFixedRange(ic, 3) ? fixedEqual<W, 16>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 0, W, 16>();
    if (oc == 1) return inFixedRange(ic, 3) ? fixedOut<1, W, 16>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 1, W, 16>();
    if (oc == 2) return inFixedRange(ic, 3) ? fixedOut<2, W, 16>(ic, Counts{}) : new SoundBufferConverter_Unspec<0, 2, W, 16>();
    return nullptr;
}

}  // namespace

SoundBufferConverter* SoundBufferConverter::create(int32_t inBitsPerSample, int32_t inChannels,
                                                   int32_t outBitsPerSample, int32_t outChannels) {
    auto validWidth = [](int32_t w) { return w == 8 || w == 16 || w == 24 || w == 32; };
    // One side must be 16 bits, so going from 8 to 32 takes two converters. A failed check here
    // does not return; the later code leads such a request to null.
    CONVERTER_ASSERT(inBitsPerSample == 16 || outBitsPerSample == 16);
    CONVERTER_ASSERT(inBitsPerSample == 8 || inBitsPerSample == 16 || inBitsPerSample == 24 || inBitsPerSample == 32);
    CONVERTER_ASSERT(outBitsPerSample == 8 || outBitsPerSample == 16 || outBitsPerSample == 24 || outBitsPerSample == 32);
    CONVERTER_ASSERT(inChannels == 1 || outChannels == 1 || inChannels == 2 || outChannels == 2 || inChannels==outChannels);
    CONVERTER_ASSERT(inChannels > 0 && outChannels > 0);

    SoundBufferConverter* result = nullptr;
    // Counts below 1 and equal widths other than 16 cannot be served by any
    // member without reading or writing outside the caller's buffers.
    const bool servable = inChannels > 0 && outChannels > 0 && validWidth(inBitsPerSample) &&
                          validWidth(outBitsPerSample) &&
                          !(inBitsPerSample == outBitsPerSample && inBitsPerSample != 16);
    if (inBitsPerSample == outBitsPerSample) {
        CONVERTER_ASSERT(inChannels != outChannels);
        if (servable) {
            // Equal widths and equal counts leave nothing to convert. This is reported above, yet
            // 1 to 1 and 2 to 2 still get a copying converter, while larger equal counts are
            // refused.
            if (inChannels == outChannels && inChannels > 2) {
                CONVERTER_ASSERT(false);
            } else {
                result = selectChannelOnly(inChannels, outChannels);
            }
        }
    } else if (inBitsPerSample == 16) {
        if (servable) {
            if (outBitsPerSample == 32) result = selectFrom16<32>(inChannels, outChannels);
            else if (outBitsPerSample == 24) result = selectFrom16<24>(inChannels, outChannels);
            else result = selectFrom16<8>(inChannels, outChannels);
        }
        if (!result) CONVERTER_ASSERT(false);
    } else if (outBitsPerSample == 16) {
        if (servable) {
            if (inBitsPerSample == 32) result = selectTo16<32>(inChannels, outChannels);
            else if (inBitsPerSample == 24) result = selectTo16<24>(inChannels, outChannels);
            else result = selectTo16<8>(inChannels, outChannels);
        }
        if (!result) CONVERTER_ASSERT(false);
    }
    // Also catches requests that entered none of the branches, such as 8 to 32 bits. A 16 to 32
    // bit request for 6 to 4 channels logs three failures in all: the channel rule, the branch's
    // own check and this one.
    if (!result) {
        CONVERTER_ASSERT(false);
        return nullptr;
    }
    // The run-time class reads its channel counts from these fields on every convert call. Left at
    // 0 they would make it return without writing, so they are set before the converter is handed
    // out.
    result->inBitsPerSample = inBitsPerSample;
    result->inChannels = inChannels;
    result->outBitsPerSample = outBitsPerSample;
    result->outChannels = outChannels;
    return result;
}
