#include "accounting/accountinglog.h"

#include <atomic>

#include "common/log/log.h"

namespace Vocamesh3Accounting {

namespace {

std::atomic<LogFunction> g_logFunction{nullptr};

void write(const std::string& message, int level, const char* channel) {
    if (LogFunction f = g_logFunction.load()) {
        f(message.c_str(), level, channel);
        return;
    }
    logMessage(message, level, channel, 0);
}

}  // namespace

void setLogFunction(LogFunction function) { g_logFunction.store(function); }

// Below CRITICAL: a failed check is logged and the work goes on, and a
// CRITICAL line would end the whole program instead.
void logAssertion(const char* expression, const char* source, int line) {
    write(buildAssertionMessage(expression, source, line, ""), LogLevel_ERROR, "");
}

void logWarning(const std::string& message) { write(message, LogLevel_WARNING, ""); }

void logError(const std::string& message, const char* channel) { write(message, LogLevel_ERROR, channel); }

}  // namespace Vocamesh3Accounting
