#pragma once
// What happens once the hotkey push button's recorder reports: the recorded
// keys become the button's hotkey in one or every hotkey profile (or the
// binding is removed when ESC was recorded), and the server tabs, the global
// key bindings and the Hotkeys page pick the change up. The program installs
// `onDoneRecording` as the button's recording handler. UI thread.

#include <QString>

class HotkeyPushButton;

class HotkeyRecording {
public:
    // The button's recording handler.
    static void onDoneRecording(HotkeyPushButton* button);

    // Push-to-talk: two automatic pairs (press activates, release
    // deactivates), replacing the automatic pairs of the capture profile.
    static void setPushToTalkHotkey(HotkeyPushButton* button, const QString& hotkeyProfile,
                                    const QString& captureProfile);
    // Speaker or microphone mute: one toggle pair, replacing the toggle
    // hotkey of that action.
    static void setToggleHotkey(HotkeyPushButton* button, const QString& action, const QString& hotkeyProfile,
                                const QString& captureProfile);
    // Removes only the automatic push-to-talk pairs; push-to-talk hotkeys
    // the user made on the Hotkeys page stay.
    static void removePushToTalkHotkey(HotkeyPushButton* button, const QString& hotkeyProfile,
                                       const QString& captureProfile);

private:
    // The profile list the capture page shows, else the default capture
    // profile.
    static QString captureProfile(const HotkeyPushButton* button);
    // Every tab reloads its own profile, the key bindings are rebuilt, and
    // the Hotkeys page re-reads what was stored.
    static void refresh(const HotkeyPushButton* button);
};
