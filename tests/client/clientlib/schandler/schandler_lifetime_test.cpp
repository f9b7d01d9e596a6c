// A handler whose last reference goes away while a transport thread is
// inside it, and a destroyed handler that is entered again.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "schandlertesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_inside = false;
bool g_released = false;
std::atomic<int> g_debugEvents{0};

void blockingDebugEvent(uint64, int, const char*) {
    ++g_debugEvents;
    std::unique_lock<std::mutex> l(g_lock);
    g_inside = true;
    g_changed.notify_all();
    g_changed.wait(l, []() { return g_released; });
}

// Every test that blocks in the debug event starts from a clean gate, so
// the tests do not depend on the order they run in.
void resetGate() {
    std::lock_guard<std::mutex> g(g_lock);
    g_inside = false;
    g_released = false;
    g_debugEvents = 0;
}

TEST(Lifetime, ThreadInsideKeepsTheHandlerAliveUntilItLeaves) {
    resetGate();
    EventRecorder rec;
    rec.events2.onClientDebugPacketEvent = blockingDebugEvent;
    HandlerFixture f(rec, 4);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    ServerConnectionHandler* raw = f.handler.get();  // what the transport holds
    std::weak_ptr<ServerConnectionHandler> watch = f.handler;

    std::thread transport([raw]() {
        sockaddr_in from{};
        raw->processCommandData(std::make_unique<IncomingPacket>(std::string("rd msg=x"), 0, from), nullptr, 4,
                                false);
    });
    {
        std::unique_lock<std::mutex> l(g_lock);
        ASSERT_TRUE(g_changed.wait_for(l, std::chrono::seconds(10), []() { return g_inside; }));
    }
    f.handler.reset();              // the owner lets go while the thread is inside
    EXPECT_FALSE(watch.expired());  // the thread's reference keeps it
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_released = true;
    }
    g_changed.notify_all();
    transport.join();
    ServerConnectionHandler::waitForDeferredDestruction();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(g_debugEvents.load(), 1);
}

// The owner lets go and waits at once, while the thread inside still holds
// the last reference: the wait must cover that handler too, or the owner goes
// on to free what the handler's teardown still uses (its transport).
TEST(Lifetime, WaitCoversAHandlerTheTransportThreadStillHolds) {
    resetGate();
    EventRecorder rec;
    rec.events2.onClientDebugPacketEvent = blockingDebugEvent;
    HandlerFixture f(rec, 5);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    ServerConnectionHandler* raw = f.handler.get();
    std::weak_ptr<ServerConnectionHandler> watch = f.handler;

    std::thread transport([raw]() {
        sockaddr_in from{};
        raw->processCommandData(std::make_unique<IncomingPacket>(std::string("rd msg=y"), 0, from), nullptr, 5,
                                false);
    });
    {
        std::unique_lock<std::mutex> l(g_lock);
        ASSERT_TRUE(g_changed.wait_for(l, std::chrono::seconds(10), []() { return g_inside; }));
    }
    f.handler.reset();
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_released = true;
    }
    g_changed.notify_all();
    // No join first: the thread may not have dropped its reference yet.
    ServerConnectionHandler::waitForDeferredDestruction();
    EXPECT_TRUE(watch.expired());
    transport.join();
    EXPECT_EQ(g_debugEvents.load(), 1);
}

TEST(Lifetime, NothingIsReportedAfterDestroy) {
    EventRecorder rec;
    HandlerFixture f(rec, 6);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    f.handler->destroy();
    f.inject("rd msg=late");
    f.inject("dummy_connectionlost");
    EXPECT_TRUE(rec.events().empty());
}

TEST(Lifetime, ConcurrentCommandsAndQueriesFromManyThreads) {
    EventRecorder rec;
    HandlerFixture f(rec, 8);
    f.establish();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 200 && !stop; ++i) {
                f.inject("rd msg=m" + std::to_string(t));
                f.inject("dummy_timerevent");
            }
        });
    }
    threads.emplace_back([&]() {
        for (int i = 0; i < 200; ++i) {
            std::vector<uint64_t> channels;
            f.handler->getChannelList(channels);
            f.handler->setClientSelfVariableAsInt(15 /* client_meta_data */, i);
            f.handler->flushClientSelfUpdates(nullptr);
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(rec.eventsStartingWith("debug 8 2 m").size(), 600u);
}

// Edits of the own channel and moves of the own client arrive on different
// transport threads; both set the voice framing values of the own channel,
// which the voice send path reads. Every writer must hold the lock the
// readers hold (the race shows under ThreadSanitizer).
TEST(Lifetime, OwnChannelEditsAndOwnMovesFromTwoThreads) {
    EventRecorder rec;
    HandlerFixture f(rec, 9);
    f.establish();
    f.inject("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=me");
    std::thread edits([&]() {
        for (int i = 0; i < 100; ++i)
            f.inject("notifychanneledited cid=" + std::to_string(1 + i % 2) +
                     " reasonid=9 channel_codec_latency_factor=" + std::to_string(1 + i % 3));
    });
    std::thread moves([&]() {
        for (int i = 0; i < 100; ++i)
            f.inject("notifyclientmoved ctid=" + std::to_string(2 - i % 2) + " reasonid=0 clid=5");
    });
    edits.join();
    moves.join();
    int32_t status = 0;
    f.handler->getConnectionStatus(status);
    EXPECT_EQ(status, STATUS_CONNECTION_ESTABLISHED);
    uint64_t channel = 0;
    EXPECT_EQ(f.handler->getChannelOfClient(5, channel), 0u);
    EXPECT_EQ(channel, 1u);  // the last move (i = 99) goes to channel 1
}

}  // namespace
