// The reader on texts long enough for its 64-byte scanning: records and
// parameters are compared with a byte-at-a-time form of the tokenizing rules
// for texts whose separators fall on every position of a block.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/parameter/parameterparser.h"

namespace {

// A parameter as the reader shows it ("a=" and "a" both read as an empty
// value) and the record it belongs to.
struct Token {
    std::string name;
    std::string value;
    size_t record;
    bool operator==(const Token& o) const { return name == o.name && value == o.value && record == o.record; }
};

bool outer(char c) { return c == '\r' || c == '\n' || c == ' '; }

// The tokenizing rules, one byte at a time.
std::vector<Token> referenceTokens(const std::string& t, size_t& records) {
    std::vector<Token> out;
    records = 0;
    size_t pos = 0, end = t.size();
    while (pos < end && outer(t[pos])) ++pos;
    while (end > pos && (outer(t[end - 1]) || t[end - 1] == '|')) --end;
    bool due = true;
    bool open = false;
    while (pos < end) {
        while (pos < end && (t[pos] == ' ' || t[pos] == '|')) ++pos;
        if (pos >= end) break;
        if (due) {
            due = false;
            open = true;
        }
        Token k{"", "", records};
        while (pos < end && t[pos] != ' ' && t[pos] != '|' && t[pos] != '=') k.name += t[pos++];
        if (pos < end && t[pos] == '=') {
            ++pos;
            while (pos < end && t[pos] != ' ' && t[pos] != '|') k.value += t[pos++];
        }
        out.push_back(k);
        if (pos < end && t[pos] == '|') {
            ++records;
            due = true;
            open = false;
        }
    }
    if (open) ++records;
    return out;
}

std::vector<Token> parsedTokens(const std::string& text, size_t& records) {
    bool ok = false;
    ParameterParser parser(text, ok);
    EXPECT_TRUE(ok);
    std::vector<Token> out;
    ParameterPieces pieces(parser);
    records = pieces.size();
    size_t record = 0;
    while (ParameterParser* piece = pieces.next()) {
        for (uint64_t i = 0; i < piece->getParamCount(); ++i) {
            out.push_back({std::string(piece->getParamByIndex(i)), std::string(piece->getRawValueByIndex(i)), record});
        }
        ++record;
    }
    return out;
}

std::string randomCommand(uint32_t& state, size_t length) {
    static const char alphabet[] = "abc==  ||\r\nxyz0";
    std::string t(length, 'x');
    for (auto& c : t) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    return t;
}

TEST(ParameterParserBlocks, RecordsAndParametersMatchTheByteRulesAtEveryLength) {
    uint32_t state = 3;
    for (size_t length = 1; length <= 300; ++length) {
        for (int round = 0; round < 12; ++round) {
            const std::string text = randomCommand(state, length);
            size_t wantRecords = 0, gotRecords = 0;
            const std::vector<Token> want = referenceTokens(text, wantRecords);
            const std::vector<Token> got = parsedTokens(text, gotRecords);
            ASSERT_EQ(gotRecords, wantRecords) << "text \"" << text << "\"";
            ASSERT_EQ(got, want) << "text \"" << text << "\"";
        }
    }
}

// Parses one after another on a thread reuse their buffers: texts growing
// and shrinking across the sizes kept in a block of their own, with far more
// parameters and records than a list command's (their lists outgrow the room
// kept for them), still read by the byte rules; a record's parser kept from
// an earlier parse still reads its own names and values.
TEST(ParameterParserBlocks, ReusedBuffersFollowTheByteRulesAcrossSizes) {
    uint32_t state = 11;
    ParameterParser kept;
    std::vector<Token> keptWant;
    for (size_t length : {size_t{300}, size_t{1200000}, size_t{200}, size_t{2500000}, size_t{1300000}, size_t{40}}) {
        SCOPED_TRACE(length);
        const std::string text = randomCommand(state, length);
        size_t wantRecords = 0, gotRecords = 0;
        const std::vector<Token> want = referenceTokens(text, wantRecords);
        const std::vector<Token> got = parsedTokens(text, gotRecords);
        ASSERT_EQ(gotRecords, wantRecords);
        ASSERT_EQ(got, want);
        if (length == 1200000) {
            bool ok = false;
            ParameterParser parser(text, ok);
            ASSERT_TRUE(ok);
            ParameterPieces pieces(parser);
            for (size_t i = 0; i < 3; ++i) ASSERT_NE(pieces.next(), nullptr);
            kept = *pieces.next();
            for (const Token& t : want)
                if (t.record == 3) keptWant.push_back({t.name, t.value, 0});
        }
    }
    ASSERT_FALSE(keptWant.empty());
    ASSERT_EQ(kept.getParamCount(), keptWant.size());
    for (uint64_t i = 0; i < kept.getParamCount(); ++i) {
        EXPECT_EQ(kept.getParamByIndex(i), keptWant[i].name);
        EXPECT_EQ(kept.getRawValueByIndex(i), keptWant[i].value);
    }
}

// The records' parsers of one parse: two sets of them at once, a set that
// outlives its whole-text parser and the later parses on the thread, and
// sets with more records than a list command's, each read the records by the
// byte rules.
TEST(ParameterParserBlocks, RecordParsersOfOneParseStayIndependent) {
    uint32_t state = 5;
    auto tokensOf = [](ParameterPieces& pieces) {
        std::vector<Token> out;
        size_t record = 0;
        while (ParameterParser* piece = pieces.next()) {
            for (uint64_t i = 0; i < piece->getParamCount(); ++i) {
                out.push_back(
                    {std::string(piece->getParamByIndex(i)), std::string(piece->getRawValueByIndex(i)), record});
            }
            ++record;
        }
        return out;
    };
    for (size_t length : {size_t{60}, size_t{5000}, size_t{1100000}}) {
        SCOPED_TRACE(length);
        const std::string text = randomCommand(state, length);
        size_t records = 0;
        const std::vector<Token> want = referenceTokens(text, records);
        std::unique_ptr<ParameterPieces> outliving;
        {
            bool ok = false;
            ParameterParser parser(text, ok);
            ASSERT_TRUE(ok);
            ParameterPieces first(parser);
            ParameterPieces second(parser);
            outliving = std::make_unique<ParameterPieces>(parser);
            EXPECT_EQ(first.size(), records);
            EXPECT_EQ(tokensOf(second), want);
            EXPECT_EQ(tokensOf(first), want);
        }
        for (int i = 0; i < 2; ++i) {
            bool ok = false;
            ParameterParser later(randomCommand(state, length), ok);
            ASSERT_TRUE(ok);
            ParameterPieces laterPieces(later);
        }
        EXPECT_EQ(tokensOf(*outliving), want);
    }
}

TEST(ParameterParserBlocks, ZeroByteAnywhereFailsTheParse) {
    for (size_t at = 0; at < 130; ++at) {
        std::string text = "name " + std::string(140, 'k');
        for (size_t i = 5; i < text.size(); i += 9) text[i] = (i % 2) ? '=' : ' ';
        text[at] = '\0';
        bool ok = true;
        ParameterParser parser(std::string_view(text.data(), text.size()), ok);
        // A zero byte is neither a separator nor trimmed: wherever it stands
        // it lies inside a name or a value.
        EXPECT_FALSE(ok) << "zero at " << at;
    }
}

}  // namespace
