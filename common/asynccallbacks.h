#pragma once
#include <memory>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

// The process-wide asynchronous callback worker: one event queue kept alive by
// a work guard and served by one thread between start() and stop().
class AsyncCallbacks {
public:
    static void start();
    static void stop();
    static bool isRunning();
    // The queue (null before the first start); for posting work in tests.
    static std::shared_ptr<boost::asio::io_context> context();

private:
    struct Instance;
    static Instance& instance();
};
