// Writing command text: byte-exact forms of names, pairs, records, numbers.

#include <gtest/gtest.h>

#include <string>

#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "tests/common/testlocale.h"

namespace {

TEST(CommandBuilder, ExactTexts) {
    struct Case {
        const char* label;
        void (*build)(CommandBuilder&);
        const char* name;
        // Null for the text with a zero byte: a C string would end there, so the loop compares
        // that case with an explicit length.
        const char* expected;
    };
    const Case cases[] = {
        {"escaped value", [](CommandBuilder& b) { b.add("client_nickname", "a b"); }, "clientupdate",
         "clientupdate client_nickname=a\\sb"},
        {"every escape", [](CommandBuilder& b) { b.add("k", "a b|c/d\\e\t\n"); }, "c", "c k=a\\sb\\pc\\/d\\\\e\\t\\n"},
        {"unescaped value", [](CommandBuilder& b) { b.add("k", "a b", false); }, "c", "c k=a b"},
        {"records", [](CommandBuilder& b) { b.addUShort("clid", 5); b.addSeparator(); b.addUShort("clid", 6); },
         "clientkick", "clientkick clid=5|clid=6"},
        {"empty value is a bare key", [](CommandBuilder& b) { b.add("client_away_message", ""); }, "clientupdate",
         "clientupdate client_away_message"},
        {"raw tokens", [](CommandBuilder& b) { b.addRaw("-flag"); b.addRaw(""); b.addRaw("x=1 y=2"); }, "cmd",
         "cmd -flag x=1 y=2"},
        {"trailing separators dropped", [](CommandBuilder& b) { b.addUShort("a", 1); b.addSeparator(); b.addSeparator(); },
         "c", "c a=1"},
        {"no name: first pair has no blank", [](CommandBuilder& b) { b.add("filename", "x.log"); b.addUShort("append", 0); },
         "", "filename=x.log append=0"},
        {"only separators", [](CommandBuilder& b) { b.addSeparator(); b.addSeparator(); }, "", ""},
        {"numbers", [](CommandBuilder& b) {
             // Written as a difference because 2147483648 does not fit an int, so the minus sign
             // would apply to a wider type.
             b.addInt("i", -2147483647 - 1);
             b.addUInt64("u", 18446744073709551615ull);
             b.addUShort("s", 65535);
             // Floats come out with six decimals. The three values are exact in binary, so no
             // rounding blurs the expected text.
             b.addFloat("f", 0.25f);
             b.addFloat("g", 1.5f);
             b.addFloat("h", -3.0f);
         },
         "n", "n i=-2147483648 u=18446744073709551615 s=65535 f=0.250000 g=1.500000 h=-3.000000"},
        {"separator then raw", [](CommandBuilder& b) { b.addSeparator(); b.addRaw("x"); }, "c", "c|x"},
        {"zero byte kept", [](CommandBuilder& b) { b.add("k", std::string("a\0b", 3)); }, "c", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommandBuilder builder(c.name);
        c.build(builder);
        if (c.expected != nullptr) {
            EXPECT_EQ(builder.toString(), c.expected);
        } else {
            // The length 7 counts the zero byte: c, blank, k, =, a, zero, b.
            EXPECT_EQ(builder.toString(), std::string("c k=a\0b", 7));
        }
    }
}

TEST(CommandBuilder, SingleToken) {
    CommandBuilder b("clientdisconnect");
    EXPECT_TRUE(b.isSingleToken());
    // A separator alone ends the single-token state, although toString() would drop it again at
    // the end of the text.
    b.addSeparator();
    EXPECT_FALSE(b.isSingleToken());
    CommandBuilder c("x");
    c.addUShort("a", 1);
    EXPECT_FALSE(c.isSingleToken());
    EXPECT_TRUE(isSingleToken("channellist"));
    EXPECT_FALSE(isSingleToken("a b"));
    EXPECT_FALSE(isSingleToken("a|b"));
}

TEST(CommandBuilder, TextsAcrossBlockBoundariesComeOutWhole) {
    // Values of awkward lengths so that keys, "=", values and separators all
    // straddle the 2048-byte block ends somewhere.
    CommandBuilder builder("channellist");
    std::string expected = "channellist";
    for (int i = 0; i < 300; ++i) {
        std::string value(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        // The blank and the bar are escaped to four characters, so an escape sequence too can fall
        // across a block end. For i = 1 the record reads channel_name=b\s\p cid=1 and a bar.
        value += " |";
        builder.add("channel_name", value);
        builder.addUInt64("cid", static_cast<uint64_t>(i));
        builder.addSeparator();
        std::string escaped(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        escaped += "\\s\\p";
        // Only the first pair follows the command name and needs a blank; later records start
        // right after the bar.
        expected += (i == 0 ? " " : "") + std::string("channel_name=") + escaped + " cid=" + std::to_string(i) + "|";
    }
    // toString() leaves out the final separator, but size() still counts it, hence the + 1 below.
    expected.pop_back();
    std::string text = builder.toString();
    ASSERT_GT(text.size(), 5 * CommandBuilder::kBlockSize);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(builder.size(), expected.size() + 1);  // the dropped trailing "|"

    // One value longer than a whole block.
    CommandBuilder big("c");
    // 5000 characters need at least three blocks of 2048, so one add() has to carry on over more
    // than one block end.
    std::string huge(5000, 'x');
    big.add("k", huge);
    EXPECT_EQ(big.toString(), "c k=" + huge);

    // clear() drops the command name as well, so the next pair starts the text without a blank.
    builder.clear();
    EXPECT_EQ(builder.size(), 0u);
    EXPECT_EQ(builder.toString(), "");
    builder.addUShort("a", 1);
    EXPECT_EQ(builder.toString(), "a=1");
}

TEST(CommandBuilder, ReadsBackThroughTheParser) {
    // Covers characters with an escape of their own, an equals sign inside a value, which must not
    // be taken for the divider after the key, and multi-byte UTF-8, which must pass unchanged.
    const std::string values[] = {"plain", "two words", "pipe|here", "back\\slash", "new\nline", "tab\tv\vf\f",
                                  "bell\a bs\b cr\r", "slash/x", "=equals=", "\xC3\xA4\xE2\x82\xAC"};
    CommandBuilder builder("notify");
    for (const std::string& v : values) {
        builder.add("v", v);
        builder.addSeparator();
    }
    bool ok = false;
    ParameterParser parser(builder.toString(), ok);
    ASSERT_TRUE(ok);
    ParameterPieces pieces(parser);
    // The loop ends with a separator. As toString() drops it, the parser finds exactly one piece
    // per value and no empty one at the end.
    ASSERT_EQ(pieces.size(), std::size(values));
    for (const std::string& v : values) {
        ParameterParser* p = pieces.next();
        EXPECT_EQ(paramTextAsString(*p, "v"), v);
    }
}

// The desktop's locale reaches the process through the interface's
// application object; what goes to the server keeps the point (de_DE would
// write 0,250000 through printf) and reads back the same.
class CommandBuilderUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CommandBuilderUnderLocale, FloatsKeepThePointAndReadBack) {
    // Declared ahead of the locale change, so the C locale comes back on every way out, the skip
    // included; otherwise later tests would run under the wrong one.
    testlocale::RestoreCLocale restore;
    std::string why;
    // A machine without this locale skips the case, as running it in the C locale would prove
    // nothing.
    if (!testlocale::useLocale(GetParam(), why)) GTEST_SKIP() << why;
    CommandBuilder builder("setconnectioninfo");
    builder.addFloat("connection_server2client_packetloss_total", 0.25f);
    builder.addFloat("connection_ping_deviation", -1234.5f);
    // The float nearest to 3.0e38 is written in full with its 39 digits, so number formatting must
    // have room for far more than everyday values.
    builder.addFloat("big", 3.0e38f);
    const std::string text = builder.toString();
    EXPECT_EQ(text,
              "setconnectioninfo connection_server2client_packetloss_total=0.250000 "
              "connection_ping_deviation=-1234.500000 big=300000000549775575777803994281145270272.000000");
    bool ok = false;
    ParameterParser parser(text, ok);
    ASSERT_TRUE(ok);
    uint64_t hint = 0;
    // The parser has to read the point while the comma locale is still active. Both values are
    // exact at six decimals, so nothing is lost on the way.
    EXPECT_FLOAT_EQ(parser.getParamAsFloat("connection_server2client_packetloss_total", hint), 0.25f);
    EXPECT_FLOAT_EQ(parser.getParamAsFloat("connection_ping_deviation", hint), -1234.5f);
}

// Both locales use a decimal comma. Each is a test of its own, so one can be skipped while the
// other runs.
INSTANTIATE_TEST_SUITE_P(Desktop, CommandBuilderUnderLocale, ::testing::Values("de_DE", "tr_TR"));

}  // namespace
