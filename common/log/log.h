#pragma once
// Process-wide logging: one call formats a line and hands it to every sink.

#include <cstdint>
#include <functional>
#include <string>

enum LogLevel : int {
    LogLevel_CRITICAL = 0,
    LogLevel_ERROR = 1,
    LogLevel_WARNING = 2,
    LogLevel_DEBUG = 3,
    LogLevel_INFO = 4,
    LogLevel_DEVEL = 5,
};

// Formats one line and hands it to every registered sink. A CRITICAL line ends
// the process with exit code 1 after every sink has seen it. A level outside
// CRITICAL..DEVEL is clamped (below CRITICAL becomes ERROR, above DEVEL becomes
// DEVEL), so a bad level from outside never ends the process.
void logMessage(const std::string& msg, int level, const std::string& channel, uint64_t id);

// Name of a level ("CRITICAL" ... "DEVELOP"); "" for a level outside the table.
std::string logLevelToString(int level);

// Local date and time "YYYY-MM-DD HH:MM:SS.ffffff" (26 characters).
std::string currentDateTimeString();
// The same form for given fields (a zero fraction is written as six zeros).
std::string formatDateTime(int year, int month, int day, int hour, int minute, int second, int microsecond);

// The line logMessage builds for these values (exposed so the format is testable).
std::string buildLogLine(const std::string& msg, int level, const std::string& channel, uint64_t id,
                         const std::string& dateTime);

// Hands one finished line to every sink in registration order (empty lines are dropped).
void dispatchLogLine(const std::string& msg, int level, const std::string& channel, uint64_t id,
                     const std::string& dateTime, const std::string& line);

// Test seams. The date-time source replaces currentDateTimeString inside
// logMessage (empty function restores the clock). The critical handler replaces
// the exit after a CRITICAL line (empty function restores std::exit(1)); when a
// replacement returns, logMessage returns normally.
void setLogDateTimeSourceForTesting(std::function<std::string()> source);
void setLogCriticalHandlerForTesting(std::function<void()> handler);

// Reports a broken internal invariant. Never pass text that came from the
// network or a file: the CRITICAL line ends the process.
[[noreturn]] void vmxAssertionFailed(const char* condition, const char* file, int line, const std::string& channel,
                                     const std::string& extra);
// Same report, but returns when the critical handler was replaced for a test.
void vmxReportAssertion(const char* condition, const char* file, int line, const std::string& channel,
                        const std::string& extra);

// Message of a failed assertion: Assertion "<cond>" failed at <path>:<line>; <extra>
std::string buildAssertionMessage(const char* condition, const char* file, int line, const std::string& extra);

// Reports a failed check under a given expression text, at a given level and
// with a handler id. The text is the one the log readers know the check by,
// which need not be the code that tests it (the code may use a named
// constant, or test an unsigned field another way). CRITICAL is for a broken
// internal invariant (the line ends the process); ERROR for a check that
// input from outside (a server, a device, a file, the library's caller) can
// fail, so that such input never ends the process.
void vmxReportAssertionText(const char* text, const char* file, int line, int level, const std::string& channel,
                            uint64_t id, const std::string& extra);

#define VMX_ASSERT(cond, channel)                                                   \
    do {                                                                            \
        if (!(cond)) vmxReportAssertion(#cond, __FILE__, __LINE__, (channel), ""); \
    } while (0)

#define VMX_ASSERT_MSG(cond, channel, extra)                                             \
    do {                                                                                 \
        if (!(cond)) vmxReportAssertion(#cond, __FILE__, __LINE__, (channel), (extra)); \
    } while (0)

// The explicit-text forms. VMX_ASSERT_TEXT: a broken internal invariant
// (CRITICAL). VMX_CHECK_TEXT: a check that outside input can fail (ERROR);
// VMX_CHECK_FAILED reports such a check whose failure the caller has
// already seen.
#define VMX_ASSERT_TEXT(cond, text, channel, id)                                                                  \
    do {                                                                                                          \
        if (!(cond)) vmxReportAssertionText((text), __FILE__, __LINE__, LogLevel_CRITICAL, (channel), (id), ""); \
    } while (0)

#define VMX_ASSERT_TEXT_MSG(cond, text, channel, id, extra)                                                          \
    do {                                                                                                             \
        if (!(cond)) vmxReportAssertionText((text), __FILE__, __LINE__, LogLevel_CRITICAL, (channel), (id), (extra)); \
    } while (0)

#define VMX_CHECK_TEXT(cond, text, channel, id)                                                                \
    do {                                                                                                       \
        if (!(cond)) vmxReportAssertionText((text), __FILE__, __LINE__, LogLevel_ERROR, (channel), (id), ""); \
    } while (0)

#define VMX_CHECK_FAILED(text, channel, id) \
    vmxReportAssertionText((text), __FILE__, __LINE__, LogLevel_ERROR, (channel), (id), "")
