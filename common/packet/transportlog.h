#pragma once
// The transport's route to the process-wide log call, in one place.

#include <cstdint>
#include <string>

namespace transportlog {

enum Level : int { CRITICAL = 0, ERROR_ = 1, WARNING = 2, DEBUG = 3, INFO = 4, DEVELOP = 5 };

void log(const std::string& message, int level, const char* channel, uint64_t handlerId);

// A broken internal invariant (never reachable from received data): reported
// at CRITICAL, which ends the process.
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line, const char* channel,
                                  const char* extra = "");

}  // namespace transportlog

#define TRANSPORT_ASSERT(cond, channel)                                                   \
    do {                                                                                  \
        if (!(cond)) transportlog::assertionFailed(#cond, __FILE__, __LINE__, channel);   \
    } while (0)
#define TRANSPORT_ASSERT_MSG(cond, channel, extra)                                               \
    do {                                                                                         \
        if (!(cond)) transportlog::assertionFailed(#cond, __FILE__, __LINE__, channel, extra);   \
    } while (0)

namespace transportclock {
// The process tick in milliseconds (the foundation's injectable clock).
uint64_t now();
}  // namespace transportclock
