#include "common/log/loguser.h"

#include "common/log/log.h"

LogUser::LogUser(UserLoggingCallback callback) : m_loggingCallback(callback) {
    VMX_ASSERT(m_loggingCallback != 0, "LogUser");
}

void LogUser::setOptionString(const std::string&) {}
void LogUser::onCritical() {}
void LogUser::reserved() {}

void LogUser::write(const std::string& msg, int level, const std::string& channel, uint64_t id,
                    const std::string& dateTime, const std::string& line) {
    if (m_loggingCallback == nullptr) return;
    m_loggingCallback(msg.c_str(), level, channel.c_str(), id, dateTime.c_str(), line.c_str());
}
