#include "hotkeys/oldhotkeyscheck.h"

#include <QSet>

#include "hotkeys/hotkeyset.h"

bool OldHotkeysCheck::containsOldJoystickHotkeys(const QString& profile, const QStringList& hotkeyData) const {
    QSet<int> groups;
    for (const QString& entry : hotkeyData) {
        bool ok = false;
        const int group = entry.toInt(&ok);
        if (ok) groups.insert(group);
    }
    return HotkeySet::hasOldDeviceHotkeys(profile, groups);
}
