#include "hotkeys/pluginhotkeywrapper.h"

#include "hotkeys/pluginhotkeys.h"
#include "pluginsupport.h"

namespace {

PluginHotkeyWrapper::ProfileStoredHandler& profileStoredHandler() {
    static PluginHotkeyWrapper::ProfileStoredHandler handler;
    return handler;
}

}  // namespace

void PluginHotkeyWrapper::setProfileStoredHandler(ProfileStoredHandler handler) {
    profileStoredHandler() = std::move(handler);
}

PluginHotkeyWrapper::PluginHotkeyWrapper(const QString& pluginId, const QString& keyword, bool keyDown)
    : m_pluginId(pluginId), m_keyword(keyword), m_keyDown(keyDown) {}

void PluginHotkeyWrapper::followRecorder(QObject* recorder) {
    if (recorder) connect(recorder, &QObject::destroyed, this, &QObject::deleteLater);
}

void PluginHotkeyWrapper::onHotkeyDoneRecording(const QStringList& keys, const QStringList& keyNames,
                                                const QString& /*text*/, const QString& devicePath) {
    deleteLater();
    PluginInfo* plugin = g_pluginSupport ? g_pluginSupport->findPluginByRegisteredID(m_pluginId) : nullptr;
    if (!plugin) return;
    const QByteArray keyword = m_keyword.toUtf8();
    const QString hotkeyText =
        PluginHotkeys::storeRecording(plugin->pluginID(), plugin->m_hotkeys.value(m_keyword), keyword, m_keyDown, keys,
                                      keyNames, devicePath);
    if (const ProfileStoredHandler& handler = profileStoredHandler()) handler(PluginHotkeys::profileName());
    if (m_recorded) {
        m_recorded(hotkeyText);
        return;
    }
    // The refresh may have run plug-in code: find the plug-in again.
    plugin = g_pluginSupport ? g_pluginSupport->findPluginByRegisteredID(m_pluginId) : nullptr;
    if (!plugin || !plugin->isCallable(PluginExport_onHotkeyRecordedEvent)) return;
    plugin->exportAt<PluginExport_onHotkeyRecordedEvent>()(keyword.constData(), hotkeyText.toUtf8().constData());
}
