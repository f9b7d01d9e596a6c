#include "client/clientlib/sound/capture/captureconverter.h"

#include <speex/speex_resampler.h>

#include "client/clientlib/sound/capture/captureconstants.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "CapConv";
}

CaptureConverter::CaptureConverter(uint32_t outputRate, uint32_t& error, uint32_t channels) : m_Channels(channels) {
    int err = 0;
    m_Resampler = speex_resampler_init(channels ? channels : 1, 48000, outputRate, capture_constants::kResamplerQuality,
                                       &err);
    if (!m_Resampler || err != 0) {
        logMessage("speex_resampler_init failed with " + intToString(err), LogLevel_ERROR, kChannel, 0);
        if (m_Resampler) speex_resampler_destroy(m_Resampler);
        m_Resampler = nullptr;
        error = 1;
        return;
    }
    error = 0;
}

CaptureConverter::~CaptureConverter() {
    if (m_Resampler) speex_resampler_destroy(m_Resampler);
}

uint32_t CaptureConverter::inputRate() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    spx_uint32_t in = 0, out = 0;
    if (m_Resampler) speex_resampler_get_rate(m_Resampler, &in, &out);
    return in;
}

uint32_t CaptureConverter::outputRate() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    spx_uint32_t in = 0, out = 0;
    if (m_Resampler) speex_resampler_get_rate(m_Resampler, &in, &out);
    return out;
}

void CaptureConverter::setOutputRate(uint32_t rate) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Resampler || rate == 0) return;
    spx_uint32_t in = 0, out = 0;
    speex_resampler_get_rate(m_Resampler, &in, &out);
    if (out != rate) speex_resampler_set_rate(m_Resampler, in, rate);
}

void CaptureConverter::setInputRate(uint32_t rate) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Resampler || rate == 0) return;
    spx_uint32_t in = 0, out = 0;
    speex_resampler_get_rate(m_Resampler, &in, &out);
    if (in != rate) speex_resampler_set_rate(m_Resampler, rate, out);
}

void CaptureConverter::setChannels(uint32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (channels == m_Channels) return;
    spx_uint32_t in = 48000, out = 48000;
    if (m_Resampler) {
        speex_resampler_get_rate(m_Resampler, &in, &out);
        speex_resampler_destroy(m_Resampler);
    }
    int err = 0;
    m_Resampler = speex_resampler_init(channels ? channels : 1, in, out, capture_constants::kResamplerQuality, &err);
    // At ERROR, not CRITICAL: the rates are the capture device's, and a
    // resampler refused for them costs this device's voice (the converter
    // then passes nothing on), which must not end the whole program.
    if (!m_Resampler || err != 0)
        logMessage("speex_resampler_init failed with " + intToString(err), LogLevel_ERROR, kChannel, 0);
    m_Channels = channels;
}

void CaptureConverter::process(const int16_t* input, uint32_t inputFrames, std::vector<int16_t>& output,
                               uint32_t& outputFrames) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CAPTURE_CHECK(m_Channels, kChannel, 0);
    outputFrames = 0;
    if (!m_Resampler || m_Channels == 0) {
        // A converter without a usable resampler passes nothing on.
        output.clear();
        return;
    }
    if (!input) {
        speex_resampler_reset_mem(m_Resampler);
        output.clear();
        return;
    }
    spx_uint32_t in = 0, out = 0;
    speex_resampler_get_rate(m_Resampler, &in, &out);
    const uint32_t capacity =
        static_cast<uint32_t>(static_cast<double>(inputFrames + 10) * out / (in ? in : 1)) + 1;
    output.resize(static_cast<size_t>(capacity) * m_Channels);
    spx_uint32_t inLen = inputFrames, outLen = capacity;
    const int result = speex_resampler_process_interleaved_int(m_Resampler, input, &inLen, output.data(), &outLen);
    // At ERROR, not CRITICAL: this runs on the capture thread for every
    // captured block; a failed resampling loses that block's voice, and ending
    // the program for it would take every connection down.
    if (result != 0) logMessage("Error during speex_resampler_process_int", LogLevel_ERROR, kChannel, 0);
    outputFrames = outLen;
}
