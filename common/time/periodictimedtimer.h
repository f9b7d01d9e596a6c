#pragma once
#include <atomic>
#include <cstdint>
#include <string>

class TimerThread;

// A periodic callback run by the process-wide TimerThread. Start at most once,
// stop at most once; once stopped it never fires again. Stop before destroying.
class PeriodicTimedTimer {
public:
    PeriodicTimedTimer(uint32_t intervalMs, const std::string& name);
    virtual ~PeriodicTimedTimer();
    virtual void onTimerEvent(uint64_t tick) = 0;

    void startTimer();
    // From another thread: blocks until a running cycle is over; afterwards the
    // callback neither runs nor will run. From inside a callback: immediate.
    void stopTimer();

    uint32_t interval() const { return m_interval; }
    const std::string& name() const { return m_name; }
    bool isStopped() const { return m_stopped.load(); }

private:
    friend class TimerThread;
    uint64_t m_last = 0;
    uint32_t m_interval;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_started{false};
    std::string m_name;
};
