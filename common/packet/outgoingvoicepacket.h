/*
 * Declares a packet class whose constructors write the whole packet, with one overload for each
 * form. The overloads are told apart by the parameters after trailingByte, and they share the
 * private helpers for the size and the common fields.
 */
#pragma once
// VOICE and VOICE_WHISPER packets in their three client forms.

#include <vector>

#include "common/packet/outgoingpacket.h"

class OutgoingVoicePacket : public OutgoingPacket {
public:
    // Stands for "no trailing byte", so a real trailing byte can't have the value 255.
    static constexpr uint8_t NO_TRAILING_BYTE = 255;

    // Plain voice to the own channel.
    OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId, uint8_t codec,
                        uint8_t celtExtra, uint32_t frameCount, bool unencrypted, uint8_t trailingByte);
    // Group whisper.
    OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId, uint8_t codec,
                        uint8_t celtExtra, uint32_t frameCount, bool unencrypted, uint8_t trailingByte,
                        uint8_t groupWhisperType, uint8_t targetMode, uint64_t targetId);
    // Whisper list.
    OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId, uint8_t codec,
                        uint8_t celtExtra, uint32_t frameCount, bool unencrypted, uint8_t trailingByte,
                        uint32_t channelCount, uint32_t clientCount, const std::vector<uint64_t>& channelIds,
                        const std::vector<uint16_t>& clientIds);

    std::unique_ptr<OutgoingPacket> clone() const override;

private:
    enum class Form { Plain, Group, List };
    // Decides both the length and the layout, so it must get the same arguments in both places.
    static bool hasCountByte(uint8_t codec, uint8_t celtExtra, uint32_t frameCount);
    // Must count exactly the bytes the matching constructor writes, since the base class gets its
    // payload length from here. The channels and clients matter only for List.
    static uint32_t payloadLength(Form form, bool countByte, uint32_t len, uint32_t channels, uint32_t clients,
                                  uint8_t trailingByte);
    // Writes the common fields; returns the offset where the form-specific fields begin.
    uint32_t writeCommon(PacketType type, uint16_t clientId, uint16_t voicePacketId, uint8_t codec, uint8_t celtExtra,
                         uint32_t frameCount, uint8_t trailingByte);
};
