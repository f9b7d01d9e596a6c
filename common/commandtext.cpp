#include "common/commandtext.h"

#include <array>
#include <cstring>

namespace {

constexpr char kEscapeSet[] = "\\/ |\a\b\f\n\r\t\v";
constexpr size_t kEscapeSetSize = sizeof kEscapeSet - 1;  // the zero byte is not a member

struct EscapeTables {
    std::array<const char*, 128> escape{};
    std::array<char, 128> unescape{};
    std::array<bool, 256> special{};
    EscapeTables() {
        for (auto& e : escape) e = "";
        escape['\\'] = "\\\\";
        escape['/'] = "\\/";
        escape[' '] = "\\s";
        escape['|'] = "\\p";
        escape['\a'] = "\\a";
        escape['\b'] = "\\b";
        escape['\f'] = "\\f";
        escape['\n'] = "\\n";
        escape['\r'] = "\\r";
        escape['\t'] = "\\t";
        escape['\v'] = "\\v";
        for (size_t i = 0; i < unescape.size(); ++i) unescape[i] = static_cast<char>(i);
        unescape['a'] = '\a';
        unescape['b'] = '\b';
        unescape['f'] = '\f';
        unescape['n'] = '\n';
        unescape['p'] = '|';
        unescape['r'] = '\r';
        unescape['s'] = ' ';
        unescape['t'] = '\t';
        unescape['v'] = '\v';
        for (size_t i = 0; i < kEscapeSetSize; ++i) special[static_cast<unsigned char>(kEscapeSet[i])] = true;
    }
};

const EscapeTables& tables() {
    static const EscapeTables t;
    return t;
}

size_t findSpecial(std::string_view text, size_t from) {
    const auto& special = tables().special;
    for (size_t i = from; i < text.size(); ++i)
        if (special[static_cast<unsigned char>(text[i])]) return i;
    return std::string_view::npos;
}

void appendEscaped(std::string_view text, size_t first, std::string& out) {
    const auto& esc = tables().escape;
    size_t from = 0;
    for (size_t hit = first; hit != std::string_view::npos; hit = findSpecial(text, from)) {
        out.append(text.data() + from, hit - from);
        out.append(esc[static_cast<unsigned char>(text[hit])], 2);
        from = hit + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

}  // namespace

std::string escapeCommandText(std::string_view text) {
    const size_t first = findSpecial(text, 0);
    if (first == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    appendEscaped(text, first, out);
    return out;
}

const std::string& escapeCommandTextInto(const std::string& text, std::string& scratch) {
    const size_t first = findSpecial(text, 0);
    if (first == std::string_view::npos) return text;
    scratch.reserve(scratch.size() + text.size() * 2);
    appendEscaped(text, first, scratch);
    return scratch;
}

std::string unescapeCommandText(const char* data, size_t length) {
    std::string out;
    if (data == nullptr || length == 0) return out;
    out.reserve(length);
    const auto& un = tables().unescape;
    size_t pos = 0;
    while (pos < length) {
        const void* hit = std::memchr(data + pos, '\\', length - pos);
        if (hit == nullptr) {
            out.append(data + pos, length - pos);
            break;
        }
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
        out.append(data + pos, at - pos);
        if (at + 1 >= length) break;  // a trailing lone backslash is dropped
        const auto next = static_cast<unsigned char>(data[at + 1]);
        if (next < 0x80) out.push_back(un[next]);
        pos = at + 2;
    }
    return out;
}

std::string popPathSegment(std::string& path) {
    size_t pos = 0;
    size_t end = std::string::npos;
    while (pos < path.size()) {
        const char c = path[pos];
        if (c == '\\') {
            if (pos + 1 < path.size() && (path[pos + 1] == '"' || path[pos + 1] == '/' || path[pos + 1] == '\\'))
                pos += 2;
            else
                pos += 1;
            continue;
        }
        if (c == '/') {
            end = pos;
            break;
        }
        ++pos;
    }
    const size_t levelLength = end == std::string::npos ? path.size() : end;
    std::string level = unescapeCommandText(path.data(), levelLength);
    path.erase(0, end == std::string::npos ? path.size() : end + 1);
    return level;
}
