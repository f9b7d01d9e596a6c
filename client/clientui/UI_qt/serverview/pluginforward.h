#pragma once
// Hands a connection event to every loaded and activated plug-in that
// exports its function, in list order; nothing without a plug-in host.

#include <utility>

#include "pluginsupport.h"

template <int Position, class... Args>
void forwardToPlugins(Args&&... args) {
    if (g_pluginSupport) g_pluginSupport->forward<Position>(std::forward<Args>(args)...);
}
