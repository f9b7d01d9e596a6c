#pragma once
// Shared start of the widget tests: a configuration folder of the test's
// own (so the settings database is a fresh file) and the program folder of
// the build, where the drawn icons are.

#include "foundation/iconmanager.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace widgettest {

// Call before anything reads settings or icons.
inline void setUpEnvironment(const QTemporaryDir& configDir) {
    qputenv("VMX_CONFIG_DIR", QDir(configDir.path()).absolutePath().toUtf8());
    const QString binary = qEnvironmentVariable("VMX_BINARY_DIR");
    if (!binary.isEmpty())
        IconManager::setProgramFolderForTesting(binary + QStringLiteral("/bin/"));
}

}  // namespace widgettest
