/*
 * Checks the logging path from logMessage and the assertion macros to the sinks: how a line is
 * laid out, which messages are filtered, in what order sinks are called and when a CRITICAL
 * message ends the process. The LogTest cases run with a fixed time stamp and a critical handler
 * that only counts, so whole lines can be compared and the test program carries on. A sink
 * receives messages from its construction to its destruction, so each check creates its sink
 * before it logs. The death tests let the real ending happen in a child process.
 */
#include "common/log/log.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <boost/regex.hpp>
#include <string>
#include <vector>

#include "common/log/logconsole.h"
#include "common/log/loguser.h"
#include "tests/common/log/capturesink.h"

namespace {

// Has the 26 characters of a real stamp; the indent of 56 in GoldenLines counts on that length.
const std::string kStamp = "2024-05-06 07:08:09.123456";

// Replaces the clock and the process exit for one test. GoogleTest builds a new fixture object for
// each test, so exits starts at 0 every time.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogDateTimeSourceForTesting([] { return kStamp; });
        setLogCriticalHandlerForTesting([this] { ++exits; });
    }
    // The critical handler holds a pointer to this fixture, so it must be removed before the
    // object goes away. The death tests also need the real ending back, as a handler left in place
    // would swallow it.
    void TearDown() override {
        setLogDateTimeSourceForTesting({});
        setLogCriticalHandlerForTesting({});
    }
    // Number of times the critical handler ran, that is, how often the process would have ended.
    int exits = 0;
};

struct LineCase {
    const char* name;
    std::string msg;
    int level;
    std::string channel;
    uint64_t id;
    std::string expected;
};

// Pins the layout byte by byte: level padded to 8, channel padded to 14, id right-aligned to 3 and
// left blank when 0. Values wider than their column are written whole and push the rest to the
// right.
TEST_F(LogTest, GoldenLines) {
    // 26 for the stamp, 8 for the level, 14 for the channel, 3 for the id, 4 bars and 1 blank make
    // 56. Continuation lines of a message start at that column, under the first line's text.
    const std::string indent(56, ' ');  // length of the prefix
    // Non-ASCII characters become decimal references in the line: the bytes C3 A9 are U+00E9,
    // written as &#233;, and the four bytes F0 9F 98 80 are U+1F600, written as &#128512;.
    const std::vector<LineCase> cases = {
        {"example", "hello", LogLevel_INFO, "LogFile", 7, kStamp + "|INFO    |LogFile       |  7| hello"},
        {"empty message, id 0", "", LogLevel_WARNING, "", 0, kStamp + "|WARNING |              |   | "},
        {"wide id", "x", LogLevel_ERROR, "Time", 12345, kStamp + "|ERROR   |Time          |12345| x"},
        {"long channel", "x", LogLevel_DEBUG, "ABCDEFGHIJKLMNOPQRST", 0,
         kStamp + "|DEBUG   |ABCDEFGHIJKLMNOPQRST|   | x"},
        {"exact widths", "x", LogLevel_DEVEL, "ABCDEFGHIJKLMN", 999, kStamp + "|DEVELOP |ABCDEFGHIJKLMN|999| x"},
        {"max id", "x", LogLevel_INFO, "", 18446744073709551615ull,
         kStamp + "|INFO    |              |18446744073709551615| x"},
        {"two lines", "first\nsecond", LogLevel_INFO, "LogFile", 7,
         kStamp + "|INFO    |LogFile       |  7| first\n" + indent + "second"},
        {"three lines, empty middle", "a\n\nb", LogLevel_INFO, "", 0,
         kStamp + "|INFO    |              |   | a\n" + indent + "\n" + indent + "b"},
        {"non-ASCII as reference", "caf\xC3\xA9 \xF0\x9F\x98\x80", LogLevel_INFO, "", 0,
         kStamp + "|INFO    |              |   | caf&#233; &#128512;"},
    };
    for (const auto& c : cases) {
        // A new sink for each case starts with no lines, so the count of 1 below holds for that
        // case alone.
        CaptureSink sink;
        logMessage(c.msg, c.level, c.channel, c.id);
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_EQ(sink.lines[0].line, c.expected) << c.name;
        EXPECT_EQ(sink.lines[0].msg, c.msg) << c.name << ": sinks get the message unchanged";
        EXPECT_EQ(sink.lines[0].level, c.level) << c.name;
        EXPECT_EQ(sink.lines[0].channel, c.channel) << c.name;
        EXPECT_EQ(sink.lines[0].id, c.id) << c.name;
        EXPECT_EQ(sink.lines[0].dateTime, kStamp) << c.name;
        // Building the line directly must give the same text as the trip through logMessage.
        EXPECT_EQ(buildLogLine(c.msg, c.level, c.channel, c.id, kStamp), c.expected) << c.name;
    }
    EXPECT_EQ(exits, 0);
}

