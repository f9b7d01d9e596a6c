/*
 * Checks that source files below a root folder include only headers from folders with the same or
 * a lower number. A first pass in check() lists the source files and indexes them by bare name.
 * The second reads the files of known folders line by line, resolves their quoted includes and
 * compares the numbers from folderTable(). The index has to be complete before the first include
 * is resolved, since a file may name one that is listed later. Findings come back as a list, which
 * is empty when no rule is broken.
 */
#include "uilayout.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace uilayout {

// Folders with equal numbers may include each other, as bridge and tree do at 14. The map is built
// on the first call and lives until the program ends, so references to it stay valid.
const std::map<std::string, int>& folderTable() {
    static const std::map<std::string, int> table = {
        {"gfx", kAsset},          {"styles", kAsset},
        {"foundation", 12},       {"widgets", 12},
        {"shell", 13},            {"bridge", 14},
        {"tree", 14},             {"serverview", 15},
        {"servertabs", 16},       {"bookmarks", 17},
        {"chat", 18},             {"hotkeys", 19},
        {"input", 19},            {"options", 20},
        {"soundsetup", 21},       {"admin", 22},
        {"permissions", 23},      {"files", 25},
        {"whisper", 27},          {"audio", 28},
        {"identities", 29},       {"toolwindows", 30},
        {"program", kProgram},
    };
    return table;
}

namespace {

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

// The top folder of a path relative to the UI root; empty for a file at the top.
std::string topFolder(const fs::path& rel) {
    auto it = rel.begin();
    if (it == rel.end()) return {};
    const std::string first = it->string();
    // For chat/offlinemessages/inbox.h this gives chat; main.cpp has one part only, so the step
    // past it reaches the end and the result is empty.
    return ++it == rel.end() ? std::string() : first;
}

}  // namespace

std::vector<Violation> check(const fs::path& uiRoot) {
    const fs::path root = fs::weakly_canonical(uiRoot);
    std::vector<fs::path> files;
    std::unordered_map<std::string, std::vector<fs::path>> byName;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        const fs::path rel = entry.path().lexically_relative(root);
        files.push_back(rel);
        byName[rel.filename().string()].push_back(rel);
    }
    // Directory iteration has no fixed order; sorting makes the findings come out the same on
    // every run.
    std::sort(files.begin(), files.end());

    const auto& table = folderTable();
    std::vector<Violation> found;
    std::set<std::string> unknownReported;
    auto levelOf = [&](const fs::path& rel, int* level) {
        const auto it = table.find(topFolder(rel));
        if (it == table.end()) return false;
        *level = it->second;
        return true;
    };
    auto resolve = [&](const fs::path& from, const std::string& inc) -> std::string {
        const fs::path sameFolder = (from.parent_path() / inc).lexically_normal();
        if (fs::is_regular_file(root / sameFolder)) return sameFolder.generic_string();
        const fs::path fromRoot = fs::path(inc).lexically_normal();
        if (fs::is_regular_file(root / fromRoot)) return fromRoot.generic_string();
        // Last resort: the folder part of the include is dropped and the bare name counts only if
        // exactly one file has it.
        const auto named = byName.find(fs::path(inc).filename().string());
        if (named != byName.end() && named->second.size() == 1) return named->second.front().generic_string();
        return {};
    };

    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote. The anchor at the line start keeps out includes behind a //
    // comment.
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const fs::path& rel : files) {
        int ownLevel = 0;
        if (!levelOf(rel, &ownLevel)) {
            const std::string folder = topFolder(rel);
            if (unknownReported.insert(folder).second)
                found.push_back({rel.generic_string(), 0, {}, {},
                                 folder.empty() ? "file at the top of the UI root: put it in its subsystem's folder"
                                                : "folder '" + folder + "' is not in the layout table"});
            continue;
        }
        std::ifstream in(root / rel);
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text)) {
            ++lineNo;
            std::smatch m;
            if (!std::regex_search(text, m, includeLine)) continue;
            const std::string target = resolve(rel, m[1].str());
            if (target.empty()) continue;
            int targetLevel = 0;
            if (!levelOf(target, &targetLevel)) continue;  // reported as an unknown folder
            const bool assetIncludesCode = ownLevel == kAsset && targetLevel != kAsset;
            // chat (18) including toolwindows (30) is reported, chat including shell (13) passes.
            if (targetLevel > ownLevel || assetIncludesCode)
                found.push_back({rel.generic_string(), lineNo, m[1].str(), target,
                                 topFolder(rel) + "/ (" + std::to_string(ownLevel) + ") includes " +
                                     topFolder(target) + "/ (" + std::to_string(targetLevel) + ")"});
        }
    }
    return found;
}

}  // namespace uilayout
