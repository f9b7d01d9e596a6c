#pragma once
// What the plug-in host's hotkey requests reach through the main window:
// the key recorder for a plug-in's keyword and the keys bound to its
// keywords. The hotkeys subsystem installs both; absent, no recorder opens
// and every keyword reads as unbound. UI thread.

#include <QString>
#include <QStringList>

#include <functional>

namespace pluginhotkeyhooks {

using OpenRecorder = std::function<bool(const QString& pluginID, const QString& keyword, void* parentWindow,
                                        std::function<void(const QString& key)> recorded)>;
using BoundHotkeys = std::function<QStringList(const QString& pluginID, const QStringList& keywords)>;

void setOpenRecorder(OpenRecorder open);
void setBoundHotkeys(BoundHotkeys bound);

// False when no recorder opened.
bool openRecorder(const QString& pluginID, const QString& keyword, void* parentWindow,
                  std::function<void(const QString& key)> recorded);
// One text per keyword, empty for an unbound one.
QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords);

}  // namespace pluginhotkeyhooks