// The byte FF never occurs in valid UTF-8. The conversion reports this through the log itself, so
// its warning reaches the sink before the message that caused it, which then keeps its raw bytes.
TEST_F(LogTest, InvalidUtf8MessageKeptWithWarningFirst) {
    CaptureSink sink;
    logMessage("a\xFF", LogLevel_INFO, "X", 0);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].channel, "StringHelp");
    EXPECT_EQ(sink.lines[0].level, LogLevel_WARNING);
    EXPECT_EQ(sink.lines[0].msg, "Invalid UTF-8 string passed to function, returning as-is");
    EXPECT_EQ(sink.lines[1].line, kStamp + "|INFO    |X             |   | a\xFF");
}

struct FilterCase {
    const char* name;
    std::string channel;
    std::string msg;
    bool written;
};

// On the DatabaseQuery channel the prepare text is dropped only when it is the whole message,
// while the select text is dropped wherever it occurs. The channel name is compared with case.
// Logging at CRITICAL shows that a dropped message skips the sinks, their onCritical and the exit
// alike.
TEST_F(LogTest, DatabaseQueryMessagesAreFilteredEvenAtCritical) {
    // Ends with the opening quote, so the id that follows may be anything; the case that cuts off
    // this last character must be written.
    const std::string sel = "db_exec() select * from instance_properties where string_id = '";
    const std::vector<FilterCase> cases = {
        {"exact prepare text", "DatabaseQuery", "sqlite3_prepare failed no such column: string_id", false},
        {"select text alone", "DatabaseQuery", sel, false},
        {"select text inside", "DatabaseQuery", "before " + sel + "abc' after", false},
        {"prepare text with suffix", "DatabaseQuery", "sqlite3_prepare failed no such column: string_idx", true},
        {"prepare text with prefix", "DatabaseQuery", " sqlite3_prepare failed no such column: string_id", true},
        {"select text cut short", "DatabaseQuery", sel.substr(0, sel.size() - 1), true},
        {"other channel", "Database", "sqlite3_prepare failed no such column: string_id", true},
        {"channel case differs", "databasequery", sel, true},
    };
    for (const auto& c : cases) {
        CaptureSink sink;
        // The fixture is shared by all turns of the loop, so the count is reset for each case.
        exits = 0;
        logMessage(c.msg, LogLevel_CRITICAL, c.channel, 0);
        EXPECT_EQ(sink.lines.size(), c.written ? 1u : 0u) << c.name;
        EXPECT_EQ(exits, c.written ? 1 : 0) << c.name;
        EXPECT_EQ(sink.criticalCalls, c.written ? 1 : 0) << c.name;
    }
}

// Each sink gets its write and then its onCritical before the next sink is called, in order of
// construction. The exit handler runs once per message, not once per sink.
TEST_F(LogTest, CriticalReachesEverySinkInOrderThenEnds) {
    std::vector<std::string> order;
    // A local class can't use the enclosing function's local variables, so the shared list is
    // reached through a pointer, which must be set before anything is logged.
    struct OrderSink : CaptureSink {
        std::vector<std::string>* order;
        std::string name;
        void write(const std::string& m, int l, const std::string& c, uint64_t i, const std::string& d,
                   const std::string& line) override {
            order->push_back(name + ":write");
            CaptureSink::write(m, l, c, i, d, line);
        }
        void onCritical() override { order->push_back(name + ":critical"); }
    };
    OrderSink a;
    a.order = &order;
    a.name = "a";
    OrderSink b;
    b.order = &order;
    b.name = "b";
    logMessage("boom", LogLevel_CRITICAL, "X", 0);
    EXPECT_EQ(order, (std::vector<std::string>{"a:write", "a:critical", "b:write", "b:critical"}));
    EXPECT_EQ(exits, 1);
    order.clear();
    // ERROR is the level next to CRITICAL and must cause neither onCritical nor an exit.
    logMessage("fine", LogLevel_ERROR, "X", 0);
    EXPECT_EQ(order, (std::vector<std::string>{"a:write", "b:write"}));
    EXPECT_EQ(exits, 1);
}

