/*
 * Drives TimerThread and PeriodicTimedTimer through exact cycles and records which ticks reach
 * each timer. startTimer registers a timer, the next cycle takes it in and fires it at once, and
 * later cycles fire it when its interval has passed since its last firing. The fixture switches to
 * manual mode, so a cycle runs inside the test's own call at the tick the test sets; one test uses
 * the real thread. A started timer stays known to the thread until it is stopped or the thread is
 * shut down.
 */
#include "common/time/timerthread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

#include "common/log/log.h"
#include "common/time/customtime.h"
#include "common/time/periodictimedtimer.h"
#include "tests/common/log/capturesink.h"

namespace {

class RecordingTimer : public PeriodicTimedTimer {
public:
    explicit RecordingTimer(uint32_t interval = 100) : PeriodicTimedTimer(interval, "test") {}
    // The tick is stored before action runs, so an action that looks at ticks already sees the
    // current firing.
    void onTimerEvent(uint64_t tick) override {
        ticks.push_back(tick);
        if (action) action();
    }
    std::vector<uint64_t> ticks;
    std::function<void()> action;
};

class TimerThreadTest : public ::testing::Test {
protected:
    // Shutdown comes first so that an instance left by an earlier test does not carry its timers
    // over, and the mode is changed while none exists.
    void SetUp() override {
        TimerThread::shutdown();
        TimerThread::setManualModeForTesting(true);
        setLogCriticalHandlerForTesting([this] { ++assertions; });
    }
    void TearDown() override {
        TimerThread::shutdown();
        TimerThread::setManualModeForTesting(false);
        // The handler holds this, so it must be gone before the fixture is destroyed.
        setLogCriticalHandlerForTesting({});
        EXPECT_EQ(assertions, 0);
    }
    void cycleAt(uint64_t tick) {
        clk.set(tick);
        TimerThread::runCycleForTesting();
    }
    FakeTickClock clk{0};
    int assertions = 0;
};

TEST_F(TimerThreadTest, IntervalHundredFiresFirstCycleThenEveryHundred) {
    RecordingTimer t(100);
    t.startTimer();
    // The interval counts from the last firing, not from a fixed grid: 1150 is 50 after 1100, 1250
    // is 150 after it and fires, so the next firing is due at 1350 and 1349 is 1 ms short.
    for (uint64_t tick : {1000, 1050, 1099, 1100, 1150, 1250, 1349, 1350}) cycleAt(tick);
    EXPECT_EQ(t.ticks, (std::vector<uint64_t>{1000, 1100, 1250, 1350}));
    t.stopTimer();
}

TEST_F(TimerThreadTest, IntervalTwoFiftyFiresEveryThirdHundredMsCycle) {
    RecordingTimer t(250);
    t.startTimer();
    // At 1100 and 1200 only 100 and 200 ms have passed; 1300 is the first cycle with at least 250.
    for (uint64_t tick = 1000; tick <= 2000; tick += 100) cycleAt(tick);
    EXPECT_EQ(t.ticks, (std::vector<uint64_t>{1000, 1300, 1600, 1900}));
    t.stopTimer();
}

// After the wrap b fires although only 261 ms have really passed since 0xFFFFFF00: its last firing
// then lies ahead of the current tick, which counts as elapsed. Both timers count on from 5.
TEST_F(TimerThreadTest, TickWrapFiresEveryTimerAndCountsOn) {
    RecordingTimer a(100), b(5000);
    a.startTimer();
    b.startTimer();
    cycleAt(0xFFFFFF00ull);
    cycleAt(0xFFFFFF64ull);  // +100: a fires, b does not
    cycleAt(0x100000005ull);  // wraps to 5: both fire
    cycleAt(0x100000069ull);  // 105: a fires again, b waits for 5005
    EXPECT_EQ(a.ticks, (std::vector<uint64_t>{0xFFFFFF00ull, 0xFFFFFF64ull, 5, 105}));
    EXPECT_EQ(b.ticks, (std::vector<uint64_t>{0xFFFFFF00ull, 5}));
    a.stopTimer();
    b.stopTimer();
}

TEST_F(TimerThreadTest, StoppedBeforeFirstCycleNeverFires) {
    RecordingTimer t;
    t.startTimer();
    t.stopTimer();
    cycleAt(1000);
    cycleAt(2000);
    EXPECT_TRUE(t.ticks.empty());
}

TEST_F(TimerThreadTest, NoFireAfterStop) {
    RecordingTimer t;
    t.startTimer();
    cycleAt(1000);
    t.stopTimer();
    cycleAt(2000);
    cycleAt(3000);
    EXPECT_EQ(t.ticks, (std::vector<uint64_t>{1000}));
    t.stopTimer();  // a second stop does nothing
    RecordingTimer never;
    never.stopTimer();  // never started: nothing
}

TEST_F(TimerThreadTest, RestartAfterStopStaysSilent) {
    auto t = std::make_unique<RecordingTimer>();
    t->startTimer();
    cycleAt(1000);
    t->stopTimer();
    t->startTimer();
    cycleAt(2000);
    EXPECT_EQ(t->ticks, (std::vector<uint64_t>{1000}));
    t.reset();  // the owner may destroy it now; later cycles must not touch it
    cycleAt(3000);
}

TEST_F(TimerThreadTest, CallbackStopsItselfAndALaterTimer) {
    std::array<RecordingTimer, 4> t;  // address order is the walk order
    for (auto& x : t) x.startTimer();
    // Timer 0 stops itself while its callback runs, and timer 2 before its turn in the same cycle;
    // timers 1 and 3 must be neither skipped nor fired twice.
    t[0].action = [&] {
        t[0].stopTimer();
        t[2].stopTimer();
    };
    cycleAt(1000);
    cycleAt(1100);
    EXPECT_EQ(t[0].ticks, (std::vector<uint64_t>{1000}));
    EXPECT_EQ(t[1].ticks, (std::vector<uint64_t>{1000, 1100}));
    EXPECT_TRUE(t[2].ticks.empty());
    EXPECT_EQ(t[3].ticks, (std::vector<uint64_t>{1000, 1100}));
    t[1].stopTimer();
    t[3].stopTimer();
}

TEST_F(TimerThreadTest, CallbackStopsEarlierAndLaterTimers) {
    std::array<RecordingTimer, 4> t;
    for (auto& x : t) x.startTimer();
    bool once = false;
    t[1].action = [&] {
        // Timer 1 stays registered and fires again at 1100, when the other two are already
        // stopped.
        if (once) return;
        once = true;
        t[0].stopTimer();
        t[3].stopTimer();
    };
    cycleAt(1000);
    cycleAt(1100);
    EXPECT_EQ(t[0].ticks, (std::vector<uint64_t>{1000}));
    EXPECT_EQ(t[1].ticks, (std::vector<uint64_t>{1000, 1100}));
    EXPECT_EQ(t[2].ticks, (std::vector<uint64_t>{1000, 1100}));
    EXPECT_TRUE(t[3].ticks.empty());
    t[1].stopTimer();
    t[2].stopTimer();
}

TEST_F(TimerThreadTest, TimerStartedInCallbackJoinsNextCycle) {
    RecordingTimer a, b;
    a.action = [&] {
        // True for the first firing only, so b is started once.
        if (a.ticks.size() == 1) b.startTimer();
    };
    a.startTimer();
    cycleAt(1000);
    EXPECT_TRUE(b.ticks.empty());
    cycleAt(1100);
    EXPECT_EQ(b.ticks, (std::vector<uint64_t>{1100}));
    a.stopTimer();
    b.stopTimer();
}

TEST_F(TimerThreadTest, ShutdownDropsRegisteredTimersSafely) {
    RecordingTimer active, pending;
    active.startTimer();
    cycleAt(1000);
    pending.startTimer();
    TimerThread::shutdown();
    EXPECT_FALSE(TimerThread::hasInstance());
    active.stopTimer();  // no instance any more: nothing to do, no assertion
    pending.stopTimer();
    RecordingTimer fresh;
    fresh.startTimer();  // a later start makes a new instance
    EXPECT_TRUE(TimerThread::hasInstance());
    cycleAt(2000);
    EXPECT_EQ(fresh.ticks, (std::vector<uint64_t>{2000}));
    EXPECT_EQ(active.ticks, (std::vector<uint64_t>{1000}));
    EXPECT_TRUE(pending.ticks.empty());
    fresh.stopTimer();
}

// From a callback (the timer thread) and from another thread: each names
// its own case in the further text.
TEST_F(TimerThreadTest, RemovingUnknownTimerIsAnAssertion) {
    struct Case {
        bool fromCallback;
        const char* extra;
    } cases[] = {{true, "Tried to erase a timer that was not added (1)"},
                 {false, "Tried to erase a timer that was not added (2)"}};
    uint64_t tick = 1000;
    for (const Case& c : cases) {
        CaptureSink sink;
        RecordingTimer known, unknown;
        if (c.fromCallback) known.action = [&unknown] { TimerThread::removeTimer(&unknown); };
        known.startTimer();
        cycleAt(tick += 1000);
        if (!c.fromCallback) TimerThread::removeTimer(&unknown);
        EXPECT_EQ(assertions, 1) << c.extra;
        // Reset for the next case, and so that TearDown finds no unexpected assertion.
        assertions = 0;
        ASSERT_EQ(sink.lines.size(), 1u) << c.extra;
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, "r==1", "common/time/timerthread.cpp", c.extra))
            << sink.lines[0].msg;
        EXPECT_EQ(sink.lines[0].level, LogLevel_CRITICAL);
        EXPECT_EQ(sink.lines[0].channel, "Time");
        known.action = nullptr;
        known.stopTimer();
    }
}

