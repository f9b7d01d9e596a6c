#pragma once
// The client's state about its one peer, the voice server: packet ids and
// generations, ordered delivery and fragments, crypto keys, acknowledgements
// and the send window, pings and traffic statistics. Held by shared pointer;
// every operation is thread-safe (one recursive lock).

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bandwidthcalculator.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/packetprotection.h"

class ParameterParser;
struct SocketRecord;

// One command packet waiting for its acknowledgement (owned by the packet
// handler's resend queue).
struct ResendRecord {
    std::unique_ptr<OutgoingResendingPacket> packet;
    uint32_t tries = 0;
    bool handshakeMark = false;
    bool closingMark = false;
    uint64_t firstSent = 0;
    uint64_t due = 0;     // current key in the resend queue
    bool queued = false;  // still in the resend queue
};
// Handle of a record: stays valid (and safe to read) even after the record
// left the queue, so a late acknowledgement can never touch freed memory.
using ResendPosition = std::shared_ptr<ResendRecord>;
using ResendMap = std::multimap<uint64_t, ResendPosition>;  // by due time

struct BandwidthPair {
    uint64_t received;
    uint64_t sent;
};

struct PacketIdAndGeneration {
    uint16_t id;
    uint32_t generation;
};

class Connection {
public:
    static constexpr uint32_t GENERATION_INVALID = 0xFFFFFFFFu;
    static constexpr uint32_t MAXPINGS = 20;
    static constexpr uint32_t ERROR_NOT_POSSIBLE = 0x0704;

