#include "scopedtimer.h"

#include <chrono>

#include "uilog.h"

#include <vmxclient/vmxclient.h>

namespace {

ScopedTimer::Clock& clockOverride() {
    static ScopedTimer::Clock clock;
    return clock;
}

// A monotonic wall clock in milliseconds. clock() is wall time since the
// start on Windows but processor time on Linux: a stage that waits (a disk,
// a lookup, a dialog) would read as taking nothing and never be reported.
qint64 now() {
    if (clockOverride()) return clockOverride()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void ScopedTimer::setClockForTesting(Clock clock) { clockOverride() = std::move(clock); }

ScopedTimer::ScopedTimer(const QString& name) : m_name(name), m_start(now()) {}

ScopedTimer::~ScopedTimer() {
    const qint64 elapsed = now() - m_start;
    if (elapsed > kThresholdMs)
        uilog::write(LogLevel_INFO, QStringLiteral("*** Time [%1]: %2").arg(m_name).arg(elapsed), QString());
}
