#pragma once
// Test sink that records every line it is given.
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
