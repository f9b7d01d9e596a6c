#include "toolwindows/updatestarter.h"

#include "foundation/configlocation.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

UpdateStarterLinux::UpdateStarterLinux(QObject* parent) : UpdateStarter(parent) {}

void UpdateStarterLinux::start(const QString& program, const QStringList& arguments) {
    const QFileInfo file(program);
    bool started = false;
    if (file.isFile() && file.isExecutable())
        started = QProcess::startDetached(program, arguments, ConfigLocation::applicationDirPath());
    // Reported from the event loop, as a launch by the desktop would be.
    // Emitted here, succeeded() quits the program (the main window, the
    // updater and this starter with it) while this call and the update
    // evaluation that made it are still running on them.
    QTimer::singleShot(0, this, [this, started] {
        if (started)
            emit succeeded();
        else
            emit failed();
    });
}
