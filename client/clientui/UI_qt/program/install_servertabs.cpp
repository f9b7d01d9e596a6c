// The server tabs: one tab per connection, each a real server view, and the
// per-server windows (connection info, server editor); the main window's
// part in the rich-text views of the tabs, the chat and the inboxes.
#include "program/install.h"

#include <memory>

#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svmainwindowadapter.h"
#include "servertabs/richtextservices.h"
#include "servertabs/serverviewmanager.h"
#include "servertabs/serverwindowsseam.h"
#include "shell/mainwindow.h"
#include "shell/platform/platformhelpers.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/channelpasswordcache.h"
#include "serverview/serverview.h"
#include "tree/treemodel.h"

namespace program {

namespace {

// What the rich-text views ask of the main window: its status bar shows
// the link under the mouse, and moving images stand still while the window
// is hidden or minimized, unless a full-screen window has the foreground.
// The later subsystems add their answers on top of these.
class WindowRichText : public RichTextServices {
public:
    QStatusBar* statusBar() const override {
        MainWindow* window = MainWindow::running();
        return window != nullptr ? window->statusBar() : nullptr;
    }
    bool animationsPaused() const override {
        MainWindow* window = MainWindow::running();
        if (window == nullptr) return false;
        return (window->isHidden() || window->isMinimized()) && !platform::helpers().isForegroundWindowFullscreen();
    }
};

}  // namespace

void installServerTabs() {
    // The message boxes' link guard is installed by the start-up, once the
    // application object exists.
    // The tabs put their own seam in front of the windows' one.
    servertabs::ServerWindowsSeam::install();
    MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        // The views reach the window's refreshes and state tables here.
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        // The window places the tabs.
        return new servertabs::ServerViewManager(window, nullptr);
    };
    RichTextServices::install(std::make_shared<WindowRichText>());
    // "Clear Channel Passwords" also takes the marks off the open tabs' trees.
    ChannelPasswordCache::setRemoveAllHook([](quint64 serverConnectionHandlerID) {
        MainWindow* window = MainWindow::running();
        ServerViewManager* tabs = window != nullptr ? window->serverViewManager() : nullptr;
        auto* view = tabs != nullptr ? dynamic_cast<ServerView*>(tabs->getServerView(serverConnectionHandlerID)) : nullptr;
        if (view != nullptr && view->treeModel() != nullptr) view->treeModel()->clearRememberedPasswordMarks();
    });
}

}  // namespace program
