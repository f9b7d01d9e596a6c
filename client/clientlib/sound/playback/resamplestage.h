#pragma once
#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

// Decoded periods not yet handed out, converted to the output rate.
class ResampleStage {
public:
    ResampleStage() = default;
    ~ResampleStage();
    ResampleStage(const ResampleStage&) = delete;
    ResampleStage& operator=(const ResampleStage&) = delete;

    void setInput(std::vector<int16_t> input, uint32_t frames, uint32_t channels, uint32_t inputRate,
                  uint32_t outputRate);
    // Appends or extends the run list (frames x 2 + channels - 1 per run).
    int32_t pull(int16_t* out, uint32_t wanted, std::vector<uint32_t>& sampleCountAndChannels);
    bool hasResampler() const { return m_Resampler != nullptr; }
    uint32_t channels() const { return m_Channels; }

private:
    std::vector<int16_t> m_Input;
    SpeexResamplerState_* m_Resampler = nullptr;
    uint32_t m_InputFrames = 0;
    uint32_t m_Channels = 0;
    uint32_t m_Consumed = 0;
};
