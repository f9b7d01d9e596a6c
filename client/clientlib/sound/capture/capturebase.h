#pragma once
#include <cstdint>

class CaptureConnection;

// The capture stage in front of a connection's chain.
class CaptureBase {
public:
    explicit CaptureBase(CaptureConnection* owner) : m_Owner(owner) {}
    virtual ~CaptureBase() = default;
    virtual void processCaptureData(const int16_t* capture, uint32_t frames, const int16_t* echo,
                                    uint32_t echoFrames) = 0;
    virtual uint32_t getSampleRate() const = 0;
    virtual uint32_t getPeriodSizeInSamples() const = 0;

protected:
    CaptureConnection* m_Owner;
};
