#include "common/log/logfile.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/commandtext.h"
#include "common/log/log.h"

namespace {

const char* const kChannel = "LogFile";
constexpr size_t kSeparatorWidth = 130;

struct OptionParam {
    std::string_view name;
    std::optional<std::string_view> value;
};

// The option text is command text ("key=value key=value"). The sink reads it
// here rather than through the model's command reader, which sits above this
// library; the tokenizing rules are the same (blanks and "|" separate, "="
// splits name and value, a zero byte anywhere in a parameter is an error).
bool parseOptions(std::string_view text, std::vector<OptionParam>& out) {
    out.clear();
    const auto isSep = [](char c) { return c == ' ' || c == '|'; };
    size_t begin = text.find_first_not_of("\r\n ");
    if (begin == std::string_view::npos) return true;
    size_t end = text.find_last_not_of("\r\n |");
    if (end == std::string_view::npos || end < begin) return true;
    ++end;
    size_t pos = begin;
    while (pos < end) {
        while (pos < end && isSep(text[pos])) ++pos;
        if (pos >= end) break;
        const size_t nameStart = pos;
        while (pos < end && !isSep(text[pos]) && text[pos] != '=') {
            if (text[pos] == '\0') return false;
            ++pos;
        }
        OptionParam p{text.substr(nameStart, pos - nameStart), std::nullopt};
        if (pos < end && text[pos] == '=') {
            const size_t valueStart = ++pos;
            while (pos < end && !isSep(text[pos])) {
                if (text[pos] == '\0') return false;
                ++pos;
            }
            p.value = text.substr(valueStart, pos - valueStart);
        }
        out.push_back(p);
    }
    return true;
}

const OptionParam* findOption(const std::vector<OptionParam>& params, std::string_view name) {
    for (const auto& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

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
    std::vector<OptionParam> params;
    if (!parseOptions(options, params)) {
        logMessage("setOptionString() invalid Parameters", LogLevel_ERROR, kChannel, 0);
        return;
    }
    if (const OptionParam* p = findOption(params, "append")) {
        const std::string v = p->value ? unescapeCommandText(*p->value) : std::string();
        // Anything but the true words reads as false, as the boolean getter of command text does.
        m_append = v == "1" || v == "true" || v == "TRUE";
    }
    if (const OptionParam* p = findOption(params, "filename")) {
        setFileName(p->value ? unescapeCommandText(*p->value) : std::string());
    }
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
