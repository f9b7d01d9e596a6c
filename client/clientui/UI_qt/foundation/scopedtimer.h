#pragma once
// Timing guard around a start-up stage: a stage longer than the threshold
// leaves one log line with its name and duration, a quick one leaves none.

#include <QString>

#include <functional>

class ScopedTimer {
public:
    explicit ScopedTimer(const QString& name);
    ~ScopedTimer();

    // Milliseconds from an arbitrary fixed point; a steady clock, so a clock
    // change during start-up cannot give a negative or huge duration.
    using Clock = std::function<qint64()>;
    // Tests: replace the clock (an empty function restores the steady clock).
    static void setClockForTesting(Clock clock);

    // Stages up to this many milliseconds are not logged.
    static constexpr qint64 kThresholdMs = 100;

private:
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    QString m_name;
    qint64 m_start;
};
