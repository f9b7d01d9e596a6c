#include "common/systeminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(SystemInfo, LineShapes) {
    platform::OsDescription os{"Linux", "6.1.0-18-amd64", "x86_64", "Debian GNU/Linux 12 (bookworm)"};
    EXPECT_EQ(buildSystemInformationText(true, os),
              "SystemInformation: Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm)) x86_64 Binary: 64bit");
    os.prettyName.clear();
    EXPECT_EQ(buildSystemInformationText(true, os), "SystemInformation: Linux 6.1.0-18-amd64 x86_64 Binary: 64bit");
    EXPECT_EQ(buildSystemInformationText(false, os),
              "SystemInformation: Error getting system information Binary: 64bit");
    EXPECT_FALSE(isWow64Process());
}

TEST(SystemInfo, LiveLineNamesThisSystem) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string line = getSystemInformationText();
    EXPECT_EQ(line.rfind("SystemInformation: " + std::string(u.sysname) + " " + u.release, 0), 0u) << line;
    const std::string suffix = std::string(" ") + u.machine + " Binary: 64bit";
    ASSERT_GE(line.size(), suffix.size());
    EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
}

TEST(SystemInfo, OsReleasePrettyName) {
    char tmpl[] = "/tmp/vmx_osrel_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct Case {
        std::string content;
        std::string pretty;
    };
    const Case cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME=Plain\n", "Plain"},
        {"PRETTY_NAME='Single'\n", "Single"},
        {"NAME=x\n", ""},
        {"", ""},
        {"XPRETTY_NAME=\"no\"\n", ""},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(dir + "/os-release");
            out << c.content;
        }
        EXPECT_EQ(platform::readOsReleasePrettyName(dir + "/os-release"), c.pretty) << c.content;
    }
    EXPECT_EQ(platform::readOsReleasePrettyName(dir + "/missing"), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