    Connection(const sockaddr_in& peerAddress, int32_t socketId, SocketRecord* socketRecord,
               const sockaddr_storage& peerSockAddr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Holds the lock over a run of calls. Each call takes it again, which
    // costs the holder of a recursive lock next to nothing, so a datagram's
    // checks cost one round trip of the lock instead of one per call. Not to
    // be held while the resend queue's or the handler's connection table lock
    // is taken, a receiver is called or a packet goes to the socket.
    std::unique_lock<std::recursive_mutex> hold() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

    // --- ids, handshake values, ordered delivery
    // Returns false (and logs the check at ERROR) on a repeated or zero id: a
    // peer's repeat or an aclid=0 must not end the process.
    bool setClientID(uint16_t clientId);
    uint16_t getClientID() const;
    bool hasClientID() const;
    void setHandshakeValue(const uint8_t* value10, bool first);
    bool confirmHandshake(std::string_view value, bool first);
    PacketIdAndGeneration nextPacketId(uint8_t packetType);
    PacketIdAndGeneration reservePacketIds(uint8_t packetType, uint32_t count);
    // GENERATION_INVALID when the id is outside the window.
    uint32_t getIncomingGeneration(uint16_t packetId, uint8_t packetType);
    // Counts the arrival. A packet newer than every one of its type so far
    // moves the peer's address to its source (an older one moves nothing);
    // true when that changed the IPv4 address.
    bool recordIncoming(uint8_t packetType, uint16_t packetId, uint32_t countedSize, const sockaddr_in& source);
    // On true the connection took the packet (moved out of `packet`).
    bool insertIncoming(std::unique_ptr<IncomingPacket>& packet, uint8_t packetType, uint16_t packetId);
    std::unique_ptr<IncomingPacket> nextOrderedCommand(uint8_t packetType);
    void commandDone(uint8_t packetType);

    // --- crypto
    // Once per connection; a second call is a broken invariant (ends the process).
    bool initCrypto(const uint8_t* secret, size_t secretLen, const std::string& serverKey);
    // direction 1: a packet the client sends, 0: a received one. Fills the
    // key and nonce to use (the fixed ones for COMMAND id 0 of generation 0).
    bool getKeyNonce(int direction, uint16_t packetId, uint8_t packetType, uint32_t generation,
                     packetprotection::KeyNonce& out);
    bool isCryptoInitComplete() const;
    std::array<uint8_t, 8> getUnencryptedTag() const;
    std::string getServerPublicKey() const;
    std::array<uint8_t, 20> getHandshakeValues() const;

    // --- acknowledgements and send window
    void queueOutgoing(std::unique_ptr<OutgoingResendingPacket> packet);
    std::unique_ptr<OutgoingResendingPacket> nextQueuedToSend();
    void addAckWait(uint8_t packetType, uint16_t packetId, ResendPosition position);
    bool isAckWaiting(uint8_t packetType, uint16_t packetId) const;
    bool replaceAckWait(uint8_t packetType, uint16_t packetId, ResendPosition position);
    bool ackReceived(uint8_t packetType, uint16_t packetId, ResendPosition& position);
    void clearAckWaits();
    void startClosing();
    bool isClosing() const;
    bool hasClosingTimedOut() const;
    uint32_t getCongestionWindow() const;
    uint32_t getBytesInFlight() const;
    uint32_t getSlowStartThreshold() const;
    size_t getQueuedCount(uint8_t packetType) const;
    // Test seam: set the window state directly.
    void setWindowForTest(uint32_t window, uint32_t threshold, uint32_t bytesInFlight);

    // --- pings
    void addPing(uint16_t pingId);
    void pongReceived(uint16_t pingId);
    void expirePings();
    void addPingTime(uint32_t ms);

    // --- statistics and connection info
    void addSentTraffic(uint8_t packetType, uint32_t bytes, uint32_t packets);
    // Counted by recordIncoming for every arrival (packets 1).
    void addReceivedTraffic(uint8_t packetType, uint32_t bytes, uint32_t packets);
    void updateBandwidth(uint64_t now);
    uint64_t getPacketsSent(int kind) const;
    uint64_t getBytesSent(int kind) const;
    uint64_t getPacketsReceived(int kind) const;
    uint64_t getBytesReceived(int kind) const;
    BandwidthPair getBandwidthLastSecond(int kind) const;
    BandwidthPair getBandwidthLastMinute(int kind) const;
    uint32_t getPacketLoss(int kind, float& out) const;
    uint32_t getDirectionalPacketLoss(int kind, bool serverToClient, float& out) const;
    uint32_t getPing(uint32_t& out) const;
    uint32_t getPingDeviation(float& out) const;
    uint64_t getConnectedTime() const;
    uint32_t getIdleTime(uint64_t& out) const;
    uint32_t getClientIp(std::string& out) const;
    uint32_t getClientPort(uint32_t& out) const;
    std::string getPeerAddressText() const;
    int32_t getPeerPort() const;
    uint32_t buildConnectionInfoCommand(std::string& out) const;
    uint32_t applyConnectionInfo(ParameterParser& parser);
    int32_t getResendTimeout(int32_t tries) const;

    // --- accessors for the packet handler
    int32_t getSocketID() const;
    SocketRecord* getSocketRecord() const { return m_SocketData; }
    sockaddr_in getPeerAddress() const;
    sockaddr_storage getPeerSockAddr() const;
    uint32_t getUnansweredPings() const;
    bool isPingValid() const;
    void restartConnectTimer();
    bool hasConnectTimerExpired() const;
    bool sendsPlainControlPackets() const { return m_PlainControlPackets; }
    bool isPlainPacketSeen() const { return m_PlainPacketSeen.load(std::memory_order_relaxed); }
    void setPlainPacketSeen() { m_PlainPacketSeen.store(true, std::memory_order_relaxed); }
    void allowVoiceTrailingByte() { m_AllowVoiceTrailingByte = true; }
    void allowCompression() { m_AllowCompression = true; }
    bool isVoiceTrailingByteAllowed() const { return m_AllowVoiceTrailingByte; }
    bool isCompressionAllowed() const { return m_AllowCompression; }
    uint16_t getLastDeliveredID(uint8_t packetType) const;

private:
    struct FragmentScan {
        bool underWay = false;
        std::map<uint16_t, std::unique_ptr<IncomingPacket>>::iterator position;
    };
    struct KeyCacheEntry {
        uint32_t generation;
        packetprotection::KeyNonce keyNonce;
    };
    struct PendingPing {
        uint16_t id;
        uint64_t sent;
    };

    mutable std::recursive_mutex m_lock;

    uint32_t m_Ping = 0;
    float m_PingDeviation = 0.f;
    std::array<uint64_t, 3> m_PacketsSent{}, m_BytesSent{}, m_PacketsReceived{}, m_BytesReceived{};
    std::array<float, 3> m_PacketLoss{};
    float m_PacketLossTotal = 0.f;
    std::array<float, 4> m_ReportedPacketLoss{-1.f, -1.f, -1.f, 0.f};
    std::string m_ClientIP;
    uint32_t m_ClientPort = 0;
    uint64_t m_IdleTime = 0;
    uint32_t m_UnansweredPings = 0;
    bool m_PingValid = false;
    std::deque<PendingPing> m_PendingPings;
    std::deque<uint32_t> m_PingData;
    uint32_t m_PingCount = 0;
    // 64-bit sums: 32-bit square sums wrap for slow links and gave NaN deviations.
    uint64_t m_PingDataSum = 0;
    uint64_t m_PingDataSquareSum = 0;
    uint16_t m_iClientID = 0;
    int32_t m_SocketID = 0;
    std::array<uint8_t, 20> m_HandshakeValues{};
    std::array<uint8_t, 8> m_UnencryptedTag{};
    std::string m_ServerKey;
    sockaddr_in m_PeerAddress{};
    bool m_Closing = false;
    uint64_t m_ClosingTime = 0;
    bool m_handShakeConfirmedIP = false;
    bool m_cryptoInitComplete = false;
    bool m_PlainControlPackets = true;
    // Set and read by whichever pool thread receives for this peer, and by the
    // handler thread, without the connection lock.
    std::atomic<bool> m_PlainPacketSeen{false};
    std::atomic<bool> m_AllowVoiceTrailingByte{false};
    std::atomic<bool> m_AllowCompression{false};
    uint64_t m_ConnectTimer;
    uint64_t m_CreationTime;
    uint64_t m_ConnectionInfoTime = 0;
    bool m_ConnectionInfoReceived = false;
    std::array<std::map<uint16_t, ResendPosition>, 9> m_AckWaitIterList;
    std::array<bool, 2> m_CommandInProgress{};
    std::array<std::map<uint16_t, std::unique_ptr<IncomingPacket>>, 9> m_SortedPacketList;
    std::array<FragmentScan, 9> m_FragmentScan;
    std::array<uint16_t, 9> m_LastDeliveredID;
    std::array<PacketIdAndGeneration, 9> m_PacketID;
    std::array<std::deque<bool>, 9> m_ReceiveWindow;
    std::array<PacketIdAndGeneration, 9> m_IncomingPacketID;
    std::array<std::array<std::deque<KeyCacheEntry>, 9>, 2> m_KeyCache;  // [direction][type]
    std::vector<BandwidthCalculator> m_Bandwidth;
    uint32_t m_CongestionWindow = 500;
    uint32_t m_BytesInFlight = 0;
    uint32_t m_SlowStartThreshold = 0xFFFFFFFFu;
    std::array<std::list<std::unique_ptr<OutgoingResendingPacket>>, 9> m_SendQueue;
    SocketRecord* m_SocketData;
    sockaddr_storage m_PeerSockAddr{};

    void initPacketTypeState();
    BandwidthPair bandwidthOver(int kind, uint32_t span) const;
    bool connectionInfoCurrent() const;
};
