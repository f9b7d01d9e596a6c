#pragma once
// The program's start-up, from the hand-over to a running client to the end
// of the event loop, and the few pieces of it that tests drive one by one.
#include <QString>
#include <QStringList>

#include <functional>

class QTranslator;

#include "shell/vmxapplication.h"

namespace startup {

// Exit code of a start that was refused (no SSE, settings of a newer
// client, settings not writable, master password not given).
inline constexpr int kRefusedExitCode = 1;
// The settings version this client writes.
inline constexpr int kSettingsVersion = 4;

// Registers the types queued signals carry.
void registerMetaTypes();

// "#" followed by every server link and bookmark connect of the arguments,
// each followed by "#"; only "#" with "-nosingleinstance".
QString handOverMessage(const QStringList& arguments);

// Creates the configuration folder with missing parents, for the user
// alone. No error is reported: the settings store then fails to open and
// start-up says so.
void ensureConfigFolder(const QString& path);

// Settings of a newer client: asks Ignore/Abort; Ignore copies
// "settings.db" to "settings_<version>.db". False when the user aborted.
bool checkSettingsVersion(const QString& configPath);

// Settings that cannot be written: asks Ignore/Abort. False on Abort.
bool checkSettingsWritable();
// What SIGTERM and SIGINT do once the main window exists: its orderly quit,
// or `noWindow` when there is none or it is gone already (the window
// deletes itself when its close is accepted, and a second signal may come
// after that).
std::function<void()> signalQuit(MainWindowHost* window, std::function<void()> noWindow);

// Loads and installs one translation: the program's own file
// "<program folder>/translations/<baseName><language>" first; for Qt's own
// texts (qtFallback) then the installed Qt translations. A file that does
// not load leaves the translator empty.
void loadTranslator(QTranslator& translator, const QString& baseName, const QString& language, bool qtFallback);

// Makes the notifications service (timed as "NOTIFICATIONS"), once the main
// window is built: the first connection's announcements then do not wait
// for the sound packs and the speech engine to load.
void startNotifications();

// The whole program: start-up, event loop, orderly end. `factory` builds
// the main window.
int run(int& argc, char** argv, const VMXApplication::MainWindowFactory& factory);

}  // namespace startup
