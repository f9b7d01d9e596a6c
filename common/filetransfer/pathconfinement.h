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

// Appends a checked relative folder part to baseFolder: the result is
// baseFolder, one '/', then the part; trailing separators of the part are
// dropped. Returns 0 and sets out, or the refusal of checkConfinedFolderPart
// (out unchanged).
uint32_t joinConfinedFolder(const std::string& baseFolder, std::string_view relativeFolder, std::string& out);
