// Conversions of the property store, set flags, masks and the parameter
// paths, on a small prototype that holds one property of every type.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/commandtext.h"
#include "common/log/log.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/stringhelp.h"
#include "common/variableconversions.h"
#include "common/variables.h"
#include "common/variablevalue.h"
#include "tests/common/modeltest/logcapture.h"

namespace {

enum : uint64_t { P_INT = 0, P_UINT = 1, P_UINT64 = 2, P_STRING = 3, P_BOOL = 4, P_DOUBLE = 5, P_FLAGLESS = 6 };

const VariablesPrototype& testPrototype() {
    static const VariablesPrototype p = [] {
        VariablesPrototype q(7);
        q.addIntVariable("i", P_INT, 0x0001, 0)
            .addUIntVariable("u", P_UINT, 0x0002, 0)
            .addUInt64Variable("u64", P_UINT64, 0x0004, 0)
            .addStringVariable("s", P_STRING, 0x0008, "")
            .addBoolVariable("b", P_BOOL, 0x0010, false)
            .addDoubleVariable("d", P_DOUBLE, 0x0020, 0.0)
            .addIntVariable("z", P_FLAGLESS, 0x0000, 0);
        return q;
    }();
    return p;
}

// Reading: stored type x access type.
struct ReadCase {
    const char* label;
    uint64_t property;
    void (*store)(Variables&);
    int32_t asInt;
    uint32_t asUInt;
    uint64_t asUInt64;
    const char* asString;
    bool asBool;
    double asDouble;
};

const ReadCase kReadCases[] = {
    {"int -1", P_INT, [](Variables& v) { v.setVariableAsInt(P_INT, -1); }, -1, 4294967295u,
     18446744073709551615ull, "-1", true, -1.0},
    {"int 0", P_INT, [](Variables& v) { v.setVariableAsInt(P_INT, 0); }, 0, 0, 0, "0", false, 0.0},
    {"uint max", P_UINT, [](Variables& v) { v.setVariableAsUInt(P_UINT, 4294967295u); }, -1, 4294967295u,
     4294967295ull, "4294967295", true, 4294967295.0},
    {"uint64 2^32+1", P_UINT64, [](Variables& v) { v.setVariableAsUInt64(P_UINT64, 4294967297ull); }, 1, 1u,
     4294967297ull, "4294967297", true, 4294967297.0},
    {"uint64 2^32", P_UINT64, [](Variables& v) { v.setVariableAsUInt64(P_UINT64, 4294967296ull); }, 0, 0u,
     4294967296ull, "4294967296", true, 4294967296.0},
    {"string 42", P_STRING, [](Variables& v) { v.setVariableAsString(P_STRING, "42"); }, 42, 42u, 42ull, "42",
     true, 42.0},
    {"string 12abc", P_STRING, [](Variables& v) { v.setVariableAsString(P_STRING, "12abc"); }, 12, 12u, 12ull,
     "12abc", true, 12.0},
    {"string 0", P_STRING, [](Variables& v) { v.setVariableAsString(P_STRING, "0"); }, 0, 0u, 0ull, "0", false,
     0.0},
    {"bool true", P_BOOL, [](Variables& v) { v.setVariableAsBool(P_BOOL, true); }, 1, 1u, 1ull, "1", true, 1.0},
    {"bool false", P_BOOL, [](Variables& v) { v.setVariableAsBool(P_BOOL, false); }, 0, 0u, 0ull, "0", false, 0.0},
    {"double -18", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, -18.0); }, -18,
     static_cast<uint32_t>(-18), 18446744073709551598ull, "-18.0000", true, -18.0},
    {"double 2.9", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, 2.9); }, 2, 2u, 2ull, "2.9000",
     true, 2.9},
    {"double -0.5", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, -0.5); }, 0, 0u, 0ull, "-0.5000",
     false, -0.5},
    {"double 0.5", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, 0.5); }, 0, 0u, 0ull, "0.5000",
     false, 0.5},
    {"double 1.23456", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, 1.23456); }, 1, 1u, 1ull,
     "1.2346", true, 1.23456},
    {"double 2^63", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, 9223372036854775808.0); },
     std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu, 9223372036854775808ull, "9223372036854775808.0000",
     true, 9223372036854775808.0},
    {"double 5e9", P_DOUBLE, [](Variables& v) { v.setVariableAsDouble(P_DOUBLE, 5e9); },
     std::numeric_limits<int32_t>::max(), static_cast<uint32_t>(5000000000ull), 5000000000ull,
     "5000000000.0000", true, 5e9},
};

class VariablesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(VariablesRead, EveryAccessTypeConvertsTheStoredValue) {
    const ReadCase& c = GetParam();
    Variables v(testPrototype());
    c.store(v);
    uint32_t err = 99;
    EXPECT_EQ(v.getVariableAsInt(c.property, &err), c.asInt);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v.getVariableAsUInt(c.property, &err), c.asUInt);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v.getVariableAsUInt64(c.property, &err), c.asUInt64);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v.getVariableAsString(c.property, &err), c.asString);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v.getVariableAsBool(c.property, &err), c.asBool);
    EXPECT_EQ(err, 0u);
    EXPECT_DOUBLE_EQ(v.getVariableAsDouble(c.property, &err), c.asDouble);
    EXPECT_EQ(err, 0u);
}

INSTANTIATE_TEST_SUITE_P(Matrix, VariablesRead, ::testing::ValuesIn(kReadCases));

// Text reads as bool: only "0" is false.
TEST(VariablesReadBool, TextIsFalseOnlyForZero) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"0", false}, {"", true}, {"00", true}, {"false", true}, {"1", true}};
    for (const Case& c : cases) {
        Variables v(testPrototype());
        v.setVariableAsString(P_STRING, c.text);
        EXPECT_EQ(v.getVariableAsBool(P_STRING), c.expected) << c.text;
    }
}

TEST(VariablesRead, TextThatDoesNotConvertReportsThroughTheOutParameter) {
    Variables v(testPrototype());
    v.setVariableAsString(P_STRING, "x");
    uint32_t err = 0;
    EXPECT_EQ(v.getVariableAsUInt64(P_STRING, &err), 0u);
    EXPECT_EQ(err, 0x0604u);
    err = 0;
    EXPECT_EQ(v.getVariableAsInt(P_STRING, &err), 0);
    EXPECT_EQ(err, 0x0604u);
    err = 0;
    EXPECT_EQ(v.getVariableAsUInt(P_STRING, &err), 0u);
    EXPECT_EQ(err, 0x0604u);
    err = 0;
    EXPECT_EQ(v.getVariableAsDouble(P_STRING, &err), 0.0);
    EXPECT_EQ(err, 0x0604u);
    err = 7;
    EXPECT_EQ(v.getVariableAsString(P_STRING, &err), "x");
    EXPECT_EQ(err, 0u);
    // A number beyond the 32-bit range reads as 64 bits only.
    v.setVariableAsString(P_STRING, "5000000000");
    EXPECT_EQ(v.getVariableAsUInt64(P_STRING, &err), 5000000000ull);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v.getVariableAsUInt(P_STRING, &err), 0u);
    EXPECT_EQ(err, 0x0604u);
    EXPECT_EQ(v.getVariableAsDouble(P_STRING, &err), 5e9);
    EXPECT_EQ(err, 0u);
    v.setVariableAsString(P_STRING, "x");
    // Without the out-parameter the process goes on with the value 0; the
    // report is an ERROR line (texts come from servers).
    LogCapture log;
    EXPECT_EQ(v.getVariableAsInt(P_STRING), 0);
    EXPECT_EQ(v.getVariableAsUInt(P_STRING), 0u);
    EXPECT_EQ(v.getVariableAsUInt64(P_STRING), 0u);
    EXPECT_EQ(v.getVariableAsDouble(P_STRING), 0.0);
    EXPECT_EQ(log.count("Could not convert string to int: \"x\"", LogLevel_ERROR, "Variables"), 1u);
    EXPECT_EQ(log.count("Could not convert string to unsigned int: \"x\"", LogLevel_ERROR, "Variables"), 1u);
    EXPECT_EQ(log.count("Could not convert string to uint64: \"x\"", LogLevel_ERROR, "Variables"), 1u);
    EXPECT_EQ(log.count("Could not convert string to double: \"x\"", LogLevel_ERROR, "Variables"), 1u);
    EXPECT_EQ(log.lines().size(), 4u);
}

