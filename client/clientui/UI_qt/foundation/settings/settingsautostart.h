#pragma once
// The desktop's autostart entry that starts the program with the session:
// an XDG autostart file in the user's configuration folder.

#include <QString>

class SettingsAutostart {
public:
    // "<config>/autostart/vmxclient.desktop".
    static QString filePath();
    static bool exists();
    // Writes the entry that starts `programPath`; true when written.
    static bool create(const QString& programPath);
    static bool remove();

    // Tests: keep the entry in another folder (empty: the default again).
    static void setFolderForTesting(const QString& folder);
};
