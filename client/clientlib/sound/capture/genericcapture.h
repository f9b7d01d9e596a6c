/*
 * Declares the capture stage between a device and the preprocessor. Blocks enter through
 * processCaptureData, and what doesn't fill a period is kept for the next call. Echo needs
 * setEchoChannels with a non-zero count first.
 */
#pragma once
#include <mutex>
#include <vector>

#include "client/clientlib/sound/capture/capturebase.h"

class CaptureConverter;
class EchoConverter;
class PreProcessBase;

// Converts each delivered block and its echo reference to the capture rate and
// cuts them into whole preprocessing periods.
class GenericCapture : public CaptureBase {
public:
    GenericCapture(CaptureConverter* captureConverter, EchoConverter* echoConverter, PreProcessBase* preprocessor,
                   CaptureConnection* owner, uint32_t deviceSampleRate, uint32_t channels, uint32_t& error);
    ~GenericCapture() override;

    void processCaptureData(const int16_t* capture, uint32_t frames, const int16_t* echo,
                            uint32_t echoFrames) override;
    uint32_t getSampleRate() const override { return m_DeviceSampleRate; }
    uint32_t getPeriodSizeInSamples() const override;
    void setEchoChannels(uint32_t echoChannels);

    uint32_t pendingFrames() const { return m_Pending; }
    uint32_t echoPendingFrames() const { return m_EchoPending; }

private:
    std::recursive_mutex m_Lock;
    uint32_t m_DeviceSampleRate;
    uint32_t m_Channels;
    std::vector<int16_t> m_Accumulation;
    // Frames, not samples: with two channels, 100 pending frames take 200 entries of
    // m_Accumulation.
    uint32_t m_Pending = 0;
    std::vector<int16_t> m_EchoAccumulation;
    // Equals m_Pending after a block with echo, and 0 after one without; a difference tells the
    // next block with echo to fill in silence.
    uint32_t m_EchoPending = 0;
    // These three are borrowed; the destructor doesn't free them.
    CaptureConverter* m_CaptureConverter;
    EchoConverter* m_EchoConverter;
    PreProcessBase* m_Preprocessor;
    uint32_t m_EchoChannels = 0;
    std::vector<int16_t> m_Converted;
    std::vector<int16_t> m_EchoConverted;
    std::vector<int16_t> m_EchoPadded;
};
