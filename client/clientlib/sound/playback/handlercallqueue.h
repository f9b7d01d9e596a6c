#pragma once
#include <deque>
#include <functional>
#include <mutex>

// Calls into connection handlers (and through them user callbacks) are queued
// while playback locks are held and made afterwards, in the order they were
// queued, by whichever thread drains first; a thread that finds another one
// draining leaves its calls to it. No lock is held while a call runs: the
// handler takes its model lock in those calls, and it holds that lock itself
// while it calls into the playback, so a call made under a playback lock could
// leave two threads each waiting for the other's lock.
class HandlerCallQueue {
public:
    void post(std::function<void()> call);
    void drain();

private:
    std::mutex m_Lock;
    std::deque<std::function<void()>> m_Calls;
    bool m_Draining = false;
};
