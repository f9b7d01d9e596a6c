/*
 * Checks the text helpers against tables of inputs and expected results: number formatting and
 * parsing, padding, trimming, replacement, and UTF-8 checks and conversions. The tests share a
 * fixture that counts critical log lines through a handler and fails at teardown if there was one.
 * Checked parsers report through a bool that the table loops set to the wrong answer first, so a
 * parser that forgets to write it is caught. Tests of the logging helpers hold a CaptureSink and
 * look at the lines it collected. A derived fixture repeats number cases under other locales.
 */
#include "common/stringhelp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "tests/common/log/capturesink.h"
#include "tests/common/testlocale.h"

namespace {

using namespace std::string_literals;

class StringHelpTest : public ::testing::Test {
protected:
    void SetUp() override { setLogCriticalHandlerForTesting([this] { ++criticals; }); }
    void TearDown() override {
        // The handler captures this fixture, so it has to be removed before the fixture is
        // destroyed; a later critical line would otherwise write through a dangling pointer.
        setLogCriticalHandlerForTesting({});
        EXPECT_EQ(criticals, 0) << "bad input must never reach a process-ending line";
    }
    int criticals = 0;
};

TEST_F(StringHelpTest, NumbersToText) {
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-40), "-40");
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign would have a wider type.
    EXPECT_EQ(intToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(intToString(2147483647), "2147483647");
    EXPECT_EQ(uintToString(4294967295u), "4294967295");
    EXPECT_EQ(uint64ToString(0), "0");
    EXPECT_EQ(uint64ToString(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(floatToString(16000.0f), "16000.0000");
    EXPECT_EQ(floatToString(-20.0f), "-20.0000");
    EXPECT_EQ(floatToString(0.0f), "0.0000");
    EXPECT_EQ(floatToString(1.5f), "1.5000");
    // 1e20f is stored as the nearest float, 100000002004087734272. The text shows that exact value
    // with four decimals and no exponent, so large floats give long strings.
    EXPECT_EQ(floatToString(1e20f), "100000002004087734272.0000");
}

TEST_F(StringHelpTest, Endpoints) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Ports are kept in network byte order. 9987 is 0x2703, so code that forgot to swap it back on
    // a little-endian machine would print 0x0327, which is 807.
    a.sin_port = htons(9987);
    inet_pton(AF_INET, "192.0.2.1", &a.sin_addr);
    EXPECT_EQ(ipToString(a), "192.0.2.1");
    EXPECT_EQ(portToString(a), "9987");
    EXPECT_EQ(endpointToString(a), "192.0.2.1:9987");
    a.sin_port = htons(65535);
    EXPECT_EQ(portToString(a), "65535");
}

TEST_F(StringHelpTest, Shaping) {
    EXPECT_EQ(padLeft("7", ' ', 3), "  7");
    EXPECT_EQ(padRight("WARNING", ' ', 8), "WARNING ");
    EXPECT_EQ(padRight("CRITICAL", ' ', 8), "CRITICAL");
    // The width is a minimum: text already longer than it comes back whole and is not cut to 3
    // characters.
    EXPECT_EQ(padLeft("12345", ' ', 3), "12345");
    EXPECT_EQ(padRight("", '.', 2), "..");
    EXPECT_EQ(rangeToString(nullptr, 0), "");
    EXPECT_EQ(rangeToString("abcdef", 3), "abc");
    EXPECT_EQ(trimRight("abc  ", " "), "abc");
    EXPECT_EQ(trimRight("   ", " "), "");
    EXPECT_EQ(trimRight("", " "), "");
    EXPECT_EQ(trimRight("a b\r\n", "\r\n"), "a b");
    EXPECT_EQ(toUpperCopy("abz AZ 09 \xe4\xff"), "ABZ AZ 09 \xe4\xff");
}

TEST_F(StringHelpTest, ReplaceAll) {
    struct Case {
        // The arguments go in this order, and as they share one type a swapped call still
        // compiles. Matches are taken from left to right without overlap: aaaa holds two aa, each
        // becomes a, and the result aa is not searched again. An empty pattern leaves the text
        // unchanged.
        std::string pattern, replacement, text, expected;
    };
    const std::vector<Case> cases = {
        {"aa", "a", "aaaa", "aa"},
        {"", "x", "text", "text"},
        {"longer", "x", "long", "long"},
        {"a", "aa", "aba", "aabaa"},  // inserted text is not searched again
        {"\n", "\n  ", "a\nb\n", "a\n  b\n  "},
        {"ab", "", "xabyab", "xy"},
        {"x", "y", "x", "y"},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceAll(c.pattern, c.replacement, c.text), c.expected) << c.text;
    EXPECT_EQ(replaceAll(u"aa"s, u"a"s, u"aaaa"s), u"aa"s);
    EXPECT_EQ(replaceAll(u""s, u"a"s, u"b"s), u"b"s);
}

TEST_F(StringHelpTest, Utf8Validity) {
    // The rows cover overlong forms (C0 80 for U+0000), values above U+10FFFF (F4 90 80 80), a
    // continuation byte on its own, sequences cut short, and a lead byte followed by a plain
    // character (C3 28).
    const std::vector<std::string> invalid = {"\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80",
                                              "\xF5\x80\x80\x80", "\x80", "\xE2\x82", "\xC1\xBF", "a\xFF",
                                              "\xC3\x28", "\xE2\x28\xA1", "\xF0\x9F\x98"};
    for (const auto& s : invalid) EXPECT_FALSE(isValidUtf8(s)) << testing::PrintToString(s);
    // Most rows are the edges of the sequence lengths: C2 80 is U+0080, DF BF U+07FF, E0 A0 80
    // U+0800 and F4 8F BF BF U+10FFFF. ED A0 80, which encodes the surrogate U+D800, is accepted.
    // The s suffix keeps the zero byte as a string of length 1.
    const std::vector<std::string> valid = {"", "abc", "\xED\xA0\x80", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80",
                                            "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\0"s};
    for (const auto& s : valid) EXPECT_TRUE(isValidUtf8(s)) << testing::PrintToString(s);
}

TEST_F(StringHelpTest, Utf8LengthAndConversions) {
    CaptureSink sink;
    EXPECT_EQ(utf8Length("a\xE2\x82\xAC"), 2u);
    EXPECT_TRUE(sink.lines.empty());
    // C3 opens a two-byte sequence that never ends, so the result falls back to the byte count, 2,
    // with a warning.
    EXPECT_EQ(utf8Length("a\xC3"), 2u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Invalid UTF-8 string passed to function, returning bytes as size");
    EXPECT_EQ(sink.lines[0].level, LogLevel_WARNING);
    EXPECT_EQ(sink.lines[0].channel, "StringHelp");
    EXPECT_EQ(sink.lines[0].id, 0u);
    sink.lines.clear();

    EXPECT_EQ(utf8ToUcs2("a\xF0\x9F\x98\x80"), u"a");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Character outside of BMP detected, skipping...");
    sink.lines.clear();
    EXPECT_EQ(utf8ToUcs2("\xC3\xA9\xE2\x82\xAC"), u"\u00e9\u20ac");
    // The literal is split because a hex escape takes in every hex digit after it, so c and d
    // would join \xFF. The conversion keeps what came before the bad byte.
    EXPECT_EQ(utf8ToUcs2("ab\xFF" "cd"), u"ab");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Invalid UTF-8 string passed to function, returning as-is");
    sink.lines.clear();

    EXPECT_EQ(utf8ToHtmlEntities("\xC3\xA9"), "&#233;");
    EXPECT_EQ(utf8ToHtmlEntities("\xF0\x9F\x98\x80"), "&#128512;");
    EXPECT_EQ(utf8ToHtmlEntities("a<&>"), "a<&>");
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(utf8ToHtmlEntities("a\xFF"), "a\xFF");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Invalid UTF-8 string passed to function, returning as-is");

    uint32_t err = 99;
    // Unlike utf8ToUcs2, this keeps characters outside the BMP: U+1F600 becomes a surrogate pair,
    // so the result has four 16-bit units.
    EXPECT_EQ(utf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80", err), u"a\u00e9\U0001F600");
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(utf8ToWide("\xFF", err), u"");
    EXPECT_EQ(err, 0x0800u);
    EXPECT_EQ(wideToUtf8(u"a\u00e9\U0001F600", err), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(err, 0u);
    // Half of a surrogate pair has no character to encode, so the conversion fails with an empty
    // result.
    EXPECT_EQ(wideToUtf8(u"\xD800", err), "");
    EXPECT_EQ(err, 0x0800u);
}

struct UnsignedCase {
    std::string text;
    uint64_t value;
    bool failed;
};

TEST_F(StringHelpTest, UInt64Parse) {
    // -1 stands for the largest value, but -10 must not be read as -1 with a tail. Leading zeros
    // do not count towards overflow: the row with 24 digits still fits.
    const std::vector<UnsignedCase> cases = {
        {"-1", 18446744073709551615ull, false},
        {"-2", 0, true},
        {"-10", 0, true},
        {"18446744073709551615", 18446744073709551615ull, false},
        {"18446744073709551616", 0, true},  // overflow fails, never a shorter number
        {"99999999999999999999", 0, true},
        {"000018446744073709551615", 18446744073709551615ull, false},
        {"", 0, true},
        {" 1", 0, true},
        {"+1", 0, true},
        {"12abc", 12, false},
        {"0", 0, false},
        {"000", 0, false},
    };
    for (const auto& c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(stringToUInt64(c.text, failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
}

TEST_F(StringHelpTest, UIntAndUShortParse) {
    // Here -1 fails, unlike in the 64-bit parser. 4294967296 would wrap to 0 in 32 bits, which
    // equals the failure value, so the flag is what shows the overflow was noticed.
    const std::vector<UnsignedCase> u32 = {
        {"4294967295", 4294967295u, false}, {"4294967296", 0, true}, {"42949672950", 0, true},
        {"-1", 0, true},                    {"7x", 7, false},       {"", 0, true},
    };
    for (const auto& c : u32) {
        bool failed = !c.failed;
        EXPECT_EQ(stringToUInt(c.text, failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    const std::vector<UnsignedCase> u16 = {
        {"65535", 65535, false}, {"65536", 0, true}, {"70000", 0, true},   {"007", 7, false},
        {"000", 0, false},       {"x", 0, true},     {"65535 ", 65535, false}, {"0065535", 65535, false},
    };
    for (const auto& c : u16) {
        bool failed = !c.failed;
        EXPECT_EQ(stringToUShort(c.text, failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    bool failed = false;
    EXPECT_EQ(stringToUShort(nullptr, 0, failed), 0);
    EXPECT_TRUE(failed);
}

TEST_F(StringHelpTest, SignedParse) {
    struct Case {
        std::string text;
        int32_t value;
        bool failed;
    };
    // The lowest int is accepted although its magnitude is one above the highest, so a parser that
    // negates at the end needs a wider type. One sign is allowed, with a digit right after it.
    const std::vector<Case> cases = {
        {"-2147483648", -2147483647 - 1, false},
        {"2147483647", 2147483647, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"+7", 7, false},
        {"-0", 0, false},
        {"-", 0, true},
        {"+", 0, true},
        {"+-1", 0, true},
        {"--1", 0, true},
        {" 5", 0, true},
        {"-12abc", -12, false},
        {"", 0, true},
    };
    for (const auto& c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(stringToIntChecked(c.text, failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
}

TEST_F(StringHelpTest, StringToIntLogsAtErrorAndGoesOn) {
    CaptureSink sink;
    EXPECT_EQ(stringToInt("42"), 42);
    EXPECT_EQ(stringToInt(""), 0);
    EXPECT_EQ(stringToInt(nullptr, 0), 0);
    // Empty and null input give 0 without a log line. This check must come before the failing
    // calls below, which add theirs.
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(stringToInt("x1"), 0);
    EXPECT_EQ(stringToInt("99999999999"), 0);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].msg, "stringToInt() failed with: x1");
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(sink.lines[0].channel, "StringHelp");
    EXPECT_EQ(sink.lines[1].msg, "stringToInt() failed with: 99999999999");
}

TEST_F(StringHelpTest, FloatParse) {
    struct Case {
        std::string text;
        float value;
        bool failed;
    };
    // An exponent without digits is left as a tail, so 1e reads as 1. A number too large for a
    // float fails: 1e999 gives 0 and not infinity, which has to be spelled out as in INF.
    const std::vector<Case> cases = {
        {"1.5e3x", 1500.0f, false}, {".5", 0.5f, false},     {"5.", 5.0f, false},  {"-2.25", -2.25f, false},
        {"+3", 3.0f, false},        {"1E-2", 0.01f, false},  {"1e+2", 100.0f, false}, {"1e", 1.0f, false},
        {".", 0.0f, true},          {"e5", 0.0f, true},      {"-", 0.0f, true},    {"+-1", 0.0f, true},
        {" 1", 0.0f, true},         {"x", 0.0f, true},       {"1e999", 0.0f, true}, {"0", 0.0f, false},
    };
    for (const auto& c : cases) {
        bool failed = !c.failed;
        EXPECT_FLOAT_EQ(stringToFloatChecked(c.text, failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    bool failed = true;
    EXPECT_TRUE(std::isinf(stringToFloatChecked("INF", failed)));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(std::isinf(stringToFloatChecked("-Infinity", failed)));
    EXPECT_LT(stringToFloatChecked("-Infinity", failed), 0.0f);
    EXPECT_TRUE(std::isnan(stringToFloatChecked("nan", failed)));
    EXPECT_TRUE(std::isnan(stringToFloatChecked("NaN(123)", failed)));
    EXPECT_TRUE(std::isnan(stringToFloatChecked("+nan", failed)));
    EXPECT_FALSE(failed);
}

TEST_F(StringHelpTest, StringToFloatLogsAtErrorAndGoesOn) {
    CaptureSink sink;
    EXPECT_FLOAT_EQ(stringToFloat(""), 0.0f);
    EXPECT_FLOAT_EQ(stringToFloat(nullptr, 0), 0.0f);
    EXPECT_FLOAT_EQ(stringToFloat("2.5"), 2.5f);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_FLOAT_EQ(stringToFloat("."), 0.0f);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "stringToFloat() failed with: .");
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(sink.lines[0].channel, "StringHelp");
}

}  // namespace

// Numbers read and written as text do not follow the process's locale: the
// interface's application object takes it from the desktop, where de_DE
// writes a decimal comma and tr_TR lowers "I" to a dotless i.
class StringHelpUnderLocale : public StringHelpTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StringHelpUnderLocale, NumbersKeepTheirTextForm) {
    // Declared before the locale is set, so its destructor also runs when the test leaves early
    // through the skip.
    testlocale::RestoreCLocale restore;
    std::string why;
    if (!testlocale::useLocale(GetParam(), why)) GTEST_SKIP() << why;
    struct Case {
        const char* text;
        float value;  // NaN: any NaN
    };
    const Case cases[] = {
        {"INF", std::numeric_limits<float>::infinity()},
        {"-Infinity", -std::numeric_limits<float>::infinity()},
        {"iNf", std::numeric_limits<float>::infinity()},
        {"NAN", std::numeric_limits<float>::quiet_NaN()},
        {"NaN(1)", std::numeric_limits<float>::quiet_NaN()},
        {"0.250000", 0.25f},
        {"-1.5E2", -150.0f},
    };
    for (const Case& c : cases) {
        bool failed = true;
        const float v = stringToFloatChecked(c.text, failed);
        EXPECT_FALSE(failed) << c.text;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v)) << c.text;
        } else {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
    // The comma of the desktop's own form is no decimal separator here.
    bool failed = true;
    // Reading stops at the comma, so the 0 before it is the result and ,25 is an ignored tail, not
    // a failure. A parser that followed de_DE would return 0.25.
    EXPECT_FLOAT_EQ(stringToFloatChecked("0,25", failed), 0.0f);
    EXPECT_FALSE(failed);
    EXPECT_EQ(floatToString(1.5f), "1.5000");
}

INSTANTIATE_TEST_SUITE_P(Desktop, StringHelpUnderLocale, ::testing::Values("de_DE", "tr_TR"));
