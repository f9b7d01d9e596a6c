#include "common/commandtext.h"

#include <array>
#include <memory>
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

#if defined(__SSE2__)
// Mask of the escape-set members among sixteen bytes (see findSpecial).
inline unsigned specialMask(__m128i v) {
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('|'))));
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(0x07));
    const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(0x0D - 0x07)), shifted);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, inRange)));
}
#endif

// Writes the escaped form of text[first..] (text[first] being a member) to
// dst, which has room for twice the rest plus sixteen bytes; returns the end.
char* writeEscaped(std::string_view text, size_t first, char* dst) {
    const auto& esc = tables().escape;
    const auto& special = tables().special;
    const char* src = text.data();
    const size_t n = text.size();
    size_t i = first;
#if defined(__SSE2__)
    // Fixed sixteen-byte chunks: the runs between members are copied as whole
    // chunk stores (the bytes past a run are overwritten by what follows), so
    // no load waits for the position found in the chunk before it. Chunks
    // stop sixteen bytes early so that every run load stays inside the text.
    while (i + 32 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        unsigned mask = specialMask(v);
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            dst += 16;
            i += 16;
            continue;
        }
        unsigned from = 0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        do {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            mask &= mask - 1;
            if (from != 0)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += k - from;
            const char* seq = esc[static_cast<unsigned char>(src[i + k])];
            dst[0] = seq[0];
            dst[1] = seq[1];
            dst += 2;
            from = k + 1;
        } while (mask != 0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
        dst += 16 - from;
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        if (special[c]) {
            dst[0] = esc[c][0];
            dst[1] = esc[c][1];
            dst += 2;
        } else {
            *dst++ = static_cast<char>(c);
        }
    }
    return dst;
}

// Results up to this size are written to a per-thread buffer and copied out
// once (a string cannot grow without filling what it adds); longer ones are
// written straight into the result.
constexpr size_t kScratchLimit = 64 * 1024;

char* threadScratch() {
    thread_local std::unique_ptr<char[]> scratch;
    if (!scratch) scratch.reset(new char[kScratchLimit]);
    return scratch.get();
}

void appendEscaped(std::string_view text, size_t first, std::string& out) {
    const size_t room = 2 * (text.size() - first) + 16;
    if (room <= kScratchLimit) {
        char* scratch = threadScratch();
        char* end = writeEscaped(text, first, scratch);
        out.reserve(out.size() + first + static_cast<size_t>(end - scratch));
        out.append(text.data(), first);
        out.append(scratch, static_cast<size_t>(end - scratch));
        return;
    }
    const size_t base = out.size();
    out.resize(base + first + room);
    std::memcpy(out.data() + base, text.data(), first);
    char* end = writeEscaped(text, first, out.data() + base + first);
    out.resize(static_cast<size_t>(end - out.data()));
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
    unescapeCommandTextInto(std::string_view(data, length), out);
    return out;
}

void unescapeCommandTextInto(std::string_view text, std::string& out) {
    out.clear();
    if (text.empty()) return;
    const auto& un = tables().unescape;
    const char* src = text.data();
    const size_t n = text.size();
    // The result is never longer than the text; sixteen bytes of slack for
    // the whole-chunk stores.
    const bool scratched = n + 16 <= kScratchLimit;
    if (!scratched) out.resize(n + 16);
    char* const begin = scratched ? threadScratch() : out.data();
    char* dst = begin;
    size_t i = 0;
#if defined(__SSE2__)
    // As in the escaping: fixed chunks, runs copied as whole chunk stores.
    // `skip` is 1 when the previous chunk's last backslash took this chunk's
    // first byte as the escaped one.
    const __m128i backslash = _mm_set1_epi8('\\');
    unsigned skip = 0;
    while (i + 32 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
        unsigned from = skip;
        mask &= ~((1u << from) - 1u);
        while (mask != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += k - from;
            // Inside the text: chunks stop sixteen bytes before its end. A
            // byte of 0x80 or above is dropped with its backslash.
            const auto next = static_cast<unsigned char>(src[i + k + 1]);
            if (next < 0x80) *dst++ = un[next];
            from = k + 2;
            mask = from >= 16 ? 0u : mask & ~((1u << from) - 1u);
        }
        if (from < 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += 16 - from;
            skip = 0;
        } else {
            skip = from - 16;
        }
        i += 16;
    }
    i += skip;
#endif
    while (i < n) {
        if (src[i] != '\\') {
            *dst++ = src[i++];
            continue;
        }
        // A trailing lone backslash is dropped; so is a backslash with a byte
        // of 0x80 or above, together with that byte.
        if (i + 1 < n) {
            const auto next = static_cast<unsigned char>(src[i + 1]);
            if (next < 0x80) *dst++ = un[next];
        }
        i += 2;
    }
    if (scratched) {
        out.assign(begin, static_cast<size_t>(dst - begin));
    } else {
        out.resize(static_cast<size_t>(dst - begin));
    }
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
