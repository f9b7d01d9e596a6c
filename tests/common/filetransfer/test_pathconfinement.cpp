// Local paths built from server-supplied names stay inside the chosen folder.

#include <gtest/gtest.h>

#include <string>

#include "common/filetransfer/pathconfinement.h"

namespace {

struct FolderCase {
    std::string part;
    uint32_t expected;
};

class FolderPartTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderPartTest, RefusesEveryWayOutAndAcceptsNestedFolders) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(checkConfinedFolderPart(c.part), c.expected) << "part: " << c.part;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderPartTest,
    ::testing::Values(
        // Ordinary names, including dots that are not a parent reference.
        FolderCase{"", 0}, FolderCase{"a/", 0}, FolderCase{"a/b/c/", 0}, FolderCase{"./a/", 0},
        FolderCase{"a..b/", 0}, FolderCase{"..a/", 0}, FolderCase{"a../", 0}, FolderCase{"...", 0},
        FolderCase{"docs/2024 report/", 0}, FolderCase{"\xc3\xa4rger/", 0},
        // Parent references anywhere.
        FolderCase{"../", 0x806}, FolderCase{"..", 0x806}, FolderCase{"a/../", 0x806}, FolderCase{"a/..", 0x806},
        FolderCase{"a/b/../../../", 0x806}, FolderCase{"a//../", 0x806},
        // Absolute parts.
        FolderCase{"/", 0x806}, FolderCase{"/etc/", 0x806}, FolderCase{"//server/share/", 0x806},
        // Backslashes (a separator elsewhere) and NUL (ends the path for the system).
        FolderCase{"a\\b/", 0x806}, FolderCase{"..\\..\\x/", 0x806}, FolderCase{"\\", 0x806},
        FolderCase{std::string("a\0/", 3), 0x806}, FolderCase{std::string("ok/\0../", 7), 0x806},
        // Not UTF-8.
        FolderCase{"\xff/", 0x806}));

struct JoinCase {
    std::string base;
    std::string part;
    uint32_t expected;
    std::string joined;
};

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, BuildsThePathBelowTheBase) {
    const JoinCase& c = GetParam();
    std::string out = "unchanged";
    EXPECT_EQ(joinConfinedFolder(c.base, c.part, out), c.expected);
    EXPECT_EQ(out, c.joined);
}

INSTANTIATE_TEST_SUITE_P(Table, JoinTest,
                         ::testing::Values(JoinCase{"/dl/", "a/b/", 0, "/dl/a/b"}, JoinCase{"/dl", "a/", 0, "/dl/a"},
                                           JoinCase{"/dl//", "a//", 0, "/dl/a"}, JoinCase{"/dl", "", 0, "/dl"},
                                           JoinCase{"", "a/", 0, "a"}, JoinCase{"/", "a/", 0, "/a"},
                                           JoinCase{"/dl", "../x/", 0x806, "unchanged"},
                                           JoinCase{"/dl", "/etc/", 0x806, "unchanged"}));

}  // namespace
