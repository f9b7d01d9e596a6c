#include "common/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Sinks register while no other thread should log; still, registration
// publishes a fresh copy of the list so that a line dispatched meanwhile walks
// a stable snapshot rather than a vector being changed under it.
using SinkList = std::vector<LogBase*>;
std::mutex& sinkListLock() {
    static auto* m = new std::mutex();  // never destroyed: static sinks may unregister late
    return *m;
}
std::shared_ptr<const SinkList>& sinkList() {
    static auto* list = new std::shared_ptr<const SinkList>(std::make_shared<const SinkList>());
    return *list;
}
std::shared_ptr<const SinkList> sinkSnapshot() {
    std::lock_guard<std::mutex> g(sinkListLock());
    return sinkList();
}

// Kept alive to the very end, like the sink list: lines may still be logged
// while static objects are destroyed at exit.
std::mutex& seamLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::function<std::string()>& dateTimeSource() {
    static auto* f = new std::function<std::string()>();
    return *f;
}
std::function<void()>& criticalHandler() {
    static auto* f = new std::function<void()>();
    return *f;
}

bool isFilteredMessage(const std::string& msg, const std::string& channel) {
    if (channel != "DatabaseQuery") return false;
    return msg == "sqlite3_prepare failed no such column: string_id" ||
           msg.find("db_exec() select * from instance_properties where string_id = '") != std::string::npos;
}

// Only the library's own code reaches logMessage with a level: the public log
// function and the sound backends' relay check the levels they are handed.
// A level beyond the table is therefore a programming error and stops the
// process like a failed runtime assertion, naming the broken condition.
void requireValidLevel(int lvl) {
    if (lvl >= LogLevel_CRITICAL && lvl <= LogLevel_DEVEL) return;
    std::fprintf(stderr, "%s:%d: logMessage: Assertion `%s' failed (level %d).\n", __FILE__, __LINE__,
                 "lvl >= LogLevel_CRITICAL && lvl <= LogLevel_DEVEL", lvl);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void registerLogSink(LogBase* sink) {
    std::lock_guard<std::mutex> g(sinkListLock());
    auto next = std::make_shared<SinkList>(*sinkList());
    next->push_back(sink);
    sinkList() = std::move(next);
}

void unregisterLogSink(LogBase* sink) {
    std::lock_guard<std::mutex> g(sinkListLock());
    auto next = std::make_shared<SinkList>(*sinkList());
    for (auto it = next->begin(); it != next->end(); ++it) {
        if (*it == sink) {
            next->erase(it);
            break;
        }
    }
    sinkList() = std::move(next);
}

std::string logLevelToString(int level) {
    static const char* const logLevelTable[] = {"CRITICAL", "ERROR", "WARNING", "DEBUG", "INFO", "DEVELOP"};
    const bool inTable = level >= 0 && level < static_cast<int>(sizeof logLevelTable / sizeof logLevelTable[0]);
    VMX_ASSERT(inTable, "");
    return inTable ? logLevelTable[level] : "";
}

std::string formatDateTime(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", year, month, day, hour, minute, second,
                  microsecond);
    return buf;
}

std::string currentDateTimeString() {
    const platform::LocalDateTime t = platform::localDateTimeNow();
    return formatDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond);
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
    const std::shared_ptr<const SinkList> list = sinkSnapshot();
    for (LogBase* sink : *list) {
        sink->write(msg, level, channel, id, dateTime, line);
        if (level == LogLevel_CRITICAL) sink->onCritical();
    }
}

void logMessage(const std::string& msg, int level, const std::string& channel, uint64_t id) {
    if (isFilteredMessage(msg, channel)) return;
    requireValidLevel(level);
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
    // A relative __FILE__ is relative to the build folder when the compiler
    // cache hands the compiler relative paths (build/<tree>/ lies inside the
    // checkout): the leading "./" and "../" steps lead back to the checkout.
    while (std::strncmp(path, "../", 3) == 0 || std::strncmp(path, "./", 2) == 0) path += path[1] == '/' ? 2 : 3;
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

void vmxReportAssertionText(const char* text, const char* file, int line, int level, const std::string& channel,
                            uint64_t id, const std::string& extra) {
    logMessage(buildAssertionMessage(text, file, line, extra), level, channel, id);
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
