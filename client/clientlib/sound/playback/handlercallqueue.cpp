/*
 * Appends calls under a mutex and runs them from the front with it released.
 */
#include "client/clientlib/sound/playback/handlercallqueue.h"

void HandlerCallQueue::post(std::function<void()> call) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Calls.push_back(std::move(call));
}

void HandlerCallQueue::drain() {
    std::unique_lock<std::mutex> guard(m_Lock);
    // Also ends a nested drain made inside a call; the outer loop runs what that call posted.
    if (m_Draining) return;
    m_Draining = true;
    while (!m_Calls.empty()) {
        std::function<void()> call = std::move(m_Calls.front());
        m_Calls.pop_front();
        guard.unlock();
        call();
        guard.lock();
    }
    m_Draining = false;
}