// The real thread: a stop from another thread waits for a running callback,
// and afterwards the callback never runs again.
TEST(TimerThreadReal, StopWaitsForRunningCallback) {
    TimerThread::shutdown();
    TimerThread::setManualModeForTesting(false);
    // Interval 0 makes it due in each cycle. The members are atomic because the callback runs on
    // the timer thread while the test reads them.
    struct SlowTimer : PeriodicTimedTimer {
        SlowTimer() : PeriodicTimedTimer(0, "slow") {}
        void onTimerEvent(uint64_t) override {
            inside.store(true);
            sleepMs(30);
            fired.fetch_add(1);
            inside.store(false);
        }
        std::atomic<bool> inside{false};
        std::atomic<int> fired{0};
    } timer;
    timer.startTimer();
    // Waits up to 5 seconds (500 times 10 ms) for a callback to begin, without requiring it to
    // finish, so that the stop can meet a running one.
    for (int i = 0; i < 500 && timer.fired.load() == 0 && !timer.inside.load(); ++i) sleepMs(10);
    ASSERT_TRUE(timer.fired.load() > 0 || timer.inside.load());
    timer.stopTimer();
    EXPECT_FALSE(timer.inside.load());
    const int count = timer.fired.load();
    sleepMs(250);  // two more cycles would pass here
    EXPECT_EQ(timer.fired.load(), count);
    TimerThread::shutdown();
}

}  // namespace