// Writing: access type x stored type.
struct WriteCase {
    const char* label;
    void (*write)(Variables&, uint64_t property);
    // Expected stored value of each stored type, read back in its own type.
    int32_t intSlot;
    uint32_t uintSlot;
    uint64_t uint64Slot;
    const char* stringSlot;
    bool boolSlot;
    double doubleSlot;
};

const WriteCase kWriteCases[] = {
    {"Int -1", [](Variables& v, uint64_t p) { v.setVariableAsInt(p, -1); }, -1, 4294967295u,
     18446744073709551615ull, "-1", true, -1.0},
    {"UInt 3000000000", [](Variables& v, uint64_t p) { v.setVariableAsUInt(p, 3000000000u); },
     static_cast<int32_t>(3000000000u), 3000000000u, 3000000000ull, "3000000000", true, 3000000000.0},
    {"UInt64 2^32+5", [](Variables& v, uint64_t p) { v.setVariableAsUInt64(p, 4294967301ull); }, 5, 5u,
     4294967301ull, "4294967301", true, 4294967301.0},
    {"String 1", [](Variables& v, uint64_t p) { v.setVariableAsString(p, "1"); }, 1, 1u, 1ull, "1", true, 1.0},
    {"String 7", [](Variables& v, uint64_t p) { v.setVariableAsString(p, "7"); }, 7, 7u, 7ull, "7", false, 7.0},
    {"String -1", [](Variables& v, uint64_t p) { v.setVariableAsString(p, "-1"); }, -1, 0u,
     18446744073709551615ull, "-1", false, -1.0},
    {"Bool true", [](Variables& v, uint64_t p) { v.setVariableAsBool(p, true); }, 1, 1u, 1ull, "1", true, 1.0},
    {"Double -2.7", [](Variables& v, uint64_t p) { v.setVariableAsDouble(p, -2.7); }, -2,
     static_cast<uint32_t>(-2), 18446744073709551614ull, "-2.7000", true, -2.7},
    {"Double 0.25", [](Variables& v, uint64_t p) { v.setVariableAsDouble(p, 0.25); }, 0, 0u, 0ull, "0.2500", true,
     0.25},
    {"Double -0.0", [](Variables& v, uint64_t p) { v.setVariableAsDouble(p, -0.0); }, 0, 0u, 0ull, "-0.0000",
     false, -0.0},
    {"Double 2^63+2048", [](Variables& v, uint64_t p) { v.setVariableAsDouble(p, 9223372036854777856.0); },
     std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu, 9223372036854777856ull, "9223372036854775808.0000", true,
     9223372036854777856.0},
};

class VariablesWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VariablesWrite, EveryStoredTypeTakesTheGivenValue) {
    const WriteCase& c = GetParam();
    Variables v(testPrototype());
    for (uint64_t p : {P_INT, P_UINT, P_UINT64, P_STRING, P_BOOL, P_DOUBLE}) c.write(v, p);
    EXPECT_EQ(v.getVariableAsInt(P_INT), c.intSlot);
    EXPECT_EQ(v.getVariableAsUInt(P_UINT), c.uintSlot);
    EXPECT_EQ(v.getVariableAsUInt64(P_UINT64), c.uint64Slot);
    EXPECT_EQ(v.getVariableAsString(P_STRING), c.stringSlot);
    EXPECT_EQ(v.getVariableAsBool(P_BOOL), c.boolSlot);
    EXPECT_DOUBLE_EQ(v.getVariableAsDouble(P_DOUBLE), c.doubleSlot);
    for (uint64_t p : {P_INT, P_UINT, P_UINT64, P_STRING, P_BOOL, P_DOUBLE}) EXPECT_TRUE(v.isVariableSet(p));
}

INSTANTIATE_TEST_SUITE_P(Matrix, VariablesWrite, ::testing::ValuesIn(kWriteCases));

