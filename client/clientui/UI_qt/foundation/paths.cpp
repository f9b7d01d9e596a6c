#include "foundation/paths.h"

#include <QDir>
#include <QStandardPaths>
#include <QtGlobal>

QString getAppDataConfigPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) {
        qWarning("Failed to get APPDATA path");
        return QStringLiteral("VMXClient/");
    }
    return base + QStringLiteral("/VMXClient/");
}

QString getPersonalFolderPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty()) {
        qWarning("Failed to get PERSONAL path");
        return QDir::homePath();
    }
    return path;
}

QString getProfileFolderPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (path.isEmpty()) {
        qWarning("Failed to get PROFILE path");
        return QDir::homePath();
    }
    return path;
}
