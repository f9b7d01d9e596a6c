#include "common/log/logconsole.h"

#include <cstdio>

#include "common/log/log.h"

LogConsole::LogConsole() = default;

LogConsole::~LogConsole() { std::lock_guard<std::recursive_mutex> g(m_lock); }

void LogConsole::setOptionString(const std::string&) {}
void LogConsole::onCritical() {}
void LogConsole::reserved() {}

void LogConsole::write(const std::string&, int level, const std::string&, uint64_t, const std::string&,
                       const std::string& line) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    FILE* out = level == LogLevel_CRITICAL ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
