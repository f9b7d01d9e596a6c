#include "common/commandtext.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The escape set is the control characters 0x07..0x0D plus four printable
// bytes, so sixteen bytes can be tested at once.
size_t findSpecial(std::string_view text, size_t from) {
    const auto& special = tables().special;
    size_t i = from;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i low = _mm_set1_epi8(0x07);
    const __m128i span = _mm_set1_epi8(0x0D - 0x07);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, slash)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, bar)));
        // Range test 0x07 <= c <= 0x0D: c - 7 wraps, so only those bytes land
        // in 0..6, which is where min(c - 7, 6) equals c - 7.
        const __m128i shifted = _mm_sub_epi8(v, low);
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
        hit = _mm_or_si128(hit, inRange);
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < text.size(); ++i)
        if (special[static_cast<unsigned char>(text[i])]) return i;
    return std::string_view::npos;
}

void appendEscaped(std::string_view text, size_t first, std::string& out) {
    const auto& esc = tables().escape;
    // Write into room for the worst case (every byte escaped), then cut to size.
    const size_t base = out.size();
    out.resize(base + text.size() * 2);
    char* dst = out.data() + base;
    size_t from = 0;
    for (size_t hit = first; hit != std::string_view::npos; hit = findSpecial(text, from)) {
        std::memcpy(dst, text.data() + from, hit - from);
        dst += hit - from;
        const char* seq = esc[static_cast<unsigned char>(text[hit])];
        dst[0] = seq[0];
        dst[1] = seq[1];
        dst += 2;
        from = hit + 1;
    }
    std::memcpy(dst, text.data() + from, text.size() - from);
    dst += text.size() - from;
    out.resize(static_cast<size_t>(dst - out.data()));
}

}  // namespace

std::string escapeCommandText(std::string_view text) {
    const size_t first = findSpecial(text, 0);
    if (first == std::string_view::npos) return std::string(text);
    std::string out;
    appendEscaped(text, first, out);
    return out;
}

const std::string& escapeCommandTextInto(const std::string& text, std::string& scratch) {
    const size_t first = findSpecial(text, 0);
    if (first == std::string_view::npos) return text;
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
