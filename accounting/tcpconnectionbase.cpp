/*
 * Drives one TCP stream, with m_state deciding whether send and read may touch the socket.
 * connect() resolves the address, prepares a descriptor and publishes it in m_socket; from then on
 * a failure goes through close(), which takes the descriptor out and resets the state. Reads keep
 * bytes that arrived beyond the request in m_receiveBuffer, and the next read hands those out
 * first.
 */
#include "accounting/tcpconnectionbase.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "accounting/accountinglog.h"

namespace Vocamesh3Accounting {

TCPConnectionBase::TCPConnectionBase(const NetworkAddress& address, bool nonBlocking)
    : m_address(address), m_Nonblocking(nonBlocking) {}

TCPConnectionBase::~TCPConnectionBase() { close(); }

void TCPConnectionBase::close() {
    std::lock_guard<std::mutex> lock(m_descriptorMutex);
    // The exchange leaves kInvalidSocket behind, so a second close(), such as the destructor's,
    // finds nothing to close.
    SocketHandle fd = m_socket.exchange(kInvalidSocket);
    if (fd != kInvalidSocket) {
        ::shutdown(fd, SHUT_RDWR);
        closeSocket(fd);
    }
    m_state = kNotConnected;
}

void TCPConnectionBase::cancel() {
    std::lock_guard<std::mutex> lock(m_descriptorMutex);
    // The flag is set even without a socket and is not cleared again, so a cancel before connect()
    // still stops it.
    m_cancelled = true;
    SocketHandle fd = m_socket.load();
    if (fd != kInvalidSocket) ::shutdown(fd, SHUT_RDWR);
}

void TCPConnectionBase::failAndClose() { close(); }

// The socket is non-blocking underneath in both modes; a blocking connection
// waits here, so that cancel() and the time-outs can end the wait.
bool TCPConnectionBase::waitFor(short events, int timeoutMs) {
    if (m_cancelled) return false;
    SocketHandle fd = m_socket.load();
    if (fd == kInvalidSocket) return false;
    short revents = 0;
    if (waitSocket(fd, events, timeoutMs, &revents) != WaitResult::Ready) return false;
    // The shutdown in cancel() makes poll report the socket as ready, so the flag is tested again
    // to turn that wake-up into a failure.
    if (m_cancelled) return false;
    // Hang-up or error still lets the following call report what happened.
    return true;
}

bool TCPConnectionBase::connect() {
    int32_t st = m_state;
    if (st == kConnected) return true;
    if (st == kConnecting) {
        // A non-blocking connect already under way: report its outcome if known.
        SocketHandle fd = m_socket.load();
        short revents = 0;
        if (fd == kInvalidSocket) return false;
        // A zero time-out only looks. While the outcome is open this returns true with the state
        // still kConnecting, so callers must check state() before sending.
        if (waitSocket(fd, POLLOUT, 0, &revents) != WaitResult::Ready) return true;
        int err = 0;
        if (!socketConnectResult(fd, err)) {
            close();
            return false;
        }
        m_state = kConnected;
        return true;
    }
    if (m_cancelled) return false;
    if (!m_address.refresh()) return false;

    SocketHandle fd = kInvalidSocket;
    if (!createSocket(m_address.family(), kSocketStream, fd)) return false;
    // Set before connecting, because TCP settles its window scaling in the handshake. The results
    // of this call and the next are ignored: the connection works without either option.
    setReceiveBufferSize(fd, kSocketReceiveBufferBytes);
    setReuseAddress(fd);
    if (!setSocketNoneBlocking(fd)) {
        closeSocket(fd);
        return false;
    }
    {
        // Publishing under the lock that cancel() takes leaves no gap: either cancel() finds the
        // descriptor and shuts it down, or this test sees the flag.
        std::lock_guard<std::mutex> lock(m_descriptorMutex);
        if (m_cancelled) {
            closeSocket(fd);
            return false;
        }
        m_socket = fd;
    }
    bool connected = false;
    if (!socketConnect(fd, m_address.socketAddress(), connected)) {
        close();
        return false;
    }
    if (connected) {
        m_state = kConnected;
        return true;
    }
    if (m_Nonblocking) {
        m_state = kConnecting;
        return true;
    }
    int err = 0;
    // POLLOUT also comes when a connect fails, so the socket's error decides. The flag is read
    // last to catch a cancel that came after the wait.
    if (!waitFor(POLLOUT, m_connectTimeoutMs) || !socketConnectResult(fd, err) || m_cancelled) {
        close();
        return false;
    }
    m_state = kConnected;
    return true;
}

int32_t TCPConnectionBase::send(const void* data, int32_t count) {
    if (m_state != kConnected || count < 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t total = 0;
    for (;;) {
        size_t sent = 0;
        bool wouldBlock = false;
        // Each round goes on after the bytes already taken: if the system accepts 6000 of 10000,
        // the next call offers the remaining 4000.
        if (socketSend(m_socket.load(), p + total, static_cast<size_t>(count) - total, sent, wouldBlock)) {
            total += sent;
            if (m_Nonblocking || total == static_cast<size_t>(count)) return static_cast<int32_t>(total);
            if (sent == 0 && !waitFor(POLLOUT, m_idleTimeoutMs)) break;
            continue;
        }
        if (!wouldBlock) break;
        if (m_Nonblocking) return static_cast<int32_t>(total);
        if (!waitFor(POLLOUT, m_idleTimeoutMs)) break;
    }
    // Part of the data may already be on its way; -1 does not tell how much.
    failAndClose();
    return -1;
}

int32_t TCPConnectionBase::readBlocking(void* buffer, int32_t count) {
    if (m_Nonblocking) logAssertion("!m_Nonblocking", "accounting/vmxatcpconnectionbase", __LINE__);
    if (count <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Leftover bytes are served before the state is checked, so they can still be read after the
    // connection has closed.
    int32_t got = std::min(m_bufferedCount, count);
    if (got > 0) {
        std::memcpy(out, m_receiveBuffer + m_bufferOffset, static_cast<size_t>(got));
        m_bufferOffset += got;
        m_bufferedCount -= got;
    }
    while (got < count) {
        if (m_state != kConnected) return got;
        int32_t rest = count - got;
        size_t received = 0;
        bool closed = false;
        bool wouldBlock = false;
        // A rest below 4096 is read through the buffer, a larger one straight into the caller's
        // memory. For 5000 bytes with 1460 arriving first, the rest is 3540; if 4096 then arrive,
        // 3540 are copied and 556 stay buffered at offset 3540. The buffer is empty whenever this
        // point is reached, so nothing unread is overwritten.
        bool small = rest < kReceiveBufferBytes;
        bool ok = small ? socketReceive(m_socket.load(), m_receiveBuffer, kReceiveBufferBytes, received, closed,
                                        wouldBlock)
                        : socketReceive(m_socket.load(), out + got, static_cast<size_t>(rest), received, closed,
                                        wouldBlock);
        if (!ok) {
            if (small) {
                m_bufferOffset = 0;
                m_bufferedCount = 0;
            }
            if (wouldBlock && !m_cancelled) {
                if (m_Nonblocking) return got;
                // Each wait gets the full idle time-out, so it bounds the silence between arrivals
                // and not the whole read.
                if (waitFor(POLLIN, m_idleTimeoutMs)) continue;
            }
            failAndClose();
            return got;
        }
        if (small) {
            int32_t take = std::min(static_cast<int32_t>(received), rest);
            std::memcpy(out + got, m_receiveBuffer, static_cast<size_t>(take));
            m_bufferOffset = take;
            m_bufferedCount = static_cast<int32_t>(received) - take;
            got += take;
        } else {
            got += static_cast<int32_t>(received);
        }
    }
    return got;
}

}  // namespace Vocamesh3Accounting