TEST(VariablesWrite, TextToBoolIsTrueOnlyForOne) {
    for (const char* text : {"true", "01", "", "TRUE"}) {
        Variables v(testPrototype());
        v.setVariableAsBool(P_BOOL, true);
        EXPECT_EQ(v.setVariableAsString(P_BOOL, text), 0u) << text;
        EXPECT_FALSE(v.getVariableAsBool(P_BOOL)) << text;
    }
}

TEST(VariablesWrite, TextThatDoesNotConvertStoresZeroReturnsErrorAndMarksSet) {
    struct Case {
        uint64_t property;
        const char* text;
        uint32_t result;
        const char* stored;
    };
    const Case cases[] = {
        {P_INT, "12abc", 0, "12"},       {P_INT, "abc", 0x0604, "0"},     {P_UINT, "", 0x0604, "0"},
        {P_UINT64, "-1", 0, "18446744073709551615"}, {P_UINT64, "-2", 0x0604, "0"},
        {P_DOUBLE, "1.5e3x", 0, "1500.0000"},       {P_DOUBLE, " 1", 0x0604, "0.0000"},
        {P_DOUBLE, ".5", 0, "0.5000"},              {P_DOUBLE, ".", 0x0604, "0.0000"},
        {P_INT, "+7", 0, "7"},
    };
    for (const Case& c : cases) {
        Variables fresh(testPrototype());
        EXPECT_EQ(fresh.setVariableAsString(c.property, c.text), c.result) << c.text;
        EXPECT_EQ(fresh.getVariableAsString(c.property), c.stored) << c.text;
        EXPECT_TRUE(fresh.isVariableSet(c.property)) << c.text;
    }
}

