#include "client/clientlib/sound/devices/playbackresampler.h"

#include <speex/speex_resampler.h>

PlaybackResampler::PlaybackResampler(uint32_t channels, uint32_t inRate, uint32_t outRate, int* error) {
    int err = 0;
    SpeexResamplerState* st = speex_resampler_init(channels, inRate, outRate, kQuality, &err);
    if (error) *error = err;
    if (!st || err != RESAMPLER_ERR_SUCCESS) {
        if (st) speex_resampler_destroy(st);
        return;
    }
    m_State = reinterpret_cast<SpeexResamplerState_*>(st);
    spx_uint32_t num = 1, den = 1;
    speex_resampler_get_ratio(st, &num, &den);
    m_RatioNum = num ? num : 1;
    m_RatioDen = den ? den : 1;
    m_Positions.resize(channels);
}

PlaybackResampler::~PlaybackResampler() {
    if (m_State) speex_resampler_destroy(reinterpret_cast<SpeexResamplerState*>(m_State));
}

void PlaybackResampler::setStrides(uint32_t inputStride, uint32_t outputStride) {
    auto* st = reinterpret_cast<SpeexResamplerState*>(m_State);
    speex_resampler_set_output_stride(st, outputStride);
    speex_resampler_set_input_stride(st, inputStride);
}

void PlaybackResampler::account(uint32_t channel, uint32_t consumed, uint32_t produced) {
    if (channel >= m_Positions.size()) return;
    m_Positions[channel].consumed += consumed;
    m_Positions[channel].produced += produced;
}

int PlaybackResampler::process(uint32_t channel, const int16_t* in, uint32_t* inFrames, int16_t* out,
                               uint32_t* outFrames) {
    spx_uint32_t inLen = *inFrames, outLen = *outFrames;
    int err = speex_resampler_process_int(reinterpret_cast<SpeexResamplerState*>(m_State), channel, in, &inLen, out,
                                          &outLen);
    *inFrames = inLen;
    *outFrames = outLen;
    if (err == RESAMPLER_ERR_SUCCESS) account(channel, inLen, outLen);
    return err;
}

int PlaybackResampler::processSilence(uint32_t channel, uint32_t* inFrames, int16_t* out, uint32_t* outFrames) {
    // A null input makes Speex read zeros; once the filter history holds only
    // zeros every product is 0.0, so the stored samples are exact zeros.
    return process(channel, nullptr, inFrames, out, outFrames);
}

uint32_t PlaybackResampler::inputFramesNeeded(uint32_t channel, uint32_t outFrames) const {
    if (outFrames == 0 || channel >= m_Positions.size()) return 0;
    using Wide = unsigned __int128;
    const Position& p = m_Positions[channel];
    // Speex steps its input position by num / den per output frame: an
    // integer step and a fractional one, the fraction kept per channel.
    const uint64_t intStep = m_RatioNum / m_RatioDen;
    const uint64_t fracStep = m_RatioNum % m_RatioDen;
    const uint64_t fracPosition = uint64_t((Wide)p.produced * m_RatioNum % m_RatioDen);
    const Wide fractional = (Wide)fracStep * outFrames + fracPosition;
    Wide needed = (Wide)outFrames * intStep + fractional / m_RatioDen;
    const uint64_t remainder = uint64_t(fractional % m_RatioDen);
    if (intStep == 0 && remainder != 0) needed += (fracStep - remainder + m_RatioDen - 1) / fracStep;
    // Less what the channel took in beyond its position; when it has stepped
    // past the input it was given, those frames are needed first.
    const Wide position = (Wide)p.produced * m_RatioNum / m_RatioDen;
    const Wide have = p.consumed;
    if (have > position) {
        const Wide held = have - position;
        needed = needed > held ? needed - held : 0;
    } else {
        needed += position - have;
    }
    return needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(needed);
}
