/*
 * Describes an encoder with a fixed format of 48 kHz and 960 samples per channel and period, 20
 * ms, where the codec id picks the layout: id 4 is mono voice, any other id is stereo.
 */
#pragma once
#include <array>

#include "client/clientlib/sound/capture/encodebase.h"

struct OpusEncoder;

class EncodeOPUS : public EncodeBase {
public:
    EncodeOPUS(CaptureConnection* owner, uint32_t codec, uint32_t quality, uint32_t& error);
    ~EncodeOPUS() override;

    void encode(int16_t* frame) override;
    void setQuality(uint32_t quality) override;
    bool isVoiceCodec() const override { return m_Codec == 4; }
    // False for codec 4 too; PreProcessSpeex still takes its mono path there, because
    // getChannels() is 1.
    bool isMonoCodec() const override { return false; }
    uint32_t getChannels() const override { return m_Codec == 4 ? 1 : 2; }
    uint32_t getSampleRate() const override { return 48000; }
    uint32_t getPeriodSamples() const override { return 960; }
    uint32_t getConfigValue(const std::string& ident, std::string& value) override;

    // Output limit handed to the library for the current quality.
    uint32_t outputLimit() const;
    uint32_t targetByteRate() const { return m_TargetByteRate; }

private:
    void applyBitrate();

    OpusEncoder* m_Encoder = nullptr;
    uint32_t m_Codec;
    uint32_t m_TargetByteRate = 0;
    // 3840 bytes equal one stereo period of 16-bit samples: 960 x 2 x 2.
    std::array<unsigned char, 3840> m_Output{};
};
