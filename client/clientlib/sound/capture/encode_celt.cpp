/*
 * Turns 20 ms mono frames at 48 kHz into CELT packets whose size is fixed by the quality setting,
 * and passes them to send(). The constructor creates the mode, then the encoder from it, then sets
 * the quality. After that encode() and setQuality() may come from different threads, sharing the
 * encoder state and byte budget under m_Lock.
 */
#include "client/clientlib/sound/capture/encode_celt.h"

#include <opus/opus_custom.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/codec/celtcodec.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "EncodeCelt";
std::atomic<bool> g_LogBitstreamVersion{true};
// Bytes per encoded frame, indexed by quality 0 to 10. The largest entry, 240, must stay within
// the 256 bytes of m_Output.
const uint32_t kBudget[11] = {80, 80, 100, 100, 100, 120, 120, 120, 120, 160, 240};
}  // namespace

void EncodeCELT::resetVersionLogForTesting() { g_LogBitstreamVersion = true; }

// A failure is reported through error and still leaves a constructed object, so the destructor
// releases whatever was created, and encode() drops audio frames while m_Encoder is null.
EncodeCELT::EncodeCELT(CaptureConnection* owner, uint32_t codec, uint32_t quality, uint32_t& error)
    : EncodeBase(owner), m_Codec(codec) {
    const uint64_t id = captureHandlerId(owner);
    int err = 0;
    m_Mode = vmxcelt_celt_mode_create(48000, 960, &err);
    if (!m_Mode || err != 0) {
        logMessage("Failed to initialise Mode", LogLevel_ERROR, kChannel, id);
        error = ERROR_not_implemented;
        return;
    }
    m_Encoder = vmxcelt_celt_encoder_create_custom(m_Mode, 1, &err);
    if (!m_Encoder || err != 0) {
        logMessage("Failed to initialise encoder", LogLevel_ERROR, kChannel, id);
        error = ERROR_not_implemented;
        return;
    }
    setQuality(quality);
    CAPTURE_ASSERT(codec == 3, "codecSelection == CODEC_CELT_MONO", kChannel, id);
    // The atomic exchange gives true to one constructor even if several run at once.
    if (g_LogBitstreamVersion.exchange(false)) {
        // The custom-mode layer reports the library version in place of a
        // separate bit-stream version.
        opus_int32 version = 0;
        const char* text = opus_get_version_string();
        if (text) {
            // Encode "libopus a.b.c" as 0xaabbcc so the line keeps its numeric form.
            unsigned a = 0, b = 0, c = 0;
            // Two numbers are enough; a missing third stays 0, so "libopus 1.3" gives 0x10300.
            if (std::sscanf(text, "libopus %u.%u.%u", &a, &b, &c) >= 2)
                version = static_cast<opus_int32>((a << 16) | (b << 8) | c);
        }
        if (version) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(version));
            logMessage(std::string("CELT bitstream version: 0x") + hex, LogLevel_INFO, kChannel, id);
        } else {
            logMessage("Could not query CELT bitstream version", LogLevel_ERROR, kChannel, id);
        }
    }
    error = ERROR_ok;
}

EncodeCELT::~EncodeCELT() {
    // The encoder was created from the mode and refers to it, so it has to go first.
    if (m_Encoder) vmxcelt_celt_encoder_destroy(m_Encoder);
    if (m_Mode) vmxcelt_celt_mode_destroy(m_Mode);
}

void EncodeCELT::setQuality(uint32_t quality) {
    if (quality == m_Quality) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Quality = std::min<uint32_t>(quality, 10);
    // Clamped like m_Quality to stay inside the 11 entries: a quality of 15 reads entry 10 and
    // gives 240 bytes.
    m_Budget = kBudget[std::min<uint32_t>(quality, 10)];
}

void EncodeCELT::encode(int16_t* frame) {
    if (!frame) {
        // A null frame sends an empty packet, then clears the encoder's history so the next frame
        // is not predicted from audio before the break.
        send(nullptr, 0, 3);
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Encoder) vmxcelt_celt_encoder_reset(m_Encoder);
        return;
    }
    uint32_t size = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (!m_Encoder) return;
        const int result = vmxcelt_celt_encode(m_Encoder, frame, 960, m_Output.data(), static_cast<int>(m_Budget));
        // Anything but a completely filled budget counts as failure, negative error codes
        // included, and the frame is dropped.
        if (result != static_cast<int>(m_Budget)) {
            logMessage("Failed to encode", LogLevel_ERROR, kChannel, captureHandlerId(m_Owner));
            return;
        }
        size = m_Budget;
    }
    // The output buffer is only rewritten by the next encode on this same
    // (capture) thread, so it is stable while the frame is handed on.
    send(m_Output.data(), size, 3);
}

uint32_t EncodeCELT::getConfigValue(const std::string& ident, std::string& value) {
    if (ident == "name") {
        value = m_Codec == 3 ? "CELT Mono 48kHz" : "Unknown";
    } else if (ident == "bitrate") {
        // Frames of 960 samples at 48 kHz come 50 times a second, so quality 5 with its 120 bytes
        // reports 6000, in bytes per second rather than bits.
        value = uintToString(m_Budget * 50);
    } else if (ident == "quality") {
        value = uintToString(std::min<uint32_t>(m_Quality, 10));
    } else {
        return ERROR_internal_encoder;
    }
    return ERROR_ok;
}
