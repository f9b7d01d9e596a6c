#pragma once
// The user's standard folders, as the interface uses them for its files.

#include <QString>

// The folder for the interface's own configuration: the desktop's generic
// configuration folder followed by "/VMXClient/". Without one it warns
// "Failed to get APPDATA path" and returns "VMXClient/" (relative to the
// working directory).
QString getAppDataConfigPath();

// The user's documents folder; without one it warns "Failed to get PERSONAL
// path" and returns the home folder.
QString getPersonalFolderPath();

// The user's home folder; without one it warns "Failed to get PROFILE path"
// and returns the home folder as Qt sees it.
QString getProfileFolderPath();
