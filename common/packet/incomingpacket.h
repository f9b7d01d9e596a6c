#pragma once
// One datagram as received from the server (or a packet built locally in the
// received form: local voice, pseudo-commands, merged fragments).

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/packettypes.h"

class Connection;
struct SocketRecord;

class IncomingPacket {
public:
    enum State { ENCRYPTED, READABLE };
    static constexpr uint32_t GENERATION_UNSET = 0xFFFFFFFFu;

    // Receive buffer for the socket layer (RECEIVE_BUFFER_SIZE bytes, length 0).
    IncomingPacket(int32_t socketId, SocketRecord* socketRecord);
    // The bytes of a datagram as it arrived (tests, fuzzing, the test server).
    IncomingPacket(const uint8_t* data, size_t len, const sockaddr_in& sender, int32_t socketId = 0);
    // Local voice packet (own voice to the local decoder, one frame of a packet).
    IncomingPacket(const uint8_t* voiceData, uint32_t len, uint16_t voicePacketId, uint8_t codec);
    // Local command packet (pseudo-commands "dummy_...").
    IncomingPacket(std::string_view commandText, int32_t socketId, const sockaddr_in& address);
    // Merge of the ordered fragments of one command (they stay with the caller).
    explicit IncomingPacket(const std::vector<const IncomingPacket*>& fragments);

    IncomingPacket(const IncomingPacket&) = delete;
    IncomingPacket& operator=(const IncomingPacket&) = delete;

    // Header (server-to-client layout).
    uint16_t getPacketID() const { return m_DataSize >= 10 ? readBE16(data() + 8) : 0; }
    uint8_t getType() const { return m_DataSize >= 11 ? data()[10] & 0x0F : 0xFF; }
    uint8_t getTypeByte() const { return m_DataSize >= 11 ? data()[10] : 0; }
    bool isUnencrypted() const { return getTypeByte() & FLAG_UNENCRYPTED; }
    bool isCompressed() const { return getTypeByte() & FLAG_COMPRESSED; }
    bool hasFragmentFlag() const { return getTypeByte() & FLAG_FRAGMENTED; }
    uint32_t getPacketSize() const { return m_DataSize; }
    static constexpr uint32_t getHeaderSize() { return SERVER_HEADER_SIZE; }
    uint32_t getGenerationID() const { return m_generationID; }
    void setGenerationID(uint32_t generation);
    int32_t getSocketID() const { return m_socketId; }
    const sockaddr_in& getSenderAddress() const { return m_senderAddress; }
    void setSenderAddress(const sockaddr_in& a) { m_senderAddress = a; }
    SocketRecord* getSocketRecord() const { return m_socketRecord; }
    Connection* getConnection() const { return m_connection; }
    void setConnection(Connection* c) { m_connection = c; }
    State getState() const { return m_State; }
    bool hasTag(const uint8_t* tag8) const;

    const uint8_t* data() const { return m_buf.data(); }
    uint8_t* mutableData() { return m_buf.data(); }
    size_t capacity() const { return m_buf.size(); }
    // Socket layer: the datagram length after the receive completed.
    void setPacketSize(uint32_t size) { m_DataSize = size <= m_buf.size() ? size : uint32_t(m_buf.size()); }

    // Commands.
    std::string getCommandText() const;
    // True when the command's name, as the command reader finds it, begins
    // with "dummy_": the library's own reports, never taken from the network.
    bool isDummyCommand() const;

    // Voice.
    uint16_t getVoicePacketID() const { return readBE16(data() + 11); }
    uint16_t getVoiceClientID() const { return readBE16(data() + 13); }
    uint8_t getVoiceCodec() const { return data()[15] & 0x07; }
    uint32_t getVoiceFrameCount() const;
    uint8_t getCeltExtra() const;
    const uint8_t* getVoicePayload() const { return data() + 16 + (hasFragmentFlag() ? 1 : 0); }
    uint32_t getVoiceDataSize() const;
    uint8_t getTrailingByte() const;
    void clearVoiceData();

    // Handshake.
    uint8_t getInitStep() const { return m_DataSize >= 12 && data()[11] < 6 ? data()[11] : 255; }
    const uint8_t* getInitPayload() const { return data() + 12; }
    uint32_t getInitStatus() const { return m_DataSize >= 16 ? readBE32(data() + 12) : 0; }

    bool isValidPacket() const;
    bool isValidInitPacket() const;
    // Single command: expands a compressed payload in place (an unfit block
    // leaves an empty command).
    void decompress();
    bool isExpanded() const { return m_expanded; }
    // Null key = the fixed key. True when the tag verified and, for voice,
    // the frame check passed.
    bool decrypt(const uint8_t* key, const uint8_t* nonce);
    bool voiceFrameCheck() const;

private:
    State m_State = ENCRYPTED;
    std::vector<uint8_t> m_buf;
    uint32_t m_DataSize = 0;
    SocketRecord* m_socketRecord = nullptr;
    Connection* m_connection = nullptr;
    int32_t m_socketId = 0;
    sockaddr_in m_senderAddress{};
    uint32_t m_generationID = GENERATION_UNSET;
    bool m_expanded = false;  // the compressed payload was already expanded
};

using IncomingPacketPtr = std::unique_ptr<IncomingPacket>;
