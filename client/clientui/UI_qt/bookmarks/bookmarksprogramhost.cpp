#include "bookmarksprogramhost.h"

#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

QWidget* BookmarksProgramHost::mainWindow() const {
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    return host ? host->widget() : nullptr;
}

void BookmarksProgramHost::createDefaultIdentity(const QString& nickname) {
    if (auto identities = MainWindowSeams::current().identities) identities->createDefaultIdentity(nickname);
}