TEST(VariablesDouble, WordsAndExponentsParse) {
    bool failed = true;
    EXPECT_TRUE(std::isnan(stringToDoubleChecked("nan", failed)));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(std::isinf(stringToDoubleChecked("-Infinity", failed)));
    EXPECT_FALSE(failed);
    EXPECT_EQ(stringToDoubleChecked("2e", failed), 2.0);
    EXPECT_FALSE(failed);
    EXPECT_EQ(stringToDoubleChecked("0x10", failed), 0.0);  // hex is not a form: reads the 0
    EXPECT_FALSE(failed);
    EXPECT_EQ(stringToDoubleChecked("1e999", failed), std::numeric_limits<double>::infinity());
    EXPECT_EQ(stringToDoubleChecked("abc", failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(floatToString(-18.0), "-18.0000");
    EXPECT_EQ(floatToString(0.5), "0.5000");
    EXPECT_EQ(floatToString(1.23456), "1.2346");
    EXPECT_EQ(doubleToUInt64(-1.0), 18446744073709551615ull);
    EXPECT_EQ(doubleToUInt64(-0.5), 0u);
    EXPECT_EQ(doubleToUInt64(18446744073709549568.0), 18446744073709549568ull);
}

TEST(VariablesState, NewTableHoldsDefaultsAndNoSetFlag) {
    Variables v(testPrototype());
    for (uint64_t p = 0; p < 7; ++p) EXPECT_FALSE(v.isVariableSet(p));
    v.setVariableAsInt(P_UINT, 3);
    for (uint64_t p = 0; p < 7; ++p) EXPECT_EQ(v.isVariableSet(p), p == P_UINT);
    Variables copy(v);
    EXPECT_TRUE(copy.isVariableSet(P_UINT));
    EXPECT_EQ(copy.getVariableAsUInt(P_UINT), 3u);
    EXPECT_TRUE(v.isValidVariable(6));
    EXPECT_FALSE(v.isValidVariable(7));
}

TEST(VariablesState, TextBlocksGrowInSteps) {
    EXPECT_EQ(VariableString::blockSizeFor(0), 256u);
    EXPECT_EQ(VariableString::blockSizeFor(240), 256u);
    EXPECT_EQ(VariableString::blockSizeFor(241), 512u);
    Variables v(testPrototype());
    v.setVariableAsString(P_STRING, std::string(300, 'a'));
    EXPECT_EQ(v.getSlot(P_STRING).value.s.blockSize(), 512u);
    v.setVariableAsString(P_STRING, "short");
    EXPECT_EQ(v.getSlot(P_STRING).value.s.blockSize(), 512u);  // block kept
    EXPECT_EQ(v.getVariableAsString(P_STRING), "short");
    Variables copy(v);
    v.setVariableAsString(P_STRING, std::string(1000, 'b'));
    EXPECT_EQ(copy.getVariableAsString(P_STRING), "short");  // the copy owns its text
    std::string withNul("a\0b", 3);
    v.setVariableAsString(P_STRING, withNul);
    EXPECT_EQ(v.getVariableAsString(P_STRING), withNul);
}

TEST(VariablesDiffer, SlotComparison) {
    auto slot = [](VariableType t) {
        VariableValue v;
        v.type = t;
        v.value.u64 = 0;
        if (t == vt_string) v.value.s.resetHandle();
        return v;
    };
    VariableValue a = slot(vt_double), b = slot(vt_double);
    a.value.d = 0.0;
    b.value.d = -0.0;
    EXPECT_FALSE(a.differsFrom(b));
    a.value.d = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(a.differsFrom(a));
    VariableValue s1 = slot(vt_string), s2 = slot(vt_string);
    EXPECT_FALSE(s1.differsFrom(s2));
    s1.value.s.assign("x");
    s2.value.s.assign("");
    EXPECT_TRUE(s1.differsFrom(s2));
    EXPECT_TRUE(slot(vt_int).differsFrom(slot(vt_uint)));
    EXPECT_FALSE(slot(vt_none).differsFrom(slot(vt_none)));
}

TEST(VariablesText, ParameterTextSelectsByMaskAndSetFlag) {
    struct Case {
        uint32_t mask;
        bool onlySet;
        const char* expected;
    };
    Variables v(testPrototype());
    v.setVariableAsString(P_STRING, "a b|c");
    v.setVariableAsInt(P_INT, -4);
    v.setVariableAsInt(P_FLAGLESS, 9);
    const Case cases[] = {
        {0xFFFF, true, "i=-4 s=a\\sb\\pc"},
        {0xFFFF, false, "i=-4 u=0 u64=0 s=a\\sb\\pc b=0 d=0.0000"},
        {0x0008, false, "s=a\\sb\\pc"},
        {0x0030, false, "b=0 d=0.0000"},
        {0x0040, false, ""},
        {0x0002, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v.getParameterText(c.mask, c.onlySet), c.expected) << std::hex << c.mask;
    }
    Variables fresh(testPrototype());
    EXPECT_EQ(fresh.getParameterText(0xFFFF, true), "");
    fresh.setVariableAsString(P_STRING, "");
    EXPECT_EQ(fresh.getParameterText(0xFFFF, true), "s");  // empty text: bare name
}

TEST(VariablesText, UpdateDiffListsOnlyWrittenChangedValues) {
    Variables original(testPrototype());
    original.setVariableAsInt(P_INT, 1);
    Variables updated(testPrototype());
    updated.setVariableAsInt(P_UINT, 0);            // written, unchanged: not listed
    updated.setVariableAsString(P_STRING, "a b");   // written, changed
    // P_INT differs (0 vs 1) but was not written in `updated`.
    EXPECT_EQ(Variables::getUpdateDiff(original, updated, 0xFFFF), "s=a\\sb");
    EXPECT_EQ(Variables::getUpdateDiff(original, updated, 0x0001), "");
    EXPECT_EQ(Variables::getUpdateDiff(original, original, 0xFFFF), "");
}

TEST(VariablesText, ApplyUpdateCopiesSetValuesUnderTheMask) {
    Variables base(testPrototype());
    Variables update(testPrototype());
    update.setVariableAsString(P_STRING, "new");
    update.setVariableAsUInt64(P_UINT64, 77);
    base.applyUpdate(update, 0x0008);
    EXPECT_EQ(base.getVariableAsString(P_STRING), "new");
    EXPECT_TRUE(base.isVariableSet(P_STRING));
    EXPECT_EQ(base.getVariableAsUInt64(P_UINT64), 0u);
    EXPECT_FALSE(base.isVariableSet(P_UINT64));
    base.applyUpdate(update, 0xFFFF);
    EXPECT_EQ(base.getVariableAsUInt64(P_UINT64), 77u);
}

TEST(VariablesText, SetFromCommandTextAppliesUntilTheFirstConversionError) {
    Variables channel(getChannelPrototype());
    EXPECT_EQ(channel.setFromCommandText("channel_name=Lobby nosuch_key=1 channel_codec=x channel_topic=t"),
              0x0604u);
    EXPECT_EQ(channel.getVariableAsString(channel_name), "Lobby");
    EXPECT_TRUE(channel.isVariableSet(channel_name));
    EXPECT_EQ(channel.getVariableAsUInt(channel_codec), 0u);
    EXPECT_TRUE(channel.isVariableSet(channel_codec));
    EXPECT_FALSE(channel.isVariableSet(channel_topic));
    std::string withNul("channel_name=a\0b", 16);
    EXPECT_EQ(channel.setFromCommandText(withNul), 0x0602u);
    EXPECT_EQ(channel.setFromCommandText(""), 0u);
}

TEST(VariablesText, SetFromParametersUnescapesAndTakesBareKeysAsEmpty) {
    bool ok = false;
    ParameterParser parser("notifyclientupdated client_nickname=a\\sb client_away_message client_away=1", ok);
    ASSERT_TRUE(ok);
    Variables client(getClientPrototype());
    client.setVariableAsString(client_away_message, "was here");
    EXPECT_EQ(client.setFromParameters(parser), 0u);
    EXPECT_EQ(client.getVariableAsString(client_nickname), "a b");
    EXPECT_EQ(client.getVariableAsString(client_away_message), "");
    EXPECT_EQ(client.getVariableAsUInt(client_away), 1u);
}

// Records applied one after another on one thread: keys in another order
// than the record before, a key that is only a prefix or a case variant of
// the one at its position there, an unknown key, and a table of another
// prototype in between each still reach their own property.
TEST(VariablesText, SetFromParametersFollowsEachRecordsOwnKeyOrder) {
    struct Step {
        const char* text;
        bool client;  // a client table, otherwise one of testPrototype()
        std::vector<std::pair<uint64_t, std::string>> expected;
    };
    const Step steps[] = {
        {"x client_nickname=A client_away=1 client_talk_power=5", true,
         {{client_nickname, "A"}, {client_away, "1"}, {client_talk_power, "5"}}},
        {"x client_talk_power=6 client_nickname=B client_away=0", true,
         {{client_nickname, "B"}, {client_away, "0"}, {client_talk_power, "6"}}},
        {"x client_nickname_phonetic=C client_Away=1 client_talk_power=7", true,
         {{client_nickname_phonetic, "C"}, {client_nickname, ""}, {client_away, "0"}, {client_talk_power, "7"}}},
        {"x i=3 s=t u=4", false, {{P_INT, "3"}, {P_STRING, "t"}, {P_UINT, "4"}}},
        {"x unknown=1 client_nickname=D client_away=1", true,
         {{client_nickname, "D"}, {client_away, "1"}, {client_talk_power, "0"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        bool ok = false;
        ParameterParser parser(step.text, ok);
        ASSERT_TRUE(ok);
        Variables table(step.client ? getClientPrototype() : testPrototype());
        EXPECT_EQ(table.setFromParameters(parser), 0u);
        for (const auto& [property, value] : step.expected) EXPECT_EQ(table.getVariableAsString(property), value);
    }
}

// A key that no property has is remembered at its position, and only that
// exact name is skipped there later: a registered key, a case variant or an
// empty name at that position is judged on its own.
TEST(VariablesText, SetFromParametersSkipsOnlyTheSameUnknownKeyAtAPosition) {
    struct Step {
        const char* text;
        std::vector<std::pair<uint64_t, std::string>> expected;
    };
    const Step steps[] = {
        {"x unknown=1 client_nickname=A", {{client_nickname, "A"}, {client_away, "0"}}},
        {"x unknown=2 client_nickname=B", {{client_nickname, "B"}, {client_away, "0"}}},
        {"x client_away=1 client_nickname=C", {{client_nickname, "C"}, {client_away, "1"}}},
        {"x unknowN=1 client_nickname=D", {{client_nickname, "D"}, {client_away, "0"}}},
        {"x unknowN=1 client_away=1", {{client_nickname, ""}, {client_away, "1"}}},
        {"x =1 client_nickname=E", {{client_nickname, "E"}, {client_away, "0"}}},
        {"x client_away=1 client_nickname=F", {{client_nickname, "F"}, {client_away, "1"}}},
        {"client_away=1 unknown client_nickname=G", {{client_nickname, "G"}, {client_away, "1"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        bool ok = false;
        ParameterParser parser(step.text, ok);
        ASSERT_TRUE(ok);
        Variables table(getClientPrototype());
        EXPECT_EQ(table.setFromParameters(parser), 0u);
        for (const auto& [property, value] : step.expected) EXPECT_EQ(table.getVariableAsString(property), value);
    }
}

// Numbers written as text, through setVariableAsString and through a
// received record, give what the number conversions give: short plain digit
// runs and everything around them (signs, ten digits and more, the range
// edges, trailing non-digits, no digit at all).
TEST(VariablesText, NumberTextsStoreWhatTheConversionsGive) {
    const std::string texts[] = {"0",          "7",           "75",          "007",         "123456789",
                                 "999999999",  "1234567890",  "000000000012", "2147483647", "2147483648",
                                 "4294967295", "4294967296",  "18446744073709551615", "18446744073709551616",
                                 "-1",         "-5",          "+5",          "-2147483648", "12abc",
                                 "1 ",         "9x9",         "abc",         "",            "\xff" "1"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bool intFailed = false;
        bool uintFailed = false;
        bool uint64Failed = false;
        const int32_t i = stringToIntChecked(text.data(), text.size(), intFailed);
        const uint32_t u = stringToUInt(text.data(), text.size(), uintFailed);
        const uint64_t u64 = stringToUInt64(text.data(), text.size(), uint64Failed);
        Variables set(testPrototype());
        EXPECT_EQ(set.setVariableAsString(P_INT, text), intFailed ? 0x0604u : 0u);
        EXPECT_EQ(set.setVariableAsString(P_UINT, text), uintFailed ? 0x0604u : 0u);
        EXPECT_EQ(set.setVariableAsString(P_UINT64, text), uint64Failed ? 0x0604u : 0u);
        EXPECT_EQ(set.getVariableAsInt(P_INT), i);
        EXPECT_EQ(set.getVariableAsUInt(P_UINT), u);
        EXPECT_EQ(set.getVariableAsUInt64(P_UINT64), u64);
        const std::pair<const char*, uint64_t> keys[] = {{"i", P_INT}, {"u", P_UINT}, {"u64", P_UINT64}};
        for (const auto& [key, property] : keys) {
            const bool failed = property == P_INT ? intFailed : property == P_UINT ? uintFailed : uint64Failed;
            bool ok = false;
            ParameterParser parser(std::string(key) + "=" + escapeCommandText(text), ok);
            ASSERT_TRUE(ok);
            Variables received(testPrototype());
            EXPECT_EQ(received.setFromParameters(parser), failed ? 0x0604u : 0u) << key;
            EXPECT_EQ(received.getVariableAsUInt64(property), set.getVariableAsUInt64(property)) << key;
        }
    }
}

// Unknown keys remembered at early positions stay judged by their own
// names after longer records made room for more positions (and after the
// names of a record far longer than any list's record were looked up
// without being remembered).
TEST(VariablesText, SetFromParametersKeepsUnknownKeysAcrossLongerRecords) {
    auto record = [](size_t unknownKeys, const char* nickname) {
        std::string text = "x";
        for (size_t i = 0; i < unknownKeys; ++i) text += " u" + std::to_string(i) + "=1";
        text += " client_nickname=";
        text += nickname;
        text += " client_away=1";
        return text;
    };
    const std::pair<size_t, const char*> steps[] = {{2, "A"}, {3, "B"}, {40, "C"}, {2, "D"}, {300, "E"},
                                                    {5000, "F"}, {3, "G"}, {0, "H"}};
    for (const auto& [unknownKeys, nickname] : steps) {
        const std::string text = record(unknownKeys, nickname);
        SCOPED_TRACE(unknownKeys);
        bool ok = false;
        ParameterParser parser(text, ok);
        ASSERT_TRUE(ok);
        Variables table(getClientPrototype());
        EXPECT_EQ(table.setFromParameters(parser), 0u);
        EXPECT_EQ(table.getVariableAsString(client_nickname), nickname);
        EXPECT_EQ(table.getVariableAsUInt(client_away), 1u);
        EXPECT_FALSE(table.isVariableSet(client_talk_power));
    }
}

TEST(VariablesText, DiffOutputReadsBackIntoAnEqualTable) {
    Variables original(getClientPrototype());
    Variables edited(original);
    edited.setVariableAsString(client_nickname, "x|y z\\");
    edited.setVariableAsString(client_meta_data, "line\nbreak/slash");
    std::string diff = Variables::getUpdateDiff(original, edited, PROPERTY_MASK_CLIENT_UPDATE);
    Variables received(getClientPrototype());
    EXPECT_EQ(received.setFromCommandText(diff), 0u);
    EXPECT_EQ(received.getVariableAsString(client_nickname), "x|y z\\");
    EXPECT_EQ(received.getVariableAsString(client_meta_data), "line\nbreak/slash");
}

// Contract checks are CRITICAL (which ends the process); here the exit is
// replaced so the messages can be read.
class VariablesContract : public ::testing::Test {
protected:
    void SetUp() override {
        setLogCriticalHandlerForTesting([this] { ++criticals; });
    }
    void TearDown() override { setLogCriticalHandlerForTesting({}); }
    bool loggedCritical(const std::string& part) const {
        for (const auto& line : log.lines()) {
            if (line.level == LogLevel_CRITICAL && line.channel == "Variables" &&
                line.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    LogCapture log;
    int criticals = 0;
};

const VariablesPrototype& holeyPrototype() {
    static const VariablesPrototype p = [] {
        VariablesPrototype q(8);
        q.addIntVariable("only", 0, 0x0001, 5);
        return q;
    }();
    return p;
}

TEST_F(VariablesContract, MessagesNameTheRoutineAndTheNumber) {
    Variables v(holeyPrototype());
    EXPECT_EQ(v.getVariableAsDouble(7), 0.0);
    EXPECT_EQ(log.lines().back().message, "getVariableAsDouble() on uninitialized variable | Index:7");
    v.getVariableAsInt(99);
    EXPECT_EQ(log.lines().back().message, "checkItemIndexValid() on unregistered variable | Index:99");
    EXPECT_FALSE(v.isVariableSet(3));
    EXPECT_EQ(log.lines().back().message, "checkIsValidItem() on uninitialized variable | Index:3");
    v.setVariableAsBool(9, true);
    EXPECT_EQ(log.lines().back().message, "checkItemIndexValid() on unregistered variable | Index:9");
    EXPECT_EQ(log.lines().back().id, 0u);
    EXPECT_EQ(criticals, 4);
    EXPECT_EQ(v.getVariableAsInt(0), 5);
}

TEST_F(VariablesContract, SecondRegistrationAndMixedPrototypesAreAsserted) {
    VariablesPrototype p(2);
    p.addIntVariable("a", 0, 1, 0);
    EXPECT_EQ(criticals, 0);
    p.addStringVariable("b", 0, 1, "x");
    EXPECT_TRUE(loggedCritical("m_DefaultVariables[aIndex].type == vt_none"));
    Variables a(testPrototype());
    Variables b(holeyPrototype());
    EXPECT_EQ(Variables::getUpdateDiff(a, b, 0xFFFF), "");
    EXPECT_TRUE(loggedCritical("&original.m_Prototype == &updated.m_Prototype"));
    a.applyUpdate(b, 0xFFFF);
    EXPECT_TRUE(loggedCritical("&m_Prototype == &update.m_Prototype"));
    EXPECT_EQ(criticals, 3);
}

}  // namespace
