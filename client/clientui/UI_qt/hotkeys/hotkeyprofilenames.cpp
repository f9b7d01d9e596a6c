#include "hotkeys/hotkeyprofilenames.h"

#include <QMap>

#include "tools/settingsdatabase.h"

namespace {

const QString kTable = QStringLiteral("Hotkeys");
const QString kDefaultKey = QStringLiteral("DefaultHotkeysProfile");

QString saveForm(QString name) {
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

namespace HotkeyProfileNames {

QString defaultProfile() {
    return saveForm(SettingsDatabase::instance()->getValue(kTable, kDefaultKey).toString());
}

QStringList names() {
    QStringList found;
    for (const QString& key : SettingsDatabase::instance()->getKeys(kTable)) {
        if (!key.startsWith(kTable) || key.endsWith(QLatin1String("PreProcessing"))) continue;
        found.append(QString(key).remove(kTable + QLatin1Char('/')));
    }
    if (found.isEmpty()) return {defaultProfile()};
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

}  // namespace HotkeyProfileNames
