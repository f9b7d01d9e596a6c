#pragma once
// The foundation's old-hotkeys notice asks here whether a hotkey profile
// (empty: every profile) still holds joystick or gamepad hotkeys from
// before hotkeys were bound per device. The list names the action groups
// to look at, as decimal texts; empty: every group.

#include "widgets/widgetseams.h"

class OldHotkeysCheck : public HotkeySeam {
public:
    bool containsOldJoystickHotkeys(const QString& profile, const QStringList& hotkeyData) const override;
};
