/*
 * Implements the capture as a private log sink that stores each message without its time stamp and
 * finished line.
 */
#include "tests/common/modeltest/logcapture.h"

#include "common/log/logbase.h"

class LogCapture::Sink : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int level, const std::string& channel, uint64_t id, const std::string&,
               const std::string&) override {
        lines.push_back(Line{msg, level, channel, id});
    }
    std::vector<Line> lines;
};

LogCapture::LogCapture() : m_sink(std::make_unique<Sink>()) {}

// Defined here because unique_ptr needs the complete Sink to delete it, and the header only
// declares that class.
LogCapture::~LogCapture() = default;

const std::vector<LogCapture::Line>& LogCapture::lines() const { return m_sink->lines; }

// An empty channel matches every channel, so it can't be used to count only messages logged
// without one.
size_t LogCapture::count(const std::string& message, int level, const std::string& channel) const {
    size_t n = 0;
    for (const Line& l : m_sink->lines) {
        if (l.message == message && l.level == level && (channel.empty() || l.channel == channel)) ++n;
    }
    return n;
}

void LogCapture::clear() { m_sink->lines.clear(); }
