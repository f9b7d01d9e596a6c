/*
 * Keeps an atomic count of live connectors, raised on construction, lowered on destruction.
 */
#include "vmdnsconnector.h"

#include <atomic>

namespace {

std::atomic<int> g_live{0};

}  // namespace

VMDNSConnector::VMDNSConnector() { ++g_live; }

VMDNSConnector::~VMDNSConnector() { --g_live; }

int VMDNSConnector::liveCount() { return g_live.load(); }
