#pragma once
#include <cstdint>

// Channels of an interleaved buffer that a gain routine touches.
struct ChannelIndexList {
    int32_t stride = 0;
    int32_t count = 0;
    int32_t index[32] = {};

    static ChannelIndexList fromMask(uint32_t mask, int32_t channels);
};

// Constant gain in 1/512 steps.
void scaleSamples(int16_t* buffer, int32_t sampleCount, float volume);
void scaleSamplesIndexed(int16_t* buffer, int32_t frames, float volume, const ChannelIndexList& list);
// Gain from start, growing by step after every frame.
void rampSamplesIndexed(int16_t* buffer, int32_t frames, float start, float step, const ChannelIndexList& list);
int16_t saturate16(int32_t value);
