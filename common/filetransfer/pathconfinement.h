#pragma once
// Keeps local paths that are built from names a server (or a server's file
// list shown to the user) supplied inside the folder the user chose.

#include <cstdint>
#include <string>
#include <string_view>

// Checks a relative folder part such as "a/b/" that is to be appended to a
// chosen local folder. Refused (0x0806 "invalid file path"): an absolute part
// (leading '/'), any ".." segment, a backslash, a NUL byte or text that is no
// valid UTF-8. Empty text and ordinary nested folders are accepted (0).
uint32_t checkConfinedFolderPart(std::string_view relativeFolder);

// Checks a single file or folder name that is to become one component of a
// local path. Refused (0x0806): empty text, "." or "..", a '/', a NUL byte
// or text that is no valid UTF-8. A backslash is an ordinary character of a
// name here.
uint32_t checkConfinedName(std::string_view name);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isWellFormedUtf8(std::string_view text);

// Appends a checked relative folder part to baseFolder: the result is
// baseFolder, one '/', then the part; trailing separators of the part are
// dropped. Returns 0 and sets out, or the refusal of checkConfinedFolderPart
// (out unchanged).
uint32_t joinConfinedFolder(const std::string& baseFolder, std::string_view relativeFolder, std::string& out);
