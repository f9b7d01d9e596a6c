#pragma once
// The library's UDP sockets: one per server connection, all served by one
// Boost.Asio io_context and a small pool of worker threads that receive
// datagrams and hand them to the socket's receiver. Sends are synchronous on
// the caller's thread.

#include <utility>  // Boost 1.74 asio needs std::exchange declared first under C++20

#include <boost/asio.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/net/transmission.h"

// Hook over a datagram's bytes; may replace the pointer and the length.
using DatagramHook = void (*)(uint8_t** data, uint32_t* length);

class UDPServer : public Transmission {
public:
    UDPServer(unsigned poolSize, DatagramHook incomingHook = nullptr, DatagramHook outgoingHook = nullptr);
    ~UDPServer() override;
    UDPServer(const UDPServer&) = delete;
    UDPServer& operator=(const UDPServer&) = delete;

    void send(std::unique_ptr<OutgoingPacket> packet, SocketRecord* socket,
              const sockaddr_storage& destination) override;
    int32_t openSocket(TransmissionReceiveBase* receiver, const std::string& localAddress, uint16_t port,
                       bool probe) override;
    void closeSockets(TransmissionReceiveBase* receiver) override;
    uint32_t getPacketOverhead() const override;
    SocketRecord* getSocketRecord(int32_t socketId) override;
    // Local port of an open socket (tests bind port 0); 0 when unknown.
    uint16_t getLocalPort(int32_t socketId);
    void stop();
    size_t workerCount() const;

    struct Record;

private:
    struct ReceiveHandler;
    void startPool();
    // The pool thread's loop: runs the completion service until it is
    // stopped or out of work.
    void runWorker();
    void stopService();
    // Starts the one pending receive of the socket, into `buffer` when one
    // is given (a packet whose datagram was not kept), else into a new one.
    void startReceive(const std::shared_ptr<Record>& record, std::unique_ptr<IncomingPacket> buffer = nullptr);
    void onReceive(const std::shared_ptr<Record>& record, const boost::system::error_code& error, size_t bytes);
    // Wraps up one received datagram (incoming hook, length) and gives it to the receiver.
    void handOn(TransmissionReceiveBase* receiver, std::unique_ptr<IncomingPacket> packet, const sockaddr_in& sender,
                size_t bytes);
    void purgeClosed();

    unsigned m_poolSize;
    DatagramHook m_incomingHook;
    DatagramHook m_outgoingHook;
    boost::asio::io_context m_io;
    mutable std::recursive_mutex m_lock;
    std::vector<std::thread> m_threads;
    uint32_t m_socketCounter = 0;
    std::map<int32_t, std::shared_ptr<Record>> m_sockets;
    std::list<std::pair<int64_t, std::shared_ptr<Record>>> m_closed;
    std::mutex m_threadIdLock;
    std::vector<std::thread::id> m_threadIds;
    bool m_running = false;
};
