/*
 * Wraps one libspeex encoder for mono voice. The constructor turns the codec id into a mode and
 * rate and asks the library for the frame size; encode() then compresses one such frame within the
 * caller's buffer and passes the bytes to send(). encode() and setQuality() change the codec state
 * under the inherited lock, while sending happens outside it.
 */
#include "client/clientlib/sound/capture/encode_speex.h"

#include <speex/speex.h>

#include <algorithm>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "EncodeSpeex";
}

EncodeSpeex::EncodeSpeex(CaptureConnection* owner, uint32_t codec, uint32_t quality)
    : EncodeBase(owner), m_Codec(codec) {
    m_Bits = new SpeexBits;
    speex_bits_init(m_Bits);
    if (codec <= 2) {
        // The id is both the index here and the library's mode number: 1 gives 16000 Hz and
        // wideband.
        static const uint32_t rates[3] = {8000, 16000, 32000};
        m_SampleRate = rates[codec];
        m_State = speex_encoder_init(speex_lib_get_mode(static_cast<int>(codec)));
    } else {
        // Callers never pass another id; the encoder stays without state and
        // encodes nothing.
        logMessage("Tried to initialised SpeexEncoder with invalid Speex Codec: " + uintToString(codec),
                   LogLevel_CRITICAL, kChannel, captureHandlerId(owner));
    }
    if (m_State) {
        spx_int32_t vbr = 0;
        speex_encoder_ctl(m_State, SPEEX_SET_VBR, &vbr);
    }
    // m_Quality starts at 255, so a first quality of 0 to 10 gets past the early return and
    // reaches the library.
    setQuality(quality);
    if (m_State) {
        spx_int32_t complexity = 2;
        speex_encoder_ctl(m_State, SPEEX_SET_COMPLEXITY, &complexity);
        // The frame size follows from the mode: 160, 320 or 640 samples for ids 0, 1 and 2, which
        // is 20 ms each.
        spx_int32_t frame = 0;
        speex_encoder_ctl(m_State, SPEEX_GET_FRAME_SIZE, &frame);
        m_PeriodSamples = static_cast<uint32_t>(frame);
    }
}

EncodeSpeex::~EncodeSpeex() {
    if (m_State) speex_encoder_destroy(m_State);
    speex_bits_destroy(m_Bits);
    delete m_Bits;
}

void EncodeSpeex::setQuality(uint32_t quality) {
    if (quality == m_Quality) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Quality = std::min<uint32_t>(quality, 10);
    spx_int32_t q = static_cast<spx_int32_t>(std::min<uint32_t>(quality, 10));
    if (m_State) speex_encoder_ctl(m_State, SPEEX_SET_QUALITY, &q);
}

void EncodeSpeex::encode(int16_t* frame) {
    const uint8_t codec = static_cast<uint8_t>(m_Codec);
    if (!frame) {
        // The empty end frame goes out even without a codec state; the reset after it keeps this
        // talk's history out of the next one.
        send(nullptr, 0, codec);
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_State) speex_encoder_ctl(m_State, SPEEX_RESET_STATE, nullptr);
        return;
    }
    int written = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (!m_State) return;
        // Encoding appends to the bit buffer, so without this reset the previous frame would be
        // sent again in front of the new one.
        speex_bits_reset(m_Bits);
        speex_encode_int(m_State, frame, m_Bits);
        const uint32_t room = m_PeriodSamples * 1 * sizeof(short);
        const uint32_t sizeOfEncodedData = static_cast<uint32_t>(speex_bits_nbytes(m_Bits));
        CAPTURE_ASSERT(room >= sizeOfEncodedData, "m_PeriodSamples*m_Channels*sizeof(short) >= sizeOfEncodedData",
                       kChannel, captureHandlerId(m_Owner));
        // The samples are already encoded by now, so their memory can take the output, limited to
        // the frame's own bytes: 160 samples give 320.
        written = speex_bits_write(m_Bits, reinterpret_cast<char*>(frame), static_cast<int>(room));
    }
    send(reinterpret_cast<const uint8_t*>(frame), static_cast<uint32_t>(written), codec);
}

// An unknown ident leaves value untouched; without a codec state the bitrate reads 0.
uint32_t EncodeSpeex::getConfigValue(const std::string& ident, std::string& value) {
    if (ident == "name") {
        value = "Speex " + uintToString(m_SampleRate / 1000) + "kHz Encoder";
    } else if (ident == "bitrate") {
        spx_int32_t rate = 0;
        if (m_State) speex_encoder_ctl(m_State, SPEEX_GET_BITRATE, &rate);
        value = intToString(rate);
    } else if (ident == "quality") {
        value = uintToString(std::min<uint32_t>(m_Quality, 10));
    } else {
        return ERROR_internal_encoder;
    }
    return ERROR_ok;
}
