#pragma once
// What the property store, the command text classes and the channel/client
// model use of the common foundation, in one place.

#include <cstdint>
#include <string>

#include "common/commandtext.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"
#include "common/time/customtime.h"

// Reports a broken internal invariant of the model on its own log channel and
// connection id (CRITICAL, which ends the process). Only for conditions that
// no input from a server or a file can produce.
inline void modelAssert(const char* condition, const char* file, int line, const char* channel, uint64_t id) {
    if (id == 0) {
        vmxReportAssertion(condition, file, line, channel, std::string());
        return;
    }
    logMessage(buildAssertionMessage(condition, file, line, std::string()), LogLevel_CRITICAL, channel, id);
}
