// Round-trip time of a return-coded command (client -> loopback server ->
// "error id=0" answer -> client) against a bare UDP echo of the same size,
// both on 127.0.0.1. Prints the medians and their ratio.
#include "clientdriver.h"
#include "loopbackserver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vmx::loopback;
using Clock = std::chrono::steady_clock;

namespace {
// Takes a copy, so sorting leaves the caller's list as it was. With an even count it gives the
// upper of the two middle values: for 500 samples v[250], the 251st smallest. An empty list gives
// 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times each round from this thread while a second thread sends the datagrams back. Rounds without
// an echo within a second add no sample, so the median may rest on fewer than `rounds` values.
double bareEchoMicros(size_t bytes, int rounds)
{
    int srv = ::socket(AF_INET, SOCK_DGRAM, 0), cli = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(srv, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The port was left 0, so bind picks a free one. getsockname writes it back into `a`, which
    // the client socket then sends to.
    socklen_t len = sizeof a;
    ::getsockname(srv, reinterpret_cast<sockaddr *>(&a), &len);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint8_t buf[2048];
        while (!stop) {
            pollfd p{srv, POLLIN, 0};
            // The 50 ms limit lets the loop look at `stop` again. With a blocking receive, the
            // join below would hang once no more datagrams come.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t r = ::recvfrom(srv, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fl);
            if (r > 0)
                ::sendto(srv, buf, size_t(r), 0, reinterpret_cast<sockaddr *>(&from), fl);
        }
    });
    std::vector<uint8_t> msg(bytes, 'x');
    uint8_t buf[2048];
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        ::sendto(cli, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
        pollfd p{cli, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0 && ::recv(cli, buf, sizeof buf, 0) > 0)
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // The thread still uses srv until it is joined, so the sockets are closed after that.
    stop = true;
    echo.join();
    ::close(srv);
    ::close(cli);
    return median(times);
}
} // namespace

int main()
{
    const int rounds = 500;
    FakeTickClock clock(100000);
    ServerConfig cfg;
    cfg.puzzleLevel = 100;
    cfg.runTimeMs = 120000;
    LoopbackServer server(cfg);
    server.start();
    vmx::loopback::test::ClientDriver client(server.port(), clock);
    client.start();
    // Login has to be over before the first measured command, or its traffic would count in the
    // times.
    if (!client.pumpUntil([&] { return client.has("channellistfinished"); }, 10000)) {
        std::printf("bench_loopback: login to the loopback server failed\n");
        return 1;
    }
    std::vector<double> times;
    size_t textBytes = 0;
    for (int i = 0; i < rounds; ++i) {
        std::string text = "clientupdate client_nickname=bench return_code=" + std::to_string(i);
        textBytes = text.size();
        auto t0 = Clock::now();
        client.sendCommand(text);
        // The awaited text is the same in every round, so the count rises with it: 1 for i = 0,
        // 500 for i = 499.
        if (!client.waitFor("error id=0", size_t(i + 1), 2000)) {
            std::printf("bench_loopback: no answer to command %d\n", i);
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    double cmd = median(times);
    // textBytes is the length of the last command: 47 characters plus the three digits of 499 make
    // 50, so the echo carries 63 bytes.
    double bare = bareEchoMicros(textBytes + 13, rounds);
    std::printf("command round trip (median of %d): %.1f us\n", rounds, cmd);
    std::printf("bare UDP echo round trip (median of %d): %.1f us\n", rounds, bare);
    // With no echo received the median is 0, and the ratio is printed as 0.00 instead of dividing
    // by zero.
    std::printf("command / bare echo: %.2f\n", bare > 0 ? cmd / bare : 0.0);
    std::printf("ratio loopback_command_vs_udp_echo %.2f\n", bare > 0 ? cmd / bare : 0.0);
    server.stop();
    return 0;
}
