#pragma once
#include <cstdint>

// Voice codec ids carried by channels and voice packets; 6 and 7 are unused.
enum CodecId : int32_t {
    CODEC_SPEEX_NARROWBAND = 0,
    CODEC_SPEEX_WIDEBAND = 1,
    CODEC_SPEEX_ULTRAWIDEBAND = 2,
    CODEC_CELT_MONO = 3,
    CODEC_OPUS_VOICE = 4,
    CODEC_OPUS_MUSIC = 5,
};

// The one custom mode the mono 48 kHz codec runs in: 20 ms frames.
constexpr int32_t CELT_MODE_SAMPLE_RATE = 48000;
constexpr int32_t CELT_MODE_FRAME_SIZE = 960;
