#pragma once
// Every log line of the sound device layer goes through these two calls so
// that the layer has one place where it meets the common log, and tests can
// watch the exact lines the layer writes.
#include <functional>
#include <string>

namespace soundlog {

enum Level { CRITICAL = 0, ERROR = 1, WARNING = 2, DEBUG = 3, INFO = 4, DEVELOP = 5 };

// Writes one line with handler id 0. A CRITICAL line is logged at that level
// and the caller goes on: unlike the common log, this layer never ends the
// process for a line of its own.
void write(const std::string& message, int level, const std::string& channel);

// The assertion convention: logged (at CRITICAL unless a lower level is
// given), and the caller goes on.
void assertFailed(const char* expression, const char* file, int line, const std::string& channel,
                  int level = CRITICAL);

// Test hook: sees every line before it is handed to the common log.
using Observer = std::function<void(const std::string& message, int level, const std::string& channel)>;
void setObserver(Observer observer);

}  // namespace soundlog

#define VMX_SOUND_ASSERT(cond, channel)                                        \
    do {                                                                       \
        if (!(cond)) soundlog::assertFailed(#cond, __FILE__, __LINE__, channel); \
    } while (0)

// The same, reported under the expression text the log readers know the
// check by, which need not be the code that tests it.
#define VMX_SOUND_ASSERT_TEXT(cond, text, channel)                                 \
    do {                                                                           \
        if (!(cond)) soundlog::assertFailed((text), __FILE__, __LINE__, channel); \
    } while (0)
