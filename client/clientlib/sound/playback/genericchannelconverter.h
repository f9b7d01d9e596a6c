#pragma once
#include <cstdint>
#include <memory>

// Rewrites interleaved 16-bit audio from one speaker layout into another.
// Destination mode for mono/stereo sources on larger layouts:
// 0 automatic, 1 centre, 2 front left and right, 3 all speakers.
class GenericChannelConverter {
public:
    GenericChannelConverter(uint32_t inputMask, uint32_t outputMask, uint32_t destination);
    virtual ~GenericChannelConverter() = default;

    // Writes only the channels of the written-channel mask; returns that mask.
    virtual uint32_t* convert(const int16_t* input, int16_t* output, int32_t frames, uint32_t* writtenMask) = 0;

    // Null when either mask is 0.
    static std::unique_ptr<GenericChannelConverter> create(uint32_t inputMask, uint32_t outputMask,
                                                           uint32_t destination);

    uint32_t inputMask() const { return m_InputMask; }
    uint32_t outputMask() const { return m_OutputMask; }
    uint32_t destination() const { return m_Destination; }
    uint32_t writtenMask() const { return m_WrittenMask; }

protected:
    uint32_t m_WrittenMask = 0;
    uint32_t m_InputMask;
    uint32_t m_OutputMask;
    uint32_t m_Destination;
};
