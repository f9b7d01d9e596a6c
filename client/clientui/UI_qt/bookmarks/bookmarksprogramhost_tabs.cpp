/*
 * Passes identity renames, new bookmarks and label renames on to the server tabs, the main window
 * and the hotkey hook. Each call does nothing when its target is absent.
 */
#include "bookmarksprogramhost.h"

#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

void BookmarksProgramHost::renameIdentityInTabs(const QString& oldName, const QString& newName) {
    auto* window = qobject_cast<MainWindow*>(mainWindow());
    ServerViewManager* manager = window ? window->serverViewManager() : nullptr;
    if (!manager) return;
    for (ServerViewBase* view : manager->serverViews()) {
        auto* tab = qobject_cast<ServerView*>(view);
        // Tabs under another identity keep theirs, and the cast skips views that are no
        // ServerView.
        if (tab && *tab->getConnectInfoField() == oldName) tab->setIdentityName(newName);
    }
}

void BookmarksProgramHost::addCurrentServerAsBookmark() {
    if (auto* window = qobject_cast<MainWindow*>(mainWindow())) window->addBookmark(nullptr);
}

void BookmarksProgramHost::renameBookmarkInHotkeys(const QString& uuid, const QString& label) {
    if (m_hotkeyRenamer) m_hotkeyRenamer(uuid, label);
}
