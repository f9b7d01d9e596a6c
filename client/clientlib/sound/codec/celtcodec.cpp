/*
 * Puts a small C interface over the custom-mode layer of libopus, casting between its own opaque
 * handles and the library's objects. A mode is created first, encoders and decoders are built from
 * it, and it must outlive them because they keep using it. Creation returns null on failure and
 * reports the reason through the optional error pointer, while coding calls return a count or a
 * negative code directly.
 */
#include "client/clientlib/sound/codec/celtcodec.h"

#include <opus/opus_custom.h>
#include <opus/opus_defines.h>

// The opaque handles are the libopus custom-mode objects themselves.
struct VmxCeltMode {};
// Never instantiated: the empty structs only give each handle its own type, so the compiler
// rejects a decoder passed as an encoder.
struct VmxCeltDecoder {};
struct VmxCeltEncoder {};

namespace {
// Drops const because opus_custom_mode_destroy needs a mutable pointer.
OpusCustomMode* asMode(const VmxCeltMode* m) { return reinterpret_cast<OpusCustomMode*>(const_cast<VmxCeltMode*>(m)); }
OpusCustomDecoder* asDecoder(VmxCeltDecoder* d) { return reinterpret_cast<OpusCustomDecoder*>(d); }
OpusCustomEncoder* asEncoder(VmxCeltEncoder* e) { return reinterpret_cast<OpusCustomEncoder*>(e); }
void setError(int* error, int value) {
    if (error) *error = value;
}
}  // namespace

extern "C" {

VmxCeltMode* vmxcelt_celt_mode_create(int32_t sampleRate, int frameSize, int* error) {
    int err = OPUS_OK;
    OpusCustomMode* mode = opus_custom_mode_create(sampleRate, frameSize, &err);
    if (!mode || err != OPUS_OK) {
        // A null mode with err still OPUS_OK is reported as OPUS_INTERNAL_ERROR, so a failure
        // never reads as 0.
        setError(error, err != OPUS_OK ? err : OPUS_INTERNAL_ERROR);
        return nullptr;
    }
    setError(error, 0);
    return reinterpret_cast<VmxCeltMode*>(mode);
}

void vmxcelt_celt_mode_destroy(VmxCeltMode* mode) {
    if (mode) opus_custom_mode_destroy(asMode(mode));
}

VmxCeltDecoder* vmxcelt_celt_decoder_create_custom(const VmxCeltMode* mode, int channels, int* error) {
    if (!mode) {
        setError(error, OPUS_BAD_ARG);
        return nullptr;
    }
    int err = OPUS_OK;
    OpusCustomDecoder* dec = opus_custom_decoder_create(asMode(mode), channels, &err);
    if (!dec || err != OPUS_OK) {
        // An object returned along with an error is released here, since the caller gets only
        // null.
        if (dec) opus_custom_decoder_destroy(dec);
        setError(error, err != OPUS_OK ? err : OPUS_INTERNAL_ERROR);
        return nullptr;
    }
    setError(error, 0);
    return reinterpret_cast<VmxCeltDecoder*>(dec);
}

void vmxcelt_celt_decoder_destroy(VmxCeltDecoder* decoder) {
    if (decoder) opus_custom_decoder_destroy(asDecoder(decoder));
}

int vmxcelt_celt_decode(VmxCeltDecoder* decoder, const unsigned char* data, int length, int16_t* pcm, int frameSize) {
    if (!decoder || !pcm) return OPUS_BAD_ARG;
    // A length of 0 or below, negative included, becomes null data with length 0, which libopus
    // takes as a lost frame.
    return opus_custom_decode(asDecoder(decoder), length > 0 ? data : nullptr, length > 0 ? length : 0, pcm, frameSize);
}

VmxCeltEncoder* vmxcelt_celt_encoder_create_custom(const VmxCeltMode* mode, int channels, int* error) {
    if (!mode) {
        setError(error, OPUS_BAD_ARG);
        return nullptr;
    }
    int err = OPUS_OK;
    OpusCustomEncoder* enc = opus_custom_encoder_create(asMode(mode), channels, &err);
    if (!enc || err != OPUS_OK) {
        if (enc) opus_custom_encoder_destroy(enc);
        setError(error, err != OPUS_OK ? err : OPUS_INTERNAL_ERROR);
        return nullptr;
    }
    // The system's CELT frames have a fixed byte budget per frame.
    opus_custom_encoder_ctl(enc, OPUS_SET_VBR(0));
    setError(error, 0);
    return reinterpret_cast<VmxCeltEncoder*>(enc);
}

void vmxcelt_celt_encoder_destroy(VmxCeltEncoder* encoder) {
    if (encoder) opus_custom_encoder_destroy(asEncoder(encoder));
}

// With variable bit rate off, maxBytes sets the bit rate as well as the limit: 100 bytes for each
// 960-sample frame at 48000 Hz is 100 * 8 * 50 = 40000 bit/s.
int vmxcelt_celt_encode(VmxCeltEncoder* encoder, const int16_t* pcm, int frameSize, unsigned char* compressed, int maxBytes) {
    if (!encoder || !pcm || !compressed || maxBytes <= 0) return OPUS_BAD_ARG;
    return opus_custom_encode(asEncoder(encoder), pcm, frameSize, compressed, maxBytes);
}

int vmxcelt_celt_encoder_reset(VmxCeltEncoder* encoder) {
    if (!encoder) return OPUS_BAD_ARG;
    // Clears only the signal history; settings such as the constant bit rate chosen at creation
    // stay in force.
    return opus_custom_encoder_ctl(asEncoder(encoder), OPUS_RESET_STATE);
}

}
