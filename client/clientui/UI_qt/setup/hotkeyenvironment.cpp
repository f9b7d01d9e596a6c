/*
 * Gives hotkey code its access to the main window, the key bindings manager below that window and
 * the hotkeys page. Installed functions sit in function-local statics; without a locator the
 * running application supplies the window.
 */
#include "setup/hotkeyenvironment.h"

#include <QWidget>

#include "hotkeys/keybindingsmanager.h"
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
}  // namespace

QWidget* mainWindow() {
    // An installed locator decides alone: if it returns null, the application is not asked.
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

// With no callback installed this is false and profile stays unwritten.
bool hotkeysPageProfile(QString* profile) {
    return page().currentProfile && page().currentProfile(profile);
}

void restoreHotkeysPage() {
    if (page().restore) page().restore();
}

}  // namespace hotkeyenv
