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
    // Output k of a channel is computed from the input frame at k * num / den;
    // it can be written once that frame has arrived.
    const Position& p = m_Positions[channel];
    const unsigned __int128 last = (unsigned __int128)(p.produced + outFrames - 1) * m_RatioNum / m_RatioDen;
    const unsigned __int128 total = last + 1;
    if (total <= p.consumed) return 0;
    const unsigned __int128 needed = total - p.consumed;
    return needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(needed);
}
