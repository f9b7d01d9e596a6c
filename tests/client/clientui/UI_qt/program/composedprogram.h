// The program as main() composes it, for the tests that drive the whole
// window: every seam installed, the application object initialised and its
// main window shown.
#pragma once

#include <QStringList>

#include <memory>

#include "hotkeys/keybindingsservice.h"
#include "program/install.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace composedprogram {

// Installs every subsystem (the hotkey service is handed back to keep it
// alive), starts the application and returns its main window, or null when
// it could not be made. The warning box is silenced, and a second instance
// is allowed, since tests run side by side.
inline MainWindow* start(std::shared_ptr<KeyBindingsService>& hotkeys) {
    hotkeys = program::installAll();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    VMXApplication* app = VMXApplication::instance();
    if (app == nullptr) return nullptr;
    app->setSingleInstanceEnabled(false);
    std::shared_ptr<KeyBindingsService> service = hotkeys;
    app->setMainWindowFactory([service](QWidget* parent) -> MainWindowHost* {
        KeyBindingsService::prepareStoredHotkeys();
        auto* window = new MainWindow(parent);
        service->attachWindow(window);
        return window;
    });
    app->init({QStringLiteral("vmxclient")});
    auto* window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    if (window != nullptr) window->show();
    return window;
}

}  // namespace composedprogram
