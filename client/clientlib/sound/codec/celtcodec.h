#pragma once
// The CELT mono codec of this client runs on the custom-mode layer of libopus,
// which keeps the mode / encoder / decoder shape of the standalone CELT codec.
// The bit stream is that of libopus' custom mode, not of the standalone codec.
// Both the voice decoder and the capture encoder use these entry points, so the
// mode is built the same way on either side.
#include <cstdint>

extern "C" {

struct VmxCeltMode;
struct VmxCeltDecoder;
struct VmxCeltEncoder;

// error (may be null) receives 0 on success, a negative libopus code otherwise.
VmxCeltMode* vmxcelt_celt_mode_create(int32_t sampleRate, int frameSize, int* error);
void vmxcelt_celt_mode_destroy(VmxCeltMode* mode);

VmxCeltDecoder* vmxcelt_celt_decoder_create_custom(const VmxCeltMode* mode, int channels, int* error);
void vmxcelt_celt_decoder_destroy(VmxCeltDecoder* decoder);
// data null / length 0 asks for loss concealment. Returns the frames decoded or a negative code.
int vmxcelt_celt_decode(VmxCeltDecoder* decoder, const unsigned char* data, int length, int16_t* pcm, int frameSize);

VmxCeltEncoder* vmxcelt_celt_encoder_create_custom(const VmxCeltMode* mode, int channels, int* error);
void vmxcelt_celt_encoder_destroy(VmxCeltEncoder* encoder);
// Encodes one frame into exactly maxBytes bytes (constant bit rate); returns the bytes written or a negative code.
int vmxcelt_celt_encode(VmxCeltEncoder* encoder, const int16_t* pcm, int frameSize, unsigned char* compressed, int maxBytes);
// Clears the coder history so the next transmission starts clean; returns 0 or a negative code.
int vmxcelt_celt_encoder_reset(VmxCeltEncoder* encoder);
}
