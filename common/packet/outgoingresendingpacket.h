#pragma once
// COMMAND and COMMAND_LOW packets: kept until acknowledged, split into
// fragments when too long.

#include <string_view>

#include "common/packet/outgoingpacket.h"

class OutgoingResendingPacket : public OutgoingPacket {
public:
    // Command text (without terminator) of the given command type.
    OutgoingResendingPacket(std::string_view commandText, uint16_t clientId, PacketType type = COMMAND);
    // Empty command packet of a payload length (fragments).
    explicit OutgoingResendingPacket(uint32_t payloadLen);
    // Copy for a resend: same bytes, socket, destination and state; no marks.
    OutgoingResendingPacket(const OutgoingResendingPacket& original);

    std::unique_ptr<OutgoingPacket> clone() const override;
    std::unique_ptr<OutgoingResendingPacket> resendCopy() const;

    bool needsSplitting() const { return m_DataSize > PACKET_MTU; }
    std::vector<std::unique_ptr<OutgoingResendingPacket>> split() const;

    void setHandshakeMark(bool on = true) { m_handshakeMark = on; }
    void setClosingMark(bool on = true) { m_closingMark = on; }
    bool hasHandshakeMark() const { return m_handshakeMark; }
    bool hasClosingMark() const { return m_closingMark; }

private:
    bool m_handshakeMark = false;
    bool m_closingMark = false;
};
