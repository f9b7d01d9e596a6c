// The server view's prompt seam (serverview/seams/svprompts.h) has stand-in
// bodies that show plain Qt boxes, so the do-nothing rule does not see it
// left unfilled. The composed program must put a real class there: one of
// the program's classes (not a stand-in, not a test's) that derives from
// SvPrompts and overrides every one of its virtuals, made by an install
// function of program/ into the server view's seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "seamdefaults.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The members a class declares, read from its body in a header: the
// names of the functions declared with `override`.
std::set<std::string> overridesIn(const std::string& body) {
    std::set<std::string> names;
    static const std::regex declared(R"((\w+)\s*\([^;{]*\)\s*(const\s*)?override\b)");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), declared); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

// Each class of the program's sources deriving from SvPrompts (directly),
// with the names it overrides; stand-ins do not count.
std::map<std::string, std::set<std::string>> realPromptClasses(const fs::path& root) {
    std::map<std::string, std::set<std::string>> out;
    static const std::regex head(R"(\bclass\s+(\w+)\s*(final\s*)?:\s*public\s+SvPrompts\s*\{)");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string text = readText(entry.path());
        std::smatch m;
        auto from = text.cbegin();
        while (std::regex_search(from, text.cend(), m, head)) {
            const std::string name = m[1].str();
            const size_t open = static_cast<size_t>(m.position(0) + (from - text.cbegin()) + m.length(0) - 1);
            int depth = 0;
            size_t close = open;
            for (; close < text.size(); ++close) {
                if (text[close] == '{') ++depth;
                if (text[close] == '}' && --depth == 0) break;
            }
            if (name.find("StandIn") == std::string::npos)
                out[name] = overridesIn(text.substr(open, close - open));
            from = text.cbegin() + static_cast<std::ptrdiff_t>(close < text.size() ? close : text.size());
        }
    }
    return out;
}

// The classes program/ puts into the server view's prompt seam.
std::set<std::string> installedPromptClasses(const fs::path& programDir) {
    std::set<std::string> out;
    static const std::regex installed(R"(\.prompts\s*=\s*std::make_shared<\s*(\w+)\s*>)");
    for (const auto& entry : fs::directory_iterator(programDir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        // Line comments go: a line put out of use installs nothing.
        static const std::regex comment(R"(//[^\n]*)");
        const std::string text = std::regex_replace(readText(entry.path()), comment, "");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), installed); it != std::sregex_iterator(); ++it)
            out.insert((*it)[1].str());
    }
    return out;
}

}  // namespace

TEST(SeamDefaults, ServerViewPromptsFilledByTheProgram) {
    const fs::path root(VMX_UI_ROOT);
    const auto virtuals = seamdefaults::virtualsOf(readText(root / "serverview/seams/svprompts.h"));
    ASSERT_EQ(virtuals.count("SvPrompts"), 1u);
    ASSERT_FALSE(virtuals.at("SvPrompts").empty());

    const auto real = realPromptClasses(root);
    const std::set<std::string> installed = installedPromptClasses(root / "program");
    std::string found;
    for (const std::string& name : installed) {
        const auto it = real.find(name);
        if (it == real.end()) continue;
        std::string missing;
        for (const seamdefaults::Virtual& v : virtuals.at("SvPrompts"))
            if (!it->second.count(v.name)) missing += " " + v.name;
        EXPECT_TRUE(missing.empty()) << name << " leaves these prompts at the stand-in's boxes:" << missing;
        found = name;
    }
    EXPECT_FALSE(found.empty()) << "no install function of program/ puts a real SvPrompts class into the server "
                                   "view's seams: the program asks with the stand-in's plain boxes";
}
