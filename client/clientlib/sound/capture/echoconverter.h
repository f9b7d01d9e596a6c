#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CaptureConverter;

// Resamples the echo reference (what the paired playback device played) to
// the capture rate, only while echo cancelling wants it.
class EchoConverter {
public:
    explicit EchoConverter(uint32_t outputRate);
    ~EchoConverter();

    void setEnabled(bool enable, uint32_t inputRate);
    void setChannels(uint32_t channels);
    void setOutputRate(uint32_t rate);
    void process(const int16_t* input, uint32_t inputFrames, std::vector<int16_t>& output, uint32_t& outputFrames);

    bool isEnabled() const { return m_Enabled; }
    uint32_t inputRate() const { return m_InputRate; }

private:
    std::unique_ptr<CaptureConverter> makeConverter(uint32_t channels);

    std::unique_ptr<CaptureConverter> m_Converter;
    uint32_t m_InputRate = 0;
    uint32_t m_OutputRate;
    bool m_Enabled = false;
    uint32_t m_Channels = 1;
    std::recursive_mutex m_Lock;
};