// The inner sink is gone when "two" is logged: dispatch must no longer reach it, while the outer
// sink still collects both messages.
TEST_F(LogTest, SinkLeavesListOnDestruction) {
    CaptureSink outer;
    {
        CaptureSink inner;
        logMessage("one", LogLevel_INFO, "", 0);
        EXPECT_EQ(inner.lines.size(), 1u);
    }
    logMessage("two", LogLevel_INFO, "", 0);
    EXPECT_EQ(outer.lines.size(), 2u);
}

// The finished line decides, not the message: "m" is passed both times, and only the call with a
// non-empty line arrives.
TEST_F(LogTest, EmptyLineIsNotDispatched) {
    CaptureSink sink;
    dispatchLogLine("m", LogLevel_INFO, "", 0, kStamp, "");
    EXPECT_TRUE(sink.lines.empty());
    dispatchLogLine("m", LogLevel_INFO, "", 0, kStamp, "x");
    EXPECT_EQ(sink.lines.size(), 1u);
}

// The index is the numeric level, so this also fixes the order of the levels from 0 for CRITICAL
// to 5 for DEVELOP.
TEST_F(LogTest, LevelNames) {
    const char* names[] = {"CRITICAL", "ERROR", "WARNING", "DEBUG", "INFO", "DEVELOP"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(logLevelToString(i), names[i]);
}

// The checkout root and leading ./ or ../ parts are cut from the path, while a path outside the
// checkout stays whole. The "; " is written even when no further text follows.
TEST_F(LogTest, AssertionMessageAndChannel) {
    EXPECT_EQ(buildAssertionMessage("m_Thread==0", VMX_SOURCE_ROOT "common/asynccallbacks.cpp", 20, ""),
              "Assertion \"m_Thread==0\" failed at common/asynccallbacks.cpp:20; ");
    EXPECT_EQ(buildAssertionMessage("r==1", "/elsewhere/x.cpp", 134, "Tried to erase a timer that was not added (1)"),
              "Assertion \"r==1\" failed at /elsewhere/x.cpp:134; Tried to erase a timer that was not added (1)");
    // Paths relative to the build folder (compiler cache) or to the checkout.
    for (const char* given : {"../../common/timerthread.cpp", "./common/timerthread.cpp", "common/timerthread.cpp"})
        EXPECT_EQ(buildAssertionMessage("a", given, 7, ""), "Assertion \"a\" failed at common/timerthread.cpp:7; ")
            << given;

    CaptureSink sink;
    // The assertion has to stay on the very next line, as its line number is compared exactly.
    // Even a comment put between the two breaks the test.
    const int line = __LINE__ + 1;
    VMX_ASSERT(1 + 1 == 3, "Time");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg,
              "Assertion \"1 + 1 == 3\" failed at tests/common/log/log_test.cpp:" + std::to_string(line) + "; ");
    EXPECT_EQ(sink.lines[0].level, LogLevel_CRITICAL);
    EXPECT_EQ(sink.lines[0].channel, "Time");
    EXPECT_EQ(sink.lines[0].id, 0u);
    EXPECT_EQ(exits, 1);

    // Conditions that hold log nothing, so the sink still has only the line from the failed
    // assertion.
    VMX_ASSERT(2 == 2, "Time");
    VMX_ASSERT_MSG(true, "Time", "never");
    EXPECT_EQ(sink.lines.size(), 1u);
}

