/*
 * Encodes 20 ms frames at 48 kHz with Opus, as mono voice for codec 4 or stereo music for codec 5,
 * and passes the packets to send(). Quality sets a target byte rate, which applyBitrate() gives to
 * the library and encode() uses when checking results. Encoding, resets and quality changes share
 * the encoder under m_Lock, while sending happens outside it.
 */
#include "client/clientlib/sound/capture/encode_opus.h"

#include <opus/opus.h>

#include <algorithm>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "EncodeOpus";
}

EncodeOPUS::EncodeOPUS(CaptureConnection* owner, uint32_t codec, uint32_t quality, uint32_t& error)
    : EncodeBase(owner), m_Codec(codec) {
    const uint64_t id = captureHandlerId(owner);
    const bool known = codec == 4 || codec == 5;
    CAPTURE_ASSERT(known, "codecSelection == CODEC_OPUS_VOICE || codecSelection == CODEC_OPUS_MUSIC", kChannel, id);
    if (!known) m_Codec = 5;  // any other id is treated as music
    const bool voice = m_Codec == 4;
    int err = 0;
    m_Encoder = opus_encoder_create(48000, voice ? 1 : 2, voice ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO, &err);
    if (!m_Encoder || err != OPUS_OK) {
        // Leaves m_Encoder null after any failure, since the other methods take a non-null pointer
        // to mean a usable encoder.
        if (m_Encoder) opus_encoder_destroy(m_Encoder);
        m_Encoder = nullptr;
        logMessage("Failed to initialise opus encoder", LogLevel_ERROR, kChannel, id);
        error = ERROR_not_implemented;
        return;
    }
    opus_encoder_ctl(m_Encoder, OPUS_SET_SIGNAL(voice ? OPUS_SIGNAL_VOICE : OPUS_SIGNAL_MUSIC));
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // Set directly because setQuality() returns early on an unchanged value, and would then
        // skip applyBitrate() if the quality equalled the member's initial one.
        m_Quality = std::min<uint32_t>(quality, 10);
        applyBitrate();
    }
    error = ERROR_ok;
}

EncodeOPUS::~EncodeOPUS() {
    if (m_Encoder) opus_encoder_destroy(m_Encoder);
}

void EncodeOPUS::applyBitrate() {
    const uint32_t q = std::min<uint32_t>(m_Quality, 10);
    // The rate grows linearly with quality: voice at 6 gives 7 * 512 = 3584 bytes per second,
    // music at 10 gives 11 * 900 = 9900. Opus expects bits, so the first becomes 28672.
    m_TargetByteRate = (q + 1) * (m_Codec == 4 ? 512u : 900u);
    if (m_Encoder) opus_encoder_ctl(m_Encoder, OPUS_SET_BITRATE(static_cast<opus_int32>(m_TargetByteRate * 8)));
}

void EncodeOPUS::setQuality(uint32_t quality) {
    if (quality == m_Quality) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Quality = std::min<uint32_t>(quality, 10);
    applyBitrate();
    // The reset happens under the same lock as encode(), so a frame being
    // encoded on the capture thread never sees a half-reset state.
    if (m_Encoder) opus_encoder_ctl(m_Encoder, OPUS_RESET_STATE);
}

uint32_t EncodeOPUS::outputLimit() const {
    // Voice at the lowest quality has its own packet cap, separate from the general limit below.
    if (m_Codec == 4 && std::min<uint32_t>(m_Quality, 10) == 0) return capture_constants::kOpusVoiceQuality0Bytes;
    // The library's own ceiling (3840) exceeds what the voice send path
    // accepts; asking for at most that makes the library fit the frame to it
    // instead of producing a frame that would be refused later.
    return std::min<uint32_t>(static_cast<uint32_t>(m_Output.size()), capture_constants::kMaxVoiceFrameBytes);
}

void EncodeOPUS::encode(int16_t* frame) {
    const uint8_t codec = static_cast<uint8_t>(m_Codec);
    if (!frame) {
        // A null frame sends an empty packet and then resets the encoder, so later audio does not
        // build on what came before the break.
        send(nullptr, 0, codec);
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Encoder) opus_encoder_ctl(m_Encoder, OPUS_RESET_STATE);
        return;
    }
    uint32_t size = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (!m_Encoder) return;
        const opus_int32 limit = static_cast<opus_int32>(outputLimit());
        // 960 counts samples per channel, so a music frame must hold 1920 interleaved values and a
        // voice frame 960.
        const opus_int32 result = opus_encode(m_Encoder, frame, 960, m_Output.data(), limit);
        const opus_int32 bound = static_cast<opus_int32>(static_cast<double>(m_TargetByteRate) * 1.2);
        // A negative result is a library error code. A rejected frame is dropped with nothing sent
        // in its place.
        if (result < 0 || result > bound || result > limit) {
            logMessage("Failed to encode", LogLevel_ERROR, kChannel, captureHandlerId(m_Owner));
            return;
        }
        size = static_cast<uint32_t>(result);
    }
    // Sent after the lock is released, so a quality change need not wait for delivery. The tag
    // comes from m_Codec, so an unknown id goes out as 5.
    send(m_Output.data(), size, codec);
}

uint32_t EncodeOPUS::getConfigValue(const std::string& ident, std::string& value) {
    if (ident == "name") {
        value = m_Codec == 4 ? "OPUS Voice" : "OPUS Music";
    } else if (ident == "bitrate") {
        // Reported in bytes per second, the unit of m_TargetByteRate, not the bits given to the
        // library.
        value = uintToString(m_TargetByteRate);
    } else if (ident == "quality") {
        value = uintToString(std::min<uint32_t>(m_Quality, 10));
    } else {
        return ERROR_internal_encoder;
    }
    return ERROR_ok;
}
