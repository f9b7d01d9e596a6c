#include "hotkeys/hotkeysprogram.h"

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/oldhotkeyscheck.h"
#include "hotkeys/pluginhotkeyrecorder.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

namespace hotkeysprogram {

void install() {
    static const OldHotkeysCheck oldHotkeys;
    widgetseams::setHotkeys(&oldHotkeys);
    // A copied hotkey profile gets event identifiers of its own.
    HotkeyProfileNames::installProfileHooks();
    PluginHotkeyRecorder::install([](const QString&) { reloadAfterPluginRecording(); });
}

void reloadAfterPluginRecording() {
    // Every tab reloads its own profile and the bindings follow; an open
    // Hotkeys page shows the stored profile again. Loading the profile the
    // recording went to (the default one) into every tab instead would
    // leave a tab on another profile running the default profile's keys
    // while it names its own, until something reloads it.
    auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
    if (window && window->serverViewManager()) window->serverViewManager()->refreshHotkeys();
    hotkeyenv::restoreHotkeysPage();
}

}  // namespace hotkeysprogram
