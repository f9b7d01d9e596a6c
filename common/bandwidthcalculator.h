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

    // At most one sample per 1000 ms unless forced.
    void update(uint64_t now, uint64_t first, uint64_t second, bool force);
    // Bytes per second over timeSpan samples (1 <= timeSpan < history + 1).
    float getBandwidth(uint32_t timeSpan) const;
    float getSecondBandwidth(uint32_t timeSpan) const;
    float getAverageBandwidth() const;
    uint64_t getElapsedTime() const;
    // 0, or 0x0602 once traffic was recorded.
    uint32_t setStartCounters(uint64_t first, uint64_t second);

private:
    float computeRate(uint64_t from, uint64_t to, uint64_t fromTime) const;

    uint32_t m_maxHistoryLog;
    std::deque<BandwidthSample> m_history;  // newest first
    BandwidthSample m_start;
};
