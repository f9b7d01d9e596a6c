#include "common/time/periodictimedtimer.h"

#include "common/time/timerthread.h"

PeriodicTimedTimer::PeriodicTimedTimer(uint32_t intervalMs, const std::string& name)
    : m_interval(intervalMs), m_name(name) {}

PeriodicTimedTimer::~PeriodicTimedTimer() = default;

void PeriodicTimedTimer::startTimer() {
    // A stopped timer never fires again; registering it anew would only leave
    // a pointer in the timer thread that its owner no longer unregisters.
    if (m_stopped.load()) return;
    TimerThread::addTimer(this);
    m_started.store(true);
}

void PeriodicTimedTimer::stopTimer() {
    if (!m_started.load()) return;
    if (m_stopped.exchange(true)) return;
    TimerThread::removeTimer(this);
}
