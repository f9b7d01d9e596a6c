#include "common/filetransfer/pathconfinement.h"

#include "common/errorcodes.h"
#include "common/stringhelp.h"

uint32_t checkConfinedFolderPart(std::string_view part) {
    if (part.empty()) return 0;
    if (part.front() == '/') return ERROR_invalid_file_path;
    for (char c : part) {
        if (c == '\0' || c == '\\') return ERROR_invalid_file_path;
    }
    if (!isValidUtf8(std::string(part))) return ERROR_invalid_file_path;
    size_t start = 0;
    while (start <= part.size()) {
        size_t end = part.find('/', start);
        if (end == std::string_view::npos) end = part.size();
        if (part.substr(start, end - start) == "..") return ERROR_invalid_file_path;
        start = end + 1;
    }
    return 0;
}

uint32_t joinConfinedFolder(const std::string& baseFolder, std::string_view part, std::string& out) {
    const uint32_t err = checkConfinedFolderPart(part);
    if (err != 0) return err;
    while (!part.empty() && part.back() == '/') part.remove_suffix(1);
    if (part.empty()) {
        out = baseFolder;
        return 0;
    }
    if (baseFolder.empty()) {
        out = std::string(part);
        return 0;
    }
    std::string joined = baseFolder;
    while (!joined.empty() && (joined.back() == '/' || joined.back() == '\\')) joined.pop_back();
    joined.push_back('/');
    joined.append(part);
    out = std::move(joined);
    return 0;
}
