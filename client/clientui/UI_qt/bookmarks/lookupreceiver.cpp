/*
 * Bridges the slot-based VMDNSWrapper lookup to a callable through a one-shot child of the owner.
 */
#include "lookupreceiver.h"

#include "vmdnswrapper.h"

LookupReceiver::LookupReceiver(QObject* owner, Done done) : QObject(owner), m_done(std::move(done)) {}

void LookupReceiver::lookup(const QString& host, int port, bool shortWait, QObject* owner, Done done) {
    auto* receiver = new LookupReceiver(owner, std::move(done));
    VMDNSWrapper::lookup(host, port, shortWait, receiver, SLOT(onLookupFinished(QString,int,QString,bool,uint)));
}

void LookupReceiver::onLookupFinished(const QString& address, int port, const QString& name, bool viaVmdns,
                                      uint status) {
    // Moved to a local first: a repeated answer finds m_done empty, and the callback may destroy
    // this receiver.
    const Done done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done) done(address, port, name, viaVmdns, status);
}
