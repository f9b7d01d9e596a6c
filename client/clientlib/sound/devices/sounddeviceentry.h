#pragma once
#include <string>

// A device as lists and default queries return it.
struct SoundDeviceEntry {
    std::string displayName;
    std::string deviceId;
    bool empty() const { return displayName.empty() && deviceId.empty(); }
    bool operator==(const SoundDeviceEntry&) const = default;
};
