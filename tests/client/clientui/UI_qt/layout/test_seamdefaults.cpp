// Every seam interface of the interface (each header whose name holds
// "seam" or that lies in a "seams" folder, found anew at every run): every
// virtual that the program's real classes leave at a do-nothing default is
// written down below with the later subsystem that fills it. A new silent
// default fails this test, and so does an entry a real class has filled
// since (the list stays true). The rule that decides what a do-nothing
// default and a real class are is in seamdefaults.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "seamdefaults.h"

namespace {

// Headers the search must find, so a change of the search cannot quietly
// leave them out.
const std::vector<std::string> kKnownSeamHeaders = {
    "shell/seams/serverviewbase.h",
    "serverview/seams/svmainwindow.h",
    "tree/treeseams.h",
    "shell/seams/mainwindowseams.h",
    "serverview/seams/serverviewseams.h",
    "servertabs/virtualserverfieldsseam.h",
    "bookmarks/bookmarksseam.h",
    "widgets/widgetseams.h",
};

// Each default that stays, and why.
const std::map<std::string, std::string> kExpectedDefaults = {
};

TEST(SeamDefaults, EverySeamHeaderIsRead) {
    const std::vector<std::string> headers = seamdefaults::seamHeaders(VMX_UI_ROOT);
    for (const std::string& known : kKnownSeamHeaders)
        EXPECT_NE(std::find(headers.begin(), headers.end(), known), headers.end()) << known;
}

TEST(SeamDefaults, OnlyTheListedDefaultsStayUnfilled) {
    const std::set<std::string> found =
        seamdefaults::unfilledDefaults(VMX_UI_ROOT, seamdefaults::seamHeaders(VMX_UI_ROOT));
    std::string unexpected;
    for (const std::string& name : found)
        if (!kExpectedDefaults.count(name)) unexpected += "  " + name + "\n";
    std::string filled;
    for (const auto& [name, reason] : kExpectedDefaults)
        if (!found.count(name)) filled += "  " + name + "\n";
    EXPECT_TRUE(unexpected.empty()) << "do-nothing defaults no real class fills and no entry explains:\n" << unexpected;
    EXPECT_TRUE(filled.empty()) << "listed as defaults but filled (or gone) now; drop the entries:\n" << filled;
}

// The reading rule on small headers: what counts as doing nothing.
TEST(SeamDefaults, DoNothingBodies) {
    const auto virtuals = seamdefaults::virtualsOf(R"(
class Iface : public QObject {
    Q_OBJECT
public:
    // A comment with a brace { that is not code.
    virtual ~Iface() = default;
    virtual void empty() {}
    virtual QString none() const { return {}; }
    virtual int minusOne() const { return -1; }
    virtual bool yes() const { return true; }
    virtual void out(bool& found) { found = false; }
    virtual void pure() = 0;
    virtual void declared();
    virtual bool forwards(const QString& k) const { return !other(k).isEmpty(); }
    virtual void calls(std::function<void()> done) { if (done) done(); }
    virtual QString text() const { return QStringLiteral("x{"); }
    struct Nested { int a = 0; };
    enum Kind { A, B };
    void notVirtual() {}
public slots:
    virtual void slot() {}
};
)");
    ASSERT_EQ(virtuals.count("Iface"), 1u);
    std::map<std::string, bool> got;
    for (const auto& v : virtuals.at("Iface")) got[v.name] = v.doNothing;
    const std::map<std::string, bool> want = {
        {"empty", true},     {"none", true},      {"minusOne", true}, {"yes", true},
        {"out", true},       {"pure", false},     {"declared", false}, {"forwards", false},
        {"calls", false},    {"text", false},     {"slot", true},
    };
    EXPECT_EQ(got, want);
}

}  // namespace
