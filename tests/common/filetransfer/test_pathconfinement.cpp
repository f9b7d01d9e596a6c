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
        // Not UTF-8: stray bytes, overlong forms, surrogates, cut sequences.
        FolderCase{"\xff/", 0x806}, FolderCase{"\xc0\xaf/", 0x806}, FolderCase{"\xe0\x80\xaf/", 0x806},
        FolderCase{"\xed\xa0\x80/", 0x806}, FolderCase{"a\xc3/", 0x806}));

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

struct NameCase {
    std::string name;
    uint32_t expected;
};

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, AcceptsOnlyOnePathComponent) {
    const NameCase& c = GetParam();
    EXPECT_EQ(checkConfinedName(c.name), c.expected) << "name: " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameTest,
    ::testing::Values(
        // Ordinary names: dots that are not "." or "..", blanks, a backslash
        // (an ordinary character on this system), any script.
        NameCase{"a", 0}, NameCase{"report 2024.pdf", 0}, NameCase{".hidden", 0}, NameCase{"...", 0},
        NameCase{"..a", 0}, NameCase{"a..", 0}, NameCase{"a\\b", 0}, NameCase{"\xc3\xa4rger", 0},
        NameCase{"\xf0\x9f\x8e\xa7", 0}, NameCase{"\xf4\x8f\xbf\xbf", 0},
        // Not one component.
        NameCase{"", 0x806}, NameCase{".", 0x806}, NameCase{"..", 0x806}, NameCase{"/", 0x806},
        NameCase{"a/b", 0x806}, NameCase{"../x", 0x806}, NameCase{"a/", 0x806}, NameCase{"/etc", 0x806},
        // NUL ends the name for the system.
        NameCase{std::string("a\0b", 3), 0x806}, NameCase{std::string("\0", 1), 0x806},
        // Not UTF-8.
        NameCase{"\xff", 0x806}, NameCase{"a\xc3", 0x806}, NameCase{"\xc1\xbf", 0x806},
        NameCase{"\xe0\x9f\xbf", 0x806}, NameCase{"\xed\xbf\xbf", 0x806}, NameCase{"\xf0\x8f\xbf\xbf", 0x806},
        NameCase{"\xf4\x90\x80\x80", 0x806}, NameCase{"\xf5\x80\x80\x80", 0x806},
        NameCase{"\x80", 0x806}));

}  // namespace
