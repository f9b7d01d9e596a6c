/*
 * Checks the file sink against real files in a temporary directory: how its option text is read,
 * when it appends or replaces, and what it reports when a file can't be opened. Messages go in
 * through logMessage, and the tests then compare the complete content of the file. A fixed time
 * stamp makes that comparison possible.
 */
#include "common/log/logfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/commandtext.h"
#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

namespace {

const std::string kStamp = "2024-05-06 07:08:09.123456";

class LogFileTest : public ::testing::Test {
protected:
    // mkdtemp writes the generated name into its argument, so the template has to be a writable
    // array and not a pointer to a literal. The empty critical handler keeps a CRITICAL message
    // from ending the test program.
    void SetUp() override {
        char tmpl[] = "/tmp/vmx_logfile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setLogDateTimeSourceForTesting([] { return kStamp; });
        setLogCriticalHandlerForTesting([] {});
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        setLogDateTimeSourceForTesting({});
        setLogCriticalHandlerForTesting({});
    }
    // Binary mode keeps the bytes as they are, so newlines are compared exactly.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Opening the stream this way empties an existing file, which lets a loop restore the same
    // starting content for each case.
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string dir;
};

// Separates a new session from older content: two newlines, 130 equals signs and two newlines, 134
// characters in all.
const std::string kBanner = "\n\n" + std::string(130, '=') + "\n\n";

// With no append option given, the flag is true and the old content stays in front of the banner.
TEST_F(LogFileTest, NameOnlyAppendsAfterBanner) {
    const std::string path = dir + "/a b.log";  // the blank travels escaped
    writeFile(path, "old line\n");
    {
        LogFile file;
        file.setOptionString("filename=" + escapeCommandText(path));
        EXPECT_TRUE(file.isOpen());
        EXPECT_TRUE(file.appendFlag());
        logMessage("hello", LogLevel_INFO, "LogFile", 7);
    }
    EXPECT_EQ(readFile(path), "old line\n" + kBanner + kStamp + "|INFO    |LogFile       |  7| hello\n");
}

TEST_F(LogFileTest, AppendZeroReplacesWithoutBanner) {
    const std::string path = dir + "/r.log";
    writeFile(path, "old line\n");
    struct Case {
        std::string options;
    };
    // Both orders must give the same result, so append=0 counts even when it follows the file
    // name.
    for (const std::string& opts : {"filename=" + escapeCommandText(path) + " append=0",
                                    "append=0 filename=" + escapeCommandText(path)}) {
        writeFile(path, "old line\n");
        LogFile file;
        file.setOptionString(opts);
        EXPECT_FALSE(file.appendFlag()) << opts;
        logMessage("x", LogLevel_ERROR, "", 0);
        // The sink is still open here, so a line must have reached the file by the time logMessage
        // returns.
        EXPECT_EQ(readFile(path), kStamp + "|ERROR   |              |   | x\n") << opts;
    }
}

// Only 1, true and TRUE switch appending on. An empty value switches it off, unlike a missing
// option, which leaves it on.
TEST_F(LogFileTest, AppendWordsFollowTheBooleanRule) {
    struct Case {
        const char* value;
        bool append;
    };
    const Case cases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"0", false},
                          {"false", false}, {"True", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        LogFile file;
        file.setOptionString(std::string("append=") + c.value);
        EXPECT_EQ(file.appendFlag(), c.append) << c.value;
    }
}

TEST_F(LogFileTest, InvalidOptionTextChangesNothing) {
    CaptureSink sink;
    LogFile file;
    const std::string path = dir + "/never.log";
    // The length of 2 keeps the zero byte and the x after it in the string. One bad byte rejects
    // the whole text, including the valid append=0 before it.
    file.setOptionString(std::string("append=0 filename=") + path + std::string("\0x", 2));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "setOptionString() invalid Parameters");
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(sink.lines[0].channel, "LogFile");
    EXPECT_TRUE(file.appendFlag());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LogFileTest, UnopenableFileDisablesFileLogging) {
    CaptureSink sink;
    LogFile file;
    // The parent directory doesn't exist, and the sink must not create it.
    const std::string path = dir + "/missing/x.log";
    testing::internal::CaptureStdout();
    file.setFileName(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR: openFile( file:" + path + ") failed\n");
    EXPECT_FALSE(file.isOpen());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Failed to open file for logging, file logging disabled");
    EXPECT_EQ(sink.lines[0].level, LogLevel_WARNING);
    EXPECT_EQ(sink.lines[0].channel, "LogFile");
    logMessage("ignored", LogLevel_INFO, "", 0);  // must not crash or create the file
    EXPECT_FALSE(std::filesystem::exists(path));

    // A later name that works brings the sink back.
    const std::string good = dir + "/good.log";
    file.setFileName(good);
    EXPECT_TRUE(file.isOpen());
}

// No name was ever set, so openFile must return false.
TEST_F(LogFileTest, EmptyNameReportsOnStdout) {
    LogFile file;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.openFile());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: openFile() filename not set\n");
}

}  // namespace
