#pragma once
// The in-game overlay monitor. The overlay is another vendor's program for
// Windows only; on this platform there is no overlay program, installer or
// install folder, so the monitor watches nothing and reports the overlay
// as not installed. What stays is the overlay entry of the own client's
// badges, which other clients read, and the reading of another client's
// entry, so both keep working with clients that do run the overlay.
// Everything here runs on the UI thread.

#include <QObject>
#include <QString>

#include <vmxclient/vmxclient_types.h>

namespace Overwolf {

class OverwolfMonitor : public QObject {
    Q_OBJECT

public:
    // The channel word of the monitor's log lines.
    static QString logChannel() { return QStringLiteral("Overwolf"); }

    // Made by the main window's constructor, deleted by its destructor.
    static void createInstance();
    static void destroyInstance();
    static OverwolfMonitor* instance();

    // Where the overlay is installed: nowhere here, so always empty.
    static QString installFolder();
    static bool isInstalled();
    // Starts the installed overlay: without an install folder, nothing.
    static void startOverwolf();
    // Runs the overlay's installer: there is none here, which is logged.
    static void installOverwolf();

    // Whether that client's badges carry the overlay entry with value 1.
    static bool clientHasOverwolf(uint64 serverConnectionHandlerID, anyID clientID);
    // Writes the overlay entry into the own client's badges and sends them;
    // ownClientID 0 before the connection knows its own id.
    static void updateOwnBadges(uint64 serverConnectionHandlerID, anyID ownClientID);

signals:
    // The overlay started or stopped; the overlay hooked into a game. No
    // overlay runs here, so neither is ever emitted.
    void overwolfStartStop();
    void overwolfHooked();

private:
    OverwolfMonitor();
    ~OverwolfMonitor() override;
};

}  // namespace Overwolf
