#pragma once
// The program as main() runs it, written once: every subsystem's services
// installed (install.h), then the start-up with the real main window, then
// the event loop, then the end of the bookmarks' address look-ups. The
// tests that run the whole program in-process start it through this same
// class, so there is one order and the tests run it.

#include <memory>

#include "shell/startup.h"

class KeyBindingsService;
class MainWindow;

namespace program {

class Composition {
public:
    // What tests that run beside each other change, and nothing else.
    struct Options {
        // The hand-over to a running client and the single-instance server.
        bool singleInstance = true;
        // The main window's warning box (a missing icon pack and the like);
        // off where nobody is there to close it.
        bool warningBox = true;
    };

    Composition();
    explicit Composition(Options options);
    // The start-up's end (translators, window, application object), then
    // the bookmarks' look-ups still under way.
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Installs every subsystem, then runs the start-up up to the main
    // window (the application object is made there). False when the
    // start-up ended the program instead; exitCode() says how.
    bool start(int& argc, char** argv);
    int exitCode() const { return m_startUp->exitCode(); }
    // The main window; null when none was made or it has deleted itself.
    MainWindow* window() const;
    // The event loop; its exit code.
    int exec() { return m_startUp->exec(); }

private:
    Options m_options;
    std::shared_ptr<KeyBindingsService> m_hotkeys;
    std::unique_ptr<startup::StartUp> m_startUp;
    bool m_installed = false;
};

// main()'s whole run: start, event loop, end; the process's exit code.
int run(int& argc, char** argv);

}  // namespace program
