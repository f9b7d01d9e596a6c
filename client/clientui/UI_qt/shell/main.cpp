// The program's entry: installs the crash handler before anything else can
// fail, puts the real services of the subsystems this program links into
// the main window's seams, and hands the real command line to the
// start-up, which builds the main window.
#include "shell/crashhandler.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/startup.h"

#include <QCoreApplication>

#include <memory>

#ifdef VMX_PROGRAM_HAVE_SERVERVIEW
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svmainwindowadapter.h"
#include "serverview/standinserverviewmanager.h"
#endif
#ifdef VMX_PROGRAM_HAVE_SERVERTABS
#include "servertabs/serverviewmanager.h"
#include "servertabs/serverwindowsseam.h"
#endif

#ifdef VMX_PROGRAM_HAVE_BRIDGE
#include "bridgeevtconverterseam.h"
#endif
#ifdef VMX_PROGRAM_HAVE_TREE
#include "tree/treeitem.h"
#endif
#ifdef VMX_PROGRAM_HAVE_HOTKEYS
#include "hotkeys/hotkeysprogram.h"
#include "hotkeys/keybindingsservice.h"
#include "setup/hotkeyenvironment.h"
#ifdef VMX_PROGRAM_HAVE_BOOKMARKS
#include "hotkeys/hotkeyset.h"
#endif
#ifdef VMX_PROGRAM_HAVE_SERVERVIEW
#include "hotkeys/serverviewhotkeys.h"
#include "serverview/serverview.h"
#endif
#endif
#ifdef VMX_PROGRAM_HAVE_CHAT
#include "chatprogram.h"
#include "offlinemessagesprogram.h"
#endif
#ifdef VMX_PROGRAM_HAVE_BOOKMARKS
#include "bookmarksprogramhost.h"
#include "bookmarksseam.h"
#include "connectionservices.h"
#include "vmdnswrapper.h"
#endif

int main(int argc, char** argv) {
    crashhandler::installCrashHandler();
#ifdef VMX_PROGRAM_HAVE_SERVERTABS
    // The per-server windows (connection info, server editor); the tabs
    // put their own seam in front of it.
    servertabs::ServerWindowsSeam::install();
#endif
#ifdef VMX_PROGRAM_HAVE_SERVERVIEW
    // One tab holding a real server view until the server tabs exist.
    MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        // The views reach the window's refreshes and state tables here.
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
#ifdef VMX_PROGRAM_HAVE_SERVERTABS
        // The server tabs, one tab per connection; the window places them.
        return new servertabs::ServerViewManager(window, nullptr);
#else
        return new serverview::StandInServerViewManager(window, window);
#endif
    };
#endif
#ifdef VMX_PROGRAM_HAVE_BRIDGE
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    // The library lives once per process: a window starts it, the program
    // shuts it down as the application object goes, after the last window.
    qAddPostRoutine([] {
        if (const auto& converter = MainWindowSeams::current().evtConverter) converter->shutDown();
    });
#endif
#ifdef VMX_PROGRAM_HAVE_TREE
    qRegisterMetaType<ItemType>("ItemType");
#endif
#ifdef VMX_PROGRAM_HAVE_CHAT
    // The window opens the offline-message inboxes through the chat's registry.
    offlinemessagesprogram::install(MainWindowSeams::current());
    // The chat tabs of every connection in the window's chat area.
    chatprogram::install();
#endif
#ifdef VMX_PROGRAM_HAVE_BOOKMARKS
    static BookmarksProgramHost bookmarksHost;
    BookmarksHost::setCurrent(&bookmarksHost);
    MainWindowSeams::current().bookmarks = std::make_shared<BookmarksMainWindowSeam>();
    // The connect dialog, the lookup's housekeeping and the toolbar editor.
    connectionservices::install(MainWindowSeams::current());
#endif
#ifdef VMX_PROGRAM_HAVE_HOTKEYS
    auto hotkeys = std::make_shared<KeyBindingsService>();
    MainWindowSeams::current().keyBindings = hotkeys;
    hotkeysprogram::install();
#ifdef VMX_PROGRAM_HAVE_BOOKMARKS
    // A renamed bookmark keeps its name in the hotkeys that connect to it.
    bookmarksHost.setHotkeyRenamer(&HotkeySet::renameBookmarkInHotkeys);
#endif
#ifdef VMX_PROGRAM_HAVE_SERVERVIEW
    // Each tab's hotkey set is a real one; the tabs' sets are bound.
    ServerViewSeams::current().hotkeys = std::make_shared<ServerViewHotkeys>(
        [hotkeys](const ServerViewHotkeys::Bindings& pairs) { hotkeys->setKeyBindings(pairs); });
    // The hotkey dialog's channel rows come from the current tab.
    hotkeyenv::setChannelPathSource([]() -> QStringList {
        auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
        ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
        auto* view = tabs ? qobject_cast<ServerView*>(tabs->getCurrentServerView()) : nullptr;
        return view ? view->getChannelPaths(false) : QStringList();
    });
#endif
    const int code = startup::run(argc, argv, [hotkeys](QWidget* parent) -> MainWindowHost* {
        KeyBindingsService::prepareStoredHotkeys();
        auto* window = new MainWindow(parent);
        hotkeys->attachWindow(window);
        return window;
    });
#else
    const int code =
        startup::run(argc, argv, [](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
#endif
#ifdef VMX_PROGRAM_HAVE_BOOKMARKS
    // Lookups still under way end before the program does.
    VMDNSWrapper::destroy();
#endif
    return code;
}
