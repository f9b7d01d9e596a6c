#include "shell/platform/devicerescanthrottle.h"

#include <QElapsedTimer>

namespace {

qint64 steadyNowMs() {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

}  // namespace

DeviceRescanThrottle::DeviceRescanThrottle(Clock clock) : m_clock(clock ? std::move(clock) : Clock(steadyNowMs)) {
    m_nextRescanMs = m_clock();
}

bool DeviceRescanThrottle::allowRescan() {
    const qint64 now = m_clock();
    if (now < m_nextRescanMs)
        return false;
    m_nextRescanMs = now + kMinimumGapMs;
    return true;
}
