#pragma once
// A listener whose backlog is full, so that a further connection attempt to it
// hangs until the connecting side gives up, and a way to see such a hanging
// attempt from outside the code under test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Sockets of this network namespace still waiting for the peer's answer to
// their connection request towards the given loopback port (state SYN_SENT),
// leaving out those bound to one of the ignored local ports.
inline int pendingConnectsTo(uint16_t port, const std::vector<uint16_t>& ignoredLocalPorts = {}) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    int count = 0;
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        auto localColon = local.find(':');
        auto remoteColon = remote.find(':');
        if (state != "02" || localColon == std::string::npos || remoteColon == std::string::npos) continue;
        if (std::stoul(remote.substr(remoteColon + 1), nullptr, 16) != port) continue;
        auto localPort = static_cast<uint16_t>(std::stoul(local.substr(localColon + 1), nullptr, 16));
        if (std::find(ignoredLocalPorts.begin(), ignoredLocalPorts.end(), localPort) == ignoredLocalPorts.end())
            ++count;
    }
    return count;
}

// Listens on loopback with a backlog of nothing and fills it with connection
// attempts of its own, so that every later attempt is dropped unanswered.
//
// Two things make that hold on a busy machine, where the kernel may handle
// the fillers' handshakes late: the constructor waits until a filler really
// sits in the accept queue (until then a newcomer may still be answered, with a
// SYN cookie), and pending() leaves the fillers out (one of them answered late
// leaves SYN_SENT at any time, which would hide the newcomer in a plain count).
class FullListener {
public:
    FullListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 0) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
            sockaddr_in local{};
            socklen_t localLen = sizeof local;
            ::getsockname(f, reinterpret_cast<sockaddr*>(&local), &localLen);
            m_fillerPorts.push_back(ntohs(local.sin_port));
            m_fillers.push_back(f);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!acceptQueueFull() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FullListener() {
        for (int f : m_fillers) ::close(f);
        if (m_fd >= 0) ::close(m_fd);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    uint16_t port() const { return m_port; }
    // Whether a connection waits in the accept queue, so that the kernel drops
    // every further attempt; false means the set-up itself failed.
    bool acceptQueueFull() const {
        tcp_info info{};
        socklen_t len = sizeof info;
        if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
        // For a listening socket the kernel reports its accept queue here.
        return info.tcpi_unacked >= 1;
    }
    // Connection attempts towards this listener, other than its own fillers,
    // still waiting for an answer.
    int pending() const { return pendingConnectsTo(m_port, m_fillerPorts); }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
    std::vector<uint16_t> m_fillerPorts;
};
