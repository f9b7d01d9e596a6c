#include "common/net/udpsockets.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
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
    // Buffers the last drain did not fill, for the next one.
    std::vector<std::unique_ptr<IncomingPacket>> spares;
};

// Completion of a socket's receive. It counts as a continuation of the
// completion that started it: when the receive finds a datagram queued
// already, that datagram is handed on by the same worker right after the
// datagrams it holds, instead of waking the other worker for it (which then
// contends with this one for the same connection, datagram by datagram). A
// receive that has to wait is completed by whichever worker watches the
// sockets, so datagrams arriving while this worker is busy are still taken at
// once. The price: datagrams queued behind a burst (voice among a login's
// lists) wait for the burst's datagrams ahead of them to be handed on.
struct UDPServer::ReceiveHandler {
    UDPServer* server;
    std::shared_ptr<Record> record;
    void operator()(const boost::system::error_code& error, size_t bytes) const {
        server->onReceive(record, error, bytes);
    }
    friend bool asio_handler_is_continuation(ReceiveHandler*) { return true; }
};

namespace {
// The record whose receive callback the current worker is running, so that a
// close from inside that callback does not wait for itself.
thread_local const UDPServer::Record* t_inCallback = nullptr;

sockaddr_in ipv4SenderOf(const sockaddr_storage& address) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        sender.sin_port = v4->sin_port;
        sender.sin_addr = v4->sin_addr;
    } else if (address.ss_family == AF_INET6) {
        sender.sin_port = reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port;
    }
    return sender;
}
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

namespace {
// Set by a worker's receive completion, so that its loop can tell a
// completion from a wake-up that brought nothing.
thread_local bool t_handledReceive = false;
}  // namespace

void UDPServer::runWorker() {
    boost::system::error_code ignored;
    for (;;) {
        t_handledReceive = false;
        if (m_io.run_one(ignored) == 0) return;  // stopped, or no more work
        if (!t_handledReceive) restWhileAnotherWorkerContinues();
    }
}

// The completion service watches readiness: every datagram arriving on a
// socket wakes the worker waiting in it, even when that socket has no
// receive pending because the worker handing on its burst took the next
// datagram already (see ReceiveHandler). During a login's burst that is one
// wasted wake-up per datagram. Such a worker rests instead, until the burst
// worker's next receive has to wait (it then watches the sockets again) or
// for at most RECEIVE_IDLE_REST_MS, which bounds how long another socket's
// datagram can wait for a worker meanwhile.
void UDPServer::restWhileAnotherWorkerContinues() {
    const uint64_t epoch = m_restEpoch.load();
    if (m_continuing.load() == 0 || m_io.stopped()) return;
    std::unique_lock<std::mutex> g(m_restLock);
    m_resting.fetch_add(1);
    m_restEnd.wait_for(g, std::chrono::milliseconds(transportconstants::RECEIVE_IDLE_REST_MS),
                       [&] { return m_restEpoch.load() != epoch || m_io.stopped(); });
    m_resting.fetch_sub(1);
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
    t_handledReceive = true;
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
    // A burst (a login's lists) leaves many datagrams queued behind this one.
    // They are taken now, with one call and without a completion each, which
    // saves most of the per-datagram cost. They are read before the next
    // receive is started: that receive may read at once when data is queued,
    // and would otherwise overtake them, so one worker would no longer hand
    // datagrams on in arrival order. The number per wake-up is bounded so
    // that a flooded socket does not keep this worker from the other
    // sockets' completions.
    constexpr size_t kShare = transportconstants::RECEIVE_DRAIN_MAX - 1;
    std::array<std::pair<std::unique_ptr<IncomingPacket>, sockaddr_in>, kShare> queued;
    size_t queuedCount = 0;
    std::array<std::unique_ptr<IncomingPacket>, kShare> buffers;
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        receiver = rec->receiver;
        if (!receiver) return;
        ++rec->inFlight;
        for (size_t i = 0; i < kShare && !rec->spares.empty(); ++i) {
            buffers[i] = std::move(rec->spares.back());
            rec->spares.pop_back();
        }
    }
    std::array<mmsghdr, kShare> messages{};
    std::array<iovec, kShare> pieces{};
    std::array<sockaddr_storage, kShare> addresses;
    for (size_t i = 0; i < kShare; ++i) {
        if (!buffers[i]) buffers[i] = std::make_unique<IncomingPacket>(rec->id, rec.get());
        // The same buffer of one byte more than the largest datagram as the
        // pending receive's, with the same rule for a longer one.
        pieces[i] = {buffers[i]->mutableData(), transportconstants::RECEIVE_BUFFER_SIZE};
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int read = -1;
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        if (!rec->closed)
            read = ::recvmmsg(rec->socket->native_handle(), messages.data(), unsigned(kShare), MSG_DONTWAIT, nullptr);
    }
    // Nothing queued, or an error the next receive reports: read < 0.
    for (int i = 0; i < read; ++i) {
        const size_t length = messages[size_t(i)].msg_len;
        if (length == 0 || length > transportconstants::MAX_DATAGRAM_SIZE ||
            (messages[size_t(i)].msg_hdr.msg_flags & MSG_TRUNC) != 0)
            continue;  // dropped; its buffer is used again
        buffers[size_t(i)]->setPacketSize(uint32_t(length));
        queued[queuedCount++] = {std::move(buffers[size_t(i)]), ipv4SenderOf(addresses[size_t(i)])};
    }
    std::unique_ptr<IncomingPacket> next;
    {
        std::lock_guard<std::mutex> rg(rec->lock);
        for (auto& b : buffers) {
            if (!b) continue;
            if (!next)
                next = std::move(b);
            else
                rec->spares.push_back(std::move(b));
        }
    }
    // A drain that took its full share leaves the socket's next datagram
    // most likely queued: the receive started now completes at once, as
    // this worker's next completion. Otherwise the receive waits, and a
    // resting worker is called back to watch the sockets while this one
    // hands on.
    const bool continuing = read == int(kShare);
    if (continuing) {
        m_continuing.fetch_add(1);
    } else {
        m_restEpoch.fetch_add(1);
        if (m_resting.load() > 0) {
            std::lock_guard<std::mutex> g(m_restLock);
            m_restEnd.notify_all();
        }
    }
    // A buffer the drain did not fill serves the next receive.
    startReceive(rec, std::move(next));

    t_inCallback = rec.get();
    handOn(receiver, std::move(packet), sender, bytes);
    for (size_t i = 0; i < queuedCount; ++i) {
        auto& [queuedPacket, queuedSender] = queued[i];
        {
            // A close while the queue is handed on drops the rest.
            std::lock_guard<std::mutex> rg(rec->lock);
            if (rec->closed || !rec->receiver) break;
            receiver = rec->receiver;
        }
        const uint32_t size = queuedPacket->getPacketSize();
        handOn(receiver, std::move(queuedPacket), queuedSender, size);
    }
    t_inCallback = nullptr;
    if (continuing) m_continuing.fetch_sub(1);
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

void UDPServer::stopService() {
    m_io.stop();
    m_restEpoch.fetch_add(1);
    std::lock_guard<std::mutex> g(m_restLock);
    m_restEnd.notify_all();
}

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
