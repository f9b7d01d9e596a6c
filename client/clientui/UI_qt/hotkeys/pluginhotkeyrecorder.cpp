#include "hotkeys/pluginhotkeyrecorder.h"

#include <QApplication>
#include <QWidget>

#include "hotkeys/pluginhotkeys.h"
#include "hotkeys/pluginhotkeywrapper.h"
#include "pluginsupport.h"
#include "pluginsupport_plugininfo.h"
#include "hotkeys/setup/recorderlabel.h"
#include "shell/seams/pluginhotkeyhooks.h"

namespace PluginHotkeyRecorder {
namespace {

// A plug-in hands any pointer it likes: only a widget of ours is used.
QWidget* knownWidget(void* pointer) {
    if (!pointer) return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (static_cast<void*>(widget) == pointer) return widget;
    return nullptr;
}

}  // namespace

bool open(const QString& pluginID, const QString& keyword, void* parentWindow,
          std::function<void(const QString& key)> recorded) {
    PluginInfo* plugin = g_pluginSupport ? g_pluginSupport->findPluginByPluginID(pluginID) : nullptr;
    if (!plugin) return false;
    const QString existing = PluginHotkeys::findPluginHotkeyEventId(pluginID, keyword.toUtf8());
    RecorderLabel* recorder = RecorderLabel::showRecorder(knownWidget(parentWindow),
                                                          existing.isEmpty() ? QStringList() : QStringList{existing}, true);
    if (!recorder) return false;
    auto* wrapper = new PluginHotkeyWrapper(plugin->m_registeredID, keyword, true);
    wrapper->setRecordedCallback(std::move(recorded));
    wrapper->followRecorder(recorder);
    QObject::connect(recorder, &RecorderLabel::doneRecording, wrapper, &PluginHotkeyWrapper::onHotkeyDoneRecording);
    return true;
}

QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords) {
    QList<QByteArray> words;
    for (const QString& keyword : keywords) words.append(keyword.toUtf8());
    return PluginHotkeys::getPluginHotkeyTexts(pluginID, words);
}

void install(std::function<void(const QString& profile)> profileStored) {
    PluginHotkeyWrapper::setProfileStoredHandler(std::move(profileStored));
    pluginhotkeyhooks::setOpenRecorder(&open);
    pluginhotkeyhooks::setBoundHotkeys(&boundHotkeys);
}

}  // namespace PluginHotkeyRecorder
