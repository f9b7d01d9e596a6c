// Rates from cumulative counters over a fixed sample history.
#include <gtest/gtest.h>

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

// A span outside the history is a caller's mistake: logged as an assertion,
// answered with 0, and the process goes on (no CRITICAL line, no read past
// the history).
TEST(BandwidthCalculator, SpanOutsideTheHistoryIsLoggedAndAnswersZero) {
    int criticals = 0;
    setLogCriticalHandlerForTesting([&] { ++criticals; });
    CaptureSink sink;
    BandwidthCalculator b(60, 1000, 0, 0);
    b.update(2000, 500, 700, false);
    EXPECT_EQ(b.getBandwidth(0), 0.0f);
    EXPECT_EQ(b.getBandwidth(61), 0.0f);
    EXPECT_EQ(b.getSecondBandwidth(100000), 0.0f);
    EXPECT_EQ(b.getBandwidth(1), 500.0f);
    setLogCriticalHandlerForTesting({});
    EXPECT_EQ(criticals, 0);
    ASSERT_EQ(sink.lines.size(), 3u);
    for (const CapturedLine& line : sink.lines) {
        EXPECT_EQ(line.level, LogLevel_ERROR);
        EXPECT_EQ(line.channel, "BWCalc");
        EXPECT_EQ(line.msg.rfind("Assertion \"timeSpan >= 1 && timeSpan < m_maxHistoryLog\" failed at ", 0), 0u);
    }
}
