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
    program::installServerTabs();
    program::installBridge();
    program::installTree();
    program::installChat();
    program::installBookmarks();
    auto hotkeys = program::installHotkeys();
    program::installSoundSetup();
    program::installOptions();
    program::installAdmin();
    program::installPermissions();
    program::installPermissionTemplates();
    program::installFiles();
    program::installFileTransfers();
    program::installRemoteIcons();
    // After the info frame and rich-text sets of the two above, which the
    // contact look-ups are added to.
    program::installIdentities();
    program::installWhisper();
    program::installAudio();
    program::installToolWindows();
    const int code = startup::run(argc, argv, [hotkeys](QWidget* parent) -> MainWindowHost* {
        KeyBindingsService::prepareStoredHotkeys();
        auto* window = new MainWindow(parent);
        hotkeys->attachWindow(window);
        return window;
    });
    program::shutDownBookmarks();
    return code;
}
