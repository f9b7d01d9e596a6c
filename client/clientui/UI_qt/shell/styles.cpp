/*
 * Takes look choices out of one-shot files, keeps them in the settings database and applies them
 * from there. The pending-package file and the installer files feed the same style sheet and icon
 * pack keys, and a name that acceptName refuses leaves the stored one as it was.
 * applyStyleSheetAndIconPack sets the search paths, takes in the installer values and only then
 * reads the style sheet name back from the database. installPendingPackages has to run before it
 * for a new package's style to load in the same start, and an installer value then replaces that
 * style.
 */
#include "shell/styles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

#include "common/filetransfer/pathconfinement.h"
#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

const QString kApplication = QStringLiteral("Application");

// A static inside a function is built on first use, so it does not depend on the order of static
// initialisation. Empty means that no override is set.
QString& systemFolderOverride() {
    static QString folder;
    return folder;
}
QString& userFolderOverride() {
    static QString folder;
    return folder;
}

// Callers append the file name directly, so each folder, overrides included, has to end with "/".
QString systemInstallerFolder() {
    return systemFolderOverride().isEmpty() ? QStringLiteral("/etc/xdg/VMXClient/") : systemFolderOverride();
}
QString userInstallerFolder() {
    if (!userFolderOverride().isEmpty()) return userFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VMXClient/");
}

// Reads the two values of one installer file; true when it held any.
bool readInstallerFile(const QString& path, QString& styleSheet, QString& iconPack) {
    if (!QFile::exists(path)) return false;
    QSettings file(path, QSettings::IniFormat);
    const QString style = file.value(QLatin1String(styles::kInstallerStyleKey)).toString();
    const QString icons = file.value(QLatin1String(styles::kInstallerIconPackKey)).toString();
    // Presence of a key decides, not its text, and a key that is absent leaves the caller's value
    // alone. With "InitStyle=dark" in the machine's file and only "InitIconPack=flat" in the
    // user's, the result is dark and flat. A present but blank "InitStyle=" in the user's file
    // replaces dark with an empty string, which applyInstallerInitValues then skips.
    if (!file.contains(QLatin1String(styles::kInstallerStyleKey)) && !file.contains(QLatin1String(styles::kInstallerIconPackKey)))
        return false;
    if (file.contains(QLatin1String(styles::kInstallerStyleKey))) styleSheet = style;
    if (file.contains(QLatin1String(styles::kInstallerIconPackKey))) iconPack = icons;
    return true;
}

// Writes only when the plugin has no entry yet or its entry is off; one that is already on is not
// written again.
void enablePlugin(const QString& name) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    const QString group = QStringLiteral("Plugins");
    for (const auto& entry : settings->getAll(group)) {
        if (entry.first != name) continue;
        if (!entry.second.toBool()) settings->setValue(group, name, true);
        return;
    }
    settings->setValue(group, name, true);
}

}  // namespace

namespace styles {

bool acceptName(const QString& name, const QString& what) {
    // Needs a name of its own: the string_view points into this buffer and copies nothing.
    const QByteArray utf8 = name.toUtf8();
    if (checkConfinedName(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))) == 0)
        return true;
    // The two-argument arg() fills both places in one pass, so a "%1" inside the name is printed
    // as it stands.
    uilog::warning(QStringLiteral("Ignoring the %1 name \"%2\": it is no plain name").arg(what, name));
    return false;
}

void setInstallerFoldersForTesting(const QString& systemFolder, const QString& userFolder) {
    systemFolderOverride() = systemFolder;
    userFolderOverride() = userFolder;
}

}  // namespace styles

void applyQtStyle() {
    // The default -1 parses as a number and fails the range check below, so a missing setting
    // keeps the platform's style. With the keys "Windows" and "Fusion", a stored 1 picks Fusion
    // and a stored 2 changes nothing.
    const QVariant stored = SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("QtStyle"), -1);
    const QStringList keys = QStyleFactory::keys();
    QString name;
    // An index into the toolkit's style list, or a style's name: the design
    // page stores the name, since the list differs between platforms and Qt
    // versions and an index stored on one names another style on the next.
    bool isNumber = false;
    const int index = stored.toString().toInt(&isNumber);
    if (isNumber) {
        if (index < 0 || index >= keys.size()) return;
        name = keys.at(index);
    } else {
        name = stored.toString();
        if (!keys.contains(name, Qt::CaseInsensitive)) return;
    }
    if (name.isEmpty()) return;
    // setStyle returns null when it cannot create the style; the palette is then left alone too.
    if (QStyle* style = QApplication::setStyle(name)) QApplication::setPalette(style->standardPalette());
}

