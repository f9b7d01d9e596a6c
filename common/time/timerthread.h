#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

class PeriodicTimedTimer;

// One process-wide thread that calls every registered timer whose interval has
// passed, once per cycle (a fixed 100 ms pause, then the walk).
class TimerThread {
public:
    static void addTimer(PeriodicTimedTimer* timer);
    static void removeTimer(PeriodicTimedTimer* timer);
    // Stops and destroys the instance, if any (waits at most one more cycle).
    static void shutdown();

    // Test seam: while manual mode is on, a newly created instance starts no
    // thread; runCycleForTesting() then performs one cycle on the caller
    // (which counts as the timer thread for removeTimer during the walk).
    static void setManualModeForTesting(bool manual);
    static void runCycleForTesting();
    static bool hasInstance();

    static constexpr uint32_t kCycleSleepMs = 100;

private:
    explicit TimerThread(bool startThread);
    ~TimerThread();
    void run();
    void cycle();
    static TimerThread* instance();

    std::set<PeriodicTimedTimer*> m_timers;
    std::mutex m_timersLock;
    std::set<PeriodicTimedTimer*> m_toAdd;
    std::mutex m_addLock;
    bool m_erased = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::atomic<uint32_t> m_cycleThreadId{0};
};
