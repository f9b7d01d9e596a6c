// Global hotkeys: the key bindings service behind the window's seam, the
// tabs' real hotkey sets, the hotkey dialog's channel rows and the bookmark
// renames the stored hotkeys follow.
#include "program/install.h"

#include "bookmarks/bookmarksprogramhost.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/hotkeysprogram.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"

namespace program {

BookmarksProgramHost& bookmarksHost();

std::shared_ptr<KeyBindingsService> installHotkeys() {
    auto hotkeys = std::make_shared<KeyBindingsService>();
    MainWindowSeams::current().keyBindings = hotkeys;
    hotkeysprogram::install();
    // A renamed bookmark keeps its name in the hotkeys that connect to it.
    bookmarksHost().setHotkeyRenamer(&HotkeySet::renameBookmarkInHotkeys);
    // Each tab's hotkey set is a real one; the tabs' sets are bound.
    ServerViewSeams::current().hotkeys = std::make_shared<ServerViewHotkeys>(
        [hotkeys](const ServerViewHotkeys::Bindings& pairs) { hotkeys->setKeyBindings(pairs); });
    hotkeyenv::setChannelPathSource([]() -> QStringList {
        auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
        ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
        auto* view = tabs ? qobject_cast<ServerView*>(tabs->getCurrentServerView()) : nullptr;
        return view ? view->getChannelPaths(false) : QStringList();
    });
    return hotkeys;
}

}  // namespace program
