#pragma once
// File-system routines on UTF-8 paths; failures are error codes of the file group.

#include <cstdint>
#include <string>

char getPathSeparator();  // '/'

// 0 created; 0x0802 something of that name exists; 0x0804 creation failed;
// 0x0806 the path is no valid UTF-8. Parents are not created.
uint32_t createDirectoryUtf8(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// Descriptor or -1; errorOut: 0, 0x0800 (path no valid UTF-8), 0x0803 no such
// file, 0x0801 permission denied, 0x0802 exists, 0x0804 any other.
int openFileUtf8(const std::string& path, int flags, int mode, uint32_t& errorOut);
// A name of one entry of a folder: not empty, no "/", "\\" or zero byte, and
// neither "." nor "..".
bool isPlainFileName(const std::string& text);
// Size in bytes; 0 and 0x0804 (with a WARNING "Could not stat file") on failure.
uint64_t fileSizeOfDescriptor(int fd, uint32_t& errorOut);
inline uint64_t getFileLength(int fd, uint32_t& errorOut) { return fileSizeOfDescriptor(fd, errorOut); }
// Removes a file or a whole tree; true when something was removed.
bool removeAllUtf8(const std::string& path);
inline bool removePathUtf8(const std::string& path) { return removeAllUtf8(path); }
// Part after the last '/' (whole text when none) / part up to and including it (empty when none).
std::string fileNameOfPath(const std::string& path);
std::string folderOfPath(const std::string& path);
