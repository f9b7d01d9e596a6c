#pragma once
// Millisecond tick, time stamps and small thread routines. The tick can be
// replaced process-wide for tests (FakeTickClock).

#include <cstdint>

// Millisecond time stamp on the process tick (32-bit wrapping, carried in 64 bits).
class CustomTime {
public:
    // Where the wide clock starts: later than the longest span a server can
    // report in its 32-bit count of seconds (2^31 - 1 s, about 68 years, is
    // less than 2^42 ms, about 139 years), so that a time stamp taken that
    // far back from any reading stays above 0, which stamps use for "none".
    static constexpr uint64_t WIDE_CLOCK_START_MS = uint64_t{1} << 42;

    explicit CustomTime(bool start = false);
    // The 32-bit tick: it wraps after about 49.7 days of uptime, and a time
    // taken back from it by more than the uptime wraps as well. Fit for
    // short spans measured while the process runs; times that a server
    // reports or that can last for days (a channel's empty time) use
    // wideNow() instead.
    static uint64_t now();
    // Milliseconds of a monotonic clock in 64 bits that never wraps,
    // starting at WIDE_CLOCK_START_MS.
    static uint64_t wideNow();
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
// Both give false and keep the normal priority when the system refuses:
// quietly when real-time scheduling is not permitted (an ordinary user),
// with a WARNING on channel "Time" for any other failure.
bool raiseThreadPriorityTimeCritical();
bool raiseThreadPriorityAboveNormal();

// While an instance lives, CustomTime::now() returns its value (masked to 32
// bits) instead of the system tick, and CustomTime::wideNow() the value as
// set (no start added; a test of uptimes past 2^32 ms sets it that high).
// Thread-safe; one instance at a time.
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

// Low-level seam behind FakeTickClock: a function returning the tick in
// 64 bits (CustomTime::now() masks it, wideNow() takes it whole), or nullptr
// for the system clock.
using TickSourceFn = uint64_t (*)();
void setTickSource(TickSourceFn source);

#include "common/time/periodictimedtimer.h"
#include "common/time/timerthread.h"