void installPendingPackages() {
    const QString path = ConfigLocation::configPath() + QStringLiteral("package_inst_temp.ini");
    if (!QFile::exists(path)) return;
    QString style, gfx, language, sound, plugin;
    {
        // The inner scope closes the settings object before the file it reads is removed below.
        QSettings file(path, QSettings::IniFormat);
        style = file.value(QStringLiteral("styles")).toString();
        gfx = file.value(QStringLiteral("gfx")).toString();
        language = file.value(QStringLiteral("translations")).toString();
        sound = file.value(QStringLiteral("sound")).toString();
        plugin = file.value(QStringLiteral("plugins")).toString();
    }
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!style.isEmpty() && styles::acceptName(style, QStringLiteral("style sheet")))
        settings->setValue(kApplication, QStringLiteral("QtStyleSheet"), style);
    // A package with this one name does not change the chosen icon pack.
    if (!gfx.isEmpty() && gfx != QLatin1String("customCountries") && styles::acceptName(gfx, QStringLiteral("icon pack")))
        settings->setValue(kApplication, QStringLiteral("IconPack"), gfx);
    if (!language.isEmpty()) settings->setValue(kApplication, QStringLiteral("Language"), language);
    if (!sound.isEmpty()) settings->setValue(QStringLiteral("Notifications"), QStringLiteral("SoundPack"), sound);
    if (!plugin.isEmpty()) enablePlugin(plugin);
    // Removed even when a name was refused, so the warning comes once and not at each start.
    QFile::remove(path);
}

// Reading uses the values up: the machine's file is marked as applied and the user's is deleted,
// so the caller has to store what it gets.
bool readInstallerInitValues(QString& styleSheet, QString& iconPack) {
    bool found = false;
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!settings->getValue(kApplication, QLatin1String(styles::kInstallerAppliedKey), false).toBool()) {
        const QString systemFile = systemInstallerFolder() + QLatin1String(styles::kInstallerInitFile);
        // The mark is set only when the file held a value. While the file is absent or has neither
        // key, each start looks again, so one installed later still counts.
        if (readInstallerFile(systemFile, styleSheet, iconPack)) {
            found = true;
            settings->setValue(kApplication, QLatin1String(styles::kInstallerAppliedKey), true);
        }
    }
    // The user's file is applied after the machine's, so it wins.
    const QString userFile = userInstallerFolder() + QLatin1String(styles::kInstallerInitFile);
    if (readInstallerFile(userFile, styleSheet, iconPack)) found = true;
    // Also removes a user's file that held neither key.
    if (QFile::exists(userFile)) QFile::remove(userFile);
    return found;
}

void applyInstallerInitValues() {
    QString style, iconPack;
    if (!readInstallerInitValues(style, iconPack)) return;
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!style.isEmpty() && styles::acceptName(style, QStringLiteral("style sheet")))
        settings->setValue(kApplication, QStringLiteral("QtStyleSheet"), style);
    if (!iconPack.isEmpty() && styles::acceptName(iconPack, QStringLiteral("icon pack")))
        settings->setValue(kApplication, QStringLiteral("IconPack"), iconPack);
}

void applyStyleSheetAndIconPack() {
    // Qt tries search paths in order, so a style in the configuration folder wins over one of the
    // same name beside the program.
    QDir::setSearchPaths(QStringLiteral("styles"),
                         {ConfigLocation::configPath() + QStringLiteral("styles"),
                          ConfigLocation::applicationPath() + QStringLiteral("styles")});
    QDir::setSearchPaths(QStringLiteral("gfx"), {ConfigLocation::applicationPath() + QStringLiteral("gfx")});
    applyInstallerInitValues();
    QString name = SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("QtStyleSheet"), QString()).toString();
    // The stored name is checked again because it may not have come through the checks above. A
    // refused name falls back to "default" for this start only; the setting itself is not changed.
    if (name.isEmpty() || !styles::acceptName(name, QStringLiteral("style sheet"))) name = QStringLiteral("default");
    loadStyleSheet(name);
}
