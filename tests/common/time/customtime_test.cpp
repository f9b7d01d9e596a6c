/*
 * Checks the tick source, the stamps built on it and the thread helpers. FakeTickClock replaces
 * the time that CustomTime::now() reads, so the tests set exact ticks and compare exact results;
 * now() hands back the low 32 bits of that clock. A stamp is taken from now(), and hasElapsed
 * compares it with the current tick. Thread ids, calendar time and scheduling are checked against
 * the real system instead.
 */
#include "common/time/customtime.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>

#include <ctime>
#include <thread>

#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

namespace {

TEST(CustomTime, FakeClockDrivesNowAndMasksTo32Bits) {
    FakeTickClock clk(1234);
    EXPECT_EQ(CustomTime::now(), 1234u);
    clk.advance(6);
    EXPECT_EQ(CustomTime::now(), 1240u);
    clk.set(0x100000005ull);
    EXPECT_EQ(CustomTime::now(), 5u);
    // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1.
    clk.set(0xFFFFFFFFull);
    clk.advance(2);
    EXPECT_EQ(CustomTime::now(), 1u);
}

TEST(CustomTime, SystemTickIs32Bit) {
    const uint64_t t = CustomTime::now();
    EXPECT_LE(t, 0xFFFFFFFFull);
}

TEST(CustomTime, StampsAndElapsed) {
    FakeTickClock clk(500);
    CustomTime off(false);
    EXPECT_EQ(off.stamp(), 0u);
    CustomTime on(true);
    EXPECT_EQ(on.stamp(), 500u);
    clk.advance(70);
    EXPECT_EQ(on.elapsedMs(), 70u);
    on.restart();
    EXPECT_EQ(on.stamp(), 570u);
    EXPECT_EQ(on.elapsedMs(), 0u);
}

TEST(CustomTime, HasElapsedTable) {
    struct Case {
        uint64_t stamp, now, ms;
        bool expected;
    };
    // The limit is inclusive: with stamp 100 and 100 ms, 199 is too early and 200 is enough. In
    // the wrap row only 21 ms have really passed from 0xFFFFFFF0 to 5, yet the answer is true.
    const Case cases[] = {
        {100, 100, 0, true},        {100, 199, 100, false},      {100, 200, 100, true},
        {100, 201, 100, true},      {0, 49, 50, false},          {0, 50, 50, true},
        {0xFFFFFFF0, 5, 1000, true},  // the tick wrapped: stamp ahead of now
        {0xFFFFFFF0, 0xFFFFFFF8, 100, false},
    };
    FakeTickClock clk;
    for (const auto& c : cases) {
        clk.set(c.now);
        CustomTime t(false);
        t.setStamp(c.stamp);
        EXPECT_EQ(t.hasElapsed(c.ms), c.expected) << c.stamp << " " << c.now << " " << c.ms;
    }
}

TEST(CustomTime, ThreadIdsAndCalendar) {
    const uint32_t mine = currentThreadId();
    EXPECT_EQ(mine, static_cast<uint32_t>(gettid()));
    uint32_t other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
    // Bracketing with two readings keeps the check right when a second passes between the calls.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t unixTime = getUnixTime();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(unixTime, before);
    EXPECT_LE(unixTime, after);
}

TEST(CustomTime, PriorityRaiseFallsBackQuietlyWhenNotPermitted) {
    // Run on a scratch thread so the test runner keeps its own scheduling.
    // Without the right to real-time scheduling (an ordinary user) the thread
    // keeps its priority without a line; only an unexpected failure is logged.
    for (int which = 0; which < 2; ++which) {
        std::thread([which] {
            CaptureSink sink;
            sched_param param{};
            param.sched_priority = 1;
            // Finds out whether this user may use real-time scheduling. pthread functions return
            // the error number themselves, so it can be compared with EPERM directly. Normal
            // scheduling is restored and the sink emptied before the call under test.
            const int refused = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
            param.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
            sink.lines.clear();
            const bool ok = which == 0 ? raiseThreadPriorityTimeCritical() : raiseThreadPriorityAboveNormal();
            if (ok || refused == EPERM) {
                EXPECT_TRUE(sink.lines.empty());
            } else {
                ASSERT_EQ(sink.lines.size(), 1u);
                EXPECT_EQ(sink.lines[0].level, LogLevel_WARNING);
                EXPECT_EQ(sink.lines[0].channel, "Time");
            }
        }).join();
    }
}

}  // namespace
