#include "common/platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace platform {

uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t monotonicTickMs() { return monotonicMs() & 0xFFFFFFFFull; }

int64_t unixTimeSeconds() { return static_cast<int64_t>(::time(nullptr)); }

LocalDateTime localDateTimeNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min,         local.tm_sec,     static_cast<int>(tv.tv_usec)};
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint32_t currentThreadId() { return static_cast<uint32_t>(::gettid()); }

bool setCurrentThreadPriority(ThreadPriority priority, int& errnoOut) {
    // Round-robin real-time scheduling needs CAP_SYS_NICE; callers fall back
    // to the normal priority when it is refused. Low real-time values keep a
    // busy audio thread from shutting out the kernel's own real-time work.
    constexpr int kAboveNormalPriority = 1;
    constexpr int kTimeCriticalPriority = 10;
    sched_param param{};
    param.sched_priority = priority == ThreadPriority::TimeCritical ? kTimeCriticalPriority : kAboveNormalPriority;
    const int rc = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    errnoOut = rc;
    return rc == 0;
}

bool systemRandomBytes(void* buffer, size_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(out + done, length - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (done == length) return true;
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out + done), static_cast<std::streamsize>(length - done));
    return static_cast<size_t>(in.gcount()) == length - done;
}

std::string readOsReleasePrettyName(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        static const std::string key = "PRETTY_NAME=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

bool describeOs(OsDescription& out) {
    utsname u{};
    if (uname(&u) != 0) return false;
    out.kernelName = u.sysname;
    out.release = u.release;
    out.machine = u.machine;
    out.prettyName = readOsReleasePrettyName("/etc/os-release");
    if (out.prettyName.empty()) out.prettyName = readOsReleasePrettyName("/usr/lib/os-release");
    return true;
}

char pathSeparator() { return '/'; }

int openFile(const std::string& path, int flags, int mode, int& errnoOut) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    errnoOut = fd < 0 ? errno : 0;
    return fd;
}

bool makeDirectory(const std::string& path, int& errnoOut) {
    const int rc = ::mkdir(path.c_str(), 0777);
    errnoOut = rc == 0 ? 0 : errno;
    return rc == 0;
}

int pathKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) return 1;
    if (S_ISDIR(st.st_mode)) return 2;
    return 3;
}

bool descriptorSize(int fd, uint64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

int64_t removeTree(const std::string& path) {
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(std::filesystem::path(path), ec);
    if (ec) return -1;
    return static_cast<int64_t>(removed);
}

}  // namespace platform
