#pragma once
// The protocol engine of one server connection: send path, resend queue,
// handshake with its puzzle, the 100 ms tick with its time-outs, and the
// receive path that hands complete commands and voice to the receiver.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/connection.h"
#include "common/net/transmission.h"
#include "common/packet/outgoingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/time/periodictimedtimer.h"

class SCBody;
class PacketHandler;

class ResendQueue {
public:
    explicit ResendQueue(PacketHandler& owner) : m_owner(owner) {}
    ~ResendQueue() = default;

    void flushSendQueue(const std::shared_ptr<Connection>& connection);
    void ackReceived(const std::shared_ptr<Connection>& connection, uint8_t packetType, uint16_t packetId);
    // Next packet due for a resend, or null; `lost` tells that the connection was given up.
    std::unique_ptr<OutgoingResendingPacket> nextResend(uint64_t now, bool& lost);
    size_t size() const;
    // Due time of the earliest record (tests); 0 when empty.
    uint64_t firstDueTime() const;

private:
    void schedule(const std::shared_ptr<Connection>& connection, std::unique_ptr<OutgoingResendingPacket> stored,
                  bool handshakeMark, bool closingMark);
    bool keepResending(ResendRecord& record, uint64_t now);

    PacketHandler& m_owner;
    mutable std::recursive_mutex m_lock;
    ResendMap m_records;
};

class PacketHandler : public TransmissionReceiveBase, public PeriodicTimedTimer {
public:
    static constexpr uint16_t SERVER_CONNECTION_KEY = 1;
    static constexpr uint32_t TIMER_INTERVAL_MS = 100;

    // registerTimer false: the owner (a test) drives onTimerEvent itself.
    PacketHandler(Transmission* transmission, SCBody* receiver, uint64_t handlerId, uint32_t slotFactor,
                  bool registerTimer = true);
    ~PacketHandler() override;
    PacketHandler(const PacketHandler&) = delete;
    PacketHandler& operator=(const PacketHandler&) = delete;

    // --- connection table
    std::shared_ptr<Connection> getConnection(uint16_t key = SERVER_CONNECTION_KEY) const;
    // Opens the connection to the server under key 1; false when one is held
    // already or the socket id is unknown.
    bool connect(const sockaddr_in& peerAddress, int32_t socketId);
    void removeConnection(uint16_t key) override;

    // --- sending (takes ownership in every case)
    void sendPacket(std::unique_ptr<OutgoingPacket> packet) override;
    void sendPacket(std::unique_ptr<OutgoingPacket> packet, uint8_t packetType, bool skipPacketIDBranding,
                    bool newPacketId);

    // --- receiving (socket worker threads)
    void receivePacket(std::unique_ptr<IncomingPacket> packet) override;

    // --- the tick (timer thread, or a test with its own clock)
    void onTimerEvent(uint64_t now) override;

    // --- transport handshake
    void setInitCommand(const std::string& command);
    void sendInitPacket(std::unique_ptr<OutgoingPacket> initPacket);
    void processInitPacket(const IncomingPacket& packet);
    void clearInitPacket(bool takeLock = true);
    bool hasInitPacket() const;
    uint8_t getInitPacketStep() const;  // 255 when none is stored
    int32_t getPuzzleLevel() const;

    // --- pass-through for the command-level handshake
    bool confirmHandshake(std::string_view value, bool first);
    void setHandshakeValue(const uint8_t* value10, bool first);
    bool initCrypto(const uint8_t* secret, size_t secretLen, const std::string& serverKey);
    // 0, or 0x0701 without a connection.
    uint32_t setOwnClientId(uint16_t clientId, bool voiceCapability, bool compressionCapability);

    uint64_t getHandlerId() const { return m_handlerId; }
    Transmission* getTransmission() const { return m_transmission; }
    ResendQueue& getResendQueue() { return m_resendQueue; }
    uint32_t getInvalidPacketCount() const;

private:
    friend class ResendQueue;
    void answerInitStep1(const IncomingPacket& packet);
    void solvePuzzle(const IncomingPacket& packet, bool rememberLevel);
    void reportConnectFailed(uint32_t status);
    void deliverPseudoCommand(const std::string& text);
    void handToTransmission(std::unique_ptr<OutgoingPacket> packet, const std::shared_ptr<Connection>& connection);
    // sendPacket with the connection already in hand (the receive path's answers).
    void sendPacketOn(const std::shared_ptr<Connection>& connection, std::unique_ptr<OutgoingPacket> packet,
                      uint8_t packetType, bool skipPacketIDBranding, bool newPacketId);
    std::vector<std::pair<uint16_t, std::shared_ptr<Connection>>> connectionList() const;

    Transmission* m_transmission;
    SCBody* m_receiver;
    uint64_t m_handlerId;

    mutable std::recursive_mutex m_connectionsLock;
    std::vector<std::pair<uint16_t, std::shared_ptr<Connection>>> m_slots;  // dense array part
    std::map<uint16_t, std::shared_ptr<Connection>> m_overflow;
    int32_t m_highestSlot = -1;

    ResendQueue m_resendQueue;

    mutable std::mutex m_initLock;
    std::unique_ptr<OutgoingPacket> m_initPacket;
    uint64_t m_initFirstSent = 0;
    uint64_t m_initLastSent = 0;
    std::string m_initCommand;
    int32_t m_puzzleLevel = 0;

    uint64_t m_lastSecond = 0;
    int32_t m_secondsCounter = 0;
    std::atomic<uint32_t> m_invalidPackets{0};

};
