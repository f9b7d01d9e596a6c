#pragma once
#include "common/log/logbase.h"

// Callback of the program that loads the client library: message (UTF-8, unchanged),
// level, channel, server connection id, date-time text, complete line.
using UserLoggingCallback = void (*)(const char* message, int level, const char* channel, uint64_t id,
                                     const char* dateTime, const char* line);

// Hands every line to the user callback on the logging thread, without a lock.
class LogUser : public LogBase {
public:
    explicit LogUser(UserLoggingCallback callback);
    void setOptionString(const std::string& options) override;
    void onCritical() override;
    void reserved() override;
    void write(const std::string& msg, int level, const std::string& channel, uint64_t id,
               const std::string& dateTime, const std::string& line) override;

private:
    UserLoggingCallback m_loggingCallback;
};
