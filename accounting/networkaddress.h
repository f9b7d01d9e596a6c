#pragma once
// A host and a port, resolved into one socket address either at construction
// or lazily (deferred) at the first refresh and again once the last successful
// resolution is older than kReResolveSeconds.

#include <cstdint>
#include <functional>
#include <string>

namespace Vocamesh3Accounting {

class NetworkAddress {
public:
    // Seconds since 1970; injectable so the re-resolution rule can be tested.
    using Clock = std::function<int64_t()>;
    // Resolves host and port text into socket address bytes and a family code
    // (1 IPv4, 2 IPv6, 0 other); false when nothing was found.
    using Resolver = std::function<bool(const std::string& host, const std::string& port,
                                        std::string& socketAddress, uint32_t& family)>;

    static constexpr int64_t kReResolveSeconds = 300;

    // Throws VMXANetworkException when not deferred and host and port are unusable.
    NetworkAddress(const std::string& host, uint32_t port, bool deferred, Clock clock = {},
                   Resolver resolver = {});

    // Gives valid, resolving first when a deferred address is due. May throw
    // VMXANetworkException (empty host and port, port outside 1..65535).
    bool refresh();

    uint32_t family() const { return m_family; }
    const std::string& socketAddress() const { return m_socketAddress; }
    bool valid() const { return m_valid; }
    bool deferred() const { return m_deferred; }
    const std::string& host() const { return m_host; }
    const std::string& portText() const { return m_portText; }
    int64_t lastResolution() const { return m_lastResolution; }

    // The system resolver: IPv4 stream addresses only, first result taken.
    static bool systemResolve(const std::string& host, const std::string& port, std::string& socketAddress,
                              uint32_t& family);
    static int64_t systemClock();

private:
    bool resolve();

    std::string m_host;
    std::string m_portText;
    std::string m_socketAddress;
    uint32_t m_family = 0;
    bool m_valid = false;
    bool m_deferred;
    int64_t m_lastResolution = 0;
    Clock m_clock;
    Resolver m_resolver;
};

}  // namespace Vocamesh3Accounting
