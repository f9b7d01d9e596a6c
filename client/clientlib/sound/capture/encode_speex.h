/*
 * Declares the mono Speex voice encoder, whose sample rate and period are set once by the
 * constructor from the codec id.
 */
#pragma once
#include "client/clientlib/sound/capture/encodebase.h"

struct SpeexBits;

class EncodeSpeex : public EncodeBase {
public:
    EncodeSpeex(CaptureConnection* owner, uint32_t codec, uint32_t quality);
    ~EncodeSpeex() override;

    void encode(int16_t* frame) override;
    void setQuality(uint32_t quality) override;
    bool isVoiceCodec() const override { return true; }
    bool isMonoCodec() const override { return true; }
    uint32_t getChannels() const override { return 1; }
    uint32_t getSampleRate() const override { return m_SampleRate; }
    uint32_t getPeriodSamples() const override { return m_PeriodSamples; }
    uint32_t getConfigValue(const std::string& ident, std::string& value) override;

private:
    /* Null when the codec id has no Speex mode; encode() then drops frames with samples. */
    void* m_State = nullptr;
    /* Owned, and held by pointer because the struct is only forward declared here. */
    SpeexBits* m_Bits = nullptr;
    uint32_t m_PeriodSamples = 0;
    uint32_t m_SampleRate = 0;
    uint32_t m_Codec;
};
