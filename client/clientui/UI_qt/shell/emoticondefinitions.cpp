#include "emoticondefinitions.h"

#include <QSettings>

EmoticonDefinitions EmoticonDefinitions::read(const QString& path) {
    EmoticonDefinitions out;
    // The keys in the settings reader's order (sorted): the popup shows the
    // first entries, and of two codes where one begins the other the earlier
    // entry wins, so a pack is read in the order packs were written for.
    const QSettings settings(path, QSettings::IniFormat);
    QStringList ordered = settings.allKeys();
    ordered.removeAll(QString());
    for (const QString& key : ordered) {
        out.imageFiles.append(key);
        out.codes.append(settings.value(key).toString());
    }
    return out;
}
