#pragma once
// The program's start-up, from the hand-over to a running client to the end
// of the event loop, and the few pieces of it that tests drive one by one.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTranslator;

#include "foundation/settings/settingsconverterhelper.h"
#include "shell/vmxapplication.h"

namespace startup {

// Exit code of a start that was refused (no SSE, settings of a newer
// client, settings not writable, master password not given).
inline constexpr int kRefusedExitCode = 1;
// The settings version this client writes: the one the conversion steps
// bring every older database up to.
inline constexpr int kSettingsVersion = kCurrentDatabaseVersion;

// Registers the types queued signals carry.
void registerMetaTypes();

// "#" followed by every server link and bookmark connect of the arguments,
// each followed by "#"; only "#" with "-nosingleinstance".
QString handOverMessage(const QStringList& arguments);

// Creates the configuration folder with missing parents, for the user
// alone. A single-level make-directory would fail on an account that has
// no "~/.config" yet (a new user, a minimal desktop), and the program would
// then not start at all, since the settings store cannot open. No error is
// reported: the settings store then fails to open and start-up says so.
void ensureConfigFolder(const QString& path);

// Settings of a newer client: asks Ignore/Abort; Ignore copies
// "settings.db" to "settings_<version>.db". False when the user aborted.
bool checkSettingsVersion(const QString& configPath);

// Settings that cannot be written: asks Ignore/Abort. False on Abort.
bool checkSettingsWritable();
// What SIGTERM and SIGINT do once the main window exists: its orderly quit
// that asks nothing (quitWithoutAsking), or `noWindow` when there is none
// or it is gone already (the window deletes itself when its close is
// accepted, and a second signal may come after that).
std::function<void()> signalQuit(MainWindowHost* window, std::function<void()> noWindow);

// Loads and installs one translation: the program's own file
// "<program folder>/translations/<baseName><language>" first; for Qt's own
// texts (qtFallback) then the installed Qt translations. The program ships
// no copy of Qt's translations, so reading them only from the program
// folder would leave every Qt dialog and context menu untranslated. A file
// that does not load leaves the translator empty.
void loadTranslator(QTranslator& translator, const QString& baseName, const QString& language, bool qtFallback);

// Makes the notifications service (timed as "NOTIFICATIONS"), once the main
// window is built: the first connection's announcements then do not wait
// for the sound packs and the speech engine to load.
void startNotifications();

// The start-up in its two halves, for whoever composes the program: begin()
// makes the application object and runs every step up to the main window
// (the hand-over, the settings, the look, the translators, the master
// password, the window, the notifications, the association check); exec()
// runs the event loop. The object's end is the orderly end: translators,
// the main window if it still stands, then the application object.
class StartUp {
public:
    struct Steps {
        // Builds the main window.
        VMXApplication::MainWindowFactory factory;
        // The stored hotkey profiles' conversions, run with the other
        // conversions of old settings (the hotkeys' subsystem provides them).
        std::function<void()> convertStoredHotkeys;
        // The hand-over to a running client and the single-instance server
        // a later start hands over to. Off where several programs run side
        // by side in one test run and must not find each other.
        bool singleInstance = true;
    };

    StartUp();
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Steps 1 to 24. False when the start-up ended the program instead
    // (another client took the start over, a refusal): exitCode() says how.
    bool begin(int& argc, char** argv, const Steps& steps);
    int exitCode() const { return m_exitCode; }
    // The main window the factory made; null before begin() and once it
    // has deleted itself.
    MainWindowHost* window() const;
    // Step 25: the event loop; its exit code. Returns 0 at once when the
    // window closed before the loop could run (nothing would end it).
    int exec();

private:
    void removeTranslators();

    struct State;
    std::unique_ptr<State> m_state;
    int m_exitCode = 0;
};

// The whole program: start-up, event loop, orderly end. `factory` builds
// the main window.
int run(int& argc, char** argv, const VMXApplication::MainWindowFactory& factory);

}  // namespace startup
