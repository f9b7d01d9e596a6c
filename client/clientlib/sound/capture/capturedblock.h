#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One block of captured samples (16-bit interleaved, at the device rate) with
// the echo reference the paired playback device played meanwhile.
struct CapturedBlock {
    std::string m_Mode;
    std::string m_DeviceName;
    std::vector<int16_t> m_CaptureSamples;
    std::vector<int16_t> m_EchoSamples;  // empty without echo reference
    uint32_t m_CaptureFrames = 0;
    uint32_t m_EchoFrames = 0;
    uint32_t m_EchoSampleRate = 0;
    uint32_t m_EchoChannels = 0;  // 0 when there is no playback device
};
