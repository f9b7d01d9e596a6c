/*
 * Checks the worker thread that AsyncCallbacks runs for the whole process: posted work runs off
 * the calling thread, a stopped worker can be started again, and a start or stop in the wrong
 * state is an assertion. The fixture swaps the critical-log handler for a counter, so such an
 * assertion is counted; the death test does without the fixture and expects the process to exit.
 */
#include "common/asynccallbacks.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <future>

#include "common/log/log.h"
#include "common/time/customtime.h"
#include "tests/common/log/capturesink.h"

namespace {

class AsyncCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override { setLogCriticalHandlerForTesting([this] { ++criticals; }); }
    void TearDown() override {
        // Stopping an idle worker is itself an assertion, hence the check.
        if (AsyncCallbacks::isRunning()) AsyncCallbacks::stop();
        setLogCriticalHandlerForTesting({});
    }
    int criticals = 0;
};

// Blocks until the worker has run the task, so it must be running.
uint32_t runOnWorker() {
    std::promise<uint32_t> done;
    boost::asio::post(*AsyncCallbacks::context(), [&] { done.set_value(currentThreadId()); });
    return done.get_future().get();
}

TEST_F(AsyncCallbacksTest, RunsWorkOnItsOwnThreadAndRestarts) {
    AsyncCallbacks::start();
    EXPECT_TRUE(AsyncCallbacks::isRunning());
    const uint32_t worker = runOnWorker();
    EXPECT_NE(worker, currentThreadId());
    AsyncCallbacks::stop();
    EXPECT_FALSE(AsyncCallbacks::isRunning());
    AsyncCallbacks::start();  // a fresh queue after a stop
    EXPECT_NE(runOnWorker(), 0u);
    AsyncCallbacks::stop();
    EXPECT_EQ(criticals, 0);
}

TEST_F(AsyncCallbacksTest, StartTwiceAndStopIdleAreAssertions) {
    CaptureSink sink;
    AsyncCallbacks::stop();
    ASSERT_EQ(criticals, 1);
    EXPECT_NE(sink.lines.back().msg.find("Assertion \"m_Thread!=0\" failed at common/asynccallbacks.cpp:"),
              std::string::npos);
    AsyncCallbacks::start();
    AsyncCallbacks::start();
    ASSERT_EQ(criticals, 2);
    EXPECT_NE(sink.lines.back().msg.find("Assertion \"m_Thread==0\" failed at common/asynccallbacks.cpp:"),
              std::string::npos);
    // The refused second start leaves the first worker running.
    EXPECT_TRUE(AsyncCallbacks::isRunning());
    AsyncCallbacks::stop();
}

TEST(AsyncCallbacksDeath, StopWhileIdleEndsProcess) {
    EXPECT_EXIT(AsyncCallbacks::stop(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
