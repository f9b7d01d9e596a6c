#include "common/net/udpsockets.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/packet/transportlog.h"
#include "common/time/customtime.h"
#include "common/transportconstants.h"

namespace asio = boost::asio;
using asio::ip::udp;

struct UDPServer::Record : SocketRecord {
    int32_t id = 0;
    std::unique_ptr<udp::socket> socket;
    std::mutex lock;  // guards receiver, closed, inFlight, the pending receive and the socket object
    std::condition_variable idle;
    TransmissionReceiveBase* receiver = nullptr;
    bool closed = false;
    int inFlight = 0;  // workers inside receiver->receivePacket
    // The one receive pending on the socket: its buffer and sender.
    std::unique_ptr<IncomingPacket> pending;
    udp::endpoint pendingSender;
};

// Completion of a socket's receive.
struct UDPServer::ReceiveHandler {
    UDPServer* server;
    std::shared_ptr<Record> record;
    void operator()(const boost::system::error_code& error, size_t bytes) const {
        server->onReceive(record, error, bytes);
    }
};

namespace {
// The record whose receive callback the current worker is running, so that a
// close from inside that callback does not wait for itself.
thread_local const UDPServer::Record* t_inCallback = nullptr;

}  // namespace

UDPServer::UDPServer(unsigned poolSize, DatagramHook incomingHook, DatagramHook outgoingHook)
    : m_poolSize(poolSize), m_incomingHook(incomingHook), m_outgoingHook(outgoingHook) {
    TRANSPORT_ASSERT_TEXT(
        m_poolSize >= transportconstants::MIN_POOL_SIZE && m_poolSize <= transportconstants::MAX_POOL_SIZE,
        "m_Thread_pool_size > 0 && m_Thread_pool_size < 31", "UDPSockets");

    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

UDPServer::~UDPServer() {
    std::vector<TransmissionReceiveBase*> receivers;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        for (auto& [id, rec] : m_sockets) {
            std::lock_guard<std::mutex> rg(rec->lock);
            if (rec->receiver) receivers.push_back(rec->receiver);
        }
    }
    for (auto* r : receivers) closeSockets(r);
    stop();
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_sockets.clear();
    m_closed.clear();
}

uint32_t UDPServer::getPacketOverhead() const { return transportconstants::UDP_PACKET_OVERHEAD; }

SocketRecord* UDPServer::getSocketRecord(int32_t socketId) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = m_sockets.find(socketId);
    return it == m_sockets.end() ? nullptr : it->second.get();
}

uint16_t UDPServer::getLocalPort(int32_t socketId) {
    std::shared_ptr<Record> rec;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_sockets.find(socketId);
        if (it == m_sockets.end()) return 0;
        rec = it->second;
    }
    std::lock_guard<std::mutex> rg(rec->lock);
    boost::system::error_code ec;
    auto ep = rec->socket->local_endpoint(ec);
    return ec ? 0 : ep.port();
}

size_t UDPServer::workerCount() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_threads.size();
}

int32_t UDPServer::openSocket(TransmissionReceiveBase* receiver, const std::string& localAddress, uint16_t port,
                              bool probe) {
    // The probe mode is the server's; the client never asks for it.
    TRANSPORT_ASSERT_TEXT(!probe, "probe != true", "UDPSockets");
    if (!receiver) return -1;
    boost::system::error_code ec;
    const asio::ip::address address = asio::ip::make_address(localAddress, ec);
    if (ec) return -1;
    auto socket = std::make_unique<udp::socket>(m_io);
    socket->open(address.is_v6() ? udp::v6() : udp::v4(), ec);
    if (ec) return -1;
    socket->bind(udp::endpoint(address, port), ec);
    if (ec) return -1;
    // A login's lists arrive as one burst of datagrams, faster than the
    // worker hands them on; the kernel's default buffer drops part of it and
    // the server has to resend. The kernel may grant less (a stock system
    // caps the request at net.core.rmem_max), so the granted size is logged.
    {
        int wanted = static_cast<int>(transportconstants::SOCKET_RECEIVE_BUFFER_BYTES);
        (void)::setsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
        int granted = 0;
        socklen_t grantedLength = sizeof granted;
        if (::getsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVBUF, &granted, &grantedLength) == 0)
            transportlog::log("UDP receive buffer " + std::to_string(granted) + " bytes (asked for " +
                                  std::to_string(wanted) + ")",
                              transportlog::DEBUG, "UDPSockets", 0);
    }

    auto rec = std::make_shared<Record>();
    rec->socket = std::move(socket);
    rec->receiver = receiver;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    rec->id = int32_t(++m_socketCounter);
    m_sockets[rec->id] = rec;
    startReceive(rec);
    if (!m_running) startPool();
    purgeClosed();
    return rec->id;
}

void UDPServer::purgeClosed() {
    const int64_t nowSeconds = getUnixTime();
    for (auto it = m_closed.begin(); it != m_closed.end();) {
        if (it->first + 5 < nowSeconds)
            it = m_closed.erase(it);
        else
            ++it;
    }
}

void UDPServer::startPool() {
    m_running = true;
    stopService();
    for (auto& t : m_threads) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // a worker restarting the pool cannot wait for itself
        else if (t.joinable())
            t.join();
    }
    m_threads.clear();
    {
        std::lock_guard<std::mutex> g(m_threadIdLock);
        m_threadIds.clear();
    }
    m_io.restart();
    for (unsigned i = 0; i < m_poolSize; ++i) {
        m_threads.emplace_back([this]() {
            raiseThreadPriorityTimeCritical();
            {
                std::lock_guard<std::mutex> g(m_threadIdLock);
                m_threadIds.push_back(std::this_thread::get_id());
            }
            runWorker();
        });
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m_threadIdLock);
            if (m_threadIds.size() >= m_poolSize) break;
        }
        sleepMs(5);
    }
}

