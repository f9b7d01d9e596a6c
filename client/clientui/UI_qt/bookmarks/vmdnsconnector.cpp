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
        m_address = address;
        m_name = name;
        m_port = port;
        m_viaVmdns = viaVmdns;
        m_status = status;
    }
    QMetaObject::invokeMethod(this, &VMDNSConnector::emitResult, Qt::QueuedConnection);
}

void VMDNSConnector::emitResult() {
    QString address;
    QString name;
    int port;
    bool viaVmdns;
    unsigned status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        address = m_address;
        name = m_name;
        port = m_port;
        viaVmdns = m_viaVmdns;
        status = m_status;
    }
    emit lookupFinished(address, port, name, viaVmdns, status);
}
