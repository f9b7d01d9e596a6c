// Escaping and unescaping of texts long enough for the chunked paths: every
// result is compared with a byte-at-a-time form of the same rules, for texts
// whose special bytes fall on every position of a chunk and across chunk
// boundaries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/commandtext.h"
#include "commandtextreference.h"

namespace {

using commandtextreference::referenceEscape;

std::string referenceUnescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break;
        const auto next = static_cast<unsigned char>(text[++i]);
        if (next >= 0x80) continue;
        switch (next) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'p': out += '|'; break;
            case 'r': out += '\r'; break;
            case 's': out += ' '; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            default: out += static_cast<char>(next);
        }
    }
    return out;
}

// Texts from a fixed generator over an alphabet rich in the bytes that
// matter: members of the escape set, backslashes, escape letters and bytes
// of 0x80 and above.
std::string randomText(uint32_t& state, size_t length) {
    static const char alphabet[] = "ab\\\\\\/ |\a\n\t\vsnp\x80\xff=z";
    std::string t(length, 'x');
    for (auto& c : t) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    return t;
}

TEST(CommandTextLong, EscapeAndUnescapeMatchTheByteRulesAtEveryLength) {
    uint32_t state = 7;
    for (size_t length = 0; length <= 160; ++length) {
        for (int round = 0; round < 20; ++round) {
            const std::string text = randomText(state, length);
            const std::string escaped = escapeCommandText(text);
            ASSERT_EQ(escaped, referenceEscape(text)) << "length " << length;
            ASSERT_EQ(unescapeCommandText(escaped), text) << "length " << length;
            ASSERT_EQ(unescapeCommandText(text), referenceUnescape(text)) << "length " << length;
            std::string scratch = "kept:";
            const std::string& into = escapeCommandTextInto(text, scratch);
            ASSERT_EQ(into, escaped == text ? text : "kept:" + escaped);
        }
    }
}

TEST(CommandTextLong, BackslashesOnChunkBoundaries) {
    // A backslash as the last byte of a chunk escapes the first byte of the
    // next one; a doubled backslash there must not start a second escape.
    for (size_t at = 0; at < 70; ++at) {
        for (const char* tail : {"\\", "\\\\", "\\\\\\", "\\s", "\\\x80", "\\\\s"}) {
            std::string text(at, 'q');
            text += tail;
            text += std::string(40, 'r');
            ASSERT_EQ(unescapeCommandText(text), referenceUnescape(text)) << "at " << at << " tail " << tail;
            std::string ending(at, 'q');
            ending += tail;  // the text ends right after
            ASSERT_EQ(unescapeCommandText(ending), referenceUnescape(ending)) << "at " << at << " tail " << tail;
        }
    }
}

TEST(CommandTextLong, LongTextsPastThePerThreadBuffer) {
    uint32_t state = 99;
    const std::string text = randomText(state, 200000);
    const std::string escaped = escapeCommandText(text);
    EXPECT_EQ(escaped, referenceEscape(text));
    EXPECT_EQ(unescapeCommandText(escaped), text);
    std::string into;
    unescapeCommandTextInto(escaped, into);
    EXPECT_EQ(into, text);
}

}  // namespace
