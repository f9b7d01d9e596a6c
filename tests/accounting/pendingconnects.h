#pragma once
// Connect attempts that hang against a listener whose backlog is full, seen
// from outside the code under test.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// Sockets of this process still waiting for the peer's answer to their
// connection request towards the given local port (state SYN_SENT).
inline int pendingConnectsTo(uint16_t port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    int count = 0;
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        auto colon = remote.find(':');
        if (state == "02" && colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
            ++count;
    }
    return count;
}
