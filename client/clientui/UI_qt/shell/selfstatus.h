#pragma once
// Own-status rules of the main window that stand apart from widgets: which
// status icon a server tab and the tray show, the default file of a new
// recording, the block-incoming-whispers toggle and the microphone mute
// while the workstation is locked.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// What the status icon depends on; the values as the library gives them.
struct SelfStatusInputs {
    int connectStatus = 0;
    int inputMuted = 0;
    int outputMuted = 0;
    int inputHardware = 1;
    int outputHardware = 1;
    int away = 0;
    int talking = 0;          // client_flag_talking
    bool talkPowerSufficient = true;
    bool whispering = false;  // the own tree item is marked as whispering
    bool commander = false;   // only when the lamp option is on and it applies
};

struct SelfStatusIcon {
    enum class Kind {
        ServerIcon,  // the server's own icon file, or the stock icon without one
        Named,       // "16x16_", "24x24_", "32x32_" + name + ".png"
        Named16,     // "16x16_" + name + ".png" alone
    };
    Kind kind = Kind::Named;
    QString name;

    bool operator==(const SelfStatusIcon& other) const { return kind == other.kind && name == other.name; }
};

// The first rule that applies wins.
SelfStatusIcon chooseSelfStatusIcon(const SelfStatusInputs& in);

// The file a recording started without a dialog goes to: folder, separator,
// "vmx_recording_" and the local time "yy_MM_dd_h_m_s", ".wav". Two starts
// within one second would share it, so a taken name gets "_2", "_3", ...
// `taken` says whether a file name is in use (on disk or by a running
// recording).
QString recordingFileName(const QString& folder, const QDateTime& now,
                          const std::function<bool(const QString&)>& taken);

// The block-incoming-whispers toggle: the allow-whisper mode to set (none
// when nothing changes) and the remembered previous mode afterwards.
struct BlockWhisperStep {
    std::optional<int> newMode;
    int previousMode;
};
inline constexpr int kBlockWhispersMode = 2;
BlockWhisperStep toggleBlockWhisper(int currentMode, int previousMode);

// Locking the workstation mutes the microphone, the unlock undoes only a
// mute the lock made.
struct LockMuteStep {
    bool setMuted = false;  // call setInputMuted(mutedValue)
    bool mutedValue = false;
    bool lockMuteFlag = false;
};
LockMuteStep workstationLockMute(bool locked, bool lockMuteFlag, bool inputAlreadyMuted);
