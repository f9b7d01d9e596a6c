#pragma once
// The process-wide lock of the plug-in host. It guards the host pointer, the
// plug-in list and the activation flags. The UI thread changes them under
// the exclusive lock and reads them without it; every other thread holds
// the lock shared while it walks the plug-ins, so a plug-in is never called
// from there after its deactivation began.
//
// The lock is recursive: a plug-in that logs from inside an audio hook
// reaches the logging walk on the same thread, which takes the lock shared a
// second time; with a writer waiting, a plain lock would block that second
// read for good.

#include <QReadWriteLock>

class PluginSupport;

extern QReadWriteLock g_pluginLock;
// The one host, null before loadAllPlugins and after unloadAllPlugins.
extern PluginSupport* g_pluginSupport;

// Marks the current thread as walking the plug-ins under the shared lock
// for the lifetime of the object (nesting allowed).
class PluginSharedWalk {
public:
    PluginSharedWalk();
    ~PluginSharedWalk();
    PluginSharedWalk(const PluginSharedWalk&) = delete;
    PluginSharedWalk& operator=(const PluginSharedWalk&) = delete;

    // True while the current thread is inside such a walk: it must not wait
    // for the UI thread, which may be waiting for the exclusive lock.
    static bool active();
};
