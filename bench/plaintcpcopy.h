#pragma once
// The bare baseline of the file-transfer benchmarks: the same bytes over one
// loopback TCP connection, received in 16 KiB blocks and written to a file,
// with nothing of a transfer engine in between.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace plaintcp {

inline double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Measure {
    double wall;
    double cpu;
};

// Sends `content` to itself and writes it to folder + "/plain.bin".
inline Measure copy(const std::string& folder, const std::string& content) {
    int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread server([&] {
        int c = ::accept(lfd, nullptr, nullptr);
        size_t off = 0;
        while (off < content.size()) {
            ssize_t n = ::send(c, content.data() + off, content.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += size_t(n);
        }
        ::close(c);
    });
    const double w0 = wallSeconds(), c0 = cpuSeconds();
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    FILE* f = std::fopen((folder + "/plain.bin").c_str(), "wb");
    char buf[16384];
    size_t got = 0;
    while (got < content.size()) {
        ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::fwrite(buf, 1, size_t(n), f);
        got += size_t(n);
    }
    std::fclose(f);
    ::close(s);
    Measure r{wallSeconds() - w0, cpuSeconds() - c0};
    server.join();
    ::close(lfd);
    return r;
}

}  // namespace plaintcp
