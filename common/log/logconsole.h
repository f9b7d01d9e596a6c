#pragma once
#include <mutex>

#include "common/log/logbase.h"

// Writes lines to standard output (CRITICAL lines to standard error).
class LogConsole : public LogBase {
public:
    LogConsole();
    ~LogConsole() override;
    void setOptionString(const std::string& options) override;
    void onCritical() override;
    void reserved() override;
    void write(const std::string& msg, int level, const std::string& channel, uint64_t id,
               const std::string& dateTime, const std::string& line) override;

private:
    std::recursive_mutex m_lock;
};
