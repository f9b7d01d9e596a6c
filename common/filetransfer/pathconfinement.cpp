/*
 * Checks names and relative folder parts as plain text before they become part of a local path,
 * and joins an accepted part to a base folder. Each check returns 0 or the same refusal code.
 * Joining runs the folder check first, so a refused part leaves the output untouched.
 */
#include "common/filetransfer/pathconfinement.h"

#include "common/errorcodes.h"

// Kept free of the rest of the foundation: the interface links this on its
// own.
bool isWellFormedUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        size_t need;
        // These bounds apply to the first continuation byte only; later ones may be anything from
        // 80 to BF. The bytes ED A0 80 fail because A0 is above 9F.
        unsigned char lo = 0x80, hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) lo = 0xA0;  // overlong
            if (lead == 0xED) hi = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) lo = 0x90;  // overlong
            if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Tested before any continuation byte is read, so a sequence cut off by the end of the
        // text is refused instead of read past.
        if (text.size() - pos - 1 < need) return false;
        for (size_t i = 1; i <= need; ++i) {
            const auto b = static_cast<unsigned char>(text[pos + i]);
            if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        pos += need + 1;
    }
    return true;
}

uint32_t checkConfinedName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return ERROR_invalid_file_path;
    for (char c : name) {
        if (c == '\0' || c == '/') return ERROR_invalid_file_path;
    }
    if (!isWellFormedUtf8(name)) return ERROR_invalid_file_path;
    return 0;
}

uint32_t checkConfinedFolderPart(std::string_view part) {
    if (part.empty()) return 0;
    if (part.front() == '/') return ERROR_invalid_file_path;
    for (char c : part) {
        if (c == '\0' || c == '\\') return ERROR_invalid_file_path;
    }
    if (!isWellFormedUtf8(part)) return ERROR_invalid_file_path;
    size_t start = 0;
    // Whole segments are compared: "a..b" passes, while "a/.." is refused at the segment starting
    // at 2.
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
    // Without this case the separator added below would turn a relative part into an absolute
    // path.
    if (baseFolder.empty()) {
        out = std::string(part);
        return 0;
    }
    std::string joined = baseFolder;
    while (!joined.empty() && (joined.back() == '/' || joined.back() == '\\')) joined.pop_back();
    // A base of "/" was stripped to nothing above and gets its slash back here; "/d/" with "a/b/"
    // gives "/d/a/b".
    joined.push_back('/');
    joined.append(part);
    out = std::move(joined);
    return 0;
}
