// Each form of the escaping code (byte at a time, sixteen and thirty-two
// bytes at a time) forced in turn and checked against a byte-at-a-time form
// of the rules: texts around the block sizes, a member at every offset of a
// block, high bytes beside members, and the writer's append contract.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/commandtext.h"
#include "commandtextreference.h"

namespace {

using namespace std::string_literals;

using commandtextreference::referenceEscape;

std::string referenceUnescape(const std::string& text) {
    static const std::string from = "abfnprstv";
    static const std::string to = "\a\b\f\n|\r \t\v";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break;
        const char next = text[++i];
        if (static_cast<unsigned char>(next) >= 0x80) continue;
        const size_t k = from.find(next);
        out += k == std::string::npos ? next : to[k];
    }
    return out;
}

const char kMembers[] = "\\/ |\a\b\f\n\r\t\v";

class CommandTextPaths : public ::testing::TestWithParam<CommandTextPath> {
protected:
    void SetUp() override {
        if (!forceCommandTextPathForTesting(GetParam())) GTEST_SKIP() << "this processor cannot run that form";
    }
    void TearDown() override { forceCommandTextPathForTesting(CommandTextPath::Best); }

    // Both escapers and the unescaper against the reference, and the round
    // trip.
    static void checkText(const std::string& text) {
        const std::string escaped = referenceEscape(text);
        EXPECT_EQ(escapeCommandText(text), escaped);
        std::string scratch = "pre:";
        const std::string& into = escapeCommandTextInto(text, scratch);
        if (escaped == text) {
            EXPECT_EQ(&into, &text);
            EXPECT_EQ(scratch, "pre:");
        } else {
            EXPECT_EQ(&into, &scratch);
            EXPECT_EQ(scratch, "pre:" + escaped);
            EXPECT_GE(scratch.capacity(), 4 + 2 * text.size());
        }
        EXPECT_EQ(unescapeCommandText(escaped), text);
        EXPECT_EQ(unescapeCommandText(text), referenceUnescape(text));
        // The buffer forms in buffers of exactly the promised room, so that
        // a write past it is reported by the address checker.
        std::vector<char> escapeBuffer(2 * text.size());
        EXPECT_EQ(std::string(escapeBuffer.data(), escapeCommandTextTo(text, escapeBuffer.data())), escaped);
        std::vector<char> unescapeBuffer(escaped.size());
        EXPECT_EQ(std::string(unescapeBuffer.data(), unescapeCommandTextTo(escaped, unescapeBuffer.data())), text);
        std::vector<char> rawBuffer(text.size());
        EXPECT_EQ(std::string(rawBuffer.data(), unescapeCommandTextTo(text, rawBuffer.data())), referenceUnescape(text));
    }
};

TEST_P(CommandTextPaths, EveryMemberAloneAndAmongOtherBytes) {
    const std::vector<std::string> texts = {
        "", "plain", "a b|c/d\\e", "line\nwith\ttab", "\0z\x80\xff\xe4"s, "  ", "x\x1b\x7f\"",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        checkText(t);
    }
    for (size_t m = 0; m + 1 < sizeof kMembers; ++m) {
        SCOPED_TRACE(m);
        checkText(std::string(1, kMembers[m]));
        checkText(std::string(40, kMembers[m]));
    }
}

// Lengths just below, at and above one and two blocks, and a long text; each
// plain, all members, and with members at its first and last byte.
TEST_P(CommandTextPaths, LengthsAroundTheBlockSizes) {
    for (size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 95u, 96u, 97u, 127u, 128u, 129u, 4096u}) {
        SCOPED_TRACE(length);
        std::string plain(length, 'q');
        checkText(plain);
        std::string members(length, ' ');
        for (size_t i = 0; i < length; ++i) members[i] = kMembers[i % (sizeof kMembers - 1)];
        checkText(members);
        std::string ends = plain;
        ends.front() = '|';
        ends.back() = '\\';
        checkText(ends);
    }
}

// One member at each offset of a 32-byte block, in the first block and in
// one well inside a longer text, followed by plain text and by members.
TEST_P(CommandTextPaths, MemberAtEveryOffsetOfABlock) {
    for (size_t block : {0u, 64u}) {
        for (size_t offset = 0; offset < 32; ++offset) {
            SCOPED_TRACE(block + offset);
            std::string text(block + 160, 'k');
            text[block + offset] = kMembers[offset % (sizeof kMembers - 1)];
            checkText(text);
            text[block + offset + 1] = '\\';
            text[block + offset + 2] = '/';
            checkText(text);
        }
    }
}

// Two members at every pair of offsets of a 32-byte block (both in one
// half of sixteen, or one in each), and three in one half: every placement
// of up to two members in sixteen bytes is spread differently from the
// denser ones. The block is the first of the text and one well inside it,
// with plain text, a high byte or a member on either side.
TEST_P(CommandTextPaths, MembersAtEveryPairOfOffsetsOfABlock) {
    for (size_t block : {0u, 64u}) {
        for (size_t a = 0; a < 32; ++a) {
            for (size_t b = a + 1; b < 32; ++b) {
                SCOPED_TRACE(std::to_string(block) + ":" + std::to_string(a) + "," + std::to_string(b));
                std::string text(block + 96, 'k');
                text[block + a] = kMembers[a % (sizeof kMembers - 1)];
                text[block + b] = kMembers[(b + 3) % (sizeof kMembers - 1)];
                checkText(text);
                if (block > 0) {
                    text[block - 1] = static_cast<char>(0xE4);
                    text[block + 32] = '|';
                    checkText(text);
                }
                const size_t third = (b + 5) % 16 + (a < 16 ? 0 : 16);
                if (third != a && third != b) {
                    text[block + third] = '\\';
                    checkText(text);
                }
            }
        }
    }
}

