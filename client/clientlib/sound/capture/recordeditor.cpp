/*
 * Lets a hook hear and change captured audio at its own fixed rate. Each period is resampled up
 * into a buffer and shown to the hook; after the first edit, the buffer is also resampled back
 * down over the caller's period. The resamplers and the fill count carry state from one period to
 * the next, so periods must arrive in order and setup must run again when rate, period size or
 * channels change.
 */
#include "client/clientlib/sound/capture/recordeditor.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

#include "client/clientlib/sound/capture/captureconstants.h"

namespace {
const char* const kChannel = "RecordEditor";
}

RecordEditor::RecordEditor(uint64_t handlerId, Hook hook, uint32_t rate, uint32_t periodSamples, uint32_t channels)
    : m_Hook(hook), m_HandlerId(handlerId) {
    setup(rate, periodSamples, channels);
}

RecordEditor::~RecordEditor() {
    if (m_Up) speex_resampler_destroy(m_Up);
    if (m_Down) speex_resampler_destroy(m_Down);
}

void RecordEditor::setup(uint32_t rate, uint32_t periodSamples, uint32_t channels) {
    m_PeriodSizeInSamples = periodSamples;
    // Both fallbacks keep later divisions valid: the capacity below divides by rate, and edit
    // divides by the channel count.
    if (channels == 0) channels = 1;
    if (rate == 0) rate = capture_constants::kHookRate;
    int err = 0;
    // With the same channel count the up resampler only changes its rate and keeps its filter
    // history; a new count needs a new one.
    if (m_Up && m_Channels == channels) {
        err = speex_resampler_set_rate(m_Up, rate, capture_constants::kHookRate);
    } else {
        if (m_Up) speex_resampler_destroy(m_Up);
        m_Up = speex_resampler_init(channels, rate, capture_constants::kHookRate, capture_constants::kResamplerQuality,
                                    &err);
    }
    CAPTURE_ASSERT(err == 0, "err==0", kChannel, m_HandlerId);
    if (m_Down) speex_resampler_destroy(m_Down);
    err = 0;
    m_Down = speex_resampler_init(channels, capture_constants::kHookRate, rate, capture_constants::kResamplerQuality,
                                  &err);
    CAPTURE_ASSERT(err == 0, "err==0", kChannel, m_HandlerId);
    m_Channels = channels;
    // Counted in samples over all channels, multiplied in 64 bits before dividing. With a hook
    // rate of 48000, 320 stereo samples at 16000 Hz give 320 * 2 * 48000 / 16000 = 1920, or 960
    // per channel.
    m_Capacity = static_cast<uint32_t>(static_cast<uint64_t>(periodSamples) * channels * capture_constants::kHookRate /
                                       rate);
    m_Buffer.assign(m_Capacity, 0);
    m_Filled = 0;
}

void RecordEditor::edit(int16_t* period, bool& send) {
    if (!m_Hook || !period || !m_Up || !m_Down) return;
    const uint32_t frames = m_Capacity / m_Channels;
    spx_uint32_t inLen = m_PeriodSizeInSamples;
    // New audio goes behind the frames carried over from the last period, so only the remaining
    // room is offered.
    spx_uint32_t outLen = frames > m_Filled ? frames - m_Filled : 0;
    int err = speex_resampler_process_interleaved_int(m_Up, period, &inLen,
                                                      m_Buffer.data() + static_cast<size_t>(m_Filled) * m_Channels,
                                                      &outLen);
    CAPTURE_ASSERT(err == 0, "err==0", kChannel, m_HandlerId);
    m_Filled += outLen;

    int flags = send ? 2 : 0;
    m_Hook(m_HandlerId, reinterpret_cast<short*>(m_Buffer.data()), static_cast<int>(m_Filled),
           static_cast<int>(m_Channels), &flags);
    send = (flags & 2) != 0;
    // Stays set for good, even across setup: from the first edit on, unedited periods take the
    // same resampled path too. Before it, the caller's samples stay untouched.
    if (flags & 1) m_Edited = true;
    if (!m_Edited) {
        m_Filled = 0;
        return;
    }
    spx_uint32_t downIn = m_Filled;
    spx_uint32_t downOut = m_PeriodSizeInSamples;
    err = speex_resampler_process_interleaved_int(m_Down, m_Buffer.data(), &downIn, period, &downOut);
    CAPTURE_ASSERT(err == 0, "err==0", kChannel, m_HandlerId);
    const uint32_t out_len = downOut;
    CAPTURE_ASSERT(out_len <= m_PeriodSizeInSamples, "out_len <= m_PeriodSizeInSamples", kChannel, m_HandlerId);
    // A short result is moved to the end of the period and silence put in front, so it joins the
    // next period without a gap. With 300 of 320 mono samples, they move to index 20 and the first
    // 20 become zero.
    if (out_len < m_PeriodSizeInSamples) {
        const size_t missing = static_cast<size_t>(m_PeriodSizeInSamples - out_len) * m_Channels;
        std::memmove(period + missing, period, static_cast<size_t>(out_len) * m_Channels * sizeof(int16_t));
        std::fill_n(period, missing, int16_t(0));
    }
    // Input the down resampler did not take is carried to the buffer's start, at most the last 3
    // frames.
    if (downIn < m_Filled) {
        const uint32_t keep = std::min<uint32_t>(m_Filled - downIn, 3);
        std::memmove(m_Buffer.data(), m_Buffer.data() + static_cast<size_t>(m_Filled - keep) * m_Channels,
                     static_cast<size_t>(keep) * m_Channels * sizeof(int16_t));
        m_Filled = keep;
    } else {
        m_Filled = 0;
    }
}
