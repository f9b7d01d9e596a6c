#include "playbacktesthelpers.h"

#include <opus/opus.h>
#include <speex/speex.h>

#include <cstring>

#include "client/clientlib/sound/codec/celtcodec.h"
#include "common/log/log.h"

namespace pbtest {

LogCapture::LogCapture() { setLogCriticalHandlerForTesting([] {}); }
LogCapture::~LogCapture() { setLogCriticalHandlerForTesting({}); }

TestEncoder::TestEncoder(int codec) : m_Codec(codec) {
    if (codec <= 2) {
        m_Rate = codec == 0 ? 8000 : (codec == 1 ? 16000 : 32000);
        m_Speex = speex_encoder_init(speex_lib_get_mode(codec));
        int q = 8;
        speex_encoder_ctl(m_Speex, SPEEX_SET_QUALITY, &q);
        speex_encoder_ctl(m_Speex, SPEEX_GET_FRAME_SIZE, &m_Frame);
        auto* bits = new SpeexBits;
        speex_bits_init(bits);
        m_Bits = bits;
    } else if (codec == 3) {
        m_Rate = 48000;
        m_Frame = 960;
        int err = 0;
        m_CeltMode = vmxcelt_celt_mode_create(48000, 960, &err);
        m_Celt = vmxcelt_celt_encoder_create_custom(static_cast<VmxCeltMode*>(m_CeltMode), 1, &err);
    } else {
        m_Rate = 48000;
        m_Frame = 960;
        m_Channels = codec == 5 ? 2 : 1;
        int err = 0;
        m_Opus = opus_encoder_create(48000, m_Channels, codec == 5 ? OPUS_APPLICATION_AUDIO : OPUS_APPLICATION_VOIP,
                                     &err);
        opus_encoder_ctl(static_cast<OpusEncoder*>(m_Opus), OPUS_SET_BITRATE(codec == 5 ? 96000 : 32000));
    }
}

TestEncoder::~TestEncoder() {
    if (m_Speex) speex_encoder_destroy(m_Speex);
    if (m_Bits) {
        speex_bits_destroy(static_cast<SpeexBits*>(m_Bits));
        delete static_cast<SpeexBits*>(m_Bits);
    }
    if (m_Opus) opus_encoder_destroy(static_cast<OpusEncoder*>(m_Opus));
    vmxcelt_celt_encoder_destroy(static_cast<VmxCeltEncoder*>(m_Celt));
    vmxcelt_celt_mode_destroy(static_cast<VmxCeltMode*>(m_CeltMode));
}

std::vector<uint8_t> TestEncoder::encode(const int16_t* pcm) {
    std::vector<uint8_t> out(4000);
    if (m_Speex) {
        auto* bits = static_cast<SpeexBits*>(m_Bits);
        speex_bits_reset(bits);
        std::vector<int16_t> copy(pcm, pcm + m_Frame);
        speex_encode_int(m_Speex, copy.data(), bits);
        const int n = speex_bits_write(bits, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size()));
        out.resize(static_cast<size_t>(n));
    } else if (m_Celt) {
        const int n = vmxcelt_celt_encode(static_cast<VmxCeltEncoder*>(m_Celt), pcm, 960, out.data(), 120);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    } else {
        const int n = opus_encode(static_cast<OpusEncoder*>(m_Opus), pcm, 960, out.data(), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out;
}

std::vector<int16_t> sine(int frames, int rate, double hz, double amplitude, int channels, int offset) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2.0 * M_PI * hz * (f + offset) / rate);
        for (int c = 0; c < channels; ++c) s[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(std::lround(v));
    }
    return s;
}

double correlation(const int16_t* a, const int16_t* b, size_t n, size_t strideA, size_t strideB) {
    double sa = 0, sb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i * strideA], y = b[i * strideB];
        sa += x * x;
        sb += y * y;
        sab += x * y;
    }
    if (sa == 0 || sb == 0) return 0;
    return sab / std::sqrt(sa * sb);
}

double rms(const int16_t* a, size_t n, size_t stride) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += static_cast<double>(a[i * stride]) * a[i * stride];
    return n ? std::sqrt(s / n) : 0;
}

}  // namespace pbtest
