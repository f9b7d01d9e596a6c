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

// The Exec value is also a string value of the entry file, whose escapes are
// undone before the quoting above is read. Written with the quoting alone, a
// program folder holding '"', '`', '$' or '\' gave an escape the desktop does
// not know (the entry was refused), and a line break ended the line, the rest
// of the path becoming a line of its own.
QString entryStringValue(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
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
    text += QStringLiteral("Exec=") + entryStringValue(quotedExecArgument(programPath)) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool SettingsAutostart::remove() { return !exists() || QFile::remove(filePath()); }

void SettingsAutostart::setFolderForTesting(const QString& f) { testFolder() = f; }
