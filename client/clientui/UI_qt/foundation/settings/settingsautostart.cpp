#include "foundation/settings/settingsautostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char* const kEntryFileName = "vmxclient.desktop";
// The name the entry shows in the desktop's list of startup programs.
const char* const kEntryName = "Vocamesh 3 Client";

QString& testFolder() {
    static QString folder;
    return folder;
}

QString folder() {
    if (!testFolder().isEmpty()) return testFolder();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// An Exec value holds the program as one quoted argument; inside quotes the
// characters '"', '`', '$' and '\' are escaped, and '%' starts a field code.
QString quotedExecArgument(const QString& path) {
    QString out;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%')) out += QLatin1Char('%');
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

}  // namespace

QString SettingsAutostart::filePath() { return folder() + QLatin1Char('/') + QString::fromLatin1(kEntryFileName); }

bool SettingsAutostart::exists() { return QFile::exists(filePath()); }

bool SettingsAutostart::create(const QString& programPath) {
    if (!QDir().mkpath(folder())) return false;
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + QString::fromLatin1(kEntryName) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + quotedExecArgument(programPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool SettingsAutostart::remove() { return !exists() || QFile::remove(filePath()); }

void SettingsAutostart::setFolderForTesting(const QString& f) { testFolder() = f; }
