#pragma once
// One key or button that is down, as the input backend hands it to the key
// bindings manager, and the identifier text the rest of the hotkey system
// compares.

#include <QString>

#include "input/inputdeviceinfo.h"

struct PressedKey {
    QString deviceType;  // "Keyboard", "Mouse", "Joystick", "Gamepad", "Unknown"
    QString deviceName;
    QString keyCode;  // decimal
    QString keyName;
    InputDeviceInfo device;  // empty for keyboard keys and mouse buttons

    // "Keyboard65", "Mouse1", "GAMEPAD#3#2A1B3C4D#0".
    QString identifier() const {
        if (deviceType == QLatin1String("Keyboard") || deviceType == QLatin1String("Mouse")) {
            return deviceType + keyCode;
        }
        return (deviceType + QLatin1Char('#') + keyCode + QLatin1Char('#') + device.instanceText + QLatin1Char('#') +
                QString::number(device.collection))
            .toUpper();
    }
};
