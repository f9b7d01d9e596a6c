#pragma once
#include <cstdint>

#include "common/errorcodes.h"

// The error codes the playback answers with, under short local names.
namespace playback_error {
constexpr uint32_t ok = ERROR_ok;
constexpr uint32_t undefined = ERROR_undefined_error;
constexpr uint32_t invalid_parameter = ERROR_invalid_parameter;
constexpr uint32_t convert_error = ERROR_convert_error;
constexpr uint32_t invalid_parameter_size = ERROR_invalid_parameter_size;
constexpr uint32_t invalid_server_connection_handler_id = ERROR_invalid_server_connection_handler_id;
constexpr uint32_t file_not_found = ERROR_file_not_found;
constexpr uint32_t internal_playback = ERROR_internal_playback;
constexpr uint32_t no_playback_device = ERROR_no_playback_device_available;
constexpr uint32_t could_not_open_playback_device = ERROR_could_not_open_playback_device;
constexpr uint32_t handler_has_device = ERROR_serverconnectionhandler_has_a_device_registered;
constexpr uint32_t invalid_wave_file = ERROR_invalid_wave_file;
constexpr uint32_t no_sound_data = ERROR_there_is_no_sound_data_for_this_period;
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
// Highest wave-file rate played. Reads are sized in seconds of the file's rate,
// so a header claiming an absurd rate would size one read (and its buffer) by
// the data size alone; no sound device runs faster than this.
constexpr uint32_t kMaxWaveSampleRate = 768000;
// A wave played once while ten are in the map is not started and the start
// returns 0x0003, one of the codes that mean "ok" (a sound left out of a
// crowd of notification sounds is not an error the caller must show).
constexpr uint32_t kWaveLimitError = ERROR_ok_0003;
}  // namespace playback_constants
