/*
 * Forwards name queries to the profile list with the kind filled in, and supplies what is special
 * to hotkey profiles: creating an empty one and renewing event identifiers on a copy. The renewal
 * runs only through the hook that installProfileHooks registers, so that must happen before a
 * profile is copied.
 */
#include "hotkeys/hotkeyprofilenames.h"

#include <QUuid>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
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
    // An existing profile must stay as it is; without this test the empty text would be written
    // over its hotkeys.
    if (db->exists(table, key)) return false;
    return db->setValue(table, key, QString());
}

QString withNewEventIdentifiers(const QString& storedValue) {
    QString text = storedValue;
    const QList<SettingsMap*> records = mapToSetting(storedValue);
    for (const SettingsMap* record : records) {
        if (!record) continue;
        const QString id = record->value(QStringLiteral("Event_EventIdentifier")).toString();
        // Only the identifiers change in the text; the rest is kept as stored. An empty identifier
        // has to be skipped, because replacing an empty string would insert the new one between
        // all characters.
        if (!id.isEmpty()) text.replace(id, QUuid::createUuid().toString(QUuid::WithBraces), Qt::CaseSensitive);
    }
    deleteMapList(records);
    return text;
}

void installProfileHooks() {
    ProfileManager::KindHooks hooks;
    hooks.copyRecord = &withNewEventIdentifiers;
    ProfileManager::setKindHooks(QStringLiteral("Hotkeys"), hooks);
}

}  // namespace HotkeyProfileNames
