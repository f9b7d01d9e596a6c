#pragma once
// The playback resampler: the Speex resampler from 48 kHz to a device rate,
// with the two per-channel operations the playback pull needs beyond Speex's
// public interface. Both are built over that interface only:
//  - inputFramesNeeded is the input the channel's position advances over
//    for the wanted output (integer and fractional step of the reduced rate
//    ratio), from the frame counts consumed and produced so far;
//  - processSilence feeds zeros through Speex's null-input path, so the
//    filter history drains continuously and the output becomes exact zeros
//    once the history is spent, without a jump in the resampler's phase.
#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

class PlaybackResampler {
public:
    static constexpr int kQuality = 3;

    // error receives Speex's error number when creation fails (then valid() is false).
    PlaybackResampler(uint32_t channels, uint32_t inRate, uint32_t outRate, int* error);
    ~PlaybackResampler();
    PlaybackResampler(const PlaybackResampler&) = delete;
    PlaybackResampler& operator=(const PlaybackResampler&) = delete;

    bool valid() const { return m_State != nullptr; }
    void setStrides(uint32_t inputStride, uint32_t outputStride);

    // Speex's integer process call for one channel; the counts are updated in place.
    int process(uint32_t channel, const int16_t* in, uint32_t* inFrames, int16_t* out, uint32_t* outFrames);
    // Output as if fed zero-valued input; the counts are updated in place.
    int processSilence(uint32_t channel, uint32_t* inFrames, int16_t* out, uint32_t* outFrames);
    // Input frames the channel consumes for `outFrames` further output frames.
    uint32_t inputFramesNeeded(uint32_t channel, uint32_t outFrames) const;

private:
    void account(uint32_t channel, uint32_t consumed, uint32_t produced);

    SpeexResamplerState_* m_State = nullptr;
    uint64_t m_RatioNum = 1;  // input frames per ...
    uint64_t m_RatioDen = 1;  // ... this many output frames (reduced)
    struct Position {
        uint64_t consumed = 0;  // input frames taken by the channel so far
        uint64_t produced = 0;  // output frames written by the channel so far
    };
    std::vector<Position> m_Positions;
};
