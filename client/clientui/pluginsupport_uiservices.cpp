/*
 * Holds the services pointer in an atomic, so threads read it without locking.
 */
#include "pluginsupport_uiservices.h"

#include <atomic>

namespace {
std::atomic<PluginUiServices*> s_services{nullptr};
}

PluginUiServices* pluginUiServices() { return s_services.load(); }

void setPluginUiServices(PluginUiServices* services) { s_services.store(services); }
