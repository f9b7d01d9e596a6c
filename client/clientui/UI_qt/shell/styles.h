#pragma once
// The interface's look, set before the translators: the Qt widget style,
// the add-on packages the add-on installer has just installed, the one-shot
// choices the program's package leaves for the first start, and the style
// sheet. Names of style sheets, icon packs and chat styles become one
// component of a path; a name that cannot be one (for example "../x") is
// ignored with a warning.
#include <QString>

// "Application"/"QtStyle": a style name, or (as older settings store it) an
// index into QStyleFactory::keys(); negative or unknown keeps the platform's
// style.
void applyQtStyle();

// Reads and deletes "package_inst_temp.ini" of the configuration folder.
void installPendingPackages();

// The one-shot installer file: the user's one ($XDG_CONFIG_HOME/VMXClient/)
// is deleted after use; the machine's read-only one (/etc/xdg/VMXClient/)
// is applied once per user and remembered in "Application". True when any
// value was found.
bool readInstallerInitValues(QString& styleSheet, QString& iconPack);
void applyInstallerInitValues();

// Search paths "styles" and "gfx", the installer values, then the style
// sheet of "Application"/"QtStyleSheet" ("default" when empty).
void applyStyleSheetAndIconPack();

namespace styles {

// File name of the installer's one-shot values and their keys.
inline constexpr const char* kInstallerInitFile = "vocamesh3init.ini";
inline constexpr const char* kInstallerStyleKey = "InitStyle";
inline constexpr const char* kInstallerIconPackKey = "InitIconPack";
// "Application" key that remembers the machine's file was applied.
inline constexpr const char* kInstallerAppliedKey = "InstallerInitApplied";

// True when `name` can be one path component; logs a warning naming
// `what` otherwise.
bool acceptName(const QString& name, const QString& what);

// Tests: the two folders holding the installer file, each ending with "/"
// (empty strings restore /etc/xdg/VMXClient/ and the user's folder).
void setInstallerFoldersForTesting(const QString& systemFolder, const QString& userFolder);

}  // namespace styles
