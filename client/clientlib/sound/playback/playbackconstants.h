#pragma once
#include <cstdint>

// Error codes the playback returns (the system's error table, group 9 and others).
namespace playback_error {
constexpr uint32_t ok = 0x0000;
constexpr uint32_t undefined = 0x0001;
constexpr uint32_t ok_no_update = 0x0003;
constexpr uint32_t invalid_parameter = 0x0602;
constexpr uint32_t convert_error = 0x0604;
constexpr uint32_t invalid_parameter_size = 0x0605;
constexpr uint32_t invalid_server_connection_handler_id = 0x0707;
constexpr uint32_t file_not_found = 0x0803;
constexpr uint32_t internal_playback = 0x0903;
constexpr uint32_t no_playback_device = 0x0905;
constexpr uint32_t could_not_open_playback_device = 0x0907;
constexpr uint32_t handler_has_device = 0x0908;
constexpr uint32_t invalid_wave_file = 0x090b;
constexpr uint32_t no_sound_data = 0x0917;
}  // namespace playback_error

namespace playback_constants {
// Rate of every connection mix, speaking-client output and device mixer.
constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kFadeTimeMs = 500;
// A decoder not read for this long is stale; a graceful shutdown not drained
// within this time is completed by force.
constexpr uint64_t kStaleMs = 5000;
constexpr uint32_t kPassSleepMs = 10;
constexpr int32_t kStaleCheckPasses = 100;
constexpr uint32_t kMaxWavesPlayedOnce = 10;
// Largest per-sender volume modifier: the dB conversion refuses anything above
// 30 dB, so a larger client modifier is clamped here to stay audible.
constexpr float kMaxVolumeModifierDb = 30.0f;
constexpr float kMinVolumeModifierDb = -30.0f;
constexpr int32_t kMaxFillFrames = 81920;
// The ten-wave limit is reported as a playback failure rather than "ok".
constexpr uint32_t kWaveLimitError = playback_error::internal_playback;
}  // namespace playback_constants
