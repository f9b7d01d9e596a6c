#include "common/log/logfile.h"

#include <cstdio>

#include "common/log/log.h"
#include "common/parameter/parameterparser.h"

namespace {

const char* const kChannel = "LogFile";
constexpr size_t kSeparatorWidth = 130;

}  // namespace

LogFile::LogFile() = default;

LogFile::~LogFile() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_stream.is_open()) m_stream.close();
}

void LogFile::onCritical() {}
void LogFile::reserved() {}

void LogFile::setOptionString(const std::string& options) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    bool ok = false;
    ParameterParser params(options, ok);
    if (!ok) {
        logMessage("setOptionString() invalid Parameters", LogLevel_ERROR, kChannel, 0);
        return;
    }
    // Each option is looked up from the start: the caller may give them in
    // any order, and an absent one is simply not set.
    uint64_t hint = 0;
    if (params.hasParam("append", hint)) m_append = params.getParamAsBool("append", hint);
    hint = 0;
    if (params.hasParam("filename", hint)) setFileName(params.getParamAsString("filename", hint));
}

void LogFile::setFileName(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_stream.is_open()) m_stream.close();
    m_fileName = fileName;
    if (!openFile()) logMessage("Failed to open file for logging, file logging disabled", LogLevel_WARNING, kChannel, 0);
}

bool LogFile::openFile() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_fileName.empty()) {
        std::fputs("ERROR: openFile() filename not set\n", stdout);
        std::fflush(stdout);
        return false;
    }
    // Log lines are ASCII (non-ASCII characters arrive as character
    // references), so the UTF-8 path and the bytes are used as they are.
    m_stream.clear();
    m_stream.open(m_fileName, m_append ? (std::ios::out | std::ios::app) : (std::ios::out | std::ios::trunc));
    if (!m_stream.is_open()) {
        std::string text = "ERROR: openFile( file:" + m_fileName + ") failed\n";
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return false;
    }
    if (m_append) {
        // Marks where a new run starts in an appended file.
        const std::string lines[] = {"", "", std::string(kSeparatorWidth, '='), ""};
        for (const auto& l : lines) write(l, LogLevel_INFO, "", 0, "", l);
    }
    return true;
}

void LogFile::write(const std::string&, int, const std::string&, uint64_t, const std::string&,
                    const std::string& line) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_stream.is_open()) return;
    m_stream << line << '\n';
    m_stream.flush();
}

bool LogFile::isOpen() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_stream.is_open();
}

bool LogFile::appendFlag() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_append;
}
