#pragma once
// A packet the client sends, in the client-to-server layout (13-byte header:
// tag, packet id, client id, type byte).

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/packet/packettypes.h"

class OutgoingPacket {
public:
    enum State { READABLE, ENCRYPTED };

    // Header plus payloadLen zero bytes.
    OutgoingPacket(uint32_t payloadLen, bool unencrypted);
    virtual ~OutgoingPacket() = default;

    // ACK, ACK_LOW or PONG carrying the answered packet id.
    static std::unique_ptr<OutgoingPacket> createAnswer(PacketType type, uint16_t answeredId, uint16_t clientId,
                                                        bool unencrypted);
    // The encrypted answer form with client id 0 (commands during the handshake).
    static std::unique_ptr<OutgoingPacket> createAnswer(PacketType type, uint16_t answeredId,
                                                        const sockaddr_in& destination);
    static std::unique_ptr<OutgoingPacket> createPing(uint16_t clientId, bool unencrypted);
    // INIT1 step with the magic, id 101, the client version and the step data.
    static std::unique_ptr<OutgoingPacket> createInit(uint16_t clientId, uint8_t step, const uint8_t* data,
                                                      uint32_t len);

    uint16_t getPacketID() const { return readBE16(m_buf.data() + 8); }
    void setPacketID(uint16_t id) { writeBE16(m_buf.data() + 8, id); }
    uint16_t getClientID() const { return readBE16(m_buf.data() + 10); }
    void setClientID(uint16_t id) { writeBE16(m_buf.data() + 10, id); }
    uint8_t getType() const { return m_buf[12] & 0x0F; }
    void setType(uint8_t type) { m_buf[12] = uint8_t((m_buf[12] & 0xF0) | (type & 0x0F)); }
    uint8_t getTypeByte() const { return m_buf[12]; }
    void setFlag(uint8_t flag, bool on) { m_buf[12] = on ? uint8_t(m_buf[12] | flag) : uint8_t(m_buf[12] & ~flag); }
    bool hasFlag(uint8_t flag) const { return (m_buf[12] & flag) != 0; }
    bool isUnencrypted() const { return hasFlag(FLAG_UNENCRYPTED); }
    bool hasFragmentFlag() const { return hasFlag(FLAG_FRAGMENTED); }
    uint32_t getPacketSize() const { return m_DataSize; }
    static constexpr uint32_t getHeaderSize() { return CLIENT_HEADER_SIZE; }
    uint32_t getGenerationID() const { return m_generation; }
    void setGenerationID(uint32_t g) { m_generation = g; }
    int32_t getSocketID() const { return m_socketId; }
    void setSocketID(int32_t id) { m_socketId = id; }
    const sockaddr_in& getDestination() const { return m_destination; }
    void setDestination(const sockaddr_in& d) { m_destination = d; }
    State getState() const { return m_State; }
    const uint8_t* getData() const { return m_buf.data(); }
    uint8_t* getMutableData() { return m_buf.data(); }
    void setTag(const uint8_t* tag8);
    uint8_t getInitStep() const { return m_DataSize > 17 && m_buf[17] < 6 ? m_buf[17] : 255; }

    virtual std::unique_ptr<OutgoingPacket> clone() const;

    // Replaces a payload longer than PACKET_MTU - header by its compressed block.
    void compress();
    void removeTrailingByte();
    // Null key = the fixed key of the first command.
    void encrypt(const uint8_t* key, const uint8_t* nonce);

protected:
    OutgoingPacket(const OutgoingPacket& other) = default;
    void resize(uint32_t newSize) {
        m_buf.resize(newSize);
        m_DataSize = newSize;
    }

    std::vector<uint8_t> m_buf;
    uint32_t m_DataSize = 0;
    uint32_t m_generation = 0;
    State m_State = READABLE;
    int32_t m_socketId = 0;
    sockaddr_in m_destination{};
};

using OutgoingPacketPtr = std::unique_ptr<OutgoingPacket>;
