/*
 * Applies gain in place to interleaved 16-bit samples. A ChannelIndexList picks the channels to
 * change, and the others keep their values. Constant gain uses integer arithmetic in 1/512 steps,
 * while ramps compute a float gain per frame. Clamping is done just when the gain can exceed 1.0,
 * since smaller gains cannot leave the 16-bit range.
 */
#include "client/clientlib/sound/playback/samplegain.h"

#include <cmath>

namespace {
double roundHalfAway(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }
}  // namespace

int16_t saturate16(int32_t value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

// Bits at or beyond the channel count are ignored: mask 0x5 with 2 channels yields index 0 alone.
// The limit of 32 matches the index array and the width of the mask.
ChannelIndexList ChannelIndexList::fromMask(uint32_t mask, int32_t channels) {
    ChannelIndexList list;
    list.stride = channels;
    for (int32_t i = 0; i < channels && i < 32; ++i) {
        if (mask & (1u << i)) list.index[list.count++] = i;
    }
    return list;
}

void scaleSamples(int16_t* buffer, int32_t sampleCount, float volume) {
    // Volume 0.5 becomes 256, so a sample of 1000 becomes 256000 >> 9 = 500. The shift rounds
    // down, so -3 becomes -2. A volume under 1/1024 rounds to a gain of 0 and mutes.
    const int16_t g = static_cast<int16_t>(roundHalfAway(static_cast<double>(volume) * 512.0));
    if (volume > 1.0f) {
        for (int32_t i = 0; i < sampleCount; ++i) buffer[i] = saturate16((g * buffer[i]) >> 9);
    } else {
        for (int32_t i = 0; i < sampleCount; ++i) buffer[i] = static_cast<int16_t>((g * buffer[i]) >> 9);
    }
}

void scaleSamplesIndexed(int16_t* buffer, int32_t frames, float volume, const ChannelIndexList& list) {
    // When the list covers the full stride, the buffer can be scaled as one flat run of samples.
    if (list.count == list.stride) {
        scaleSamples(buffer, frames * list.stride, volume);
        return;
    }
    const int16_t g = static_cast<int16_t>(roundHalfAway(static_cast<double>(volume) * 512.0));
    const bool saturate = volume > 1.0f;
    for (int32_t f = 0; f < frames; ++f) {
        int16_t* frame = buffer + f * list.stride;
        for (int32_t k = 0; k < list.count; ++k) {
            const int32_t v = (g * frame[list.index[k]]) >> 9;
            frame[list.index[k]] = saturate ? saturate16(v) : static_cast<int16_t>(v);
        }
    }
}

void rampSamplesIndexed(int16_t* buffer, int32_t frames, float start, float step, const ChannelIndexList& list) {
    // The gain changes in one direction, so its peak is at the start or the end, and testing both
    // decides whether clamping is needed.
    const float end = start + static_cast<float>(frames) * step;
    const bool saturate = start > 1.0f || end > 1.0f;
    float gain = start;
    for (int32_t f = 0; f < frames; ++f) {
        int16_t* frame = buffer + f * list.stride;
        for (int32_t k = 0; k < list.count; ++k) {
            const double v = roundHalfAway(static_cast<double>(static_cast<float>(frame[list.index[k]]) * gain));
            if (saturate) {
                frame[list.index[k]] = v > 32767.0 ? 32767 : (v < -32768.0 ? -32768 : static_cast<int16_t>(v));
            } else {
                frame[list.index[k]] = static_cast<int16_t>(static_cast<int32_t>(v));
            }
        }
        // The step comes after the frame: from 0 with step 0.25, four samples of 1000 become 0,
        // 250, 500 and 750. Gain 1.0 belongs to the frame that follows the buffer.
        gain += step;
    }
}