// The explicit-text forms log the given text, not the code, at their level
// and with the given handler id; only the CRITICAL one reaches the exit.
TEST_F(LogTest, ExplicitTextAssertionForms) {
    struct Case {
        const char* name;
        // Wrapped in a function so that the macro runs inside the loop, after the sink for its
        // case exists.
        std::function<void()> report;
        const char* text;
        int level;
        uint64_t id;
        const char* extra;
    };
    // Makes counter == 1 false and counter == 0 true. The condition's code differs from the text
    // passed with it, so a macro that logged the code instead would be noticed.
    const unsigned counter = 0;
    const std::vector<Case> cases = {
        {"assert", [&] { VMX_ASSERT_TEXT(counter == 1, "r==1", "Time", 0); }, "r==1", LogLevel_CRITICAL, 0, ""},
        {"assert with text",
         [&] { VMX_ASSERT_TEXT_MSG(counter == 1, "r==1", "Time", 0, "Tried to erase a timer that was not added (2)"); },
         "r==1", LogLevel_CRITICAL, 0, "Tried to erase a timer that was not added (2)"},
        {"assert with id", [&] { VMX_ASSERT_TEXT(counter == 1, "m_id == -1", "ClientLib", 7); }, "m_id == -1",
         LogLevel_CRITICAL, 7, ""},
        {"check", [&] { VMX_CHECK_TEXT(counter == 1, "m_pChanClients", "SCHandler", 3); }, "m_pChanClients",
         LogLevel_ERROR, 3, ""},
        {"failed check", [&] { VMX_CHECK_FAILED("m_pChanClients", "SCHandler", 3); }, "m_pChanClients",
         LogLevel_ERROR, 3, ""},
    };
    for (const Case& c : cases) {
        CaptureSink sink;
        exits = 0;
        c.report();
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, c.text, "tests/common/log/log_test.cpp", c.extra))
            << sink.lines[0].msg;
        EXPECT_EQ(sink.lines[0].level, c.level) << c.name;
        EXPECT_EQ(sink.lines[0].id, c.id) << c.name;
        EXPECT_EQ(exits, c.level == LogLevel_CRITICAL ? 1 : 0) << c.name;
    }
    CaptureSink quiet;
    VMX_ASSERT_TEXT(counter == 0, "never", "Time", 0);
    VMX_CHECK_TEXT(counter == 0, "never", "Time", 0);
    EXPECT_TRUE(quiet.lines.empty());
}

void recordUser(const char* message, int level, const char* channel, uint64_t id, const char* dateTime,
                const char* line);
// A plain function pointer carries no state, so the callback stores its calls here. The list
// outlives a single test and must be cleared before use.
std::vector<CapturedLine> g_userLines;
void recordUser(const char* message, int level, const char* channel, uint64_t id, const char* dateTime,
                const char* line) {
    // The strings are copied into the record, so nothing depends on the pointers after the
    // callback returns.
    g_userLines.push_back({message, level, channel, id, dateTime, line});
}

