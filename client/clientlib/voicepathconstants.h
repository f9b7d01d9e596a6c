#pragma once
// Fixed values of a connection's voice path, each with why it is what it is.

#include <cmath>
#include <cstdint>

namespace voicepathconstants {

// One client cannot plausibly be heard in more streams of one kind at once;
// more points at streams that were never reported as stopped.
inline constexpr uint32_t MAX_EXPECTED_STREAMS_PER_KIND = 25;

// The whisper header carries each count in one byte and the server takes at
// most this many targets of each kind.
inline constexpr size_t MAX_WHISPER_TARGETS = 64;

// The first packets of every transmission tell the listeners the own ping
// deviation so their jitter buffers can size themselves; later ones need not.
inline constexpr uint32_t PING_DEVIATION_PACKETS = 5;

// Frames of the codec whose packets carry a marker in the frame-count byte,
// and the marker value current servers expect.
inline constexpr uint8_t CODEC_WITH_MARKER = 3;
inline constexpr uint8_t CODEC3_MARKER = 1;
// From this server build on, unmarked frames of that codec come from clients
// that encode it differently and cannot be decoded.
inline constexpr uint64_t SERVER_BUILD_CODEC3_MARKER = 13965;

// A client whose whispers are not let through is reported at most this often.
inline constexpr uint64_t IGNORED_WHISPER_REPORT_INTERVAL_MS = 1000;

// Header, voice packet id, talking client and codec: what a received voice
// packet must hold before any of it is read.
inline constexpr uint32_t MIN_RECEIVED_VOICE_PACKET_SIZE = 16;

// Opening a device that the sound backend reports busy is retried.
inline constexpr int DEVICE_OPEN_ATTEMPTS = 4;
inline constexpr uint32_t DEVICE_BUSY_RETRY_MS = 100;

// Codec and quality of the capture encoder when the own channel is unknown.
inline constexpr int DEFAULT_CAPTURE_CODEC = 1;
inline constexpr int DEFAULT_CAPTURE_QUALITY = 10;

// Range of a client's volume modifier in dB.
inline constexpr float VOLUME_MODIFIER_MIN_DB = -30.0f;
inline constexpr float VOLUME_MODIFIER_MAX_DB = 40.0f;

// The trailing byte of an outgoing voice packet: the ping deviation times 3,
// capped at 254 (255 means "none").
inline uint8_t pingDeviationByte(float deviation) {
    const double scaled = static_cast<double>(deviation) * 3.0;
    if (scaled > 254.0) return 254;
    if (scaled >= 0.0) return static_cast<uint8_t>(scaled);
    return 255;  // negative or not a number
}

// Clamps a volume modifier; not-a-number counts as the top of the range.
inline float clampVolumeModifier(float value) {
    if (std::isnan(value) || value >= VOLUME_MODIFIER_MAX_DB) return VOLUME_MODIFIER_MAX_DB;
    if (value <= VOLUME_MODIFIER_MIN_DB) return VOLUME_MODIFIER_MIN_DB;
    return value;
}

}  // namespace voicepathconstants
