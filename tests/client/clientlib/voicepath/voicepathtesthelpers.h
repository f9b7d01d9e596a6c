#pragma once
// Small pieces shared by the voice path tests.

#include <mutex>
#include <string>
#include <vector>

#include "common/log/logbase.h"

namespace voicetest {

// Records every log line written while it lives (thread-safe).
class LogLines : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int, const std::string&, uint64_t, const std::string&,
               const std::string&) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back(msg);
    }
    // Lines that contain `text`.
    size_t count(const std::string& text) const {
        std::lock_guard<std::mutex> g(m_lock);
        size_t n = 0;
        for (const std::string& l : m_lines)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}  // namespace voicetest
