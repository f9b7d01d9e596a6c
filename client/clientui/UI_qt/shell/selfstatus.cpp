/*
 * Pure decisions: each function works only from its arguments and keeps nothing between calls. The
 * toggle and lock rules return the remembered value along with the action, and the caller has to
 * pass it back in next time.
 */
#include "shell/selfstatus.h"

#include <QDir>
#include <QFileInfo>

SelfStatusIcon chooseSelfStatusIcon(const SelfStatusInputs& in) {
    using Kind = SelfStatusIcon::Kind;
    if (in.connectStatus < 2) return {Kind::ServerIcon, QString()};
    // Must precede the talking rule, which would otherwise hide the whisper icon while the user
    // speaks.
    if (in.inputMuted == 0 && in.away == 0 && in.outputMuted == 0 && in.inputHardware == 1 &&
        in.talkPowerSufficient && in.whispering)
        return {Kind::Named, QStringLiteral("player_whisper")};
    // Ranks above away: with away 1, talking 1 and an unmuted input the icon is player_on.
    if (in.inputMuted == 0 && in.talking != 0)
        return in.commander ? SelfStatusIcon{Kind::Named16, QStringLiteral("player_commander_on")}
                            : SelfStatusIcon{Kind::Named, QStringLiteral("player_on")};
    if (in.away == 1) return {Kind::Named, QStringLiteral("away")};
    if (in.outputHardware == 0) return {Kind::Named, QStringLiteral("hardware_output_muted")};
    if (in.outputMuted == 1) return {Kind::Named, QStringLiteral("output_muted")};
    if (in.inputHardware == 0) return {Kind::Named, QStringLiteral("hardware_input_muted")};
    if (in.inputMuted == 1) return {Kind::Named, QStringLiteral("input_muted")};
    return in.commander ? SelfStatusIcon{Kind::Named16, QStringLiteral("player_commander_off")}
                        : SelfStatusIcon{Kind::Named, QStringLiteral("player_off")};
}

QString recordingFileName(const QString& folder, const QDateTime& now,
                          const std::function<bool(const QString&)>& taken) {
    const QString stem = folder + QDir::separator() + QStringLiteral("vmx_recording_") +
                         now.toString(QStringLiteral("yy_MM_dd_h_m_s"));
    QString name = stem + QStringLiteral(".wav");
    // An empty `taken` skips the check and the first name is used.
    for (int n = 2; taken && taken(name); ++n) name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".wav");
    return name;
}

BlockWhisperStep toggleBlockWhisper(int currentMode, int previousMode) {
    if (currentMode == kBlockWhispersMode) {
        // The remembered mode blocks too, so there is nothing to go back to.
        if (previousMode == kBlockWhispersMode) return {std::nullopt, previousMode};
        return {previousMode, kBlockWhispersMode};
    }
    // From mode 0 this gives {2, 0}; the next toggle, called with (2, 0), gives {0, 2} and so
    // restores mode 0.
    return {kBlockWhispersMode, currentMode};
}

LockMuteStep workstationLockMute(bool locked, bool lockMuteFlag, bool inputAlreadyMuted) {
    LockMuteStep step;
    // Preset so that the early returns keep the flag: a second lock report while the lock's own
    // mute holds leaves it true, and the unlock still unmutes.
    step.lockMuteFlag = lockMuteFlag;
    if (!locked && !lockMuteFlag) return step;
    // A mute of the user's own stays after the unlock.
    if (locked && inputAlreadyMuted) return step;
    step.setMuted = true;
    step.mutedValue = locked;
    step.lockMuteFlag = locked;
    return step;
}
