/*
 * Builds the client's packets and prepares them for sending. The create functions fill in the
 * type, the client id and the payload, compress() may shrink a long payload, and encrypt() comes
 * last, since it covers the finished header and payload. Each change of length must keep
 * m_DataSize equal to the size of m_buf.
 */
#include "common/packet/outgoingpacket.h"

#include <cstring>

#include "common/compressor.h"
#include "common/packetprotection.h"
#include "common/transportconstants.h"
#include "common/packet/transportlog.h"

// The flag sits in the upper half of byte 12, which setType() preserves, so the type can be set
// afterwards.
OutgoingPacket::OutgoingPacket(uint32_t payloadLen, bool unencrypted)
    : m_buf(size_t(CLIENT_HEADER_SIZE) + payloadLen, 0), m_DataSize(CLIENT_HEADER_SIZE + payloadLen) {
    if (unencrypted) m_buf[12] |= FLAG_UNENCRYPTED;
}

// The answered id is the two-byte payload; the packet's own id stays 0 until setPacketID() is
// called.
std::unique_ptr<OutgoingPacket> OutgoingPacket::createAnswer(PacketType type, uint16_t answeredId, uint16_t clientId,
                                                             bool unencrypted) {
    auto p = std::make_unique<OutgoingPacket>(2, unencrypted);
    p->setType(type);
    p->setClientID(clientId);
    writeBE16(p->m_buf.data() + CLIENT_HEADER_SIZE, answeredId);
    return p;
}

std::unique_ptr<OutgoingPacket> OutgoingPacket::createAnswer(PacketType type, uint16_t answeredId,
                                                             const sockaddr_in& destination) {
    auto p = createAnswer(type, answeredId, 0, false);
    p->setDestination(destination);
    return p;
}

std::unique_ptr<OutgoingPacket> OutgoingPacket::createPing(uint16_t clientId, bool unencrypted) {
    auto p = std::make_unique<OutgoingPacket>(0, unencrypted);
    p->setType(PING);
    p->setClientID(clientId);
    return p;
}

std::unique_ptr<OutgoingPacket> OutgoingPacket::createInit(uint16_t clientId, uint8_t step, const uint8_t* data,
                                                           uint32_t len) {
    // The 5 extra bytes are the version field at 13 to 16 and the step at 17. With 16 bytes of
    // step data the packet is 34 long.
    auto p = std::make_unique<OutgoingPacket>(5 + len, true);
    uint8_t* d = p->m_buf.data();
    // The magic takes the place of the tag, so setTag() or encrypt() would overwrite it.
    std::memcpy(d, INIT_MAGIC, 8);
    p->setPacketID(INIT_PACKET_ID);
    p->setClientID(clientId);
    p->setType(INIT1);
    writeBE32(d + 13, transportconstants::clientVersionField(transportconstants::clientBuildNumber()));
    d[17] = step;
    if (len) std::memcpy(d + 18, data, len);
    return p;
}

void OutgoingPacket::setTag(const uint8_t* tag8) { std::memcpy(m_buf.data(), tag8, TAG_LENGTH); }

std::unique_ptr<OutgoingPacket> OutgoingPacket::clone() const {
    // Uses new because the copy constructor is protected and out of reach for std::make_unique.
    return std::unique_ptr<OutgoingPacket>(new OutgoingPacket(*this));
}

// Must run before encrypt(). The result is not measured against PACKET_MTU, so the caller has to
// check the size again.
void OutgoingPacket::compress() {
    if (m_DataSize <= PACKET_MTU) return;
    const uint32_t payload = m_DataSize - CLIENT_HEADER_SIZE;
    std::vector<uint8_t> out(size_t(m_DataSize) + compressor::COMPRESS_OVERHEAD, 0);
    const size_t n = compressor::compressBlock(m_buf.data() + CLIENT_HEADER_SIZE, payload,
                                               out.data() + CLIENT_HEADER_SIZE, compressor::threadCompressState());
    // Nothing has been changed yet, so the packet stays whole and without the flag.
    if (n == 0) return;
    std::memcpy(out.data(), m_buf.data(), CLIENT_HEADER_SIZE);
    out.resize(CLIENT_HEADER_SIZE + n);
    m_buf.swap(out);
    m_DataSize = uint32_t(m_buf.size());
    m_buf[12] |= FLAG_COMPRESSED;
}

// Meant for packets where the flag marks a trailing byte; after compress() it would cut into the
// block. Clearing the flag makes a second call do nothing.
void OutgoingPacket::removeTrailingByte() {
    if (!hasFlag(FLAG_COMPRESSED) || m_DataSize <= CLIENT_HEADER_SIZE) return;
    setFlag(FLAG_COMPRESSED, false);
    resize(m_DataSize - 1);
}

void OutgoingPacket::encrypt(const uint8_t* key, const uint8_t* nonce) {
    TRANSPORT_ASSERT_TEXT(m_State == READABLE, "m_State == READABLE", "OutPacket");
    // A whisper packet may exceed the limit; the text names the limit alone.
    TRANSPORT_ASSERT_TEXT_MSG(m_DataSize <= PACKET_MTU || getType() == VOICE_WHISPER, "m_DataSize <= PACKET_MTU",
                              "OutPacket", "We tried to make a packet >= MTU, bad idea");
    const auto& fixed = packetprotection::fixedKeyNonce();
    if (!key) {
        key = fixed.data();
        nonce = fixed.data() + 16;
    }
    uint8_t* d = m_buf.data();
    int err = 0;
    // Bytes 8 to 12, the packet id, client id and type byte, are authenticated along with the
    // payload, so they must be final here. Changing one later makes the tag in the first 8 bytes
    // fail at the receiver.
    if (!packetprotection::eaxEncrypt(key, nonce, d + 8, 5, d + CLIENT_HEADER_SIZE, m_DataSize - CLIENT_HEADER_SIZE, d,
                                      &err))
        transportlog::log("Received Error (1) " + std::to_string(err), transportlog::CRITICAL, "OutPacket", 0);
    m_State = ENCRYPTED;
}
