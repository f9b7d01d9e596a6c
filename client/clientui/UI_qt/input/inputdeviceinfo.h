#pragma once
// One input device with buttons (joystick, game pad): its ids, names, the
// text that tells two devices of one model apart, and button states.

#include <QString>

#include <array>
#include <cstdint>

struct InputDeviceInfo {
    static constexpr int kMaxButtons = 128;

    std::uint32_t vendorProduct = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString vendorName;
    QString productName;
    QString instanceText;
    std::int16_t collection = 0;
    bool isXInput = false;
    bool nameKnown = false;
    QString devicePath;
    std::array<std::uint8_t, kMaxButtons> buttons{};
    std::array<std::uint8_t, kMaxButtons> previousButtons{};
};
