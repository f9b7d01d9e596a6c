/*
 * Turns a host and a port into the bytes of one socket address and a family code. The port check
 * and the resolver call share one private step, which the constructor runs for an immediate
 * address and refresh() runs for a deferred one when the clock says it is due. A failed lookup
 * leaves the stored bytes and family alone, so a deferred address that resolved once stays valid
 * through later failures.
 */
#include "accounting/networkaddress.h"

#include <charconv>
#include <chrono>
#include <netdb.h>
#include <sys/socket.h>

#include "accounting/sockets.h"
#include "accounting/vmxaexception.h"

namespace Vocamesh3Accounting {

// The port passes through int32_t, so a value too large for it becomes negative text: 4294967295
// is stored as "-1", which resolve() rejects as below 1.
NetworkAddress::NetworkAddress(const std::string& host, uint32_t port, bool deferred, Clock clock,
                               Resolver resolver)
    : m_host(host),
      m_portText(std::to_string(static_cast<int32_t>(port))),
      m_deferred(deferred),
      m_clock(clock ? std::move(clock) : Clock(&NetworkAddress::systemClock)),
      m_resolver(resolver ? std::move(resolver) : Resolver(&NetworkAddress::systemResolve)) {
    if (!m_deferred) m_valid = resolve();
}

int64_t NetworkAddress::systemClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool NetworkAddress::systemResolve(const std::string& host, const std::string& port, std::string& socketAddress,
                                   uint32_t& family) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // With no host, the passive flag makes getaddrinfo give the wildcard address instead of
    // loopback.
    if (host.empty()) hints.ai_flags = AI_PASSIVE;
    addrinfo* result = nullptr;
    int r = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.empty() ? nullptr : port.c_str(), &hints,
                          &result);
    if (r != 0 || !result) {
        if (result) ::freeaddrinfo(result);
        return false;
    }
    family = result->ai_family == AF_INET ? kFamilyIPv4 : result->ai_family == AF_INET6 ? kFamilyIPv6 : 0;
    socketAddress.assign(reinterpret_cast<const char*>(result->ai_addr), result->ai_addrlen);
    ::freeaddrinfo(result);
    return true;
}

bool NetworkAddress::resolve() {
    if (m_host.empty() && m_portText.empty())
        throw VMXANetworkException("hostname and port cannot both be empty", 0);
    if (!m_portText.empty()) {
        int64_t port = 0;
        auto [ptr, ec] = std::from_chars(m_portText.data(), m_portText.data() + m_portText.size(), port);
        if (ec != std::errc() || ptr != m_portText.data() + m_portText.size() || port < 1 || port > 65535)
            throw VMXANetworkException("Illegal port number: " + m_portText, 0);
    }
    // Resolved into locals first, so that a resolver which fails halfway cannot damage the stored
    // address.
    std::string socketAddress;
    uint32_t family = 0;
    if (!m_resolver(m_host, m_portText, socketAddress, family)) return false;
    m_socketAddress = std::move(socketAddress);
    m_family = family;
    return true;
}

bool NetworkAddress::refresh() {
    if (!m_deferred) return m_valid;
    // The limit is inclusive: resolved at 1000, the address is kept up to 1300 and looked up again
    // from 1301.
    int64_t now = m_clock();
    // A never-resolved address is due whatever the clock says.
    if (m_lastResolution != 0 && m_lastResolution + kReResolveSeconds >= now) return m_valid;
    // A failure does not move m_lastResolution, so the next refresh tries again at once.
    if (resolve()) {
        m_lastResolution = now;
        m_valid = true;
    }
    return m_valid;
}

}  // namespace Vocamesh3Accounting