// The callback gets the message in its original UTF-8, and only the line has the references. The
// message logged after the block must not arrive, since the LogUser has been destroyed by then.
TEST_F(LogTest, UserSinkGetsUnchangedMessageAndConvertedLine) {
    g_userLines.clear();
    {
        LogUser user(&recordUser);
        logMessage("\xC3\xA9t\xC3\xA9", LogLevel_WARNING, "SCHandler", 3);
    }
    logMessage("after", LogLevel_WARNING, "SCHandler", 3);
    ASSERT_EQ(g_userLines.size(), 1u);
    EXPECT_EQ(g_userLines[0].msg, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(g_userLines[0].level, LogLevel_WARNING);
    EXPECT_EQ(g_userLines[0].channel, "SCHandler");
    EXPECT_EQ(g_userLines[0].id, 3u);
    EXPECT_EQ(g_userLines[0].dateTime, kStamp);
    EXPECT_EQ(g_userLines[0].line, kStamp + "|WARNING |SCHandler     |  3| &#233;t&#233;");
}

// The null callback is reported while the LogUser is being constructed, so the capturing sink has
// to exist first. The test handler lets execution continue, and the last call shows that logging
// with such a sink is harmless.
TEST_F(LogTest, UserSinkWithoutCallbackIsAnAssertion) {
    CaptureSink sink;
    LogUser user(nullptr);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_TRUE(boost::regex_match(sink.lines[0].msg,
                                 boost::regex("Assertion \"m_loggingCallback != 0\" failed at common/log/loguser\\.cpp:[0-9]+; ")))
        << sink.lines[0].msg;
    EXPECT_EQ(sink.lines[0].channel, "LogUser");
    EXPECT_EQ(exits, 1);
    logMessage("no crash without callback", LogLevel_INFO, "", 0);
}

// A CRITICAL line goes to stderr only and other levels to stdout, each with one newline added.
// Both captures are collected before the first check.
TEST_F(LogTest, ConsoleWritesStdoutAndCriticalToStderr) {
    LogConsole console;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    logMessage("to out", LogLevel_INFO, "C", 0);
    logMessage("to err", LogLevel_CRITICAL, "C", 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, kStamp + "|INFO    |C             |   | to out\n");
    EXPECT_EQ(err, kStamp + "|CRITICAL|C             |   | to err\n");
}

// 10 characters of date, a blank, 8 of time, a point and 6 digits of microseconds make 26. Seconds
// may start with 6, which leaves room for a leap second.
TEST(LogDateTime, ShapeOfCurrentDateTime) {
    const std::string t = currentDateTimeString();
    ASSERT_EQ(t.size(), 26u) << t;
    EXPECT_TRUE(boost::regex_match(t, boost::regex("[0-9]{4}-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{6}")))
        << t;
}

// Every field is filled with zeros to its width: 7 microseconds give 000007, not 7.
TEST(LogDateTime, FixedFields) {
    EXPECT_EQ(formatDateTime(2024, 5, 6, 7, 8, 9, 123456), "2024-05-06 07:08:09.123456");
    EXPECT_EQ(formatDateTime(2024, 12, 31, 23, 59, 59, 0), "2024-12-31 23:59:59.000000");
    EXPECT_EQ(formatDateTime(1999, 1, 1, 0, 0, 0, 7), "1999-01-01 00:00:00.000007");
}

// The pattern is matched against the child's stderr, where LogConsole puts CRITICAL lines. Finding
// the text there shows that the line was written before the process ended.
TEST(LogDeath, CriticalEndsProcessWithCodeOneAfterWriting) {
    EXPECT_EXIT(
        {
            LogConsole console;
            logMessage("fatal thing", LogLevel_CRITICAL, "X", 0);
        },
        ::testing::ExitedWithCode(1), "\\|CRITICAL\\|X             \\|   \\| fatal thing");
}

TEST(LogDeath, FailedAssertionEndsProcess) {
    EXPECT_EXIT(
        {
            LogConsole console;
            VMX_ASSERT(false, "GenericRingBuffer");
        },
        ::testing::ExitedWithCode(1), "Assertion \"false\" failed at tests/common/log/log_test\\.cpp:[0-9]+; ");
}

// A level beyond the table is the caller's error: the process stops with a
// report naming the range condition, and no line is written as some other
// level.
class LogLevelOutsideRange : public ::testing::TestWithParam<int> {};

// The pattern is the text of the range condition itself, so renaming lvl or rewording that check
// means changing this string too.
TEST_P(LogLevelOutsideRange, StopsWithTheRangeCondition) {
    const int level = GetParam();
    EXPECT_DEATH(
        {
            LogConsole console;
            logMessage("m", level, "C", 0);
        },
        "lvl >= LogLevel_CRITICAL && lvl <= LogLevel_DEVEL");
}

// -1 and 6 lie just outside the valid range of 0 to 5; the other two are the extremes of int.
INSTANTIATE_TEST_SUITE_P(Levels, LogLevelOutsideRange, ::testing::Values(-1, INT_MIN, 6, INT_MAX));

// Runs in the test process itself with the real ending in place: if the filter let this message
// through, the whole test program would stop here.
TEST(LogDeath, FilteredCriticalDoesNotEnd) {
    setLogCriticalHandlerForTesting({});
    logMessage("sqlite3_prepare failed no such column: string_id", LogLevel_CRITICAL, "DatabaseQuery", 0);
    SUCCEED();
}

}  // namespace
