/*
 * Forwards the playback code's logging, clock, sleep, thread priority, file and number-parsing
 * calls to the shared helpers, adding small guards for a null channel and empty text.
 */
#include "client/clientlib/sound/playback/playbackservices.h"

#include "common/filehelp.h"
#include "common/log/log.h"
#include "common/stringhelp.h"
#include "common/time/customtime.h"

namespace pbsvc {

void log(const std::string& message, int level, const std::string& channel, uint64_t handlerId) {
    logMessage(message, level, channel, handlerId);
}

void assertion(const char* expression, const char* channel, const char* file, int line) {
    vmxReportAssertion(expression, file, line, channel, "");
}

void check(const char* expression, const char* channel, const char* file, int line) {
    // A null channel becomes an empty string here, since building a std::string from a null
    // pointer is undefined.
    logMessage(buildAssertionMessage(expression, file, line, ""), LogLevel_ERROR, channel ? channel : "", 0);
}

uint64_t now() { return CustomTime::now(); }

// The leading :: matters: without it the name would resolve to this wrapper, which would then call
// itself without end.
void sleepMs(uint32_t ms) { ::sleepMs(ms); }

void raisePriorityAboveNormal() { (void)raiseThreadPriorityAboveNormal(); }

bool isRegularFile(const std::string& pathUtf8) { return ::isRegularFile(pathUtf8); }

float stringToFloat(const std::string& text) {
    if (text.empty()) return 0.0f;
    return ::stringToFloat(std::string_view(text));
}

}  // namespace pbsvc
