/*
 * Holds the conversion loop that all converters share. Each sample is read into a signed 16-bit
 * range whatever its width, mixed or copied by the channel rule, and written in the output width.
 * The two class templates differ only in where convertFrames gets its channel counts.
 */
#pragma once
// The converter family: SoundBufferConverter_Spec has its channel counts fixed
// at compile time (1 to 8), SoundBufferConverter_Unspec takes a count given
// as 0 from the object's fields at run time (counts above 8).
#include "client/clientlib/sound/devices/soundbufferconverter.h"

namespace soundconvert {

template <int W>
inline int32_t readSample(const uint8_t* p) {
    if constexpr (W == 8) return read8(p);
    else if constexpr (W == 16) return read16(p);
    else if constexpr (W == 24) return read24(p);
    else return read32(p);
}

// At 8 bits the value is divided by 256 and moved up by 128: -32768 becomes 0, 0 becomes 128 and
// 32767 becomes 255.
template <int W>
inline void writeSample(uint8_t* p, int32_t v) {
    if constexpr (W == 8) write8(p, v);
    else if constexpr (W == 16) write16(p, v);
    else if constexpr (W == 24) write24(p, v);
    else write32(p, v);
}

// Unsigned 8-bit audio rests at 128, so zero bytes would be full negative swing there. For the
// other widths zero bytes are silence.
template <int W>
inline void writeSilence(uint8_t* p) {
    if constexpr (W == 8) p[0] = 128;
    else for (int i = 0; i < W / 8; ++i) p[i] = 0;
}

// A non-zero template count wins over the run-time one, which lets the compiler settle the
// branches in advance. Frames are handled front to back, so a wider output laid over its input
// would overwrite samples not yet read.
template <int IC, int OC, int IW, int OW>
void convertFrames(const void* input, void* output, int32_t frames, int runIn, int runOut) {
    constexpr int IB = IW / 8;
    constexpr int OB = OW / 8;
    const int ic = IC ? IC : runIn;
    const int oc = OC ? OC : runOut;
    if (frames <= 0 || ic < 1 || oc < 1) return;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    // Strides are in bytes: 16-bit stereo to 32-bit with 6 channels steps by 4 and 24.
    const int inStride = ic * IB;
    const int outStride = oc * OB;
    for (int32_t f = 0; f < frames; ++f, in += inStride, out += outStride) {
        // Tested first, so mono to mono and stereo to stereo are copied and never reach the mixing
        // rules.
        if (ic == oc) {
            for (int c = 0; c < oc; ++c) writeSample<OW>(out + c * OB, readSample<IW>(in + c * IB));
        } else if (ic == 1) {
            int32_t v = readSample<IW>(in);
            writeSample<OW>(out, v);
            if (oc >= 2) writeSample<OW>(out + OB, v);
            // Mono goes to the first two channels only; the rest must still be written, or they
            // would play whatever was in the buffer.
            for (int c = 2; c < oc; ++c) writeSilence<OW>(out + c * OB);
        } else if (ic == 2 && oc == 1) {
            writeSample<OW>(out, (readSample<IW>(in) + readSample<IW>(in + IB)) / 2);
        } else if (ic == 2) {
            writeSample<OW>(out, readSample<IW>(in));
            writeSample<OW>(out + OB, readSample<IW>(in + IB));
            for (int c = 2; c < oc; ++c) writeSilence<OW>(out + c * OB);
        } else if (oc == 1) {
            int32_t sum = 0;
            // The sum is 32 bits wide, so it cannot clip before the division: 1000, 2000 and -600
            // add up to 2400 and give 800.
            for (int c = 0; c < ic; ++c) sum += readSample<IW>(in + c * IB);
            writeSample<OW>(out, sum / ic);
        } else if (oc == 2) {
            // Keeps the first two channels and drops the others without mixing them in.
            writeSample<OW>(out, readSample<IW>(in));
            writeSample<OW>(out + OB, readSample<IW>(in + IB));
        }
        // Any other pair is never built by the factory.
    }
}

}  // namespace soundconvert

template <int IC, int OC, int IW, int OW>
class SoundBufferConverter_Spec : public SoundBufferConverter {
public:
    void convert(const void* input, void* output, int32_t frames) const override {
        // The last two arguments have no effect here, since both template counts are non-zero.
        soundconvert::convertFrames<IC, OC, IW, OW>(input, output, frames, IC, OC);
    }
};

template <int IC, int OC, int IW, int OW>
class SoundBufferConverter_Unspec : public SoundBufferConverter {
public:
    void convert(const void* input, void* output, int32_t frames) const override {
        // A template count of 0 is replaced by the matching field, so the fields must stay
        // unchanged while the converter is in use.
        soundconvert::convertFrames<IC, OC, IW, OW>(input, output, frames, inChannels, outChannels);
    }
};
