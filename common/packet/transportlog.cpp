/*
 * Passes the transport's log lines, failed assertions, failed checks and clock reads on to the
 * process-wide functions. A failed check goes out at error level with an empty extra text, whereas
 * a log line keeps the caller's level.
 */
#include "common/packet/transportlog.h"

#include "common/log/log.h"
#include "common/time/customtime.h"

namespace transportlog {

void log(const std::string& message, int level, const char* channel, uint64_t handlerId) {
    logMessage(message, level, channel, handlerId);
}

void assertionFailed(const char* text, const char* file, int line, const char* channel, const char* extra) {
    vmxAssertionFailed(text, file, line, channel, extra);
}

void checkFailed(const char* text, const char* file, int line, const char* channel, uint64_t handlerId) {
    vmxReportAssertionText(text, file, line, LogLevel_ERROR, channel, handlerId, "");
}

}  // namespace transportlog

namespace transportclock {
uint64_t now() { return CustomTime::now(); }
}  // namespace transportclock
