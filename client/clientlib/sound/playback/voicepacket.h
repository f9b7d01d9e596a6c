#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One received voice packet as the decoders see it. The connection handler
// builds it from the transport's packet: the talking client, the voice packet
// id, the codec, the number of codec frames and the payload (empty = end of a
// talk burst), plus the optional trailing byte (0xFF = absent).
class VoicePacket {
public:
    static constexpr uint8_t TYPE_VOICE = 0;
    static constexpr uint8_t TYPE_WHISPER = 1;

    VoicePacket(uint8_t packetType, uint16_t voicePacketId, uint16_t clientId, uint8_t codec,
                uint8_t frameCount, const uint8_t* payload, size_t payloadSize,
                uint8_t trailingByte = 0xFF);

    uint8_t getPacketType() const { return m_PacketType; }
    uint16_t getVoicePacketID() const { return m_VoicePacketId; }
    uint16_t getVoiceClientID() const { return m_ClientId; }
    uint8_t getVoiceCodec() const { return m_Codec; }
    uint8_t getVoiceFrameCount() const { return m_FrameCount; }
    const uint8_t* getVoicePayload() const { return m_Payload.data(); }
    uint32_t getVoicePayloadSize() const { return static_cast<uint32_t>(m_Payload.size()); }
    uint8_t getTrailingByte() const { return m_TrailingByte; }

private:
    uint8_t m_PacketType;
    uint16_t m_VoicePacketId;
    uint16_t m_ClientId;
    uint8_t m_Codec;
    uint8_t m_FrameCount;
    std::vector<uint8_t> m_Payload;
    uint8_t m_TrailingByte;
};
