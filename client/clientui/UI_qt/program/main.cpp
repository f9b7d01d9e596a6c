// The program's entry: installs the crash handler before anything else can
// fail, puts the real services of every subsystem into the main window's
// seams (install_*.cpp, in the order of the subsystems), and hands the real
// command line to the start-up, which builds the main window.
#include "hotkeys/keybindingsservice.h"
#include "program/install.h"
#include "shell/crashhandler.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    crashhandler::installCrashHandler();
    auto hotkeys = program::installAll();
    const int code = startup::run(argc, argv, [hotkeys](QWidget* parent) -> MainWindowHost* {
        KeyBindingsService::prepareStoredHotkeys();
        auto* window = new MainWindow(parent);
        hotkeys->attachWindow(window);
        return window;
    });
    program::shutDownBookmarks();
    return code;
}
