#pragma once
// Short names for the codes of the shared error table that the sound device
// layer gives,
// and the values it fixes for itself, in one place.
#include <cstdint>

#include "common/errorcodes.h"

namespace sounderr {
constexpr uint32_t OK = ERROR_ok;
constexpr uint32_t UNDEFINED = ERROR_undefined_error;
constexpr uint32_t INTERNAL_PLAYBACK = ERROR_internal_playback;
constexpr uint32_t NO_CAPTURE_DEVICE = ERROR_no_capture_device_available;
constexpr uint32_t NO_PLAYBACK_DEVICE = ERROR_no_playback_device_available;
constexpr uint32_t OPEN_CAPTURE = ERROR_could_not_open_capture_device;
constexpr uint32_t OPEN_PLAYBACK = ERROR_could_not_open_playback_device;
constexpr uint32_t INVALID_CAPTURE_DEVICE = ERROR_invalid_capture_device;
constexpr uint32_t INVALID_PLAYBACK_DEVICE = ERROR_invalid_clayback_device;
constexpr uint32_t INVALID_WAVE = ERROR_invalid_wave_file;
constexpr uint32_t WAVE_NOT_SUPPORTED = ERROR_wave_file_type_not_supported;
constexpr uint32_t WAVE_OPEN = ERROR_could_not_open_wave_file;
constexpr uint32_t INTERNAL_CAPTURE = ERROR_internal_capture;
constexpr uint32_t DEVICE_IN_USE = ERROR_device_still_in_use;
constexpr uint32_t ALREADY_REGISTERED = ERROR_device_already_registerred;
constexpr uint32_t NOT_REGISTERED = ERROR_device_not_registered_known;
constexpr uint32_t UNSUPPORTED_FREQUENCY = ERROR_unsupported_frequency;
constexpr uint32_t INVALID_CHANNEL_COUNT = ERROR_invalid_channel_count;
constexpr uint32_t WAVE_READ = ERROR_read_error_in_wave;
constexpr uint32_t NEED_MORE_DATA = ERROR_sound_need_more_data;
constexpr uint32_t DEVICE_BUSY = ERROR_sound_device_was_busy;
constexpr uint32_t NO_DATA = ERROR_there_is_no_sound_data_for_this_period;
constexpr uint32_t CHANNEL_MASK_MISMATCH = ERROR_channelmask_set_bits_count_speakers_is_not_the_same_as_channel_count;
}  // namespace sounderr

namespace soundconst {
constexpr uint32_t kVoiceRate = 48000;
// The library's file name ending that marks a sound backend on this platform.
constexpr const char* kBackendSuffix = "_linux_amd64.so";
constexpr const char* kBackendFolder = "soundbackends";
constexpr const char* kCustomMode = "custom";
// Device rates the resampler serves: below the minimum a pass of 2048 mixer
// frames would not yield one device frame, so such a device is refused at open.
constexpr uint32_t kMinDeviceRate = 1000;
constexpr uint32_t kMaxDeviceRate = 768000;
constexpr int kBusyOpenAttempts = 40;
constexpr int kBusyOpenSleepMs = 5;
// Variables of the own client that device changes set.
constexpr int kInputHardwareVariable = 8;
constexpr int kOutputHardwareVariable = 9;
}  // namespace soundconst
