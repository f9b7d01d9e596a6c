/*
 * Puts the system's socket calls behind bool results and out-parameters. Connect, send, receive
 * and poll are repeated when a signal interrupts them, and "would block" or "in progress" is told
 * apart from a real failure. A caller with a non-blocking socket can therefore wait in
 * waitSocket() and then try again, or fetch the outcome of its connect. Socket addresses are
 * passed as the raw bytes of a sockaddr held in a string.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "accounting/accountinglog.h"
#include "accounting/sockets.h"

namespace Vocamesh3Accounting {

void initWinsock() {}
void cleanupWinsock() {}

bool setReceiveBufferSize(SocketHandle s, int bytes) {
    return ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool setReuseAddress(SocketHandle s) {
    int one = 1;
    return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

bool setSocketNoneBlocking(SocketHandle s) {
    // The current flags are read first and kept, since F_SETFL replaces the whole set.
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0) return true;
    // Saved at once, because building the text and logging it may change errno.
    const int err = errno;
    logError("setSocketNoneBlocking failed error: " + std::to_string(err), "Network");
    return false;
}

bool createSocket(uint32_t family, uint32_t type, SocketHandle& out) {
    // An unknown family is not refused here as an unknown type is: it becomes AF_UNSPEC, and
    // socket() then fails.
    int af = family == kFamilyIPv4 ? AF_INET : family == kFamilyIPv6 ? AF_INET6 : AF_UNSPEC;
    int st;
    if (type == kSocketStream)
        st = SOCK_STREAM;
    else if (type == kSocketDatagram)
        st = SOCK_DGRAM;
    else
        return false;
    // Close-on-exec is set in the same call, so a program started by another thread in between
    // cannot inherit the descriptor.
    int fd = ::socket(af, st | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    out = fd;
    return true;
}

void closeSocket(SocketHandle s) {
    if (s != kInvalidSocket) ::close(s);
}

bool socketConnect(SocketHandle s, const std::string& socketAddress, bool& connected) {
    connected = false;
    int r;
    do {
        r = ::connect(s, reinterpret_cast<const sockaddr*>(socketAddress.data()),
                      static_cast<socklen_t>(socketAddress.size()));
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        connected = true;
        return true;
    }
    // True with connected still false means the connect is pending: wait for POLLOUT, then ask
    // socketConnectResult().
    return errno == EINPROGRESS || errno == EWOULDBLOCK || errno == EAGAIN;
}

bool socketConnectResult(SocketHandle s, int& err) {
    err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the outcome of a connect can be fetched only once.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
        err = errno;
        return false;
    }
    return err == 0;
}

bool socketSend(SocketHandle s, const void* data, size_t length, size_t& sent, bool& wouldBlock) {
    ssize_t r;
    do {
        r = ::send(s, data, length, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    // The system may take fewer bytes than asked, so callers must go by sent. Success leaves
    // wouldBlock untouched, so callers set it to false beforehand.
    if (r >= 0) {
        sent = static_cast<size_t>(r);
        return true;
    }
    sent = 0;
    wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
    return false;
}

bool socketReceive(SocketHandle s, void* buffer, size_t length, size_t& received, bool& closed,
                   bool& wouldBlock) {
    ssize_t r;
    do {
        r = ::recv(s, buffer, length, 0);
    } while (r < 0 && errno == EINTR);
    received = 0;
    if (r > 0) {
        received = static_cast<size_t>(r);
        closed = false;
        return true;
    }
    // Ask for at least one byte: a receive of length 0 also returns 0 and would be reported as a
    // close by the peer.
    if (r == 0) {
        closed = true;
        wouldBlock = false;
        return false;
    }
    closed = false;
    wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
    return false;
}

WaitResult waitSocket(SocketHandle s, short events, int timeoutMs, short* revents) {
    pollfd p{};
    p.fd = s;
    p.events = events;
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    // Written for every outcome; the struct starts zeroed, so a time-out gives 0.
    if (revents) *revents = p.revents;
    if (r < 0) return WaitResult::Error;
    if (r == 0) return WaitResult::Timeout;
    return WaitResult::Ready;
}

bool socketAddressToText(const std::string& socketAddress, std::string& host, std::string& service,
                         bool cutZone) {
    char hostBuf[128];
    // The longest port text, "65535", needs six bytes with its terminator.
    char serviceBuf[8];
    // The numeric flags keep this from looking up names, so it does not wait on a name server.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(socketAddress.data()),
                      static_cast<socklen_t>(socketAddress.size()), hostBuf, sizeof hostBuf, serviceBuf,
                      sizeof serviceBuf, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    host = hostBuf;
    service = serviceBuf;
    if (cutZone) {
        // An IPv6 zone is cut from the percent sign on: "fe80::1%eth0" becomes "fe80::1".
        size_t pct = host.find('%');
        if (pct != std::string::npos) host.resize(pct);
    }
    return true;
}

bool addressToText(const void* bytes, size_t length, uint32_t family, std::string& text, bool cutZone) {
    std::string sa;
    if (family == kFamilyIPv4 && length == 4) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        // The bytes are already in network order and are copied as they are; memcpy also accepts a
        // source of any alignment.
        std::memcpy(&in.sin_addr, bytes, 4);
        sa.assign(reinterpret_cast<const char*>(&in), sizeof in);
    } else if (family == kFamilyIPv6 && length == 16) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        std::memcpy(&in6.sin6_addr, bytes, 16);
        sa.assign(reinterpret_cast<const char*>(&in6), sizeof in6);
    } else {
        return false;
    }
    std::string service;
    return socketAddressToText(sa, text, service, cutZone);
}

}  // namespace Vocamesh3Accounting
