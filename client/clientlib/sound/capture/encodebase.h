#pragma once
#include <cstdint>
#include <mutex>
#include <string>

class CaptureConnection;

// One voice encoder of a capturing connection. encode() hands every encoded
// frame to the connection's sendVoiceData after the encoder's lock is released.
class EncodeBase {
public:
    explicit EncodeBase(CaptureConnection* owner) : m_Owner(owner) {}
    virtual ~EncodeBase() = default;
    EncodeBase(const EncodeBase&) = delete;
    EncodeBase& operator=(const EncodeBase&) = delete;

    // One frame of getPeriodSamples() x getChannels() samples; null ends the
    // transmission. The Speex encoder overwrites the caller's buffer.
    // The state reset after the end-of-transmission frame takes the encoder's
    // lock too: setQuality runs on a network thread and changes the same codec
    // state, and a reset racing it could leave that state half written.
    virtual void encode(int16_t* frame) = 0;
    virtual void setQuality(uint32_t quality) = 0;
    virtual bool isVoiceCodec() const = 0;
    virtual bool isMonoCodec() const = 0;
    virtual uint32_t getBitsPerSample() const { return 16; }
    virtual uint32_t getChannels() const = 0;
    virtual uint32_t getSampleRate() const = 0;
    virtual uint32_t getPeriodSamples() const = 0;
    // "name", "bitrate", "quality"; 0x902 for anything else.
    virtual uint32_t getConfigValue(const std::string& ident, std::string& value) = 0;

    CaptureConnection* owner() const { return m_Owner; }
    uint32_t quality() const { return m_Quality; }

protected:
    void send(const uint8_t* data, uint32_t size, uint8_t codec);

    CaptureConnection* m_Owner;
    uint32_t m_Quality = 255;
    std::recursive_mutex m_Lock;
};
