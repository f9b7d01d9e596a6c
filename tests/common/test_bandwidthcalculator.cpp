// Rates from cumulative counters over a fixed sample history.
#include <gtest/gtest.h>

#include <string>

#include "common/bandwidthcalculator.h"
#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

TEST(BandwidthCalculator, NewCalculatorAnswersZero) {
    BandwidthCalculator b(60, 1000, 0, 0);
    EXPECT_EQ(b.getBandwidth(1), 0.0f);
    EXPECT_EQ(b.getBandwidth(60), 0.0f);
    EXPECT_EQ(b.getSecondBandwidth(1), 0.0f);
    EXPECT_EQ(b.getAverageBandwidth(), 0.0f);
    EXPECT_EQ(b.getElapsedTime(), 0u);
}

TEST(BandwidthCalculator, OneUpdate) {
    BandwidthCalculator b(60, 1000, 0, 0);
    b.update(2000, 5000, 250, false);
    EXPECT_EQ(b.getBandwidth(1), 5000.0f);
    EXPECT_EQ(b.getBandwidth(60), 5000.0f);
    EXPECT_EQ(b.getSecondBandwidth(1), 250.0f);
    EXPECT_EQ(b.getAverageBandwidth(), 5000.0f);
    EXPECT_EQ(b.getElapsedTime(), 1000u);
}

TEST(BandwidthCalculator, SampleRate) {
    BandwidthCalculator b(60, 1000, 0, 0);
    b.update(1999, 100, 0, false);  // 999 ms: ignored
    EXPECT_EQ(b.getElapsedTime(), 0u);
    b.update(2000, 100, 0, false);  // exactly 1000 ms: taken
    EXPECT_EQ(b.getElapsedTime(), 1000u);
    b.update(2000, 300, 0, true);  // forced, same time
    EXPECT_EQ(b.getBandwidth(1), 0.0f);  // no time passed between the two newest
    EXPECT_EQ(b.getBandwidth(2), 300.0f);
}

TEST(BandwidthCalculator, SixtySecondWindowForgetsOlderTraffic) {
    BandwidthCalculator b(60, 0, 0, 0);
    uint64_t total = 0;
    for (int s = 1; s <= 70; ++s) {
        total += (s <= 10) ? 100000 : 600;  // a burst in the first 10 seconds
        b.update(uint64_t(s) * 1000, total, 0, false);
    }
    EXPECT_EQ(b.getBandwidth(60), 600.0f);
    EXPECT_EQ(b.getBandwidth(1), 600.0f);
}

TEST(BandwidthCalculator, StartCounters) {
    BandwidthCalculator b(60, 1000, 0, 0);
    EXPECT_EQ(b.setStartCounters(4000, 0), 0u);
    b.update(2000, 5000, 0, false);
    EXPECT_EQ(b.getBandwidth(1), 1000.0f);
    EXPECT_EQ(b.getAverageBandwidth(), 1000.0f);
    EXPECT_EQ(b.setStartCounters(9000, 0), 0x0602u);
    EXPECT_EQ(b.getAverageBandwidth(), 1000.0f);
}

// The process tick wraps at 32 bits after 49.7 days of uptime; the samples
// go on across the wrap, the rates follow the traffic after it and the
// elapsed time keeps growing (a stalled transfer is timed out on it).
TEST(BandwidthCalculator, GoesOnAcrossTheWrapOfTheTick) {
    constexpr uint64_t kWrap = uint64_t(1) << 32;
    const uint64_t start = kWrap - 2500;
    BandwidthCalculator b(60, start, 0, 0);
    uint64_t total = 0;
    for (int s = 1; s <= 10; ++s) {
        total += 1000;
        b.update((start + uint64_t(s) * 1000) & (kWrap - 1), total, 2 * total, false);
    }
    EXPECT_EQ(b.getElapsedTime(), 10000u);
    EXPECT_EQ(b.getBandwidth(1), 1000.0f);
    EXPECT_EQ(b.getBandwidth(5), 1000.0f);
    EXPECT_EQ(b.getSecondBandwidth(1), 2000.0f);
    EXPECT_EQ(b.getAverageBandwidth(), 1000.0f);
    // Then nothing moves for a minute past the wrap: the rate over the whole
    // history falls to 0 while the elapsed time passes the idle limit.
    for (int s = 11; s <= 75; ++s) b.update((start + uint64_t(s) * 1000) & (kWrap - 1), total, 2 * total, false);
    EXPECT_EQ(b.getBandwidth(60), 0.0f);
    EXPECT_EQ(b.getElapsedTime(), 75000u);
}

// A span outside the history and a counter that went down are broken
// invariants: reported at CRITICAL as assertions (which ends the process);
// where the report returns, the call answers 0 and never reads past the
// history.
TEST(BandwidthCalculator, BrokenInvariantsAreAssertions) {
    struct Case {
        const char* name;
        float (*read)(const BandwidthCalculator&);
        const char* text;
    } cases[] = {
        {"span 0", [](const BandwidthCalculator& b) { return b.getBandwidth(0); },
         "timeSpan >= 1 && timeSpan < m_maxHistoryLog"},
        {"span 61", [](const BandwidthCalculator& b) { return b.getBandwidth(61); },
         "timeSpan >= 1 && timeSpan < m_maxHistoryLog"},
        {"second counter, far span", [](const BandwidthCalculator& b) { return b.getSecondBandwidth(100000); },
         "timeSpan >= 1 && timeSpan < m_maxHistoryLog"},
        {"first counter went down", [](const BandwidthCalculator& b) { return b.getBandwidth(1); },
         "toBytes >= fromBytes"},
        {"second counter went down", [](const BandwidthCalculator& b) { return b.getSecondBandwidth(1); },
         "toBytes >= fromBytes"},
        {"average below the start", [](const BandwidthCalculator& b) { return b.getAverageBandwidth(); },
         "toBytes >= fromBytes"},
    };
    for (const Case& c : cases) {
        int criticals = 0;
        setLogCriticalHandlerForTesting([&] { ++criticals; });
        BandwidthCalculator b(60, 1000, 400, 600);
        const bool down = std::string(c.text) == "toBytes >= fromBytes";
        b.update(2000, down ? 300 : 900, down ? 500 : 1300, false);
        CaptureSink sink;
        EXPECT_EQ(c.read(b), 0.0f) << c.name;
        setLogCriticalHandlerForTesting({});
        EXPECT_EQ(criticals, 1) << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_EQ(sink.lines[0].level, LogLevel_CRITICAL) << c.name;
        EXPECT_EQ(sink.lines[0].channel, "BWCalc") << c.name;
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, c.text, "common/bandwidthcalculator.cpp")) << sink.lines[0].msg;
    }
    // The same calculator answers a span inside the history without a report.
    CaptureSink sink;
    BandwidthCalculator b(60, 1000, 0, 0);
    b.update(2000, 500, 700, false);
    EXPECT_EQ(b.getBandwidth(1), 500.0f);
    EXPECT_EQ(b.getSecondBandwidth(60), 700.0f);
    EXPECT_TRUE(sink.lines.empty());
}
