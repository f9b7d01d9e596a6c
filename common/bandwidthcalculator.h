#pragma once
// Turns two cumulative byte counters into rates over the last N samples.

#include <cstdint>
#include <deque>

struct BandwidthSample {
    uint64_t time;
    uint64_t first;
    uint64_t second;
};

class BandwidthCalculator {
public:
    BandwidthCalculator(uint32_t history, uint64_t startTime, uint64_t first, uint64_t second);

    // At most one sample per 1000 ms unless forced. `tick` may be the
    // process tick, which wraps at 32 bits: the calculator carries its own
    // time line across the wrap.
    void update(uint64_t tick, uint64_t first, uint64_t second, bool force);
    // Bytes per second over timeSpan samples (1 <= timeSpan < history + 1).
    float getBandwidth(uint32_t timeSpan) const;
    float getSecondBandwidth(uint32_t timeSpan) const;
    float getAverageBandwidth() const;
    uint64_t getElapsedTime() const;
    // 0, or 0x0602 once traffic was recorded.
    uint32_t setStartCounters(uint64_t first, uint64_t second);

private:
    float computeRate(uint64_t from, uint64_t to, uint64_t fromTime) const;
    uint64_t continuousTime(uint64_t tick);

    uint32_t m_maxHistoryLog;
    std::deque<BandwidthSample> m_history;  // newest first
    BandwidthSample m_start;
    uint64_t m_lastTick;       // the tick of the last update, as passed
    uint64_t m_wrapOffset = 0;  // 2^32 for every wrap of the tick seen so far
};
