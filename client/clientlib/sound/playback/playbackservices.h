#pragma once
// The few foundation services the voice playback uses, in one place.
#include <cstdint>
#include <string>

namespace pbsvc {
enum Level : int { CRITICAL = 0, ERROR = 1, WARNING = 2, DEBUG = 3, INFO = 4, DEVELOP = 5 };

void log(const std::string& message, int level, const std::string& channel, uint64_t handlerId);
void assertion(const char* expression, const char* channel, const char* file, int line);
// The assertion's line at ERROR, for an expectation that callers or timing
// outside the playback can break: a CRITICAL line would end the process.
void check(const char* expression, const char* channel, const char* file, int line);
uint64_t now();
void sleepMs(uint32_t ms);
void raisePriorityAboveNormal();
bool isRegularFile(const std::string& pathUtf8);
float stringToFloat(const std::string& text);
}  // namespace pbsvc

// Broken invariants are logged and work goes on.
#define PB_ASSERT(expr, channel)                                         \
    do {                                                                 \
        if (!(expr)) pbsvc::assertion(#expr, channel, __FILE__, __LINE__); \
    } while (0)

// The same, reported with the expression text the log readers know it by.
#define PB_ASSERT_TEXT(expr, text, channel)                              \
    do {                                                                 \
        if (!(expr)) pbsvc::assertion(text, channel, __FILE__, __LINE__); \
    } while (0)
