#include "foundation/configlocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

#include "foundation/paths.h"

namespace {

const char* const kEnvironmentVariable = "VMX_CONFIG_DIR";
const char* const kRecordKey = "ConfigLocation";
const char* const kDefaultValueKey = ".";

QString& resolvedPath() {
    static QString path;
    return path;
}

ConfigLocation::Inputs defaultInputs() {
    ConfigLocation::Inputs in;
    in.environmentValue = [] {
        return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(kEnvironmentVariable));
    };
    in.arguments = [] { return QCoreApplication::arguments(); };
    in.recordFolder = [](ConfigLocation::RecordScope scope) {
        if (scope == ConfigLocation::RecordScope::System) return QStringLiteral("/etc/xdg/VMXClient/");
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/VMXClient/");
    };
    in.applicationDir = [] { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); };
    in.homeConfigPath = [] { return getAppDataConfigPath(); };
    return in;
}

ConfigLocation::Inputs& inputs() {
    static ConfigLocation::Inputs in = defaultInputs();
    return in;
}

QString recordPath(ConfigLocation::RecordScope scope) {
    return inputs().recordFolder(scope) + ConfigLocation::recordFileName();
}

}  // namespace

QString ConfigLocation::recordFileName() { return QStringLiteral("config_location"); }

QString ConfigLocation::configPath() {
    if (resolvedPath().isEmpty()) resolve();
    return resolvedPath();
}

void ConfigLocation::resolve() {
    const QString env = inputs().environmentValue();
    if (!env.isEmpty()) {
        QString path = env;
        if (!path.endsWith(QDir::separator())) path += QDir::separator();
        resolvedPath() = path;
        return;
    }

    enum class Choice { None, Home, Local };
    Choice choice = Choice::None;
    for (const QString& argument : inputs().arguments()) {
        const QString lower = argument.toLower();
        if (lower == QLatin1String("-localconfig"))
            choice = Choice::Local;
        else if (lower == QLatin1String("-homeconfig"))
            choice = Choice::Home;
    }

    if (choice == Choice::None) {
        for (RecordScope scope : {RecordScope::System, RecordScope::User}) {
            bool found = false;
            const int value = readLocationRecord(scope, &found);
            if (found) {
                choice = value == 0 ? Choice::Home : Choice::Local;
                break;
            }
        }
    }

    if (choice == Choice::Local)
        resolvedPath() = inputs().applicationDir() + QStringLiteral("config/");
    else
        resolvedPath() = inputs().homeConfigPath();
}

int ConfigLocation::readLocationRecord(RecordScope scope, bool* found) {
    const QString path = recordPath(scope);
    bool present = false;
    int value = 0;
    if (QFile::exists(path)) {
        QSettings record(path, QSettings::IniFormat);
        if (record.contains(QString::fromLatin1(kRecordKey))) {
            present = true;
            value = record.value(QString::fromLatin1(kRecordKey)).toInt();
        }
    }
    if (found) *found = present;
    return value;
}

bool ConfigLocation::writeLocationRecord(RecordScope scope) {
    QSettings record(recordPath(scope), QSettings::IniFormat);
    // The record's default value names the program folder it was made for;
    // the program itself never reads it.
    record.setValue(QString::fromLatin1(kDefaultValueKey),
                    QDir::toNativeSeparators(QDir::cleanPath(inputs().applicationDir())));
    record.setValue(QString::fromLatin1(kRecordKey), QStringLiteral("1"));
    record.sync();
    return record.status() == QSettings::NoError;
}

QString ConfigLocation::applicationDirPath() { return inputs().applicationDir(); }

QString ConfigLocation::programFilesPath(ProgramFiles kind) {
    const bool data = kind == ProgramFiles::Data;
    // Folders every build of the program makes; one of them tells that a
    // folder is the one meant. An installed program's own folder is bin/,
    // shared with every other program, and holds none of them.
    static const QStringList kDataMarkers{QStringLiteral("gfx"), QStringLiteral("styles"), QStringLiteral("sound"),
                                          QStringLiteral("translations")};
    static const QStringList kLibraryMarkers{QStringLiteral("soundbackends"), QStringLiteral("plugins")};
    const QStringList& markers = data ? kDataMarkers : kLibraryMarkers;
    const auto holdsFiles = [&markers](const QString& folder) {
        for (const QString& marker : markers)
            if (QFileInfo(folder + marker).isDir()) return true;
        return false;
    };
    const QString program = inputs().applicationDir();
    if (holdsFiles(program)) return program;
    const QString installed =
        QDir::cleanPath(program + (data ? QStringLiteral("../share/vmxclient") : QStringLiteral("../lib/vmxclient"))) +
        QLatin1Char('/');
    if (holdsFiles(installed)) return installed;
    return program;
}

QString ConfigLocation::applicationPath() { return programFilesPath(ProgramFiles::Data); }

QString ConfigLocation::userDocumentsPath() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) return downloads;
    return getProfileFolderPath();
}

void ConfigLocation::setInputsForTesting(const Inputs& in) {
    Inputs merged = defaultInputs();
    if (in.environmentValue) merged.environmentValue = in.environmentValue;
    if (in.arguments) merged.arguments = in.arguments;
    if (in.recordFolder) merged.recordFolder = in.recordFolder;
    if (in.applicationDir) merged.applicationDir = in.applicationDir;
    if (in.homeConfigPath) merged.homeConfigPath = in.homeConfigPath;
    inputs() = merged;
    resolvedPath().clear();
}

void ConfigLocation::resetForTesting() {
    inputs() = defaultInputs();
    resolvedPath().clear();
}
