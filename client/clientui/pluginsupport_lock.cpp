/*
 * Pairs each shared lock with a per-thread depth count.
 */
#include "pluginsupport_lock.h"

QReadWriteLock g_pluginLock(QReadWriteLock::Recursive);
PluginSupport* g_pluginSupport = nullptr;

namespace {
// A count, not a flag: when a nested walk ends, the outer one stays active.
thread_local int t_walkDepth = 0;
}

PluginSharedWalk::PluginSharedWalk() {
    g_pluginLock.lockForRead();
    ++t_walkDepth;
}

PluginSharedWalk::~PluginSharedWalk() {
    --t_walkDepth;
    g_pluginLock.unlock();
}

bool PluginSharedWalk::active() { return t_walkDepth > 0; }
