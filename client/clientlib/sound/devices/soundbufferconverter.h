#pragma once
// Sample-format converters between the voice path's signed 16-bit samples and
// the widths that devices use (8 unsigned, 24 packed, 32 float), with the
// simple channel rules (mono/stereo up- and down-mixing). Converters keep no
// state, allocate nothing and may run on any thread.
#include <cstdint>

class SoundBufferConverter {
public:
    virtual ~SoundBufferConverter() = default;

    // Converts `frames` interleaved frames from `input` to `output`; writes
    // exactly frames * outChannels samples. Frames of 0 or less do nothing.
    virtual void convert(const void* input, void* output, int32_t frames) const = 0;

    // Returns a new converter owned by the caller, or null when the request
    // is not supported (logged as assertions).
    static SoundBufferConverter* create(int32_t inBitsPerSample, int32_t inChannels, int32_t outBitsPerSample,
                                        int32_t outChannels);

    int32_t inBitsPerSample = 0;
    int32_t inChannels = 0;
    int32_t outBitsPerSample = 0;
    int32_t outChannels = 0;
};

namespace soundconvert {

// The width rules, one sample at a time; shared with the wave reader.
inline int32_t read8(const uint8_t* p) { return (int32_t(p[0]) - 128) * 256; }
inline int32_t read16(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }
inline int32_t read24(const uint8_t* p) { return int16_t(uint16_t(p[1]) | uint16_t(p[2]) << 8); }
// Float full scale is 32767. A sample past full scale saturates instead of
// keeping the low 16 bits of the product: wrapping turns an over-full sample
// into its opposite (1.5 would play as -16386, 2.0 as -2), so a device that
// delivers a little over full scale would be heard as loud crackling noise
// rather than clipped voice. Saturating also keeps NaN and huge values away
// from an undefined float-to-integer conversion (NaN is silence).
inline int32_t floatTo16(float f) {
    float v = f * 32767.0f;
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return int32_t(v);
}
inline int32_t read32(const uint8_t* p) {
    float f;
    __builtin_memcpy(&f, p, 4);
    return floatTo16(f);
}
inline int16_t saturate16(int32_t v) { return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }
inline void write8(uint8_t* p, int32_t v) { p[0] = uint8_t(v / 256 + 128); }
inline void write16(uint8_t* p, int32_t v) {
    int16_t s = saturate16(v);
    p[0] = uint8_t(uint16_t(s));
    p[1] = uint8_t(uint16_t(s) >> 8);
}
inline void write24(uint8_t* p, int32_t v) {
    uint16_t s = uint16_t(int16_t(v));
    p[0] = 0;
    p[1] = uint8_t(s);
    p[2] = uint8_t(s >> 8);
}
inline void write32(uint8_t* p, int32_t v) {
    float f = float(v) / 32767.0f;
    __builtin_memcpy(p, &f, 4);
}

}  // namespace soundconvert
