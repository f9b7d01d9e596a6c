/*
 * Lays out a voice packet behind the 13-byte client header. Each constructor has payloadLength()
 * work out the size first, since the base class needs it before the body runs; writeCommon() then
 * fills the shared fields and returns the offset where the form's own fields or the audio start.
 * Size and offsets both rest on hasCountByte(), so a change to the layout must be made in both
 * places.
 */
#include "common/packet/outgoingvoicepacket.h"

#include <cstring>

#include "common/packet/transportlog.h"

// The byte is left out only for a single frame with no extra value to carry. One frame of codec 3
// with celtExtra 2 needs it, the same frame with celtExtra 0 doesn't, and a frameCount of 0 does.
bool OutgoingVoicePacket::hasCountByte(uint8_t codec, uint8_t celtExtra, uint32_t frameCount) {
    return !(frameCount == 1 && !(codec == 3 && celtExtra != 0));
}

// The fixed part holds the packet id (2), the codec (1) and the count byte (1). Group adds 10
// bytes for its target, List adds two counts and the ids. A List with count byte, 2 channels, 3
// clients and 100 bytes of audio takes 6 + 16 + 6 + 100 = 128.
uint32_t OutgoingVoicePacket::payloadLength(Form form, bool countByte, uint32_t len, uint32_t channels,
                                            uint32_t clients, uint8_t trailingByte) {
    const uint32_t x = countByte ? 0 : 1;
    uint32_t n = 0;
    switch (form) {
        case Form::Plain: n = 4 - x + len; break;
        case Form::Group: n = 14 - x + len; break;
        case Form::List: n = 6 - x + 8 * channels + 2 * clients + len; break;
    }
    return n + (trailingByte != NO_TRAILING_BYTE ? 1 : 0);
}

uint32_t OutgoingVoicePacket::writeCommon(PacketType type, uint16_t clientId, uint16_t voicePacketId, uint8_t codec,
                                          uint8_t celtExtra, uint32_t frameCount, uint8_t trailingByte) {
    setType(type);
    setClientID(clientId);
    writeBE16(m_buf.data() + 13, voicePacketId);
    m_buf[15] = codec;
    if (trailingByte != NO_TRAILING_BYTE) {
        // On a voice packet this flag announces the trailing byte, which takes the last place in
        // the buffer, behind the audio.
        setFlag(FLAG_COMPRESSED, true);
        m_buf[m_DataSize - 1] = trailingByte;
    }
    if (!hasCountByte(codec, celtExtra, frameCount)) return 16;
    setFlag(FLAG_FRAGMENTED, true);
    if (codec == 3) {
        // The frame count takes the low three bits and the extra value the five above: 3 frames
        // with an extra of 2 give 2 * 8 + 3 = 19. A value that doesn't fit is replaced, so neither
        // spills into the other's bits.
        const uint32_t frames = frameCount >= 8 ? 1 : frameCount;
        const uint32_t extra = celtExtra >= 32 ? 0 : celtExtra;
        m_buf[16] = uint8_t(extra * 8 + frames);
    } else {
        TRANSPORT_ASSERT_TEXT(frameCount < 256, "numberVoicePackets < 256", "OutPacket");
        m_buf[16] = uint8_t(frameCount);
    }
    return 17;
}

OutgoingVoicePacket::OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId,
                                         uint8_t codec, uint8_t celtExtra, uint32_t frameCount, bool unencrypted,
                                         uint8_t trailingByte)
    : OutgoingPacket(payloadLength(Form::Plain, hasCountByte(codec, celtExtra, frameCount), len, 0, 0, trailingByte),
                     unencrypted) {
    const uint32_t at = writeCommon(VOICE, clientId, voicePacketId, codec, celtExtra, frameCount, trailingByte);
    if (len) std::memcpy(m_buf.data() + at, data, len);
}

OutgoingVoicePacket::OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId,
                                         uint8_t codec, uint8_t celtExtra, uint32_t frameCount, bool unencrypted,
                                         uint8_t trailingByte, uint8_t groupWhisperType, uint8_t targetMode,
                                         uint64_t targetId)
    : OutgoingPacket(payloadLength(Form::Group, hasCountByte(codec, celtExtra, frameCount), len, 0, 0, trailingByte),
                     unencrypted) {
    const uint32_t at = writeCommon(VOICE_WHISPER, clientId, voicePacketId, codec, celtExtra, frameCount, trailingByte);
    setFlag(FLAG_NEWPROTOCOL, true);
    m_buf[at] = groupWhisperType;
    m_buf[at + 1] = targetMode;
    writeBE64(m_buf.data() + at + 2, targetId);
    if (len) std::memcpy(m_buf.data() + at + 10, data, len);
}

OutgoingVoicePacket::OutgoingVoicePacket(const uint8_t* data, uint32_t len, uint16_t clientId, uint16_t voicePacketId,
                                         uint8_t codec, uint8_t celtExtra, uint32_t frameCount, bool unencrypted,
                                         uint8_t trailingByte, uint32_t channelCount, uint32_t clientCount,
                                         const std::vector<uint64_t>& channelIds,
                                         const std::vector<uint16_t>& clientIds)
    : OutgoingPacket(payloadLength(Form::List, hasCountByte(codec, celtExtra, frameCount), len,
                                   uint32_t(channelIds.size()), uint32_t(clientIds.size()), trailingByte),
                     unencrypted) {
    // The buffer was sized from the lists, so the counts must match them, and each count has a
    // single byte in the packet.
    TRANSPORT_ASSERT_TEXT(channelCount <= 255 && channelCount == channelIds.size(),
                          "count <= 255 && count == channelListSize", "OutPacket");
    TRANSPORT_ASSERT_TEXT(clientCount <= 255 && clientCount == clientIds.size(),
                          "count <= 255 && count == clientListSize", "OutPacket");
    const uint32_t at = writeCommon(VOICE_WHISPER, clientId, voicePacketId, codec, celtExtra, frameCount, trailingByte);
    uint32_t pos = at + 2;
    for (uint64_t id : channelIds) {
        writeBE64(m_buf.data() + pos, id);
        pos += 8;
    }
    for (uint16_t id : clientIds) {
        writeBE16(m_buf.data() + pos, id);
        pos += 2;
    }
    m_buf[at] = uint8_t(channelCount);
    m_buf[at + 1] = uint8_t(clientCount);
    if (len) std::memcpy(m_buf.data() + pos, data, len);
}

std::unique_ptr<OutgoingPacket> OutgoingVoicePacket::clone() const {
    return std::unique_ptr<OutgoingPacket>(new OutgoingVoicePacket(*this));
}
