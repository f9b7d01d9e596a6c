/*
 * Calls a plug-in's configure entry on its own thread and counts such threads per file. The count
 * and the library reference are taken in the constructor, before start(), and given back in the
 * destructor, so isRunningFor() holds until the object is deleted, slightly longer than run()
 * itself.
 */
#include "toolwindows/pluginconfigurethread.h"

#include <QHash>

#include "pluginsupport_library.h"
#include "pluginsupport_plugininfo.h"

namespace {
// Running configure threads per plug-in file; touched on the UI thread only.
QHash<QString, int>& runningThreads() {
    static QHash<QString, int> running;
    return running;
}
}  // namespace

PluginConfigureThread::PluginConfigureThread(PluginInfo* plugin, void* nativeHandle)
    : m_configure(plugin->exportAt<PluginExport_configure>()),
      m_nativeHandle(nativeHandle),
      m_filePath(plugin->m_filePath) {
    QString error;
    m_libraryReference = pluginlibrary::open(m_filePath, &error);
    ++runningThreads()[m_filePath];
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

PluginConfigureThread::~PluginConfigureThread() {
    auto it = runningThreads().find(m_filePath);
    // The queries test whether the path is present, not its count, so the entry must go at zero:
    // two threads count 2, 1, gone.
    if (it != runningThreads().end() && --it.value() <= 0) runningThreads().erase(it);
    if (m_libraryReference != nullptr) pluginlibrary::close(m_libraryReference);
}

bool PluginConfigureThread::isRunningFor(const QString& pluginFilePath) {
    return runningThreads().contains(pluginFilePath);
}

bool PluginConfigureThread::anyRunning() { return !runningThreads().isEmpty(); }

void PluginConfigureThread::run() {
    // Without its own reference the library could go while the entry runs.
    if (m_configure != nullptr && m_libraryReference != nullptr) m_configure(m_nativeHandle, nullptr);
}
