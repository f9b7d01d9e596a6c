#include "shell/stopwatch.h"

#include "foundation/uilog.h"

#include <chrono>

namespace {

class SteadyClock final : public StopwatchClock {
public:
    std::int64_t nowNanoseconds() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

const StopwatchClock& StopwatchClock::steady() {
    // Never destroyed: the audio threads time their hooks with this clock and
    // can still be inside one while exit() runs the static destructors; a
    // destroyed clock would turn their next read into a pure virtual call.
    static const SteadyClock* const clock = new SteadyClock;
    return *clock;
}

Stopwatch::Stopwatch(const char* label, int limitMilliseconds, const StopwatchClock& clock)
    : m_label(label), m_limit(limitMilliseconds), m_clock(clock), m_start(clock.nowNanoseconds()) {}

Stopwatch::~Stopwatch() {
    const std::int64_t elapsed = (m_clock.nowNanoseconds() - m_start) / 1000000;
    if (elapsed <= m_limit) return;
    uilog::info(lineFor(m_label, elapsed, m_limit));
}

QString Stopwatch::lineFor(const char* label, std::int64_t elapsedMilliseconds, int limitMilliseconds) {
    if (elapsedMilliseconds <= limitMilliseconds) return {};
    return QLatin1String(limitMilliseconds < 0 ? "STOPWATCH1 " : "LIMSTOPWATCH ") + QString::fromUtf8(label) +
           QLatin1String(": ") + QString::number(elapsedMilliseconds) + QLatin1String(" ms ") +
           QString::number(limitMilliseconds);
}
