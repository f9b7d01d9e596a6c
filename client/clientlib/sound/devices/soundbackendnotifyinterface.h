#pragma once
#include <cstdint>
#include <string>

#include "soundbackends/vmxsoundbackend.h"

// What a loaded backend's callbacks are turned into; implemented by the
// sound device manager. The backend name is the identity text of the
// backend that called.
class SoundBackendNotifyInterface {
public:
    virtual ~SoundBackendNotifyInterface() = default;
    virtual void onDeviceEvent(const std::string& backendName, uint32_t event, const std::string& deviceId,
                               int32_t value) = 0;
    virtual uint32_t onPlaybackData(const std::string& backendName, const std::string& deviceId,
                                    SoundDataBlock* block) = 0;
    virtual void onCaptureData(const std::string& backendName, const std::string& deviceId,
                               const SoundDataBlock* captured, const SoundDataBlock* echo) = 0;
    virtual void onBackendLogMessage(const std::string& backendName, const std::string& text,
                                     const std::string& message, int32_t level) = 0;
};
