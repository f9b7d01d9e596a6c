#include "vmdnsconnector.h"

#include <QMetaObject>

#include <atomic>

namespace {
std::atomic<int> g_live{0};
}

VMDNSConnector::VMDNSConnector() { ++g_live; }
VMDNSConnector::~VMDNSConnector() { --g_live; }
int VMDNSConnector::liveCount() { return g_live.load(); }

void VMDNSConnector::deliver(const QString& address, int port, const QString& name, bool viaVmdns,
                             unsigned status) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = Result{address, port, name, viaVmdns, status};
    }
    // Invoked by name, so the queued call carries nothing made by our code:
    // its event is made and read inside Qt only.
    QMetaObject::invokeMethod(this, "emitResult", Qt::QueuedConnection);
}

void VMDNSConnector::emitResult() {
    Result r;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        r = m_result;
    }
    emit lookupFinished(r.address, r.port, r.name, r.viaVmdns, r.status);
}
