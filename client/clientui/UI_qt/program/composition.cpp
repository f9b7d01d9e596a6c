/*
 * Takes the program from installation to teardown. start() installs the subsystems, fills in the
 * start-up's steps and begins it, and run() then enters the event loop, or returns the exit code
 * at once when start() gives false. The main window comes from a factory handed to the start-up,
 * and that factory needs the hotkey service installAll() returns, so the installation has to come
 * first.
 */
#include "program/composition.h"

#include <QString>
#include <QWidget>

#include "hotkeys/keybindingsservice.h"
#include "program/install.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

Composition::Composition() : Composition(Options{}) {}

Composition::Composition(Options options)
    : m_options(options), m_startUp(std::make_unique<startup::StartUp>()) {}

Composition::~Composition() {
    // The main window's teardown ends the look-ups; where it never ran (a
    // start-up that ended before the window), they end here, last.
    m_startUp.reset();
    if (m_installed) shutDownBookmarks();
}

bool Composition::start(int& argc, char** argv) {
    m_hotkeys = installAll();
    m_installed = true;
    if (!m_options.warningBox) MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};

    startup::StartUp::Steps steps;
    steps.singleInstance = m_options.singleInstance;
    steps.convertStoredHotkeys = &KeyBindingsService::convertStoredHotkeys;
    std::shared_ptr<KeyBindingsService> hotkeys = m_hotkeys;
    steps.factory = [hotkeys](QWidget* parent) -> MainWindowHost* {
        // The switch is applied before the window is constructed, and the service is attached
        // before the start-up receives the window.
        KeyBindingsService::applyHotkeysSwitch();
        auto* window = new MainWindow(parent);
        hotkeys->attachWindow(window);
        return window;
    };
    return m_startUp->begin(argc, argv, steps);
}

MainWindow* Composition::window() const {
    MainWindowHost* host = m_startUp->window();
    return host != nullptr ? qobject_cast<MainWindow*>(host->widget()) : nullptr;
}

int run(int& argc, char** argv) {
    Composition program;
    if (!program.start(argc, argv)) return program.exitCode();
    return program.exec();
}

}  // namespace program
