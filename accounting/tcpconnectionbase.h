#pragma once
// One TCP stream socket to a NetworkAddress: connect, send, a blocking read
// that gathers an exact byte count through a small receive buffer, close.
//
// Threads: one owner thread makes every call except cancel(), which any other
// thread may call to break off a blocked connect, send or read. cancel() only
// shuts the socket down; the descriptor is closed once, by the owner (close()
// or the destructor), taken out with a single atomic exchange.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "accounting/networkaddress.h"
#include "accounting/sockets.h"

namespace Vocamesh3Accounting {

class TCPConnectionBase {
public:
    enum State : int32_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };
    static constexpr int32_t kReceiveBufferBytes = 4096;
    static constexpr int kSocketReceiveBufferBytes = 8192;
    // Time-outs in milliseconds; kNoTimeout waits as long as the system lets it.
    static constexpr int kNoTimeout = -1;

    TCPConnectionBase(const NetworkAddress& address, bool nonBlocking);
    TCPConnectionBase(const TCPConnectionBase&) = delete;
    TCPConnectionBase& operator=(const TCPConnectionBase&) = delete;
    virtual ~TCPConnectionBase();

    // Opens and connects. Throws VMXANetworkException for an unusable host
    // and port (from the address); false for every other failure.
    bool connect();
    // One send: the count sent, 0 when not connected or when it would block
    // (non-blocking mode), -1 after a failure (the connection is then closed).
    // A blocking connection sends the whole count or fails.
    int32_t send(const void* data, int32_t count);
    // Gathers count bytes; less when the connection ended, failed, timed out
    // or was cancelled (all of which close it), or would block (non-blocking).
    int32_t readBlocking(void* buffer, int32_t count);
    void close();
    // Any thread: wakes a blocked call of the owner, which then fails and
    // closes; the connection cannot connect again afterwards.
    void cancel();

    int32_t state() const { return m_state.load(); }
    bool cancelled() const { return m_cancelled.load(); }
    bool nonBlocking() const { return m_Nonblocking; }
    SocketHandle socket() const { return m_socket.load(); }
    const NetworkAddress& address() const { return m_address; }
    int32_t bufferedCount() const { return m_bufferedCount; }

    // connectMs bounds a blocking connect, idleMs every wait of a blocking
    // send or read for progress. Both default to kNoTimeout.
    void setTimeOuts(int connectMs, int idleMs) {
        m_connectTimeoutMs = connectMs;
        m_idleTimeoutMs = idleMs;
    }

private:
    bool waitFor(short events, int timeoutMs);
    void failAndClose();

    std::atomic<SocketHandle> m_socket{kInvalidSocket};
    NetworkAddress m_address;
    uint8_t m_receiveBuffer[kReceiveBufferBytes];
    int32_t m_bufferOffset = 0;
    int32_t m_bufferedCount = 0;
    bool m_Nonblocking;
    std::atomic<int32_t> m_state{kNotConnected};
    std::atomic<bool> m_cancelled{false};
    // Orders cancel()'s shutdown against the owner's close so that a shutdown
    // never reaches a descriptor number that was closed and handed out again.
    std::mutex m_descriptorMutex;
    int m_connectTimeoutMs = kNoTimeout;
    int m_idleTimeoutMs = kNoTimeout;
};

}  // namespace Vocamesh3Accounting
