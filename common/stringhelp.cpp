/*
 * Converts between numbers, IPv4 addresses, UTF-8, UTF-16 and raw byte ranges, with no dependence
 * on the locale. The UTF-8 readers share one decoder, decodeUtf8, and step through the text by the
 * length it returns; 0 marks a broken sequence, and each reader decides for itself what to hand
 * back then. The integer parsers rest on accumulateDigits, which is told the largest value
 * allowed; the public functions around it add the failure flag, the log line or the default of 0.
 * Nothing here keeps state between calls, so they may come in any order.
 */
#include "common/stringhelp.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "common/errorcodes.h"
#include "common/log/log.h"

namespace {

const char* const kChannel = "StringHelp";

void warn(const char* text) { logMessage(text, LogLevel_WARNING, kChannel, 0); }

// Decodes one UTF-8 sequence at text[pos]; returns its length and the code
// point, or 0 when the sequence breaks the rules.
size_t decodeUtf8(std::string_view text, size_t pos, uint32_t& cp) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise turn negative and
    // fail the range tests below.
    const auto at = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = at(pos);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    // 0x80 to 0xBF are continuation bytes and cannot lead; 0xC0 and 0xC1 could only encode ASCII
    // in two bytes, an overlong form.
    if (lead < 0xC2) return 0;
    if (lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        // After 0xE0 a second byte below 0xA0 would give a value under 0x800, which belongs in two
        // bytes.
        if (lead == 0xE0) lo = 0xA0;
    } else if (lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        // The same guard for four bytes: 0xF0 needs at least 0x90 to reach 0x10000, and 0xF4 may
        // not pass 0x8F, or the result would exceed 0x10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Callers keep pos below the size, so the subtraction cannot wrap. A sequence cut off by the
    // end of the text counts as broken.
    if (text.size() - pos - 1 < need) return 0;
    for (size_t i = 1; i <= need; ++i) {
        const uint8_t b = at(pos + i);
        if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29
        // gives 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

template <class T>
std::string digitsOf(T value) {
    // The longest 64-bit number has 20 digits and the lowest int32_t takes 11 characters, so
    // to_chars cannot run out of room and its error code needs no check.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Unsigned decimal accumulation with overflow detection. Leading zeros are
// skipped; the parse stops at the first non-digit.
// Returns false when no digit was found or the value would exceed max: the
// digits read before the one that overflows form a different number (65536
// would read as 6553), so an out-of-range text fails instead.
bool accumulateDigits(const char* p, const char* end, uint64_t max, uint64_t& value) {
    bool any = false;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        any = true;
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so value never passes max and the arithmetic cannot wrap. With
        // max 65535 and value 6553, a next digit 5 passes (65530 / 10 = 6553), while 6 fails
        // (65529 / 10 = 6552).
        if (value > (max - d) / 10) return false;
        value = value * 10 + d;
    }
    return any;
}

template <class T>
T parseUnsigned(const char* data, size_t length, bool& failed) {
    uint64_t v = 0;
    // The null test comes first because it guards the pointer arithmetic. The limit is that of T,
    // which makes the narrowing cast at the end lossless.
    if (data == nullptr || !accumulateDigits(data, data + length, std::numeric_limits<T>::max(), v)) {
        failed = true;
        return 0;
    }
    failed = false;
    return static_cast<T>(v);
}

bool parseInt32(const char* data, size_t length, int32_t& out) {
    if (data == nullptr || length == 0) return false;
    const char* p = data;
    const char* end = data + length;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign: "-2147483648" is read, "2147483648" fails.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t v = 0;
    if (!accumulateDigits(p, end, limit, v)) return false;
    // Negated in 64 bits, since 2147483648 has no positive int32_t form. On failure out is left
    // untouched.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A prefix test: what follows b in a is ignored, which is how "infinity" matches "inf" and
// "nan(1)" matches "nan". Only a is lowered, so b must be given in lower case.
bool ieq(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        // ASCII only: std::tolower follows the locale, and under tr_TR the
        // capital I does not lower to i, so "INF" would not be read.
        if (asciiLower(a[i]) != b[i]) return false;
    return true;
}

bool parseFloat(const char* data, size_t length, float& out) {
    if (data == nullptr || length == 0) return false;
    std::string_view t(data, length);
    size_t pos = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        pos = 1;
    }
    std::string_view rest = t.substr(pos);
    // Words first: from_chars would also take them, but without a leading "+".
    if (ieq(rest, "nan")) {
        out = negative ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (ieq(rest, "inf")) {
        out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    if (rest.empty()) return false;
    const char c = rest[0];
    // The sign is already consumed, and from_chars accepts a minus of its own; without this test
    // "+-5" would be read as -5. A lone "." passes here but fails in from_chars.
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
    float v = 0.0f;
    const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), v, std::chars_format::general);
    // Also catches numbers outside float's range, such as "1e50". Text left over after the number
    // is not an error.
    if (res.ec != std::errc()) return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace

std::string intToString(int32_t value) { return digitsOf(value); }
std::string uintToString(uint32_t value) { return digitsOf(value); }
std::string uint64ToString(uint64_t value) { return digitsOf(value); }

// Infinity and NaN come out as words, without decimals. The largest finite float needs 39 digits
// before the point, so the buffer has ample room.
std::string floatToString(float value) {
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (res.ec != std::errc()) return "0.0000";
    return std::string(buf, res.ptr);
}

std::string ipToString(const sockaddr_in& addr) {
    char buf[INET_ADDRSTRLEN] = {0};
    // Gives an empty string if the address cannot be formatted; endpointToString would then start
    // with the colon.
    if (inet_ntop(AF_INET, &addr.sin_addr, buf, sizeof buf) == nullptr) return {};
    return buf;
}

std::string portToString(const sockaddr_in& addr) { return intToString(ntohs(addr.sin_port)); }

std::string endpointToString(const sockaddr_in& addr) { return ipToString(addr) + ":" + portToString(addr); }

std::string rangeToString(const char* data, size_t length) {
    // A null pointer gives an empty string whatever the length says. Otherwise exactly length
    // bytes are copied, zero bytes included.
    if (data == nullptr) return {};
    return std::string(data, length);
}

std::string padLeft(const char* data, size_t length, char fill, size_t width) {
    std::string text = rangeToString(data, length);
    // Width counts bytes, not characters, and text that is already wide enough is never cut. "7"
    // with fill '0' and width 3 becomes "007".
    if (text.size() < width) text.insert(0, width - text.size(), fill);
    return text;
}

std::string padRight(const char* data, size_t length, char fill, size_t width) {
    std::string text = rangeToString(data, length);
    if (text.size() < width) text.append(width - text.size(), fill);
    return text;
}

// The set is a list of single characters, not a suffix: "ab \n" with the set " \n" gives "ab".
// Text made up only of such characters gives an empty string.
std::string trimRight(const std::string& text, const std::string& set) {
    const size_t last = text.find_last_not_of(set);
    if (last == std::string::npos) return {};
    return text.substr(0, last + 1);
}

namespace {
template <class S>
S replaceAllImpl(const S& pattern, const S& replacement, const S& text) {
    // An empty pattern would match at the same position for ever, as from would never advance.
    if (pattern.empty() || pattern.size() > text.size()) return text;
    S out;
    out.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t hit = text.find(pattern, from);
        if (hit == S::npos) break;
        out.append(text, from, hit - from);
        out.append(replacement);
        // The search goes on behind the match in the source text, so inserted text is never
        // searched again. Replacing "aa" by "a" in "aaaa" gives "aa", and a replacement that
        // contains the pattern cannot loop.
        from = hit + pattern.size();
    }
    out.append(text, from, S::npos);
    return out;
}
}  // namespace

std::string replaceAll(const std::string& pattern, const std::string& replacement, const std::string& text) {
    return replaceAllImpl(pattern, replacement, text);
}

std::u16string replaceAll(const std::u16string& pattern, const std::u16string& replacement, const std::u16string& text) {
    return replaceAllImpl(pattern, replacement, text);
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters are all 0x80 or above and
// pass through intact.
std::string toUpperCopy(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isValidUtf8(std::string_view text) {
    uint32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = decodeUtf8(text, pos, cp);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

uint64_t utf8Length(std::string_view text) {
    uint64_t count = 0;
    uint32_t cp;
    for (size_t pos = 0; pos < text.size(); ++count) {
        const size_t n = decodeUtf8(text, pos, cp);
        if (n == 0) {
            warn("Invalid UTF-8 string passed to function, returning bytes as size");
            // The characters counted so far are dropped, so the result covers the whole text in
            // one unit, bytes.
            return text.size();
        }
        pos += n;
    }
    return count;
}

std::u16string utf8ToUcs2(std::string_view text) {
    std::u16string out;
    // Every UTF-16 unit pushed uses up at least one byte of input, so this reservation always
    // suffices.
    out.reserve(text.size());
    uint32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = decodeUtf8(text, pos, cp);
        if (n == 0) {
            warn("Invalid UTF-8 string passed to function, returning as-is");
            return out;
        }
        if (cp > 0xFFFF)
            warn("Character outside of BMP detected, skipping...");
        else
            out.push_back(static_cast<char16_t>(cp));
        pos += n;
    }
    return out;
}

std::string utf8ToHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    uint32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = decodeUtf8(text, pos, cp);
        if (n == 0) {
            warn("Invalid UTF-8 string passed to function, returning as-is");
            // Drops the partly converted output, so the caller never gets a mix of entities and
            // raw bytes.
            return std::string(text);
        }
        if (n == 1) {
            out.push_back(text[pos]);
        } else {
            out += "&#";
            // Decimal code point: U+00E9 becomes "&#233;". The highest one, 0x10FFFF, fits int32_t
            // easily.
            out += intToString(static_cast<int32_t>(cp));
            out += ';';
        }
        pos += n;
    }
    return out;
}

std::u16string utf8ToWide(std::string_view text, uint32_t& errorOut) {
    std::u16string out;
    uint32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = decodeUtf8(text, pos, cp);
        if (n == 0) {
            errorOut = ERROR_invalid_file_name;
            return {};
        }
        if (cp > 0xFFFF) {
            // Splits the 20 bits left over 0x10000 into a surrogate pair. U+1F600 leaves 0xF600,
            // whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        pos += n;
    }
    errorOut = 0;
    return out;
}

std::string wideToUtf8(std::u16string_view text, uint32_t& errorOut) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed directly by a low one; the size test comes first
            // so that the next unit is not read past the end.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                errorOut = ERROR_invalid_file_name;
                return {};
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low surrogate just used; otherwise the next round would reject it as a
            // stray one.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            errorOut = ERROR_invalid_file_name;
            return {};
        }
        if (cp == 0) break;  // the result ends at the first zero, as a C string would
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    errorOut = 0;
    return out;
}

uint64_t stringToUInt64(const char* data, size_t length, bool& failed) {
    // Only the exact text "-1" is taken this way; other negative numbers fail in parseUnsigned,
    // because '-' is not a digit.
    if (data != nullptr && length == 2 && data[0] == '-' && data[1] == '1') {
        failed = false;
        return std::numeric_limits<uint64_t>::max();
    }
    return parseUnsigned<uint64_t>(data, length, failed);
}

uint32_t stringToUInt(const char* data, size_t length, bool& failed) {
    return parseUnsigned<uint32_t>(data, length, failed);
}

uint16_t stringToUShort(const char* data, size_t length, bool& failed) {
    return parseUnsigned<uint16_t>(data, length, failed);
}

int32_t stringToIntChecked(const char* data, size_t length, bool& failed) {
    int32_t v = 0;
    failed = !parseInt32(data, length, v);
    return failed ? 0 : v;
}

// The 0 for a failure looks the same as a parsed "0"; callers that must tell them apart use
// stringToIntChecked.
int32_t stringToInt(const char* data, size_t length) {
    if (data == nullptr || length == 0) return 0;
    int32_t v = 0;
    if (parseInt32(data, length, v)) return v;
    // ERROR, not CRITICAL: callers hand in text from users and servers.
    logMessage("stringToInt() failed with: " + std::string(data, length), LogLevel_ERROR, kChannel, 0);
    return 0;
}

float stringToFloatChecked(const char* data, size_t length, bool& failed) {
    float v = 0.0f;
    failed = !parseFloat(data, length, v);
    return failed ? 0.0f : v;
}

float stringToFloat(const char* data, size_t length) {
    if (data == nullptr || length == 0) return 0.0f;
    float v = 0.0f;
    if (parseFloat(data, length, v)) return v;
    logMessage("stringToFloat() failed with: " + std::string(data, length), LogLevel_ERROR, kChannel, 0);
    return 0.0f;
}
