#include "common/variableconversions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
constexpr double kTwo31 = 2147483648.0;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithWord(std::string_view text, size_t pos, std::string_view word) {
    if (text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lower(text[pos + i]) != word[i]) return false;
    }
    return true;
}

int64_t truncToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kTwo63) return std::numeric_limits<int64_t>::max();
    if (v < -kTwo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
}  // namespace

double stringToDoubleChecked(std::string_view text, bool& failed) {
    failed = false;
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Words first: nan, nan(...), infinity, inf.
    if (startsWithWord(text, pos, "nan")) {
        double v = std::numeric_limits<double>::quiet_NaN();
        return negative ? -v : v;
    }
    if (startsWithWord(text, pos, "inf")) {
        double v = std::numeric_limits<double>::infinity();
        return negative ? -v : v;
    }
    // Digits with an optional point and fraction (not both sides empty).
    size_t start = pos;
    size_t intDigits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        ++pos;
        ++intDigits;
    }
    size_t fracDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        size_t p = pos + 1;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            ++p;
            ++fracDigits;
        }
        if (intDigits + fracDigits > 0) pos = p;
    }
    if (intDigits + fracDigits == 0) {
        failed = true;
        return 0.0;
    }
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t p = pos + 1;
        bool expNeg = false;
        if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
            expNeg = text[p] == '-';
            ++p;
        }
        size_t expDigits = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            ++p;
            ++expDigits;
        }
        if (expDigits > 0) {
            pos = p;
            negativeExponent = expNeg;
        }
    }
    double v = 0.0;
    auto result = std::from_chars(text.data() + start, text.data() + pos, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        v = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        failed = true;
        return 0.0;
    }
    return negative ? -v : v;
}

uint64_t doubleToUInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= kTwo64) return std::numeric_limits<uint64_t>::max();
    if (value >= kTwo63) return static_cast<uint64_t>(value - kTwo63) + (uint64_t{1} << 63);
    if (value < 0.0) return static_cast<uint64_t>(truncToInt64(value));
    return static_cast<uint64_t>(value);
}

int32_t doubleToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= kTwo31) return std::numeric_limits<int32_t>::max();
    if (value <= -kTwo31 - 1.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t doubleToUInt32Bits(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(truncToInt64(value)));
}
