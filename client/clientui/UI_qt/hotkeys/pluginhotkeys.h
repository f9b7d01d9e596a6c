#pragma once
// Hotkeys that plug-ins register by keyword: ordinary entries of the
// default hotkey profile (action 496, mode "Hotkey", the plug-in's id and
// the keyword). Recording stores into that profile and both lookups read
// it, so a plug-in finds the hotkey it just recorded. UI thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace PluginHotkeys {

// The profile plug-in hotkeys live in: the default hotkey profile, or the
// translated "Default" while none is recorded.
QString profileName();

// The "EventIdentifier" of the keyword's hotkey, or an empty text.
QString findPluginHotkeyEventId(const QString& pluginId, const QByteArray& keyword);
// For each keyword its hotkey's key names joined by " + " (empty: none).
QStringList getPluginHotkeyTexts(const QString& pluginId, const QList<QByteArray>& keywords);

// Stores a finished recording for the keyword (keys empty, or the names
// exactly "ESC": the hotkey is cleared) and answers the hotkey text the
// plug-in is told (empty when cleared).
QString storeRecording(const QString& pluginId, const QString& pluginDescription, const QByteArray& keyword,
                       bool keyDown, const QStringList& keys, const QStringList& keyNames, const QString& devicePath);

}  // namespace PluginHotkeys
