// Reading command text: records, escaping, bare keys, hints and errors.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include <string>
#include <vector>

#include "common/freshpages.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "tests/common/modeltest/logcapture.h"

namespace {

// The parser logs this text for two different events, and the level tells them apart: WARNING for
// a parameter found behind the hint, ERROR for one not found at all.
const char* const kMismatch = "Protocol mismatch, old client or old server?";

// params counts the whole text and pieceSizes has one entry per record, so the sizes add up to
// params: "a=1 b=2|a=3 b=4|a=5" has 5 parameters, split 2, 2 and 1.
struct ShapeCase {
    const char* label;
    std::string text;
    uint64_t params;
    std::vector<uint32_t> pieceSizes;
};

TEST(ParameterParserShape, RecordsAndParameterCounts) {
    const ShapeCase cases[] = {
        {"name and two values", "clientupdate a=1 b=2", 3, {3}},
        {"three records", "a=1 b=2|a=3 b=4|a=5", 5, {2, 2, 1}},
        {"blank before bar keeps one record", "a=1 |b=2", 2, {2}},
        {"leading blanks, trailing bars", "   a=1|||", 1, {1}},
        {"leading line breaks and blanks", "\r\n a=1 \r\n", 1, {1}},
        {"only separators", " | | ", 0, {}},
        {"empty", "", 0, {}},
        {"record of bare keys", "x y|z", 3, {2, 1}},
        {"empty records between bars", "a=1||b=2", 2, {1, 1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        bool ok = false;
        ParameterParser parser(c.text, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(parser.getParamCount(), c.params);
        ParameterPieces pieces(parser);
        std::vector<uint32_t> sizes;
        while (ParameterParser* p = pieces.next()) sizes.push_back(static_cast<uint32_t>(p->getParamCount()));
        EXPECT_EQ(sizes, c.pieceSizes);
        EXPECT_EQ(pieces.next(), nullptr);
    }
}

TEST(ParameterParserShape, NamesValuesAndRawValues) {
    bool ok = false;
    ParameterParser parser("cmd key=a\\sb eq=b=c bare empty= path=x\\/y\\\\z", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(parser.getParamCount(), 6u);
    EXPECT_EQ(parser.getParamByIndex(0), "cmd");
    EXPECT_EQ(parser.getValueByIndex(0), "");
    EXPECT_EQ(parser.getParamNameByIndex(1), "key");
    EXPECT_EQ(parser.getValueByIndex(1), "a b");
    EXPECT_EQ(parser.getRawValueByIndex(1), "a\\sb");
    EXPECT_EQ(parser.getParamByIndex(2), "eq");
    EXPECT_EQ(parser.getValueByIndex(2), "b=c");
    EXPECT_EQ(parser.getParamByIndex(3), "bare");
    EXPECT_EQ(parser.getRawValueByIndex(3), "");
    EXPECT_EQ(parser.getParamByIndex(4), "empty");
    EXPECT_EQ(parser.getValueByIndex(4), "");
    EXPECT_EQ(parser.getValueByIndex(5), "x/y\\z");
}

TEST(ParameterParserShape, ZeroByteInsideANameOrValueFailsAndEmpties) {
    // The explicit lengths keep the zero byte; built from the literal alone, each string would
    // stop there. In the last text the 11th byte is the zero, so one at the very end fails too.
    const std::string texts[] = {std::string("cmd a=1\0 b=2", 12), std::string("cm\0d a=1", 8),
                                 std::string("cmd a=1|b=\0", 11)};
    for (const std::string& text : texts) {
        bool ok = true;
        ParameterParser parser(text, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(parser.getParamCount(), 0u);
        EXPECT_EQ(parser.getPieceCount(), 0u);
    }
    ParameterParser parser;
    EXPECT_TRUE(parser.parse("a=1 b=2", 0));  // length 0: up to the terminating zero
    EXPECT_EQ(parser.getParamCount(), 2u);
    // This parser still holds two parameters from the parse before. A failed parse must drop them,
    // or a caller would go on reading the previous command.
    EXPECT_FALSE(parser.parse(std::string("x=\0", 3)));
    EXPECT_EQ(parser.getParamCount(), 0u);
}

TEST(ParameterParserShape, LongTextsKeepEveryRecord) {
    CommandBuilder builder("notifycliententerview");
    for (int i = 1; i <= 400; ++i) {
        builder.addUShort("clid", static_cast<uint16_t>(i));
        builder.add("client_nickname", "user " + std::to_string(i));
        builder.addSeparator();
    }
    std::string text = builder.toString();
    ASSERT_GT(text.size(), 2048u * 4);
    bool ok = false;
    ParameterParser parser(text, ok);
    ASSERT_TRUE(ok);
    ParameterPieces pieces(parser);
    ASSERT_EQ(pieces.size(), 400u);
    int i = 0;
    while (ParameterParser* p = pieces.next()) {
        ++i;
        // A hint is a position within one record, so each record starts from 0. In the first
        // record the command name stands before clid, and the lookup by name passes over it.
        uint64_t hint = 0;
        EXPECT_EQ(p->getParamAsAnyID("clid", hint), i);
        EXPECT_EQ(p->getParamAsString("client_nickname", hint), "user " + std::to_string(i));
        EXPECT_EQ(p->getErrorCode(), 0u);
    }
}

TEST(ParameterParserLookup, RecordsSeeOnlyTheirOwnParameters) {
    bool ok = false;
    ParameterParser parser("notifyclientleftview cfid=1 ctid=2 clid=5|clid=6|clid=7", ok);
    ASSERT_TRUE(ok);
    ParameterPieces pieces(parser);
    ParameterParser* first = pieces.next();
    ParameterParser* second = pieces.next();
    ASSERT_NE(second, nullptr);
    uint64_t hint = 0;
    EXPECT_TRUE(first->hasParam("cfid", hint));
    hint = 0;
    EXPECT_FALSE(second->hasParam("cfid", hint));
    EXPECT_FALSE(second->hasParam("notifyclientleftview", hint));
    hint = 0;
    EXPECT_EQ(second->getParamAsAnyID("clid", hint), 6);
    // The whole-text parser searches every record.
    hint = 0;
    std::vector<uint16_t> ids;
    // The shared hint makes the repeated call walk on: each hit leaves it past the clid just
    // found, so the results are 5, 6, 7 and not 5 three times.
    for (int k = 0; k < 3; ++k) ids.push_back(parser.getParamAsAnyID("clid", hint));
    EXPECT_EQ(ids, (std::vector<uint16_t>{5, 6, 7}));
    // A piece copied out stays valid after the parser and the pieces are gone.
    ParameterParser kept;
    {
        ParameterParser whole("a=1|b=hello", ok);
        ParameterPieces p2(whole);
        p2.next();
        kept = *p2.next();
    }
    EXPECT_EQ(paramTextAsString(kept, "b"), "hello");
}

TEST(ParameterParserLookup, HintMovesPastEachFoundParameter) {
    bool ok = false;
    ParameterParser parser("a=1 x=1 x=2 x=3", ok);
    ASSERT_TRUE(ok);
    // A hit at index n sets the hint to n + 1: a at 0 gives 1, then x is found at 1, 2 and 3, and
    // the hint ends at 4, one past the last parameter.
    uint64_t hint = 0;
    EXPECT_EQ(parser.findParam("a", hint), 0);
    EXPECT_EQ(hint, 1u);
    EXPECT_EQ(parser.findParam("x", hint), 1);
    EXPECT_EQ(parser.findParam("x", hint), 2);
    EXPECT_EQ(parser.findParam("x", hint), 3);
    EXPECT_EQ(hint, 4u);
    uint64_t fresh = 0;
    EXPECT_EQ(parser.findParam("x", fresh), 1);
    EXPECT_EQ(parser.findParam("X", fresh), -1);
    EXPECT_EQ(parser.findParam("", fresh), -1);
}

TEST(ParameterParserLookup, OutOfOrderLookupWarnsOnce) {
    LogCapture log;
    bool ok = false;
    ParameterParser parser("a=1 b=2", ok);
    ASSERT_TRUE(ok);
    uint64_t hint = 0;
    EXPECT_EQ(parser.getParamAsInt("b", hint), 2);
    EXPECT_EQ(hint, 2u);
    EXPECT_EQ(log.count(kMismatch, LogLevel_WARNING, "ParamParser"), 0u);
    // a stands at index 0, behind the hint of 2, so a forward search alone would miss it. The
    // getter still returns 1 with error 0, but logs a WARNING. Reading parameters in text order
    // avoids that line.
    EXPECT_EQ(parser.getParamAsInt("a", hint), 1);
    EXPECT_EQ(hint, 2u);  // left as it was
    EXPECT_EQ(parser.getErrorCode(), 0u);
    EXPECT_EQ(log.count(kMismatch, LogLevel_WARNING, "ParamParser"), 1u);
    EXPECT_EQ(log.count(kMismatch, LogLevel_ERROR, "ParamParser"), 0u);
}

TEST(ParameterParserLookup, HasParamLeavesTheHintOnTheParameter) {
    bool ok = false;
    ParameterParser parser("a=1 b=2 c=3", ok);
    ASSERT_TRUE(ok);
    LogCapture log;
    uint64_t hint = 0;
    EXPECT_TRUE(parser.hasParam("b", hint));
    // b is at index 1 and the hint stops there, not at 2, so the getter that follows with the same
    // hint can still find b going forward and logs no warning.
    EXPECT_EQ(hint, 1u);
    EXPECT_EQ(parser.getParamAsUInt("b", hint), 2u);
    EXPECT_EQ(hint, 2u);
    EXPECT_FALSE(parser.hasParam("zz", hint));
    EXPECT_EQ(hint, 2u);
    EXPECT_EQ(parser.getErrorCode(), 0u);  // hasParam does not touch the error
    EXPECT_TRUE(log.lines().empty());
}

TEST(ParameterParserErrors, MissingParameterIs0603WithAnErrorLine) {
    LogCapture log;
    bool ok = false;
    ParameterParser parser("cmd a=1", ok);
    uint64_t hint = 0;
    // A miss returns the type's empty value: "" here, 0 and false below. A parameter that is
    // present can hold those too, so the error code is what tells the cases apart.
    EXPECT_EQ(parser.getParamAsString("missing", hint), "");
    EXPECT_EQ(parser.getErrorCode(), 0x0603u);
    EXPECT_EQ(log.count(kMismatch, LogLevel_ERROR, "ParamParser"), 1u);
    EXPECT_EQ(parser.getParamAsUInt64("missing", hint), 0u);
    EXPECT_EQ(parser.getErrorCode(), 0x0603u);
    EXPECT_FALSE(parser.getParamAsBool("missing", hint));
    EXPECT_EQ(parser.getParamRaw("missing", hint), "");
    EXPECT_EQ(parser.getErrorCode(), 0x0603u);
    hint = 0;
    EXPECT_EQ(parser.getParamAsUInt("a", hint), 1u);
    // A successful getter puts the code back to 0. It describes the latest getter call, so read it
    // before making the next one or an earlier failure is lost.
    EXPECT_EQ(parser.getErrorCode(), 0u);
}

// One text goes through three getters, each with its own expected error and result; a nonzero
// error goes with the result 0. value holds the whole command text, such as v=7.
struct ConvertCase {
    const char* value;
    uint32_t anyIdError;
    uint16_t anyId;
    uint32_t intError;
    int32_t asInt;
    uint32_t uint64Error;
    uint64_t asUInt64;
};

// The getters differ on signs. The 64-bit one reads -1 as its largest number but refuses -2; the
// 16-bit one refuses both and the signed one takes both. Of the three, the signed getter alone
// accepts a leading +. Digits count up to the first other character, so 12abc is 12.
TEST(ParameterParserErrors, TypedGettersReport0604WithoutLogging) {
    const ConvertCase cases[] = {
        {"v=7", 0, 7, 0, 7, 0, 7},
        {"v=65536", 0x0604, 0, 0, 65536, 0, 65536},  // beyond 16 bits
        {"v=-1", 0x0604, 0, 0, -1, 0, 18446744073709551615ull},
        {"v=-2", 0x0604, 0, 0, -2, 0x0604, 0},
        {"v=12abc", 0, 12, 0, 12, 0, 12},
        {"v=", 0x0604, 0, 0x0604, 0, 0x0604, 0},
        {"v", 0x0604, 0, 0x0604, 0, 0x0604, 0},
        {"v=\\s1", 0x0604, 0, 0x0604, 0, 0x0604, 0},  // numbers are read from the raw text
        {"v=+3", 0x0604, 0, 0, 3, 0x0604, 0},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        bool ok = false;
        ParameterParser parser(c.value, ok);
        ASSERT_TRUE(ok);
        uint64_t hint = 0;
        EXPECT_EQ(parser.getParamAsAnyID("v", hint), c.anyId);
        EXPECT_EQ(parser.getErrorCode(), c.anyIdError);
        // A successful read moves the hint past v. Without this reset the next getter would find v
        // behind the hint and log a warning, which the empty-log check would catch.
        hint = 0;
        EXPECT_EQ(parser.getParamAsInt("v", hint), c.asInt);
        EXPECT_EQ(parser.getErrorCode(), c.intError);
        hint = 0;
        EXPECT_EQ(parser.getParamAsUInt64("v", hint), c.asUInt64);
        EXPECT_EQ(parser.getErrorCode(), c.uint64Error);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(ParameterParserErrors, BoolAndFloatForms) {
    struct Case {
        const char* text;
        bool value;
        uint32_t error;
    };
    // Words must be all lower or all upper case: TRUE passes, True fails. A failure also returns
    // false, so b=0 and b=2 give the same result and differ in the error code.
    const Case cases[] = {{"b=1", true, 0},     {"b=true", true, 0},   {"b=TRUE", true, 0},
                          {"b=0", false, 0},    {"b=false", false, 0}, {"b=FALSE", false, 0},
                          {"b=True", false, 0x0604}, {"b=2", false, 0x0604}, {"b", false, 0x0604}};
    for (const Case& c : cases) {
        bool ok = false;
        ParameterParser parser(c.text, ok);
        uint64_t hint = 0;
        EXPECT_EQ(parser.getParamAsBool("b", hint), c.value) << c.text;
        EXPECT_EQ(parser.getErrorCode(), c.error) << c.text;
    }
    bool ok = false;
    // One hint serves all four reads because they follow the text order. .25 needs no digit before
    // the point, and -2e1y is read as -2e1 = -20 with the y ignored.
    ParameterParser parser("f=1.5 g=.25 h=x i=-2e1y", ok);
    uint64_t hint = 0;
    EXPECT_EQ(parser.getParamAsFloat("f", hint), 1.5f);
    EXPECT_EQ(parser.getParamAsFloat("g", hint), 0.25f);
    EXPECT_EQ(parser.getParamAsFloat("h", hint), 0.0f);
    EXPECT_EQ(parser.getErrorCode(), 0x0604u);
    EXPECT_EQ(parser.getParamAsFloat("i", hint), -20.0f);
    EXPECT_EQ(parser.getErrorCode(), 0u);
}

}  // namespace

// The parse buffers are reused: a per-record parser copied out must keep its
// own text and parameters after its parser is gone and after later parses on
// the same thread have taken buffers again.
TEST(ParameterParserBuffers, AKeptRecordOutlivesItsParserAndLaterParses) {
    bool ok = false;
    ParameterParser kept;
    ParameterParser keptFirst;
    {
        ParameterParser whole("clid=5 client_nickname=first|clid=6 client_nickname=se\\scond", ok);
        ASSERT_TRUE(ok);
        ParameterPieces pieces(whole);
        keptFirst = *pieces.next();
        kept = *pieces.next();
    }
    keptFirst = ParameterParser();  // the first copy goes; the buffers are still held by the other
    // The new text has the same parameter names but other values, so a kept buffer written over by
    // it would show 78 or again below in place of 6 and se cond.
    ParameterParser later("clid=77 client_nickname=overwritten|clid=78 client_nickname=again", ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(later.parse(std::string(4000, 'x') + "=1 y=2"));
    ParameterParser third("a=b", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(kept.getParamCount(), 2u);
    EXPECT_EQ(kept.getParamByIndex(0), "clid");
    EXPECT_EQ(kept.getValueByIndex(0), "6");
    EXPECT_EQ(kept.getParamByIndex(1), "client_nickname");
    EXPECT_EQ(kept.getValueByIndex(1), "se cond");
    uint64_t hint = 0;
    EXPECT_EQ(kept.getParamAsAnyID("clid", hint), 6);
    // The later parsers read their own texts too.
    hint = 0;
    EXPECT_EQ(later.getParamAsUInt("y", hint), 2u);
    EXPECT_EQ(paramTextAsString(third, "a"), "b");
}

// A list of megabytes (its text copy and parameter list are the large,
// separately mapped buffers) read through a record kept after its parser and
// after the buffers of later parses went back and were taken again.
TEST(ParameterParserBuffers, AKeptRecordOfAMegabyteListOutlivesLaterLargeParses) {
    auto list = [](const std::string& name, int records) {
        std::string text;
        for (int i = 0; i < records; ++i) {
            if (i != 0) text += '|';
            // i stands in both clid and client_nickname, so a read from the wrong record shows in
            // either. With a five-digit i a record takes 81 bytes, so 30000 records come to about
            // 2.4 million, above the 2 MiB (2097152) asserted below.
            text += "clid=" + std::to_string(i) + " client_nickname=" + name + std::to_string(i) + " x=" +
                    std::string(40, 'v');
        }
        return text;
    };
    bool ok = false;
    ParameterParser kept;
    {
        const std::string text = list("first", 30000);
        ASSERT_GT(text.size(), size_t{2} << 20);
        ParameterParser whole(text, ok);
        ASSERT_TRUE(ok);
        ParameterPieces pieces(whole);
        ASSERT_EQ(pieces.size(), 30000u);
        for (int i = 0; i < 29999; ++i) pieces.next();
        kept = *pieces.next();
    }
    // Each round's parser ends with the round, so the second parse starts after the first has
    // released its buffers. Both use the name later, which would show in the kept nickname if its
    // text were overwritten.
    for (int round = 0; round < 2; ++round) {
        ParameterParser later(list("later", 30000 + round), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(later.getPieceCount(), static_cast<size_t>(30000 + round));
    }
    ASSERT_EQ(kept.getParamCount(), 3u);
    uint64_t hint = 0;
    EXPECT_EQ(kept.getParamAsAnyID("clid", hint), 29999);
    EXPECT_EQ(paramTextAsString(kept, "client_nickname"), "first29999");
    EXPECT_EQ(paramTextAsString(kept, "x"), std::string(40, 'v'));
}

// Where the kernel grants no huge page, a large buffer's asked-for bytes are
// populated when it is mapped (one call instead of a fault per page) and the
// rest of its mapping is left alone; a list parsed that way reads as ever.
TEST(ParameterParserBuffers, WithoutHugePagesALargeBufferIsPopulatedWhenMapped) {
    // The destructor turns the setting back even when a failed ASSERT returns early from the test;
    // otherwise later tests in this process would run with it still on.
    struct Refused {
        Refused() { freshpages::refuseHugePagesForTesting(true); }
        ~Refused() { freshpages::refuseHugePagesForTesting(false); }
    } refused;
    const size_t bytes = (size_t{3} << 20) + 100;
    auto* buffer = static_cast<char*>(largebuffer::allocate(bytes));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // mincore sets the lowest bit of the byte when the page is in memory. It needs a page-aligned
    // address, and a failed call counts here as not resident. Builds with the address or thread
    // sanitizer leave these checks out.
    auto resident = [](const char* p) {
        unsigned char in = 0;
        return mincore(const_cast<char*>(p), 4096, &in) == 0 && (in & 1) != 0;
    };
    // Offsets are rounded down to a page before the query: the last byte, at 3 MiB + 99, is
    // checked through the page at 3 MiB. The final row lies 512 KiB further on, beyond the bytes
    // asked for, and must not be resident.
    const struct {
        size_t offset;
        bool resident;
    } rows[] = {{0, true}, {size_t{1} << 20, true}, {bytes - 1, true}, {(size_t{3} << 20) + (size_t{512} << 10), false}};
    if (freshpages::populate(buffer, 4096)) {
        for (const auto& row : rows)
            EXPECT_EQ(resident(buffer + (row.offset & ~size_t{4095})), row.resident) << row.offset;
    }
#endif
    // Writing would itself bring the asked-for pages into memory, so it has to come after the
    // residency checks or they would prove nothing.
    std::memset(buffer, 'x', bytes);
    EXPECT_EQ(buffer[bytes - 1], 'x');
    largebuffer::deallocate(buffer, bytes);

    std::string text;
    for (int i = 0; i < 40000; ++i) {
        const std::string number = std::to_string(i);
        if (i != 0) text += '|';
        text.append("clid=").append(number).append(" client_nickname=n").append(number);
    }
    bool ok = false;
    ParameterParser whole(text, ok);
    ASSERT_TRUE(ok);
    ParameterPieces pieces(whole);
    ASSERT_EQ(pieces.size(), 40000u);
    // Mismatches are summed and checked once, so a broken parse gives one failure and not
    // thousands. The record numbers stay below 65536 because the loop compares them with a 16-bit
    // id.
    int wrong = 0;
    for (int i = 0; i < 40000; ++i) {
        ParameterParser* record = pieces.next();
        uint64_t hint = 0;
        std::string expected = "n";
        expected += std::to_string(i);
        wrong += record->getParamAsAnyID("clid", hint) != i || paramTextAsString(*record, "client_nickname") != expected;
    }
    EXPECT_EQ(wrong, 0);
}

// A parser's buffers that went back are taken by the next parse with nothing
// of the old text left in them.
TEST(ParameterParserBuffers, AReusedBufferHoldsOnlyTheNewText) {
    bool ok = false;
    // Even rounds parse zz, odd rounds three records, and each parser ends before the next begins.
    // Leftovers of the longer text would show as extra records or parameters in an even round.
    for (int round = 0; round < 6; ++round) {
        ParameterParser p(round % 2 ? std::string_view("a=1|b=2|c=3") : std::string_view("zz"), ok);
        ASSERT_TRUE(ok);
        if (round % 2) {
            EXPECT_EQ(p.getPieceCount(), 3u);
            EXPECT_EQ(p.getParamCount(), 3u);
        } else {
            EXPECT_EQ(p.getPieceCount(), 1u);
            ASSERT_EQ(p.getParamCount(), 1u);
            EXPECT_EQ(p.getParamByIndex(0), "zz");
        }
    }
}
