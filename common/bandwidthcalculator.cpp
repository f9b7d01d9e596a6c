#include "common/bandwidthcalculator.h"

#include "common/log/log.h"

namespace {
// A broken invariant of the calculator: the counters its owners feed only
// grow, and every caller passes a span of 1, 5 or 60. Reported at CRITICAL
// (which ends the process); where the report returns (a test), the call
// answers 0 and never reads past the history.
bool holds(bool condition, const char* text, int line) {
    if (condition) return true;
    vmxReportAssertionText(text, __FILE__, line, LogLevel_CRITICAL, "BWCalc", 0, "");
    return false;
}
}  // namespace

BandwidthCalculator::BandwidthCalculator(uint32_t history, uint64_t startTime, uint64_t first, uint64_t second)
    : m_maxHistoryLog(history + 1),
      m_history(history + 1, BandwidthSample{startTime, first, second}),
      m_start{startTime, first, second},
      m_lastTick(startTime) {}

// The owners pass the process tick, which wraps at 32 bits after 49.7 days
// of uptime. Taken as it came, every sample after the wrap was older than
// the newest one: none was taken again, the rates froze at their last
// values, the elapsed time stood still, and a stalled transfer (no bytes for
// a minute) was never timed out. A step back by more than half the tick's
// range is a wrap, and the time line goes on from there; the samples are
// taken at least every few seconds, so no wrap can pass unseen.
uint64_t BandwidthCalculator::continuousTime(uint64_t tick) {
    constexpr uint64_t kTickRange = uint64_t(1) << 32;
    if (tick < m_lastTick && m_lastTick - tick > kTickRange / 2) m_wrapOffset += kTickRange;
    m_lastTick = tick;
    return tick + m_wrapOffset;
}

void BandwidthCalculator::update(uint64_t tick, uint64_t first, uint64_t second, bool force) {
    const uint64_t now = continuousTime(tick);
    if (!force && m_history.front().time + 1000 > now) return;
    m_history.pop_back();
    m_history.push_front(BandwidthSample{now, first, second});
}

float BandwidthCalculator::computeRate(uint64_t from, uint64_t to, uint64_t fromTime) const {
    const BandwidthSample& newest = m_history.front();
    if (fromTime >= newest.time) return 0.0f;
    if (!holds(to >= from, "toBytes >= fromBytes", __LINE__)) return 0.0f;
    return float((to - from) * 1000) / float(newest.time - fromTime);
}

float BandwidthCalculator::getBandwidth(uint32_t timeSpan) const {
    if (!holds(timeSpan >= 1 && timeSpan < m_maxHistoryLog, "timeSpan >= 1 && timeSpan < m_maxHistoryLog", __LINE__))
        return 0.0f;
    return computeRate(m_history[timeSpan].first, m_history[0].first, m_history[timeSpan].time);
}

float BandwidthCalculator::getSecondBandwidth(uint32_t timeSpan) const {
    if (!holds(timeSpan >= 1 && timeSpan < m_maxHistoryLog, "timeSpan >= 1 && timeSpan < m_maxHistoryLog", __LINE__))
        return 0.0f;
    return computeRate(m_history[timeSpan].second, m_history[0].second, m_history[timeSpan].time);
}

float BandwidthCalculator::getAverageBandwidth() const {
    return computeRate(m_start.first, m_history.front().first, m_start.time);
}

uint64_t BandwidthCalculator::getElapsedTime() const {
    const uint64_t t = m_history.front().time;
    return t > m_start.time ? t - m_start.time : 0;
}

uint32_t BandwidthCalculator::setStartCounters(uint64_t first, uint64_t second) {
    for (auto& s : m_history) {
        if (s.first != m_start.first || s.second != m_start.second) return 0x0602;
        s.first = first;
        s.second = second;
    }
    m_start.first = first;
    m_start.second = second;
    return 0;
}