void UDPServer::runWorker() {
    boost::system::error_code ignored;
    m_io.run(ignored);
}

void UDPServer::startReceive(const std::shared_ptr<Record>& rec, std::unique_ptr<IncomingPacket> buffer) {
    if (!buffer) buffer = std::make_unique<IncomingPacket>(rec->id, rec.get());
    std::lock_guard<std::mutex> rg(rec->lock);
    if (rec->closed) return;
    rec->pending = std::move(buffer);
    // One byte more than the largest datagram: a longer one shows up as
    // RECEIVE_BUFFER_SIZE bytes and is dropped instead of being cut silently.
    auto target = asio::buffer(rec->pending->mutableData(), transportconstants::RECEIVE_BUFFER_SIZE);
    rec->socket->async_receive_from(target, rec->pendingSender, ReceiveHandler{this, rec});
}

void UDPServer::onReceive(const std::shared_ptr<Record>& rec, const boost::system::error_code& error, size_t bytes) {
    // Every receive is started on a record that the socket map holds.
    TRANSPORT_ASSERT_TEXT(rec != nullptr, "socketData != 0", "UDPSockets");
    std::unique_ptr<IncomingPacket> packet;
    sockaddr_in sender{};
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        packet = std::move(rec->pending);
        sender.sin_family = AF_INET;
        sender.sin_port = htons(rec->pendingSender.port());
        if (rec->pendingSender.address().is_v4())
            sender.sin_addr.s_addr = htonl(rec->pendingSender.address().to_v4().to_uint());
    }
    if (error == asio::error::operation_aborted || error == asio::error::bad_descriptor) return;
    if (error || bytes == 0 || bytes > transportconstants::MAX_DATAGRAM_SIZE || !packet) {
        startReceive(rec, std::move(packet));
        return;
    }
    TransmissionReceiveBase* receiver = nullptr;
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        receiver = rec->receiver;
        if (!receiver) return;
        ++rec->inFlight;
    }
    // The next receive first, so that another worker can receive meanwhile.
    startReceive(rec);

    t_inCallback = rec.get();
    handOn(receiver, std::move(packet), sender, bytes);
    t_inCallback = nullptr;
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        --rec->inFlight;
    }
    rec->idle.notify_all();
}

void UDPServer::handOn(TransmissionReceiveBase* receiver, std::unique_ptr<IncomingPacket> packet,
                       const sockaddr_in& sender, size_t bytes) {
    packet->setSenderAddress(sender);
    uint32_t length = uint32_t(bytes);
    if (m_incomingHook) {
        uint8_t* data = packet->mutableData();
        uint8_t* replaced = data;
        m_incomingHook(&replaced, &length);
        if (replaced != data || length > packet->capacity()) {
            auto copy = std::make_unique<IncomingPacket>(replaced, length, packet->getSenderAddress(),
                                                         packet->getSocketID());
            packet = std::move(copy);
        }
    }
    packet->setPacketSize(length);
    receiver->receivePacket(std::move(packet));
}

void UDPServer::send(std::unique_ptr<OutgoingPacket> packet, SocketRecord* socket,
                     const sockaddr_storage& destination) {
    // The packet handler connects only through a known socket record.
    TRANSPORT_ASSERT_TEXT(socket != nullptr, "socketData != 0", "UDPSockets");
    if (!packet) return;
    auto* rec = static_cast<Record*>(socket);
    uint8_t* data = packet->getMutableData();
    uint32_t length = packet->getPacketSize();
    if (m_outgoingHook) m_outgoingHook(&data, &length);
    const socklen_t addrLen = destination.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    std::lock_guard<std::mutex> rg(rec->lock);
    if (rec->closed) return;
    // Errors are ignored: the resend logic covers lost datagrams.
    (void)::sendto(rec->socket->native_handle(), data, length, MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&destination), addrLen);
}

void UDPServer::closeSockets(TransmissionReceiveBase* receiver) {
    std::vector<std::shared_ptr<Record>> closing;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        for (auto it = m_sockets.begin(); it != m_sockets.end();) {
            auto& rec = it->second;
            bool mine = false;
            {
                std::lock_guard<std::mutex> rg(rec->lock);
                mine = rec->receiver == receiver;
                if (mine) {
                    rec->receiver = nullptr;
                    rec->closed = true;
                    boost::system::error_code ec;
                    rec->socket->shutdown(udp::socket::shutdown_both, ec);
                    rec->socket->close(ec);
                }
            }
            if (mine) {
                closing.push_back(rec);
                m_closed.emplace_back(getUnixTime(), rec);
                it = m_sockets.erase(it);
            } else {
                ++it;
            }
        }
        if (m_sockets.empty()) {
            m_socketCounter = 0;
            m_running = false;
        }
    }
    // Wait for workers still inside the receiver (not for ourselves when the
    // receiver closes its own socket from its callback). A fixed pause after
    // the close would only make that likely: a worker still handing on a
    // datagram after it would run in a receiver its owner is destroying.
    for (auto& rec : closing) {
        std::unique_lock<std::mutex> rg(rec->lock);
        const int self = t_inCallback == rec.get() ? 1 : 0;
        rec->idle.wait(rg, [&]() { return rec->inFlight <= self; });
    }
}

void UDPServer::stopService() { m_io.stop(); }

void UDPServer::stop() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    stopService();
    for (auto& t : m_threads) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else if (t.joinable())
            t.join();
    }
    m_threads.clear();
    {
        std::lock_guard<std::mutex> tg(m_threadIdLock);
        m_threadIds.clear();
    }
    m_running = false;
}
