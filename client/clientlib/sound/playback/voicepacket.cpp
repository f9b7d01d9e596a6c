#include "client/clientlib/sound/playback/voicepacket.h"

VoicePacket::VoicePacket(uint8_t packetType, uint16_t voicePacketId, uint16_t clientId, uint8_t codec,
                         uint8_t frameCount, const uint8_t* payload, size_t payloadSize, uint8_t trailingByte)
    : m_PacketType(packetType),
      m_VoicePacketId(voicePacketId),
      m_ClientId(clientId),
      m_Codec(static_cast<uint8_t>(codec & 0x7)),
      m_FrameCount(frameCount),
      m_Payload(payload && payloadSize ? std::vector<uint8_t>(payload, payload + payloadSize) : std::vector<uint8_t>()),
      m_TrailingByte(trailingByte) {}
