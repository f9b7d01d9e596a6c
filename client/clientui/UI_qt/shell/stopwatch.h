#pragma once
// A timing guard for the audio paths: it reads a steady clock when created
// and again when destroyed, and logs one INFO line when the elapsed whole
// milliseconds exceed its limit. A negative limit logs every time
// ("STOPWATCH1 ..."), a limit of 0 or more only when exceeded
// ("LIMSTOPWATCH ..."). Safe on any thread: it only reads the clock and logs.

#include <QString>

#include <cstdint>

class StopwatchClock {
public:
    virtual ~StopwatchClock() = default;
    // Monotonic time in nanoseconds.
    virtual std::int64_t nowNanoseconds() const = 0;

    // The process's steady clock.
    static const StopwatchClock& steady();
};

class Stopwatch {
public:
    // The label is not copied: pass a literal or text that outlives the guard.
    Stopwatch(const char* label, int limitMilliseconds, const StopwatchClock& clock = StopwatchClock::steady());
    ~Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    // The line the guard writes for this outcome, empty when it writes none.
    static QString lineFor(const char* label, std::int64_t elapsedMilliseconds, int limitMilliseconds);

private:
    const char* m_label;
    int m_limit;
    const StopwatchClock& m_clock;
    std::int64_t m_start;
};
