#pragma once
// Millisecond tick, time stamps and small thread routines. The tick can be
// replaced process-wide for tests (FakeTickClock).

#include <cstdint>

// Millisecond time stamp on the process tick (32-bit wrapping, carried in 64 bits).
class CustomTime {
public:
    explicit CustomTime(bool start = false);
    static uint64_t now();
    void restart();
    uint64_t elapsedMs() const;
    // True when stamp + ms <= now, or when the tick wrapped (stamp > now).
    bool hasElapsed(uint64_t ms) const;
    uint64_t stamp() const { return m_stamp; }
    void setStamp(uint64_t stamp) { m_stamp = stamp; }

private:
    uint64_t m_stamp;
};

// Calendar time in whole seconds since 1970-01-01 UTC.
int64_t getUnixTime();
void sleepMs(uint32_t ms);
uint32_t currentThreadId();
// Both fall back (and log at WARNING on channel "Time") when the system does
// not permit raising the priority; false then.
bool raiseThreadPriorityTimeCritical();
bool raiseThreadPriorityAboveNormal();

// While an instance lives, CustomTime::now() returns its value (masked to 32
// bits) instead of the system tick. Thread-safe; one instance at a time.
class FakeTickClock {
public:
    explicit FakeTickClock(uint64_t start = 0);
    ~FakeTickClock();
    FakeTickClock(const FakeTickClock&) = delete;
    FakeTickClock& operator=(const FakeTickClock&) = delete;
    void set(uint64_t tick);
    void advance(uint64_t ms);
    uint64_t value() const;
};

// Low-level seam behind FakeTickClock: a function returning the tick, or
// nullptr for the system tick.
using TickSourceFn = uint64_t (*)();
void setTickSource(TickSourceFn source);

#include "common/time/periodictimedtimer.h"
#include "common/time/timerthread.h"
