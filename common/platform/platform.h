#pragma once
// Operating-system services behind one small interface. The Linux
// implementation lives in platform_linux.cpp.

#include <cstdint>
#include <string>

namespace platform {

// Milliseconds of a monotonic clock, masked to 32 bits (it wraps like a
// 32-bit millisecond counter), carried in 64 bits with the upper half zero.
uint64_t monotonicTickMs();
// Milliseconds of the same monotonic clock in full 64 bits: never wraps.
uint64_t monotonicMs();

// Seconds since 1970-01-01 UTC.
int64_t unixTimeSeconds();

// Local date-time with microseconds: fills the broken-down fields.
struct LocalDateTime {
    int year, month, day, hour, minute, second;
    int microsecond;
};
LocalDateTime localDateTimeNow();

void sleepMs(uint32_t ms);

// Kernel thread id of the calling thread.
uint32_t currentThreadId();

enum class ThreadPriority { AboveNormal, TimeCritical };
// Sets the calling thread's priority; false when the system refused
// (for example EPERM for an ordinary user); errnoOut receives the reason.
bool setCurrentThreadPriority(ThreadPriority priority, int& errnoOut);

// Fills the buffer from the system's random source; false when it cannot.
bool systemRandomBytes(void* buffer, size_t length);

// Operating system description (kernel name and release, distribution name,
// machine); false when the information cannot be read.
struct OsDescription {
    std::string kernelName;  // uname sysname, e.g. "Linux"
    std::string release;     // uname release
    std::string machine;     // uname machine, e.g. "x86_64"
    std::string prettyName;  // PRETTY_NAME of /etc/os-release, empty when absent
};
bool describeOs(OsDescription& out);
// Reads PRETTY_NAME from an os-release style file; empty when absent.
std::string readOsReleasePrettyName(const std::string& path);

char pathSeparator();

// POSIX file calls on UTF-8 paths. Each returns -1 / false on failure and
// sets errnoOut to the system error number.
int openFile(const std::string& path, int flags, int mode, int& errnoOut);
bool makeDirectory(const std::string& path, int& errnoOut);
// 0 none, 1 regular file, 2 directory, 3 other; -1 when the status cannot be read.
int pathKind(const std::string& path);
bool descriptorSize(int fd, uint64_t& size);
// Removes a file or a directory tree; number of entries removed, -1 on failure.
int64_t removeTree(const std::string& path);

}  // namespace platform
