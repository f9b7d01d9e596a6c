#pragma once
// Base of every log sink. A sink registers itself on construction and removes
// itself on destruction; sinks are created and destroyed only while no other
// thread logs.

#include <cstdint>
#include <string>

class LogBase {
public:
    LogBase();
    virtual ~LogBase();
    LogBase(const LogBase&) = delete;
    LogBase& operator=(const LogBase&) = delete;

    virtual void setOptionString(const std::string& options) = 0;
    virtual void onCritical() = 0;
    virtual void reserved() = 0;
    virtual void write(const std::string& msg, int level, const std::string& channel, uint64_t id,
                       const std::string& dateTime, const std::string& line) = 0;
    virtual void setFileName(const std::string& fileName);
};
