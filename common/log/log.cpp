#include "common/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/log/logbase.h"
#include "common/platform/platform.h"
#include "common/stringhelp.h"

#ifndef VMX_SOURCE_ROOT
#define VMX_SOURCE_ROOT ""
#endif

namespace {

constexpr int kLogThreshold = LogLevel_DEVEL;
constexpr size_t kLevelWidth = 8;
constexpr size_t kChannelWidth = 14;
constexpr size_t kIdWidth = 3;

// Sinks register while no other thread logs, so the list needs no lock. It
// is never destroyed: sinks with static lifetime may unregister after it
// would otherwise be gone.
std::vector<LogBase*>& sinkList() {
    static auto* list = new std::vector<LogBase*>();
    return *list;
}

std::mutex& seamLock() {
    static std::mutex m;
    return m;
}
std::function<std::string()>& dateTimeSource() {
    static std::function<std::string()> f;
    return f;
}
std::function<void()>& criticalHandler() {
    static std::function<void()> f;
    return f;
}

bool isFilteredMessage(const std::string& msg, const std::string& channel) {
    if (channel != "DatabaseQuery") return false;
    return msg == "sqlite3_prepare failed no such column: string_id" ||
           msg.find("db_exec() select * from instance_properties where string_id = '") != std::string::npos;
}

int clampLevel(int level) {
    if (level < LogLevel_CRITICAL) return LogLevel_ERROR;
    if (level > LogLevel_DEVEL) return LogLevel_DEVEL;
    return level;
}

}  // namespace

void registerLogSink(LogBase* sink) { sinkList().push_back(sink); }

void unregisterLogSink(LogBase* sink) {
    auto& list = sinkList();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == sink) {
            list.erase(it);
            return;
        }
    }
}

std::string logLevelToString(int level) {
    static const char* const logLevelTable[] = {"CRITICAL", "ERROR", "WARNING", "DEBUG", "INFO", "DEVELOP"};
    const bool inTable = level >= 0 && level < static_cast<int>(sizeof logLevelTable / sizeof logLevelTable[0]);
    VMX_ASSERT(inTable, "");
    return inTable ? logLevelTable[level] : "";
}

std::string currentDateTimeString() {
    const platform::LocalDateTime t = platform::localDateTimeNow();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.microsecond);
    return buf;
}

std::string buildLogLine(const std::string& msg, int level, const std::string& channel, uint64_t id,
                         const std::string& dateTime) {
    const std::string idText = id == 0 ? std::string() : uint64ToString(id);
    std::string prefix = dateTime;
    prefix += '|';
    prefix += padRight(logLevelToString(level), ' ', kLevelWidth);
    prefix += '|';
    prefix += padRight(channel, ' ', kChannelWidth);
    prefix += '|';
    prefix += padLeft(idText, ' ', kIdWidth);
    prefix += "| ";
    const std::string text = utf8ToHtmlEntities(msg);
    std::string continuation(1, '\n');
    continuation.append(prefix.size(), ' ');
    prefix += replaceAll("\n", continuation, text);
    return prefix;
}

void dispatchLogLine(const std::string& msg, int level, const std::string& channel, uint64_t id,
                     const std::string& dateTime, const std::string& line) {
    if (line.empty()) return;
    auto& list = sinkList();
    for (size_t i = 0; i < list.size(); ++i) {
        LogBase* sink = list[i];
        sink->write(msg, level, channel, id, dateTime, line);
        if (level == LogLevel_CRITICAL) sink->onCritical();
    }
}

void logMessage(const std::string& msg, int level, const std::string& channel, uint64_t id) {
    if (isFilteredMessage(msg, channel)) return;
    level = clampLevel(level);
    if (level <= kLogThreshold) {
        std::function<std::string()> source;
        {
            std::lock_guard<std::mutex> g(seamLock());
            source = dateTimeSource();
        }
        const std::string dateTime = source ? source() : currentDateTimeString();
        const std::string line = buildLogLine(msg, level, channel, id, dateTime);
        dispatchLogLine(msg, level, channel, id, dateTime, line);
    }
    if (level == LogLevel_CRITICAL) {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> g(seamLock());
            handler = criticalHandler();
        }
        if (handler) {
            handler();
            return;
        }
        std::exit(1);
    }
}

void setLogDateTimeSourceForTesting(std::function<std::string()> source) {
    std::lock_guard<std::mutex> g(seamLock());
    dateTimeSource() = std::move(source);
}

void setLogCriticalHandlerForTesting(std::function<void()> handler) {
    std::lock_guard<std::mutex> g(seamLock());
    criticalHandler() = std::move(handler);
}

std::string buildAssertionMessage(const char* condition, const char* file, int line, const std::string& extra) {
    const char* path = file ? file : "";
    const size_t rootLen = std::strlen(VMX_SOURCE_ROOT);
    if (rootLen > 0 && std::strncmp(path, VMX_SOURCE_ROOT, rootLen) == 0) path += rootLen;
    std::string msg = "Assertion \"";
    msg += condition ? condition : "";
    msg += "\" failed at ";
    msg += path;
    msg += ':';
    msg += intToString(line);
    msg += "; ";
    msg += extra;
    return msg;
}

void vmxReportAssertion(const char* condition, const char* file, int line, const std::string& channel,
                        const std::string& extra) {
    logMessage(buildAssertionMessage(condition, file, line, extra), LogLevel_CRITICAL, channel, 0);
}

void vmxAssertionFailed(const char* condition, const char* file, int line, const std::string& channel,
                        const std::string& extra) {
    vmxReportAssertion(condition, file, line, channel, extra);
    std::exit(1);
}
