#pragma once
// The layout of the Qt interface: which subsystem each folder of
// client/clientui/UI_qt/ belongs to, and the rule that a folder includes only
// its own and earlier subsystems' headers (program/ composes them all).
// This table is the one place the layout is written down.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace uilayout {

// Subsystem numbers in build order. Assets (icons, styles) include nothing
// and may be used by anyone; the program comes after every subsystem.
constexpr int kAsset = 0;
constexpr int kProgram = 100;

const std::map<std::string, int>& folderTable();

struct Violation {
    std::string file;      // relative to the UI root
    int line = 0;
    std::string include;   // as written
    std::string target;    // resolved, relative to the UI root
    std::string message;
};

// Reads every #include "…" below `uiRoot` and reports includes of a later
// subsystem's folder, and files in folders the table does not list.
// Includes are resolved as the compiler does: the including file's folder,
// then the UI root, then the one file of that name below the UI root;
// includes that resolve to nothing there (library headers, generated form
// headers) are outside the table and pass.
std::vector<Violation> check(const std::filesystem::path& uiRoot);

}  // namespace uilayout
