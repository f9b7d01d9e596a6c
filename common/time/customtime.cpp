/*
 * Takes the time either from the system clock or from a replacement function held in one
 * process-wide atomic pointer. Both clock readings load that pointer at every call, so a change of
 * source also affects stamps taken before it. FakeTickClock installs a source that reads a shared
 * counter.
 */
#include "common/time/customtime.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace {

std::atomic<TickSourceFn> g_tickSource{nullptr};
std::atomic<uint64_t> g_fakeTick{0};

uint64_t fakeTick() { return g_fakeTick.load(); }

bool raisePriority(platform::ThreadPriority priority, const char* what) {
    int err = 0;
    if (platform::setCurrentThreadPriority(priority, err)) return true;
    // Ordinary users may not use real-time scheduling: that refusal is the
    // usual case, and the thread quietly keeps its normal priority. Any other
    // failure is unexpected and is reported; the thread works on either way.
    if (err == EPERM) return false;
    logMessage(std::string("Could not raise thread priority to ") + what + " (" + std::strerror(err) +
                   "), keeping the normal priority",
               LogLevel_WARNING, "Time", 0);
    return false;
}

}  // namespace

void setTickSource(TickSourceFn source) { g_tickSource.store(source); }

uint64_t CustomTime::now() {
    // Loaded once into a local, so another thread that removes the source after the test cannot
    // leave a null pointer to call.
    if (TickSourceFn source = g_tickSource.load()) return source() & 0xFFFFFFFFull;
    return platform::monotonicTickMs();
}

uint64_t CustomTime::wideNow() {
    if (TickSourceFn source = g_tickSource.load()) return source();
    return platform::monotonicMs() + WIDE_CLOCK_START_MS;
}

CustomTime::CustomTime(bool start) : m_stamp(start ? now() : 0) {}

void CustomTime::restart() { m_stamp = now(); }

uint64_t CustomTime::elapsedMs() const { return now() - m_stamp; }

bool CustomTime::hasElapsed(uint64_t ms) const {
    const uint64_t current = now();
    // With stamp 1000 and ms 500 this turns true at tick 1500; a tick of 20, seen after a wrap, is
    // true at once.
    return m_stamp + ms <= current || m_stamp > current;
}

int64_t getUnixTime() { return platform::unixTimeSeconds(); }

void sleepMs(uint32_t ms) { platform::sleepMs(ms); }

uint32_t currentThreadId() { return platform::currentThreadId(); }

bool raiseThreadPriorityTimeCritical() { return raisePriority(platform::ThreadPriority::TimeCritical, "time critical"); }

bool raiseThreadPriorityAboveNormal() { return raisePriority(platform::ThreadPriority::AboveNormal, "above normal"); }

FakeTickClock::FakeTickClock(uint64_t start) {
    // The counter is set before the source is installed, so no reading gets an earlier instance's
    // value.
    g_fakeTick.store(start);
    setTickSource(&fakeTick);
}

FakeTickClock::~FakeTickClock() { setTickSource(nullptr); }

void FakeTickClock::set(uint64_t tick) { g_fakeTick.store(tick); }

void FakeTickClock::advance(uint64_t ms) { g_fakeTick.fetch_add(ms); }

uint64_t FakeTickClock::value() const { return fakeTick() & 0xFFFFFFFFull; }
