#include "hostresolver.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

#include "foundation/clienthelpers.h"

namespace servertabs {

namespace {
qint64 monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void systemLookup(const QString& name, QObject* context, std::function<void(QString)> done) {
    QHostInfo::lookupHost(name, context, [done = std::move(done)](const QHostInfo& info) {
        const QList<QHostAddress> addresses = info.addresses();
        done(info.error() == QHostInfo::NoError && !addresses.isEmpty() ? addresses.first().toString() : QString());
    });
}
}  // namespace

HostResolver::HostResolver(QObject* parent) : QObject(parent), m_clock(monotonicMs), m_lookup(systemLookup) {}

QString HostResolver::resolve(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return {};
    // The trimmed literal, not the text as given: with spaces around it an
    // address never equalled the same address of an open tab, and an item
    // dragged from that very server counted as one of another.
    if (isIpAddressLiteral(name)) return name;
    const qint64 now = m_clock();
    auto it = m_cache.find(name);
    if (it != m_cache.end()) {
        if (it->pending || now - it->at < kResolveCacheMs) return it->address;
    }
    m_cache[name].pending = true;
    ++m_lookupsStarted;
    QPointer<HostResolver> self(this);
    m_lookup(name, this, [self, name](const QString& address) {
        if (!self) return;
        Entry& done = self->m_cache[name];
        done.address = address;
        done.at = self->m_clock();
        done.pending = false;
        emit self->resolved(name, address);
    });
    // A lookup may answer at once.
    return m_cache.value(name).address;
}

}  // namespace servertabs
