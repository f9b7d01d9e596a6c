#pragma once
// The plug-in host's hotkey requests as the hotkeys answer them: a
// recording for a plug-in's keyword opens the key recorder and stores the
// result in the default hotkey profile, and the bound keys are read from
// there. Installed into the main window's hooks by the program. UI thread.

#include <QString>
#include <QStringList>

#include <functional>

namespace PluginHotkeyRecorder {

// `pluginID` is the plug-in's file-derived id. `parentWindow` counts only
// when it is one of this program's live widgets. False when no recorder
// opened (unknown plug-in, no main window).
bool open(const QString& pluginID, const QString& keyword, void* parentWindow,
          std::function<void(const QString& key)> recorded);
QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords);

// Puts both into the main window's hooks; `profileStored` makes a stored
// profile effective (every tab reloads, the bindings follow).
void install(std::function<void(const QString& profile)> profileStored);

}  // namespace PluginHotkeyRecorder
