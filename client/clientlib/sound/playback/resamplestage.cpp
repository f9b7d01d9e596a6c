/*
 * Holds one decoded batch at a time and hands it out in pieces at the output rate. setInput
 * replaces the batch and decides whether a Speex resampler is needed; pull then converts or copies
 * from the read position m_Consumed until the batch is used up. The resampler outlives a batch
 * while the channel count stays the same, so its filter state carries across batches.
 */
#include "client/clientlib/sound/playback/resamplestage.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

#include "client/clientlib/sound/playback/playbackservices.h"

namespace {
const char* const kWord = "GenericPlayback";
}

ResampleStage::~ResampleStage() {
    if (m_Resampler) speex_resampler_destroy(m_Resampler);
}

void ResampleStage::setInput(std::vector<int16_t> input, uint32_t frames, uint32_t channels, uint32_t inputRate,
                             uint32_t outputRate) {
    // Replaces the previous batch outright. Frames of it that were not yet pulled are lost, so
    // drain with pull first, until it returns less than was asked for.
    m_Input = std::move(input);
    if (inputRate != outputRate) {
        if (m_Resampler && channels == m_Channels) {
            spx_uint32_t in = 0, out = 0;
            speex_resampler_get_rate(m_Resampler, &in, &out);
            // Changing the rate in place keeps the filter state, whereas destroying and creating a
            // resampler would restart it from silence.
            if (in != inputRate || out != outputRate) speex_resampler_set_rate(m_Resampler, inputRate, outputRate);
        } else {
            // Speex fixes the channel count at creation, so a switch between mono and stereo needs
            // a new resampler.
            if (m_Resampler) speex_resampler_destroy(m_Resampler);
            int err = 0;
            m_Resampler = speex_resampler_init(channels, inputRate, outputRate, 3, &err);
            PB_ASSERT_TEXT(err == 0, "err==0", kWord);
        }
    } else if (m_Resampler) {
        // With equal rates no resampler may remain, because pull takes its plain copy path when
        // m_Resampler is null.
        speex_resampler_destroy(m_Resampler);
        m_Resampler = nullptr;
    }
    // Never trust a count beyond the array.
    const uint32_t available = channels ? static_cast<uint32_t>(m_Input.size() / channels) : 0;
    // For example, 500 samples in 2 channels hold 250 frames, so a claimed 480 is cut to 250.
    m_InputFrames = std::min(frames, available);
    m_Channels = channels;
    m_Consumed = 0;
}

int32_t ResampleStage::pull(int16_t* out, uint32_t wanted, std::vector<uint32_t>& runs) {
    const uint32_t available = m_InputFrames - m_Consumed;
    if (available == 0 || m_Channels == 0) return 0;
    uint32_t written = 0;
    if (m_Resampler) {
        // Speex reads these as limits and overwrites them with the frames per channel it really
        // consumed and produced. Input it did not take stays for the next pull.
        spx_uint32_t in = available, produced = wanted;
        int r;
        if (m_Channels == 1) {
            r = speex_resampler_process_int(m_Resampler, 0, m_Input.data() + m_Consumed, &in, out, &produced);
            if (r != 0) pbsvc::log("Error during speex_resampler_process", pbsvc::CRITICAL, kWord, 0);
        } else {
            r = speex_resampler_process_interleaved_int(m_Resampler, m_Input.data() + m_Consumed * m_Channels, &in,
                                                        out, &produced);
            if (r != 0) pbsvc::log("Error during speex_resampler_process_interleaved", pbsvc::CRITICAL, kWord, 0);
        }
        m_Consumed += in;
        written = produced;
    } else {
        written = std::min(available, wanted);
        std::memcpy(out, m_Input.data() + static_cast<size_t>(m_Consumed) * m_Channels,
                    sizeof(int16_t) * written * m_Channels);
        m_Consumed += written;
    }
    // The low bit of a run is 0 for mono and 1 for stereo, so this encoding has room for one or
    // two channels. 480 stereo frames give 961, and 240 more of the same kind extend that run to
    // 1441 without touching the bit.
    const uint32_t stereoBit = m_Channels - 1;
    if (runs.empty() || (runs.back() & 1u) != stereoBit) {
        runs.push_back(written * 2 + stereoBit);
    } else {
        runs.back() += written * 2;
    }
    return static_cast<int32_t>(written);
}
