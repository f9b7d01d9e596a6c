#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

struct SpeexResamplerState_;

// Resamples interleaved 16-bit device audio to the capture rate.
class CaptureConverter {
public:
    // error: 0, or 1 when the resampler could not be created.
    CaptureConverter(uint32_t outputRate, uint32_t& error, uint32_t channels);
    ~CaptureConverter();
    CaptureConverter(const CaptureConverter&) = delete;
    CaptureConverter& operator=(const CaptureConverter&) = delete;

    void setOutputRate(uint32_t rate);
    void setInputRate(uint32_t rate);
    void setChannels(uint32_t channels);
    // input null clears the resampler's history and yields no frames.
    void process(const int16_t* input, uint32_t inputFrames, std::vector<int16_t>& output, uint32_t& outputFrames);

    uint32_t inputRate();
    uint32_t outputRate();
    uint32_t channels() const { return m_Channels; }

private:
    SpeexResamplerState_* m_Resampler = nullptr;
    uint32_t m_Channels;
    std::recursive_mutex m_Lock;
};
