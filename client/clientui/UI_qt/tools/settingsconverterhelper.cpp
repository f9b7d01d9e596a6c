/*
 * Every function here does nothing with its arguments; moveToBackup alone gives an answer, and it
 * is false for any path.
 */
#include "tools/settingsconverterhelper.h"

void convertSettings(int) {}
void convertOldSettingsFiles() {}
void convertBookmarks(int, const QString&) {}
void convertHotkeysFromBackup() {}
bool moveToBackup(const QString&) { return false; }
void convertOldFriendsFoes() {}
void migrateOldSettingKeys(const QStringList&) {}
void moveServerQueryCredentials() {}
void syncAutostart() {}
void setAutostart(bool) {}
