/*
 * Runs one worker thread over an io_context held in a function-local static, with start() building
 * both and stop() joining the thread.
 */
#include "common/asynccallbacks.h"

#include "common/log/log.h"

struct AsyncCallbacks::Instance {
    std::shared_ptr<boost::asio::io_context> queue;
    std::unique_ptr<std::thread> m_Thread;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;

    ~Instance() {
        // Destroying a thread that is still joinable would terminate the process, so it is joined
        // first.
        if (m_Thread) AsyncCallbacks::stop();
        queue.reset();
    }
};

AsyncCallbacks::Instance& AsyncCallbacks::instance() {
    static Instance inst;
    return inst;
}

void AsyncCallbacks::start() {
    Instance& in = instance();
    const std::unique_ptr<std::thread>& m_Thread = in.m_Thread;
    VMX_ASSERT(m_Thread==0, "");
    if (m_Thread) return;
    in.queue = std::make_shared<boost::asio::io_context>();
    // The guard must exist before the thread does: run() returns at once on a queue with no work.
    in.work.emplace(boost::asio::make_work_guard(*in.queue));
    std::shared_ptr<boost::asio::io_context> queue = in.queue;
    in.m_Thread = std::make_unique<std::thread>([queue] { queue->run(); });
}

void AsyncCallbacks::stop() {
    Instance& in = instance();
    const std::unique_ptr<std::thread>& m_Thread = in.m_Thread;
    VMX_ASSERT(m_Thread!=0, "");
    if (!m_Thread) return;
    std::shared_ptr<boost::asio::io_context> queue = in.queue;
    queue->restart();
    in.work.reset();
    // Makes run() return without draining, so handlers still queued are left unrun.
    queue->stop();
    in.m_Thread->join();
    in.m_Thread.reset();
}

bool AsyncCallbacks::isRunning() { return instance().m_Thread != nullptr; }

// After stop() this still returns the old queue, until start() replaces it.
std::shared_ptr<boost::asio::io_context> AsyncCallbacks::context() { return instance().queue; }
