// The server tabs: one tab per connection, each a real server view, and the
// per-server windows (connection info, server editor).
#include "program/install.h"

#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "servertabs/serverwindowsseam.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installServerTabs() {
    // The tabs put their own seam in front of the windows' one.
    servertabs::ServerWindowsSeam::install();
    MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        // The views reach the window's refreshes and state tables here.
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        // The window places the tabs.
        return new servertabs::ServerViewManager(window, nullptr);
    };
}

}  // namespace program
