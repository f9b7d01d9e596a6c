#include "common/packet/transportlog.h"

#include "common/log/log.h"
#include "common/time/customtime.h"

namespace transportlog {

void log(const std::string& message, int level, const char* channel, uint64_t handlerId) {
    logMessage(message, level, channel, handlerId);
}

void assertionFailed(const char* condition, const char* file, int line, const char* channel, const char* extra) {
    vmxAssertionFailed(condition, file, line, channel, extra);
}

}  // namespace transportlog

namespace transportclock {
uint64_t now() { return CustomTime::now(); }
}  // namespace transportclock
