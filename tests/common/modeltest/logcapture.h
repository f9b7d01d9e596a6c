#pragma once
// Collects the log lines written while it exists, for tests that check what
// the model reports.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LogCapture {
public:
    struct Line {
        std::string message;
        int level;
        std::string channel;
        uint64_t id;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const;
    // Lines with exactly this message and level (and channel when given).
    size_t count(const std::string& message, int level, const std::string& channel = std::string()) const;
    void clear();

private:
    class Sink;
    std::unique_ptr<Sink> m_sink;
};
