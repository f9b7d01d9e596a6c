#include "common/time/timerthread.h"

#include <condition_variable>

#include "common/log/log.h"
#include "common/time/customtime.h"
#include "common/time/periodictimedtimer.h"

namespace {

std::atomic<TimerThread*> m_instance{nullptr};
std::atomic<bool> g_manualMode{false};

// The locks and the wake-up are never destroyed: a process that ends without
// shutting the timer thread down runs the exit handlers while that thread
// still waits on them, and destroying a condition variable that has a waiter
// blocks for ever.
std::mutex& creationLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
// Wakes the pause between cycles early when the thread is told to stop.
std::mutex& sleepLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::condition_variable& sleepWake() {
    static auto* wake = new std::condition_variable;
    return *wake;
}

}  // namespace

TimerThread::TimerThread(bool startThread) {
    if (startThread) m_thread = std::thread([this] { run(); });
}

TimerThread::~TimerThread() {
    if (m_thread.joinable()) m_thread.join();
}

TimerThread* TimerThread::instance() { return m_instance.load(); }

bool TimerThread::hasInstance() { return m_instance.load() != nullptr; }

void TimerThread::setManualModeForTesting(bool manual) { g_manualMode.store(manual); }

void TimerThread::addTimer(PeriodicTimedTimer* timer) {
    TimerThread* t = m_instance.load();
    if (t == nullptr) {
        std::lock_guard<std::mutex> g(creationLock());
        t = m_instance.load();
        if (t == nullptr) {
            t = new TimerThread(!g_manualMode.load());
            m_instance.store(t);
        }
    }
    std::lock_guard<std::mutex> g(t->m_addLock);
    t->m_toAdd.insert(timer);
}

void TimerThread::removeTimer(PeriodicTimedTimer* timer) {
    TimerThread* t = m_instance.load();
    if (t == nullptr) {
        VMX_ASSERT(m_instance != 0, "Time");
        return;
    }
    {
        std::lock_guard<std::mutex> g(t->m_addLock);
        if (t->m_toAdd.erase(timer) == 1) return;
    }
    if (t->m_cycleThreadId.load() == currentThreadId()) {
        // Called from a callback: the running cycle holds the timers lock.
        const size_t r = t->m_timers.erase(timer);
        VMX_ASSERT_TEXT_MSG(r == 1, "r==1", "Time", 0, "Tried to erase a timer that was not added (1)");
        t->m_erased = true;
        return;
    }
    std::lock_guard<std::mutex> g(t->m_timersLock);
    const size_t r = t->m_timers.erase(timer);
    VMX_ASSERT_TEXT_MSG(r == 1, "r==1", "Time", 0, "Tried to erase a timer that was not added (2)");
}

void TimerThread::shutdown() {
    TimerThread* t;
    {
        std::lock_guard<std::mutex> g(creationLock());
        t = m_instance.load();
        if (t == nullptr) return;
        {
            std::lock_guard<std::mutex> s(sleepLock());
            t->m_stop.store(true);
        }
        sleepWake().notify_all();
        if (t->m_thread.joinable()) t->m_thread.join();
        m_instance.store(nullptr);
    }
    // Timers still registered now belong to no thread: mark them stopped and
    // not started, so they never fire and a later stopTimer has nothing to do.
    for (auto* set : {&t->m_timers, &t->m_toAdd}) {
        for (PeriodicTimedTimer* timer : *set) {
            timer->m_stopped.store(true);
            timer->m_started.store(false);
        }
    }
    delete t;
}

void TimerThread::runCycleForTesting() {
    TimerThread* t = m_instance.load();
    if (t != nullptr) t->cycle();
}

void TimerThread::run() {
    if (m_stop.load()) return;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(sleepLock());
            sleepWake().wait_for(lk, std::chrono::milliseconds(kCycleSleepMs), [this] { return m_stop.load(); });
        }
        if (m_stop.load()) return;
        cycle();
        if (m_stop.load()) return;
    }
}

void TimerThread::cycle() {
    std::lock_guard<std::mutex> timersGuard(m_timersLock);
    m_cycleThreadId.store(currentThreadId());
    std::set<PeriodicTimedTimer*> added;
    {
        std::lock_guard<std::mutex> g(m_addLock);
        added.swap(m_toAdd);
    }
    m_timers.insert(added.begin(), added.end());
    const uint64_t tick = CustomTime::now();
    auto it = m_timers.begin();
    while (it != m_timers.end()) {
        PeriodicTimedTimer* timer = *it;
        if (!timer->m_stopped.load() && (timer->m_last + timer->m_interval <= tick || tick < timer->m_last)) {
            timer->m_last = tick;
            timer->onTimerEvent(tick);
        }
        if (m_erased) {
            // The callback removed timers (perhaps this one): go on with the
            // first timer ordered after the one just handled.
            m_erased = false;
            it = m_timers.upper_bound(timer);
        } else {
            ++it;
        }
    }
    m_cycleThreadId.store(0);
}
