#include "common/filehelp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

namespace {

class FileHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vmx_filehelp_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(dir);
    }
    void touch(const std::string& path, const std::string& text = "x") {
        std::ofstream out(path);
        out << text;
    }
    std::string dir;
};

TEST_F(FileHelpTest, Separator) { EXPECT_EQ(getPathSeparator(), '/'); }

TEST_F(FileHelpTest, CreateDirectory) {
    EXPECT_EQ(createDirectoryUtf8(dir + "/new"), 0u);
    EXPECT_TRUE(isDirectory(dir + "/new"));
    EXPECT_EQ(createDirectoryUtf8(dir + "/new"), 0x0802u);  // existing directory
    touch(dir + "/file");
    EXPECT_EQ(createDirectoryUtf8(dir + "/file"), 0x0802u);  // anything of that name
    EXPECT_EQ(createDirectoryUtf8(dir + "/no/parent"), 0x0804u);
    EXPECT_EQ(createDirectoryUtf8(dir + "/bad\xFF"), 0x0806u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad\xFF"));
}

TEST_F(FileHelpTest, Kinds) {
    touch(dir + "/f");
    EXPECT_TRUE(isRegularFile(dir + "/f"));
    EXPECT_FALSE(isDirectory(dir + "/f"));
    EXPECT_TRUE(isDirectory(dir));
    EXPECT_FALSE(isRegularFile(dir));
    EXPECT_FALSE(isRegularFile(dir + "/missing"));
    EXPECT_FALSE(isDirectory(dir + "/missing"));
    EXPECT_FALSE(isRegularFile("/dev/null"));  // a device is no regular file
    EXPECT_FALSE(isRegularFile(dir + "/f\xFF"));
}

TEST_F(FileHelpTest, OpenErrorMapping) {
    touch(dir + "/exists");
    struct Case {
        const char* name;
        std::string path;
        int flags;
        uint32_t error;
    };
    std::filesystem::create_directory(dir + "/locked");
    touch(dir + "/locked/inner");
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"missing for reading", dir + "/missing", O_RDONLY, 0x0803},
        {"create exclusive on existing", dir + "/exists", O_WRONLY | O_CREAT | O_EXCL, 0x0802},
        {"directory for writing", dir, O_WRONLY, 0x0804},  // EISDIR: any other error
        {"missing parent", dir + "/no/such", O_RDONLY, 0x0803},
        {"not UTF-8", dir + "/\xC0\x80", O_RDONLY, 0x0800},
        {"existing for reading", dir + "/exists", O_RDONLY, 0},
    };
    for (const auto& c : cases) {
        uint32_t err = 77;
        const int fd = openFileUtf8(c.path, c.flags, 0644, err);
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_EQ(fd >= 0, c.error == 0) << c.name;
        if (fd >= 0) close(fd);
    }
    if (!root) {
        chmod((dir + "/locked").c_str(), 0);
        uint32_t err = 0;
        EXPECT_EQ(openFileUtf8(dir + "/locked/inner", O_RDONLY, 0, err), -1);
        EXPECT_EQ(err, 0x0801u);
        chmod((dir + "/locked").c_str(), 0700);
    }
}

TEST_F(FileHelpTest, PlainFileNames) {
    struct Case {
        std::string text;
        bool plain;
    };
    const Case cases[] = {{"a.txt", true},   {"", false},       {"a/b", false}, {"/a", false},
                          {"a\\b", false},   {"a\\", false},    {std::string("a\0b", 3), false},
                          {"..", false},     {".", false},      {"...", true},  {"..a", true},
                          {"name with blanks", true}};
    for (const auto& c : cases) EXPECT_EQ(isPlainFileName(c.text), c.plain) << c.text;
}

TEST_F(FileHelpTest, DescriptorSize) {
    touch(dir + "/sized", std::string(1234, 'z'));
    uint32_t err = 9;
    const int fd = openFileUtf8(dir + "/sized", O_RDONLY, 0, err);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fileSizeOfDescriptor(fd, err), 1234u);
    EXPECT_EQ(err, 0u);
    close(fd);

    CaptureSink sink;
    EXPECT_EQ(fileSizeOfDescriptor(-1, err), 0u);
    EXPECT_EQ(err, 0x0804u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].msg, "Could not stat file");
    EXPECT_EQ(sink.lines[0].level, LogLevel_WARNING);
    EXPECT_EQ(sink.lines[0].channel, "FileHelp");
}

TEST_F(FileHelpTest, RemoveAll) {
    EXPECT_FALSE(removeAllUtf8(dir + "/missing"));
    touch(dir + "/single");
    EXPECT_TRUE(removeAllUtf8(dir + "/single"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/single"));
    std::filesystem::create_directories(dir + "/tree/a/b");
    touch(dir + "/tree/a/b/f");
    touch(dir + "/tree/g");
    EXPECT_TRUE(removeAllUtf8(dir + "/tree"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/tree"));
    touch(dir + "/back\\slash");  // an ordinary name character here
    EXPECT_TRUE(removeAllUtf8(dir + "/back\\slash"));
    EXPECT_FALSE(removeAllUtf8(""));
    EXPECT_FALSE(removeAllUtf8(dir + "/\xFF"));
}

TEST_F(FileHelpTest, PathPieces) {
    EXPECT_EQ(fileNameOfPath("a/b/c.txt"), "c.txt");
    EXPECT_EQ(fileNameOfPath("c.txt"), "c.txt");
    EXPECT_EQ(fileNameOfPath("a/"), "");
    EXPECT_EQ(folderOfPath("a/b/c.txt"), "a/b/");
    EXPECT_EQ(folderOfPath("c.txt"), "");
    EXPECT_EQ(folderOfPath("/x"), "/");
}

}  // namespace
