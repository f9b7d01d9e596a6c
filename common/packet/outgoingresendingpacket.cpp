/*
 * Builds the command packets that are kept for resending, and cuts an oversized one into fragments
 * that fit PACKET_MTU. A constructor sizes the buffer and sets the flags, then the text is copied
 * in behind the client header. The copy constructor drops both marks, so resendCopy() gives an
 * unmarked packet, while clone() puts them back.
 */
#include "common/packet/outgoingresendingpacket.h"

#include <cstring>

#include "common/packet/transportlog.h"

OutgoingResendingPacket::OutgoingResendingPacket(uint32_t payloadLen) : OutgoingPacket(payloadLen, false) {
    if (payloadLen < 2) transportlog::log("Command packet too short", transportlog::CRITICAL, "OutPacket", 0);
    setFlag(FLAG_FRAGMENTED, false);
    setFlag(FLAG_NEWPROTOCOL, true);
}

OutgoingResendingPacket::OutgoingResendingPacket(std::string_view text, uint16_t clientId, PacketType type)
    : OutgoingResendingPacket(uint32_t(text.size())) {
    TRANSPORT_ASSERT_TEXT(isResendingPacketType(type), "isResendingPacketType(type)", "OutPacket");
    setType(type);
    setClientID(clientId);
    if (!text.empty()) std::memcpy(m_buf.data() + CLIENT_HEADER_SIZE, text.data(), text.size());
}

OutgoingResendingPacket::OutgoingResendingPacket(const OutgoingResendingPacket& original)
    : OutgoingPacket(original) {
    m_handshakeMark = false;
    m_closingMark = false;
    TRANSPORT_ASSERT_TEXT(original.getPacketSize() == getPacketSize(), "original.getPacketSize() == getPacketSize()",
                          "OutPacket");
}

std::unique_ptr<OutgoingPacket> OutgoingResendingPacket::clone() const {
    auto p = std::make_unique<OutgoingResendingPacket>(*this);
    p->m_handshakeMark = m_handshakeMark;
    p->m_closingMark = m_closingMark;
    return p;
}

std::unique_ptr<OutgoingResendingPacket> OutgoingResendingPacket::resendCopy() const {
    return std::make_unique<OutgoingResendingPacket>(*this);
}

// Cuts the payload into pieces of at most 487 bytes, each behind a copy of this packet's header.
// Just the first and the last fragment carry FLAG_FRAGMENTED, which brackets the run. A payload of
// 1000 bytes gives pieces of 487, 487 and 26.
std::vector<std::unique_ptr<OutgoingResendingPacket>> OutgoingResendingPacket::split() const {
    TRANSPORT_ASSERT_TEXT(needsSplitting(), "needsSplitting()", "OutPacket");
    TRANSPORT_ASSERT_TEXT(!hasFragmentFlag(), "!hasFragmentFlag()", "OutPacket");
    TRANSPORT_ASSERT_TEXT(getType() == COMMAND || getType() == COMMAND_LOW, "getType() == COMMAND_LOW", "OutPacket");
    constexpr uint32_t K = PACKET_MTU - CLIENT_HEADER_SIZE;  // 487
    std::vector<std::unique_ptr<OutgoingResendingPacket>> out;
    uint32_t remaining = m_DataSize - CLIENT_HEADER_SIZE;
    uint32_t offset = CLIENT_HEADER_SIZE;
    while (remaining != 0) {
        // With 488 bytes left the piece is cut to 485, which leaves 3 for the last one; with 489
        // left it leaves 4.
        uint32_t take = remaining < K ? remaining : K;
        // Never leave a last fragment of fewer than 3 bytes.
        if (remaining == K + 1 || remaining == K + 2) take = K - 2;
        auto f = std::make_unique<OutgoingResendingPacket>(take);
        // The copied header brings this packet's flags along, so the compressed flag is cleared
        // here and given back to the first fragment alone after the loop.
        std::memcpy(f->m_buf.data(), m_buf.data(), CLIENT_HEADER_SIZE);
        f->setFlag(FLAG_COMPRESSED, false);
        f->m_State = m_State;
        std::memcpy(f->m_buf.data() + CLIENT_HEADER_SIZE, m_buf.data() + offset, take);
        if (getType() == COMMAND) {
            f->m_handshakeMark = m_handshakeMark;
            f->m_closingMark = m_closingMark;
        }
        TRANSPORT_ASSERT_TEXT(f->getPacketSize() <= PACKET_MTU, "packet->getPacketSize() <= PACKET_MTU", "OutPacket");
        out.push_back(std::move(f));
        offset += take;
        remaining -= take;
    }
    out.front()->setFlag(FLAG_FRAGMENTED, true);
    out.back()->setFlag(FLAG_FRAGMENTED, true);
    if (hasFlag(FLAG_COMPRESSED)) out.front()->setFlag(FLAG_COMPRESSED, true);
    return out;
}
