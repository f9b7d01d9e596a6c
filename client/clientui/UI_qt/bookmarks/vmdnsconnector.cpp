#include "vmdnsconnector.h"

#include "vmdnsclient.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

std::atomic<int> g_live{0};

QString fromUtf8UpToNul(const std::string& s) {
    return QString::fromUtf8(s.c_str());  // ends at the first NUL
}

}  // namespace

VMDNSConnector::VMDNSConnector() {
    ++g_live;
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd >= 0) {
        m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &VMDNSConnector::emitResult);
    }
}

VMDNSConnector::~VMDNSConnector() {
    // The notifier must stop watching before its descriptor is closed.
    delete m_notifier;
    if (m_wakeFd >= 0) close(m_wakeFd);
    --g_live;
}

int VMDNSConnector::liveCount() { return g_live.load(); }

void VMDNSConnector::deliver(const std::string& address, int port, const std::string& name, bool viaVmdns,
                             unsigned status) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = Result{address, port, name, viaVmdns, status};
    }
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        ssize_t n;
        do {
            n = write(m_wakeFd, &one, sizeof one);
        } while (n < 0 && errno == EINTR);
        // The counter cannot overflow with one write per lookup; a failure
        // here would leave the lookup unanswered, so fall through to the
        // queued call below only then.
        if (n == static_cast<ssize_t>(sizeof one)) return;
    }
    // No descriptor to be had (the process ran out of them): the queued call
    // still reaches the asking thread, only without the sanitizer seeing
    // the hand-over.
    QMetaObject::invokeMethod(this, "emitResult", Qt::QueuedConnection);
}

void VMDNSConnector::emitResult() {
    if (m_wakeFd >= 0) {
        uint64_t count = 0;
        while (read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    if (m_emitted) return;
    m_emitted = true;
    if (m_notifier != nullptr) m_notifier->setEnabled(false);
    Result r;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        r = m_result;
    }
    // A failed lookup reports no address and no name.
    const bool failed = r.status == VMDNSClient::LookupFailed;
    emit lookupFinished(failed ? QString() : fromUtf8UpToNul(r.address), r.port,
                        failed ? QString() : fromUtf8UpToNul(r.name), r.viaVmdns, r.status);
    deleteLater();
}
