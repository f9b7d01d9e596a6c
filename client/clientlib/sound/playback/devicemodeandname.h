#pragma once
#include <string>
#include <tuple>

// A sound device named by its sound mode and its device id, compared byte for byte.
struct DeviceModeAndName {
    std::string m_Mode;
    std::string m_DeviceName;

    bool operator==(const DeviceModeAndName& other) const {
        return m_Mode == other.m_Mode && m_DeviceName == other.m_DeviceName;
    }
    bool operator<(const DeviceModeAndName& other) const {
        return std::tie(m_Mode, m_DeviceName) < std::tie(other.m_Mode, other.m_DeviceName);
    }
};
