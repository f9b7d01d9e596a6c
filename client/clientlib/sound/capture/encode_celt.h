/*
 * Declares the mono 48 kHz CELT encoder, which takes 960 samples per frame and produces packets of
 * a size chosen by quality, using the lock and quality value inherited from its base.
 */
#pragma once
#include <array>

#include "client/clientlib/sound/capture/encodebase.h"

struct VmxCeltMode;
struct VmxCeltEncoder;

class EncodeCELT : public EncodeBase {
public:
    EncodeCELT(CaptureConnection* owner, uint32_t codec, uint32_t quality, uint32_t& error);
    ~EncodeCELT() override;

    void encode(int16_t* frame) override;
    void setQuality(uint32_t quality) override;
    bool isVoiceCodec() const override { return true; }
    bool isMonoCodec() const override { return true; }
    uint32_t getChannels() const override { return 1; }
    uint32_t getSampleRate() const override { return 48000; }
    uint32_t getPeriodSamples() const override { return 960; }
    uint32_t getConfigValue(const std::string& ident, std::string& value) override;

    uint32_t budget() const { return m_Budget; }
    // Lets a test see the once-per-process bit-stream version line again.
    static void resetVersionLogForTesting();

private:
    VmxCeltEncoder* m_Encoder = nullptr;
    VmxCeltMode* m_Mode = nullptr;
    uint32_t m_Codec;
    // Bytes per encoded frame, not a rate.
    uint32_t m_Budget = 0;
    // Holds one packet; every encode() overwrites it, so a receiver must finish with it or copy it
    // before the next frame.
    std::array<unsigned char, 256> m_Output{};
};
