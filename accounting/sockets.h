#pragma once
// Thin socket helpers shared by the server-list client and the file transfer.
// Family codes: 1 IPv4, 2 IPv6. Socket type codes: 0 stream, 1 datagram.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vocamesh3Accounting {

using SocketHandle = int;
// Descriptor 0 is a valid descriptor on this platform, so "no socket" is -1.
inline constexpr SocketHandle kInvalidSocket = -1;

inline constexpr uint32_t kFamilyIPv4 = 1;
inline constexpr uint32_t kFamilyIPv6 = 2;
inline constexpr uint32_t kSocketStream = 0;
inline constexpr uint32_t kSocketDatagram = 1;

// Process-wide socket start-up and clean-up; nothing to do on this platform.
void initWinsock();
void cleanupWinsock();

bool setReceiveBufferSize(SocketHandle s, int bytes);
bool setReuseAddress(SocketHandle s);
// Switches the socket to non-blocking mode; a failure is logged at ERROR on
// the channel "Network" with the system's error number.
bool setSocketNoneBlocking(SocketHandle s);

bool createSocket(uint32_t family, uint32_t type, SocketHandle& out);
void closeSocket(SocketHandle s);

// True when connected at once (connected set) or when the connect is in
// progress on a non-blocking socket (connected cleared).
bool socketConnect(SocketHandle s, const std::string& socketAddress, bool& connected);
// Outcome of a connect that was in progress: true when it succeeded; err holds
// the error number otherwise.
bool socketConnectResult(SocketHandle s, int& err);

// One send without SIGPIPE; wouldBlock is set for EAGAIN/EWOULDBLOCK and ENOBUFS.
bool socketSend(SocketHandle s, const void* data, size_t length, size_t& sent, bool& wouldBlock);
// One receive. 0 bytes means the peer closed: closed set, result false.
bool socketReceive(SocketHandle s, void* buffer, size_t length, size_t& received, bool& closed,
                   bool& wouldBlock);

enum class WaitResult { Ready, Timeout, Error };
// Waits until the socket is ready for the poll events asked for (POLLIN,
// POLLOUT); timeoutMs < 0 waits without limit. revents receives what poll
// reported (hang-up and error included). EINTR is retried with the full time.
WaitResult waitSocket(SocketHandle s, short events, int timeoutMs, short* revents = nullptr);

bool socketAddressToText(const std::string& socketAddress, std::string& host, std::string& service,
                         bool cutZone);
// Numeric text of a raw IPv4 (4 bytes, family 1) or IPv6 (16 bytes, family 2)
// address; false for another family or a length that does not fit it.
bool addressToText(const void* bytes, size_t length, uint32_t family, std::string& text, bool cutZone);

}  // namespace Vocamesh3Accounting
