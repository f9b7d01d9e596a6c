/*
 * Connects the hotkey windows with the application through process-wide slots: setters store a
 * function or pointer in a function-local static, and getters read it at each call. An empty slot
 * falls back to the application's own objects, or to null or an empty result. Whisper lists and
 * sound packs have no slot; they come from the server view's current services. Nothing is locked,
 * so calls belong on the UI thread.
 */
#include "hotkeys/setup/hotkeyenvironment.h"

#include <QPointer>
#include <QWidget>

#include "hotkeys/setup/hotkeyssetup.h"

#include "bookmarks/bookmarks.h"
#include "hotkeys/keybindingsmanager.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/vmxapplication.h"

namespace hotkeyenv {
namespace {
std::function<QWidget*()>& locator() {
    static std::function<QWidget*()> f;
    return f;
}
HotkeysPageAccess& page() {
    static HotkeysPageAccess access;
    return access;
}
QPointer<HotkeysSetup>& setupPage() {
    // QPointer turns null when the page is destroyed, so hotkeysSetup() does not return a dangling
    // pointer.
    static QPointer<HotkeysSetup> page;
    return page;
}
std::function<QStringList()>& channelSource() {
    static std::function<QStringList()> f;
    return f;
}
std::function<BookmarkList()>& bookmarkSource() {
    static std::function<BookmarkList()> f;
    return f;
}
}  // namespace

QWidget* mainWindow() {
    // An installed locator decides alone: if it returns null, the application's window is not
    // tried.
    if (locator()) return locator()();
    VMXApplication* app = VMXApplication::instance();
    if (!app || !app->mainWindow()) return nullptr;
    return app->mainWindow()->widget();
}

KeyBindingsManager* keyBindingsManager() {
    QWidget* window = mainWindow();
    return window ? window->findChild<KeyBindingsManager*>() : nullptr;
}

void setMainWindowLocator(std::function<QWidget*()> f) {
    locator() = std::move(f);
}

void setHotkeysPage(HotkeysPageAccess access) {
    page() = std::move(access);
}

bool hotkeysPageProfile(QString* profile) {
    // False, with `profile` left untouched, when no page is installed.
    return page().currentProfile && page().currentProfile(profile);
}

void restoreHotkeysPage() {
    if (page().restore) page().restore();
}

void setHotkeysSetup(HotkeysSetup* page) {
    setupPage() = page;
}

HotkeysSetup* hotkeysSetup() {
    return setupPage().data();
}

void setChannelPathSource(std::function<QStringList()> source) {
    channelSource() = std::move(source);
}

QStringList currentChannelPaths() {
    return channelSource() ? channelSource()() : QStringList();
}

void setBookmarkSource(std::function<BookmarkList()> source) {
    bookmarkSource() = std::move(source);
}

BookmarkList bookmarkList() {
    // Unlike the channel paths, the bookmarks have a real fallback when no source is installed.
    if (bookmarkSource()) return bookmarkSource()();
    return Bookmarks::instance()->getBookmarkList();
}

WhisperListEntries whisperLists() {
    // The local shared_ptr keeps the service alive during the call.
    const std::shared_ptr<SvWhisper> whisper = ServerViewSeams::current().whisper;
    return whisper ? whisper->whisperLists() : WhisperListEntries();
}

QString whisperListName(const QUuid& list) {
    const std::shared_ptr<SvWhisper> whisper = ServerViewSeams::current().whisper;
    return whisper ? whisper->whisperListName(list) : QString();
}

SoundPackList soundPacks() {
    const std::shared_ptr<SvNotifications> notifications = ServerViewSeams::current().notifications;
    SoundPackList packs;
    if (!notifications) return packs;
    for (const QString& folder : notifications->getSoundPacks())
        packs.append({folder, notifications->getSoundPackName(folder)});
    return packs;
}

}  // namespace hotkeyenv
