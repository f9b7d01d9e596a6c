#include "hotkeys/hotkeyprofilenames.h"

#include <QMap>

#include "tools/settingsdatabase.h"

namespace {

QString tableOf(const QString& kind) { return kind == QLatin1String("Hotkeys") ? kind : QStringLiteral("Profiles"); }
QString defaultKeyOf(const QString& kind) { return QStringLiteral("Default") + kind + QStringLiteral("Profile"); }

QString saveForm(QString name) {
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

namespace HotkeyProfileNames {

QString defaultOf(const QString& kind) {
    return saveForm(SettingsDatabase::instance()->getValue(tableOf(kind), defaultKeyOf(kind)).toString());
}

QString defaultProfile() { return defaultOf(QStringLiteral("Hotkeys")); }

QStringList names() { return namesOfKind(QStringLiteral("Hotkeys")); }

QStringList namesOfKind(const QString& kind) {
    const QString kTable = tableOf(kind);
    const QString kDefaultKey = defaultKeyOf(kind);
    QStringList found;
    for (const QString& key : SettingsDatabase::instance()->getKeys(kTable)) {
        if (!key.startsWith(kind) || key.endsWith(QLatin1String("PreProcessing"))) continue;
        found.append(QString(key).remove(kind + QLatin1Char('/')));
    }
    if (found.isEmpty()) return {defaultOf(kind)};
    QMap<QString, QString> sorted;
    for (const QString& n : found) sorted.insert(n.toLower(), n);
    found = sorted.values();
    const QString stored = SettingsDatabase::instance()->getValue(kTable, kDefaultKey).toString();
    qsizetype at = -1;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.at(i) == stored) at = i;
        found[i] = saveForm(found.at(i));
    }
    if (at < 0) return {};
    found.move(at, 0);
    return found;
}

bool createEmptyProfile(const QString& name) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString table = QStringLiteral("Hotkeys");
    const QString key = QStringLiteral("Hotkeys/") + name;
    if (db->exists(table, key)) return false;
    return db->setValue(table, key, QString());
}

}  // namespace HotkeyProfileNames
