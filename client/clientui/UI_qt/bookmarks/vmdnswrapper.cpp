#include "vmdnswrapper.h"

#include <QMetaObject>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

namespace {

VMDNSClient* s_client = nullptr;

// Made once, never destroyed: lookup threads may append while the process
// exits.
std::mutex& finishedConnectorsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::list<VMDNSWrapper::VMDNSConnector*>& finishedConnectors() {
    static auto* l = new std::list<VMDNSWrapper::VMDNSConnector*>;
    return *l;
}
VMDNSClient::Options& testOptions() {
    static auto* o = new VMDNSClient::Options;
    return *o;
}

void appendFinished(VMDNSWrapper::VMDNSConnector* c) {
    std::lock_guard<std::mutex> lock(finishedConnectorsMutex());
    finishedConnectors().push_back(c);
}

// Travels with the final callback. A lookup whose client was destroyed never
// calls back, so nothing else would ever put its connector on the finished
// list: it would stay allocated, still connected to its receiver, for the
// rest of the run. When the lookup's request is freed, the ticket hands the
// connector on instead, and the next cleanup frees it. (A connector that
// was given a result is put there by deliverResult.)
struct ConnectorTicket {
    VMDNSWrapper::VMDNSConnector* connector;
    bool delivered = false;
    ~ConnectorTicket() {
        if (!delivered) appendFinished(connector);
    }
};

VMDNSClient::FinishedCallback callbackFor(VMDNSWrapper::VMDNSConnector* connector) {
    auto ticket = std::make_shared<ConnectorTicket>();
    ticket->connector = connector;
    return [ticket](const std::string& address, int port, const std::string& name, bool viaVmdns, unsigned status) {
        if (ticket->delivered) return;
        ticket->delivered = true;
        VMDNSWrapper::deliverResult(ticket->connector, address, port, name, viaVmdns, status);
    };
}

std::string utf8UpToNul(const QString& host) {
    const QByteArray bytes = host.toUtf8();
    return std::string(bytes.constData());
}

}  // namespace

int VMDNSWrapper::liveConnectors() { return VMDNSConnector::liveCount(); }

void VMDNSWrapper::setClientOptionsForTesting(const VMDNSClient::Options& options) { testOptions() = options; }

VMDNSWrapper::VMDNSConnector* VMDNSWrapper::createConnector(QObject* receiver, const char* slot) {
    if (s_client == nullptr) s_client = new VMDNSClient(testOptions());
    auto* connector = new VMDNSConnector;
    QObject::connect(connector, SIGNAL(lookupFinished(QString,int,QString,bool,uint)), receiver, slot,
                     Qt::QueuedConnection);
    return connector;
}

void VMDNSWrapper::lookup(const QString& host, int port, bool shortWait, QObject* receiver, const char* slot) {
    VMDNSConnector* connector = createConnector(receiver, slot);
    s_client->lookup(utf8UpToNul(host), port, shortWait, callbackFor(connector));
}

void VMDNSWrapper::lookupDnsOnly(const QString& host, QObject* receiver, const char* slot) {
    VMDNSConnector* connector = createConnector(receiver, slot);
    s_client->lookupDnsOnly(utf8UpToNul(host), callbackFor(connector));
}

void VMDNSWrapper::deliverResult(VMDNSConnector* connector, const std::string& address, int port,
                                 const std::string& name, bool viaVmdns, unsigned status) {
    if (status != VMDNSClient::LookupFailed) {
        connector->m_address = QString::fromUtf8(address.c_str());  // ends at the first NUL
        connector->m_name = QString::fromUtf8(name.c_str());
    }
    // Queued to the receiver: the arguments are copied into the event, so a
    // cleanup that frees the connector before the receiver's loop runs loses
    // nothing.
    emit connector->lookupFinished(connector->m_address, port, connector->m_name, viaVmdns, status);
    appendFinished(connector);
}

void VMDNSWrapper::cleanup() {
    if (s_client == nullptr) return;
    VMDNSClient::purgeFinishedRequests();
    std::lock_guard<std::mutex> lock(finishedConnectorsMutex());
    while (!finishedConnectors().empty()) {
        finishedConnectors().front()->deleteLater();
        finishedConnectors().pop_front();
    }
}

void VMDNSWrapper::destroy() {
    // The finished lookups and the connectors still queued stay: the client
    // a later lookup makes frees them at its first cleanup.
    delete s_client;
    s_client = nullptr;
}
