// The include rule of the Qt interface, on the real tree and on small trees
// written for a row each.
#include <gtest/gtest.h>

#include <fstream>

#include "uilayout.h"

namespace fs = std::filesystem;

namespace {

std::string describe(const std::vector<uilayout::Violation>& found) {
    std::string out;
    for (const auto& v : found)
        out += v.file + ":" + std::to_string(v.line) + " #include \"" + v.include + "\" -> " + v.target + ": " +
               v.message + "\n";
    return out;
}

class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/uilayout.XXXXXX";
        m_root = mkdtemp(pattern);
    }
    ~TempTree() { fs::remove_all(m_root); }
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel) << text;
    }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

}  // namespace

TEST(UiLayout, RealTreeIncludesOnlyEarlierSubsystems) {
    const auto found = uilayout::check(fs::path(VMX_UI_ROOT));
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST(UiLayout, EveryFolderOfTheRealTreeIsInTheTable) {
    for (const auto& entry : fs::directory_iterator(fs::path(VMX_UI_ROOT))) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(uilayout::folderTable().count(entry.path().filename().string()))
            << entry.path().filename().string() << " is not in the layout table";
    }
}

struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    std::vector<std::string> expectedTargets;  // resolved targets of the violations, in file order
};

class UiLayoutRows : public ::testing::TestWithParam<Row> {};

TEST_P(UiLayoutRows, Planted) {
    TempTree tree;
    for (const auto& [rel, text] : GetParam().files) tree.write(rel, text);
    std::vector<std::string> targets;
    for (const auto& v : uilayout::check(tree.root())) targets.push_back(v.target.empty() ? v.message : v.target);
    EXPECT_EQ(targets, GetParam().expectedTargets);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UiLayoutRows,
    ::testing::Values(
        // A later subsystem named with its folder.
        Row{"chatIncludesToolWindows",
            {{"chat/chattab.cpp", "#include \"toolwindows/urlcatcher.h\"\n"}, {"toolwindows/urlcatcher.h", ""}},
            {"toolwindows/urlcatcher.h"}},
        // A bare name resolves to the one file of that name.
        Row{"bareNameResolvesUnderTheRoot",
            {{"shell/mainwindow.cpp", "#include <QWidget>\n#include \"serverview.h\"\n"},
             {"serverview/serverview.h", ""}},
            {"serverview/serverview.h"}},
        // Earlier and own folders, a sub-folder of the own subsystem, the
        // same folder first, an unknown header: all allowed.
        Row{"earlierOwnAndUnresolvedPass",
            {{"chat/offlinemessages/inbox.cpp",
              "#include \"inbox.h\"\n#include \"chat/chattab.h\"\n#include \"shell/mainwindow.h\"\n"
              "#include \"ui_inbox.h\"\n#include \"common/log/log.h\"\n"},
             {"chat/offlinemessages/inbox.h", ""}, {"chat/chattab.h", ""}, {"shell/mainwindow.h", ""}},
            {}},
        // Two files of one name: a bare include is not guessed.
        Row{"ambiguousBareNameIsNotGuessed",
            {{"tree/a.cpp", "#include \"dup.h\"\n"}, {"chat/dup.h", ""}, {"options/dup.h", ""}},
            {}},
        // A sub-folder takes its parent's subsystem.
        Row{"subFolderOfALaterSubsystem",
            {{"serverview/seams/x.cpp", "  #  include \"hotkeys/setup/hotkeyenvironment.h\"\n"},
             {"hotkeys/setup/hotkeyenvironment.h", ""}},
            {"hotkeys/setup/hotkeyenvironment.h"}},
        // Only the program includes every subsystem.
        Row{"programIncludesAll",
            {{"program/main.cpp", "#include \"toolwindows/a.h\"\n#include \"foundation/b.h\"\n"},
             {"toolwindows/a.h", "#include \"program/install.h\"\n"}, {"foundation/b.h", ""},
             {"program/install.h", ""}},
            {"program/install.h"}},
        // A folder nobody placed in the table.
        Row{"unknownFolder", {{"setup/page.cpp", ""}}, {"folder 'setup' is not in the layout table"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
