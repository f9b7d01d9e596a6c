#pragma once
// Test sink that records every line it is given.
#include <cctype>
#include <string>
#include <vector>

#include "common/log/logbase.h"

struct CapturedLine {
    std::string msg;
    int level;
    std::string channel;
    uint64_t id;
    std::string dateTime;
    std::string line;
};

class CaptureSink : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    void onCritical() override { ++criticalCalls; }
    void reserved() override {}
    void write(const std::string& msg, int level, const std::string& channel, uint64_t id, const std::string& dateTime,
               const std::string& line) override {
        lines.push_back({msg, level, channel, id, dateTime, line});
    }
    std::vector<CapturedLine> lines;
    int criticalCalls = 0;
};

// Whether `msg` is the assertion line for `text` at `path` (relative to the
// checkout) with the further text `extra`: Assertion "<text>" failed at
// <path>:<line>; <extra>. The line number is not compared, so that an edit
// above the check does not break the test.
inline bool isAssertionLine(const std::string& msg, const std::string& text, const std::string& path,
                            const std::string& extra = "") {
    const std::string head = "Assertion \"" + text + "\" failed at " + path + ":";
    const std::string tail = "; " + extra;
    if (msg.size() < head.size() + 1 + tail.size() || msg.compare(0, head.size(), head) != 0) return false;
    if (msg.compare(msg.size() - tail.size(), tail.size(), tail) != 0) return false;
    const size_t end = msg.size() - tail.size();
    for (size_t i = head.size(); i < end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(msg[i]))) return false;
    return end > head.size();
}
