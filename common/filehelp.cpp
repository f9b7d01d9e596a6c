#include "common/filehelp.h"

#include <cerrno>

#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/platform/platform.h"
#include "common/stringhelp.h"

namespace {

// Paths are UTF-8 bytes on this system; a path that is no valid UTF-8 takes
// the branch of a failed text conversion.
bool convertible(const std::string& path) { return isValidUtf8(path); }

uint32_t mapErrno(int err) {
    switch (err) {
        case ENOENT: return ERROR_file_not_found;
        case EACCES:
        case EPERM: return ERROR_invalid_file_permissions;
        case EEXIST: return ERROR_file_already_exists;
        default: return ERROR_file_input_output_error;
    }
}

}  // namespace

char getPathSeparator() { return platform::pathSeparator(); }

uint32_t createDirectoryUtf8(const std::string& path) {
    if (!convertible(path)) return ERROR_invalid_file_path;
    if (platform::pathKind(path) >= 0) return ERROR_file_already_exists;
    int err = 0;
    return platform::makeDirectory(path, err) ? ERROR_ok : ERROR_file_input_output_error;
}

bool isRegularFile(const std::string& path) { return convertible(path) && platform::pathKind(path) == 1; }

bool isDirectory(const std::string& path) { return convertible(path) && platform::pathKind(path) == 2; }

int openFileUtf8(const std::string& path, int flags, int mode, uint32_t& errorOut) {
    if (!convertible(path)) {
        errorOut = ERROR_invalid_file_name;
        return -1;
    }
    errorOut = ERROR_ok;
    int err = 0;
    const int fd = platform::openFile(path, flags, mode, err);
    if (fd < 0) errorOut = mapErrno(err);
    return fd;
}

bool isPlainFileName(const std::string& text) {
    // "." and ".." name folders (".." the one above the chosen folder), not a
    // file in it; a server's file list may offer them as names.
    if (text.empty() || text == "." || text == "..") return false;
    return text.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

uint64_t fileSizeOfDescriptor(int fd, uint32_t& errorOut) {
    uint64_t size = 0;
    if (!platform::descriptorSize(fd, size)) {
        logMessage("Could not stat file", LogLevel_WARNING, "FileHelp", 0);
        errorOut = ERROR_file_input_output_error;
        return 0;
    }
    errorOut = ERROR_ok;
    return size;
}

bool removeAllUtf8(const std::string& path) {
    // The "//:" prefix skip and the backslash rewrite are rules of the other
    // platform's paths; here a backslash is an ordinary file-name character.
    if (!convertible(path) || path.empty()) return false;
    return platform::removeTree(path) > 0;
}

std::string fileNameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
