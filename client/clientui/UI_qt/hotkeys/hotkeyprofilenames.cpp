#include "hotkeys/hotkeyprofilenames.h"

#include "foundation/settings/settingsdatabase.h"
#include "widgets/profilemanager.h"

namespace HotkeyProfileNames {

// The stored names are read by the profile list; these forward to it.
QString defaultOf(const QString& kind) { return ProfileManager::getDefaultProfile(kind); }

QString defaultProfile() { return defaultOf(QStringLiteral("Hotkeys")); }

QStringList names() { return namesOfKind(QStringLiteral("Hotkeys")); }

QStringList namesOfKind(const QString& kind) { return ProfileManager::storedProfileNames(kind); }

bool createEmptyProfile(const QString& name) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString table = QStringLiteral("Hotkeys");
    const QString key = QStringLiteral("Hotkeys/") + name;
    if (db->exists(table, key)) return false;
    return db->setValue(table, key, QString());
}

}  // namespace HotkeyProfileNames
