#pragma once
// What the hotkey windows need of the application around them: the main
// window, its key bindings manager and the Hotkeys options page (whose
// selected profile the overlap checks use). The options dialog installs the
// page once it is built; until then there is none. Tests install their own
// main window. UI thread.

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUuid>

#include <functional>

class HotkeysSetup;
class KeyBindingsManager;
class QWidget;

namespace hotkeyenv {

// The application's main window, or null (no window yet, or a test that
// has none).
QWidget* mainWindow();
// The main window's key bindings manager: the manager the hotkey thread
// parents to the window. Null without a window or while hotkeys never ran.
KeyBindingsManager* keyBindingsManager();

// Tests: the window to answer instead of the application's; an empty
// function puts the application's back.
void setMainWindowLocator(std::function<QWidget*()> locator);

// The Hotkeys options page as the other hotkey windows see it: whether it
// exists with a profile list and which profile that list selects, and its
// re-read of the stored settings. Empty functions: no page.
struct HotkeysPageAccess {
    std::function<bool(QString* currentProfile)> currentProfile;
    std::function<void()> restore;
};
void setHotkeysPage(HotkeysPageAccess access);
// True with the page's profile when the page and its profile list exist.
bool hotkeysPageProfile(QString* profile);
void restoreHotkeysPage();

// The main window's Hotkeys options page itself, for the hotkey dialog's
// partner lookup and removal; null while the options dialog has built none.
void setHotkeysSetup(HotkeysSetup* page);
HotkeysSetup* hotkeysSetup();

// The channel paths of the current server tab ("/"-joined names, a "/"
// inside a name written "\/"); the program installs the source. Empty
// without one or without a current tab.
void setChannelPathSource(std::function<QStringList()> source);
QStringList currentChannelPaths();

// The bookmarks offered as connect targets (name, unique id), in their
// order. Without a source installed: the bookmark list's.
using BookmarkList = QList<QPair<QString, QUuid>>;
void setBookmarkSource(std::function<BookmarkList()> source);
BookmarkList bookmarkList();

// The whisper lists a whisper hotkey can name (id, name), without the
// temporary reply lists, and the name of one list (empty when no list has
// the id); from the server view's whisper service, none without it.
using WhisperListEntries = QList<QPair<QUuid, QString>>;
WhisperListEntries whisperLists();
QString whisperListName(const QUuid& list);

// The installed sound packs as (folder, display name), in the packs' order;
// from the server view's notifications service, none without it.
using SoundPackList = QList<QPair<QString, QString>>;
SoundPackList soundPacks();

}  // namespace hotkeyenv
