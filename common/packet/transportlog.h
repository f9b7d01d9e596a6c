#pragma once
// The transport's route to the process-wide log call, in one place.

#include <cstdint>
#include <string>

namespace transportlog {

enum Level : int { CRITICAL = 0, ERROR_ = 1, WARNING = 2, DEBUG = 3, INFO = 4, DEVELOP = 5 };

void log(const std::string& message, int level, const char* channel, uint64_t handlerId);

// A broken internal invariant (never reachable from received data): reported
// at CRITICAL under the given expression text, which ends the process.
[[noreturn]] void assertionFailed(const char* text, const char* file, int line, const char* channel,
                                  const char* extra = "");
// A check that the library's caller or the peer can fail: reported in the
// same form at ERROR with the handler id, and the work goes on.
void checkFailed(const char* text, const char* file, int line, const char* channel, uint64_t handlerId);

}  // namespace transportlog

// The text is the expression the log readers know the check by; the code
// that tests it may differ (a named constant, an unsigned field).
#define TRANSPORT_ASSERT_TEXT(cond, text, channel)                                      \
    do {                                                                                \
        if (!(cond)) transportlog::assertionFailed((text), __FILE__, __LINE__, channel); \
    } while (0)
#define TRANSPORT_ASSERT_TEXT_MSG(cond, text, channel, extra)                                    \
    do {                                                                                         \
        if (!(cond)) transportlog::assertionFailed((text), __FILE__, __LINE__, channel, extra); \
    } while (0)
#define TRANSPORT_CHECK_FAILED(text, channel, handlerId) \
    transportlog::checkFailed((text), __FILE__, __LINE__, channel, handlerId)

namespace transportclock {
// The process tick in milliseconds (the foundation's injectable clock).
uint64_t now();
}  // namespace transportclock