// Runs of one to seventy backslashes ending just before, at and just after
// the 32-, 64-, 96- and 128-byte boundaries, followed by an escape letter, a
// high byte (dropped with an escaping backslash) or the end of the text (a
// trailing lone backslash is dropped): which backslash escapes which byte
// depends on the run's length and where it started, across blocks.
TEST_P(CommandTextPaths, BackslashRunsOfEveryLengthAtBlockEdges) {
    for (size_t run = 1; run <= 70; ++run) {
        for (size_t boundary : {32u, 64u, 96u, 128u}) {
            for (size_t shift = 0; shift < 3; ++shift) {
                const size_t end = boundary + shift;  // first byte after the run
                if (end < run) continue;
                for (int after = 0; after < 3; ++after) {
                    SCOPED_TRACE(std::to_string(run) + "/" + std::to_string(end) + "/" + std::to_string(after));
                    std::string text(end + 40, 't');
                    for (size_t j = end - run; j < end; ++j) text[j] = '\\';
                    if (after == 0) text[end] = 'n';
                    if (after == 1) text[end] = static_cast<char>(0xE4);
                    if (after == 2) text.resize(end);
                    checkText(text);
                }
            }
        }
    }
}

// Bytes 0x80..0xFF beside members and after backslashes: never escaped, and
// a backslash before one drops both when unescaped.
TEST_P(CommandTextPaths, HighBytesNextToMembers) {
    std::string text;
    for (int b = 0x80; b <= 0xFF; ++b) {
        text += static_cast<char>(b);
        text += kMembers[b % (sizeof kMembers - 1)];
        text += static_cast<char>(b);
        text += '\\';
    }
    checkText(text);
    checkText(text.substr(1));
    checkText(text.substr(3));
}

// A fixed generator over an alphabet rich in members, escape letters and
// high bytes, at every length up to a few blocks.
TEST_P(CommandTextPaths, GeneratedTextsAtEveryLength) {
    static const char alphabet[] = "ab\\\\\\/ |\a\n\t\vsnp\x80\xff=z";
    uint32_t state = 7;
    for (size_t length = 0; length < 200; ++length) {
        std::string text(length, 'x');
        for (auto& c : text) {
            state = state * 1103515245u + 12345u;
            c = alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        SCOPED_TRACE(length);
        checkText(text);
    }
}

// Texts starting at every offset of a 32-byte block and ending at the end of
// their allocation (so that a load past the text is reported by the address
// checker), with runs of one to five backslashes placed across the 16-, 32-
// and 64-byte boundaries: an odd run escapes the byte after it, which may
// lie in the next block. Each text is escaped and unescaped as it is, and
// its escaped form unescaped.
TEST_P(CommandTextPaths, UnalignedStartsAndBackslashRunsAcrossBlocks) {
    for (size_t offset = 0; offset < 32; ++offset) {
        for (size_t run = 1; run <= 5; ++run) {
            for (size_t boundary : {16u, 32u, 64u, 96u}) {
                std::string text(130, 'n');
                for (size_t j = 0; j < run; ++j) text[boundary - run / 2 + j] = '\\';
                // After the run an escape letter, or at one boundary a high
                // byte (dropped with an escaping backslash).
                text[boundary - run / 2 + run] = boundary == 64 ? static_cast<char>(0xE4) : 'n';
                text[boundary - 1 - run] = static_cast<char>(0xE4);
                SCOPED_TRACE(std::to_string(offset) + "/" + std::to_string(run) + "/" + std::to_string(boundary));
                const std::string escaped = referenceEscape(text);
                for (const std::string* input : {static_cast<const std::string*>(&text), &escaped}) {
                    std::vector<char> storage(offset + input->size());
                    std::copy(input->begin(), input->end(), storage.begin() + static_cast<std::ptrdiff_t>(offset));
                    const std::string_view view(storage.data() + offset, input->size());
                    EXPECT_EQ(escapeCommandText(view), referenceEscape(*input));
                    std::vector<char> escapeBuffer(2 * view.size());
                    EXPECT_EQ(std::string(escapeBuffer.data(), escapeCommandTextTo(view, escapeBuffer.data())),
                              referenceEscape(*input));
                    std::vector<char> unescapeBuffer(view.size());
                    EXPECT_EQ(std::string(unescapeBuffer.data(), unescapeCommandTextTo(view, unescapeBuffer.data())),
                              referenceUnescape(*input));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CommandText, CommandTextPaths,
                         ::testing::Values(CommandTextPath::Scalar, CommandTextPath::SSE2, CommandTextPath::AVX2),
                         [](const ::testing::TestParamInfo<CommandTextPath>& i) {
                             switch (i.param) {
                                 case CommandTextPath::Scalar: return std::string("Scalar");
                                 case CommandTextPath::SSE2: return std::string("SSE2");
                                 case CommandTextPath::AVX2: return std::string("AVX2");
                                 default: return std::string("Best");
                             }
                         });

}  // namespace
