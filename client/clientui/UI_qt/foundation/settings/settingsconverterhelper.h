#pragma once
// Carries the settings of earlier releases over into the settings database
// once per database, and keeps the start-with-the-desktop setting and the
// desktop's autostart entry in step. Run on the UI thread at start-up,
// before the main window exists.

#include <QString>
#include <QStringList>

// The database version this program writes; the conversion steps bring
// every older database up to it.
inline constexpr int kCurrentDatabaseVersion = 4;

// The version-stepped conversion (called through
// SettingsDatabase::convertFromVersion).
void convertSettings(int version);

// Step 1 of the conversion: every old settings file into tables.
void convertOldSettingsFiles();
// Converts `count` elements of the bookmark array open in the old bookmarks
// file, recursing into folders; `prefix` is the enclosing folder's order.
void convertBookmarks(int count, const QString& prefix);

// Rebuilds the group "Hotkeys" from "backup/hotkeys.ini".
void convertHotkeysFromBackup();
// Moves a file of the configuration directory into its "backup" folder.
bool moveToBackup(const QString& fileName);

// Clean-ups of the old settings file, run on every start in this order.
void convertOldFriendsFoes();
// `captureProfileNames`: the capture profile names known to the profile
// manager.
void migrateOldSettingKeys(const QStringList& captureProfileNames);
// Moves the server-query login from the old settings file into the secrets
// file. While the secrets file is encrypted and no master password has
// opened it yet, the move only notes the login and waits for
// finishServerQueryCredentialsMove, which the start-up runs once the master
// password was asked.
void moveServerQueryCredentials();
void finishServerQueryCredentialsMove();

// Clears "Application"/"Autostart" when the desktop's autostart entry is gone.
void syncAutostart();
// Stores the setting and creates (pointing at the program that runs now) or
// removes the autostart entry.
void setAutostart(bool on);
