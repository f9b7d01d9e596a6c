#include "client/clientlib/sound/devices/soundlog.h"

#include <mutex>

#include "common/log/log.h"

namespace soundlog {
namespace {
std::mutex g_ObserverLock;
Observer g_Observer;
}  // namespace

void setObserver(Observer observer) {
    std::lock_guard<std::mutex> guard(g_ObserverLock);
    g_Observer = std::move(observer);
}

void write(const std::string& message, int level, const std::string& channel) {
    {
        std::lock_guard<std::mutex> guard(g_ObserverLock);
        if (g_Observer) g_Observer(message, level, channel);
    }
    if (level == CRITICAL) {
        // The layer's level-0 lines (its assertions, the resampled pull's
        // errors) are logged and the work goes on: the common log would end
        // the process on them, and an audio thread that hit one mid-period
        // would take the whole program down for a glitch.
        const std::string dateTime = currentDateTimeString();
        dispatchLogLine(message, level, channel, 0, dateTime, buildLogLine(message, level, channel, 0, dateTime));
        return;
    }
    logMessage(message, level, channel, 0);
}

void assertFailed(const char* expression, const char* file, int line, const std::string& channel, int level) {
    write(buildAssertionMessage(expression, file, line, ""), level, channel);
}

}  // namespace soundlog
