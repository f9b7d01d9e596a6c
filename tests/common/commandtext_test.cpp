#include "common/commandtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct EscapeCase {
    std::string plain;
    std::string escaped;
};

// Every member of the escape set, alone and among other bytes.
const std::vector<EscapeCase> kEscapes = {
    {"\\", "\\\\"}, {"/", "\\/"}, {" ", "\\s"}, {"|", "\\p"}, {"\a", "\\a"}, {"\b", "\\b"},
    {"\f", "\\f"},  {"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"}, {"\v", "\\v"},
    {"a b|c/d\\e", "a\\sb\\pc\\/d\\\\e"},
    {"line\nwith\ttab", "line\\nwith\\ttab"},
    {"", ""},
    {"plain", "plain"},
    {"\0z\x80\xff\xe4"s, "\0z\x80\xff\xe4"s},  // zero byte and high bytes pass unchanged
    {"  ", "\\s\\s"},
    {"x\x1b\x7f\"", "x\x1b\x7f\""},  // other control characters and the quote are not escaped
};

// The tables run once for each form of the escaping code (byte at a time,
// sixteen and thirty-two bytes at a time) that this processor can run.
class CommandTextTables : public ::testing::TestWithParam<CommandTextPath> {
protected:
    void SetUp() override {
        if (!forceCommandTextPathForTesting(GetParam())) GTEST_SKIP() << "this processor cannot run that form";
    }
    void TearDown() override { forceCommandTextPathForTesting(CommandTextPath::Best); }
};

TEST_P(CommandTextTables, EscapeTable) {
    for (const auto& c : kEscapes) {
        EXPECT_EQ(escapeCommandText(c.plain), c.escaped) << c.escaped;
        std::string scratch;
        EXPECT_EQ(escapeCommandTextInto(c.plain, scratch), c.escaped) << c.escaped;
        EXPECT_EQ(unescapeCommandText(c.escaped), c.plain) << c.escaped;
        // The same row inside a longer text, so that the block forms meet
        // it within a block and across a block's edge, not only in the
        // byte-at-a-time tail.
        for (size_t lead : {0u, 31u, 45u, 64u}) {
            const std::string before(lead, 'q');
            const std::string after(80, 'z');
            EXPECT_EQ(escapeCommandText(before + c.plain + after), before + c.escaped + after) << c.escaped;
            EXPECT_EQ(unescapeCommandText(before + c.escaped + after), before + c.plain + after) << c.escaped;
        }
    }
}

TEST_P(CommandTextTables, EscapeIntoReturnsInputWhenNothingToEscape) {
    const std::string plain = "plain";
    std::string scratch;
    const std::string& r = escapeCommandTextInto(plain, scratch);
    EXPECT_EQ(&r, &plain);
    EXPECT_TRUE(scratch.empty());

    const std::string empty;
    EXPECT_EQ(&escapeCommandTextInto(empty, scratch), &empty);

    const std::string two = "two words";
    const std::string& r2 = escapeCommandTextInto(two, scratch);
    EXPECT_EQ(&r2, &scratch);
    EXPECT_EQ(scratch, "two\\swords");

    std::string prefilled = "pre:";
    EXPECT_EQ(escapeCommandTextInto(two, prefilled), "pre:two\\swords");  // appends, does not clear
}

TEST_P(CommandTextTables, UnescapeMalformedAndOddSequences) {
    const std::vector<EscapeCase> cases = {
        // {expected plain, escaped input}
        {" |/\\", "\\s\\p\\/\\\\"},
        {"abc", "abc\\"},           // trailing lone backslash dropped
        {"", "\\"},
        {"x", "\\x"},               // unknown escape stands for itself
        {"q", "\\q"},
        {"S", "\\S"},               // only the lower-case letters are special
        {"N", "\\N"},
        {"\"", "\\\""},
        {"ab", "a\\\xE4" "b"},      // backslash + high byte: both dropped
        {"a", "a\\\x80"},
        {"\\s", "\\\\s"},           // escaped backslash then a plain s
        {"\0"s, "\\\0"s},           // backslash + zero byte yields the zero byte
        {"a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unescapeCommandText(c.escaped.data(), c.escaped.size()), c.plain) << c.escaped;
        // Inside a longer text (see EscapeTable). A text after a trailing
        // lone backslash would make it an escape, so those rows only get
        // text before them (with one that ends in an escaped backslash too).
        const bool endsWithBackslash = c.escaped.size() > c.plain.size() && c.escaped.back() == '\\';
        for (size_t lead : {31u, 45u, 64u, 100u}) {
            const std::string before(lead, 'q');
            const std::string after = endsWithBackslash ? std::string() : std::string(80, 'z');
            EXPECT_EQ(unescapeCommandText(before + c.escaped + after), before + c.plain + after) << c.escaped;
        }
    }
    EXPECT_EQ(unescapeCommandText(nullptr, 0), "");
}

TEST_P(CommandTextTables, UnescapeRangeStopsAtLength) {
    const char text[] = "ab\\sX";
    EXPECT_EQ(unescapeCommandText(text, 3), "ab");  // the backslash is the last byte of the range
    EXPECT_EQ(unescapeCommandText(text, 4), "ab ");
}

INSTANTIATE_TEST_SUITE_P(CommandText, CommandTextTables,
                         ::testing::Values(CommandTextPath::Best, CommandTextPath::Scalar, CommandTextPath::SSE2,
                                           CommandTextPath::AVX2),
                         [](const ::testing::TestParamInfo<CommandTextPath>& i) {
                             switch (i.param) {
                                 case CommandTextPath::Scalar: return std::string("Scalar");
                                 case CommandTextPath::SSE2: return std::string("SSE2");
                                 case CommandTextPath::AVX2: return std::string("AVX2");
                                 default: return std::string("Best");
                             }
                         });

TEST(CommandText, PopPathSegment) {
    struct Case {
        std::string path;
        std::string level;
        std::string rest;
    };
    const std::vector<Case> cases = {
        {"Lobby/Sub\\/Channel", "Lobby", "Sub\\/Channel"},
        {"Sub\\/Channel", "Sub/Channel", ""},
        {"a/", "a", ""},
        {"/x", "", "x"},
        {"", "", ""},
        {"\\\\/x", "\\", "x"},             // escaped backslash does not hide the slash
        {"a\\s b/c", "a  b", "c"},
        {"q\\\"/r", "q\"", "r"},          // backslash-quote skips both bytes
        {"a\\x/b", "ax", "b"},            // other escapes skip only the backslash
        {"a\\", "a", ""},
        {"one/two/three", "one", "two/three"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(popPathSegment(path), c.level) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
}

TEST(CommandText, RoundTripEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    const std::string escaped = escapeCommandText(all);
    EXPECT_EQ(escaped.find(' '), std::string::npos);
    EXPECT_EQ(escaped.find('|'), std::string::npos);
    EXPECT_EQ(escaped.find('/'), escaped.find("\\/") + 1);
    EXPECT_EQ(unescapeCommandText(escaped), all);
}

}  // namespace
