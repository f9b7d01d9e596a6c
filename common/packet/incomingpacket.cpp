/*
 * Builds packets in the server-to-client layout and brings a received one from raw bytes to a
 * readable payload. isValidPacket() checks the length against the type, decrypt() verifies the tag
 * and moves the state to READABLE, and a compressed command is expanded by decompress() or, when
 * it came in fragments, by the merging constructor. The flag bits depend on the type: the
 * compressed flag marks a packed block in a command, but one extra trailing byte in voice.
 * m_DataSize, not the size of m_buf, says where the valid bytes end.
 */
#include "common/packet/incomingpacket.h"

#include <cstring>

#include "common/compressor.h"
#include "common/packetprotection.h"
#include "common/transportconstants.h"
#include "common/packet/transportlog.h"
#include "common/parameter/parameterparser.h"

namespace {
constexpr uint32_t MAX_SINGLE_DECOMPRESSED = 0x40000;   // one packet
constexpr uint32_t MAX_MERGED_DECOMPRESSED = 0x100000;  // a fragmented command
constexpr uint32_t MIN_COMPRESSED_PAYLOAD = 9;

// Gives packets without a known sender a defined address: family AF_INET, with address and port
// zero.
sockaddr_in emptyIPv4() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    return a;
}
}  // namespace

IncomingPacket::IncomingPacket(int32_t socketId, SocketRecord* socketRecord)
    : m_buf(transportconstants::RECEIVE_BUFFER_SIZE, 0),
      m_socketRecord(socketRecord),
      m_socketId(socketId),
      m_senderAddress(emptyIPv4()) {}

// The buffer is exactly as long as the datagram, so setPacketSize() can shorten this packet but
// not lengthen it.
IncomingPacket::IncomingPacket(const uint8_t* data, size_t len, const sockaddr_in& sender, int32_t socketId)
    : m_buf(data, data + len), m_DataSize(uint32_t(len)), m_socketId(socketId), m_senderAddress(sender) {}

// The type byte carries no flags, so the packet counts as one frame with neither a count byte nor
// a trailing byte. It is READABLE from the start and must not go through decrypt(), which asserts
// ENCRYPTED.
IncomingPacket::IncomingPacket(const uint8_t* voiceData, uint32_t len, uint16_t voicePacketId, uint8_t codec)
    : m_State(READABLE), m_buf(size_t(len) + 16, 0), m_DataSize(len + 16), m_senderAddress(emptyIPv4()) {
    uint8_t* d = m_buf.data();
    d[10] = VOICE;
    writeBE16(d + 11, voicePacketId);
    writeBE16(d + 13, 0);
    d[15] = codec;
    if (len) std::memcpy(d + 16, voiceData, len);
}

IncomingPacket::IncomingPacket(std::string_view text, int32_t socketId, const sockaddr_in& address)
    : m_buf(text.size() + SERVER_HEADER_SIZE, 0),
      m_DataSize(uint32_t(text.size() + SERVER_HEADER_SIZE)),
      m_socketId(socketId),
      m_senderAddress(address) {
    m_buf[10] = COMMAND;
    if (!text.empty()) std::memcpy(m_buf.data() + SERVER_HEADER_SIZE, text.data(), text.size());
}

// A merge given up early leaves m_DataSize at 0, which isValidPacket() rejects. The fragments must
// be in order: the first one alone supplies the header, the generation and the flag that tells
// whether the joined payload is compressed.
IncomingPacket::IncomingPacket(const std::vector<const IncomingPacket*>& fragments) : m_State(READABLE) {
    m_senderAddress = emptyIPv4();
    if (fragments.empty()) return;
    const IncomingPacket* first = fragments.front();
    m_socketId = first->m_socketId;
    m_senderAddress = first->m_senderAddress;
    m_generationID = first->m_generationID;
    if (first->getType() == COMMAND) m_connection = first->m_connection;
    if (first->m_DataSize < SERVER_HEADER_SIZE) return;

    size_t joined = 0;
    // Must skip the same fragments as copyJoined does, because this sum sizes the buffer
    // copyJoined fills. Payloads of 480, 480 and 100 bytes give 1060.
    for (const IncomingPacket* f : fragments)
        if (f->m_DataSize > SERVER_HEADER_SIZE) joined += f->m_DataSize - SERVER_HEADER_SIZE;

    auto copyJoined = [&](uint8_t* dst) {
        for (const IncomingPacket* f : fragments) {
            if (f->m_DataSize <= SERVER_HEADER_SIZE) continue;
            const size_t n = f->m_DataSize - SERVER_HEADER_SIZE;
            std::memcpy(dst, f->data() + SERVER_HEADER_SIZE, n);
            dst += n;
        }
    };

    if (!first->isCompressed()) {
        m_buf.assign(SERVER_HEADER_SIZE + joined, 0);
        std::memcpy(m_buf.data(), first->data(), SERVER_HEADER_SIZE);
        copyJoined(m_buf.data() + SERVER_HEADER_SIZE);
        m_DataSize = uint32_t(m_buf.size());
        return;
    }

    const uint8_t* firstPayload = first->data() + SERVER_HEADER_SIZE;
    const size_t firstLen = first->m_DataSize - SERVER_HEADER_SIZE;
    const size_t dsize = compressor::decompressedSize(firstPayload, firstLen);
    // The size is read from the received block itself, so it is bounded before any memory is
    // allocated from it.
    if (dsize > MAX_MERGED_DECOMPRESSED) {
        transportlog::log("Command Packet size limit exceeded, discarding packet", transportlog::WARNING, "InPacket", 0);
        return;
    }
    // The announced block size must be exactly what arrived. The joined block
    // is decompressed from a buffer of its own: a crafted header can make an
    // in-place expansion run into its own input.
    const size_t stored = compressor::storedSize(firstPayload, firstLen);
    if (dsize == 0 || stored != joined) return;

    std::vector<uint8_t> block(joined);
    copyJoined(block.data());
    m_buf.assign(SERVER_HEADER_SIZE + dsize, 0);
    std::memcpy(m_buf.data(), first->data(), SERVER_HEADER_SIZE);
    const size_t n = compressor::decompressBlock(block.data(), joined, m_buf.data() + SERVER_HEADER_SIZE, dsize,
                                                 compressor::threadDecompressState());
    m_DataSize = uint32_t(SERVER_HEADER_SIZE + n);
    // The copied header still has the compressed flag; this keeps decompress() from treating the
    // expanded text as a block again.
    m_expanded = true;
}

// Works once per packet: a second call trips the assertion, even with the same value. A merged
// packet already holds the generation of its first fragment.
void IncomingPacket::setGenerationID(uint32_t generation) {
    TRANSPORT_ASSERT_TEXT(m_generationID == GENERATION_UNSET, "m_generationID == -1", "InPacket");
    m_generationID = generation;
}

bool IncomingPacket::hasTag(const uint8_t* tag8) const {
    return m_DataSize >= TAG_LENGTH && std::memcmp(data(), tag8, TAG_LENGTH) == 0;
}

std::string IncomingPacket::getCommandText() const {
    if (m_DataSize <= SERVER_HEADER_SIZE) return {};
    return std::string(reinterpret_cast<const char*>(data()) + SERVER_HEADER_SIZE, m_DataSize - SERVER_HEADER_SIZE);
}

bool IncomingPacket::isDummyCommand() const {
    if (m_DataSize <= SERVER_HEADER_SIZE) return false;
    // The name the dispatcher will read, not the first bytes: the command
    // reader skips leading blanks and "|", so a server's " dummy_connectionlost"
    // would otherwise pass as the library's own report of a lost connection.
    const std::string_view text(reinterpret_cast<const char*>(data()) + SERVER_HEADER_SIZE,
                                m_DataSize - SERVER_HEADER_SIZE);
    return ParameterParser::commandName(text).starts_with("dummy_");
}

// Without the flag the packet is one frame. With it, byte 16 holds the count, which codec 3 packs
// together with a second value: 0x2B gives 3 frames here and 5 from getCeltExtra().
uint32_t IncomingPacket::getVoiceFrameCount() const {
    if (!hasFragmentFlag()) return 1;
    if (m_DataSize < 17) return 0;
    const uint8_t b = data()[16];
    return getVoiceCodec() == 3 ? (b & 0x07) : b;
}

uint8_t IncomingPacket::getCeltExtra() const {
    if (!hasFragmentFlag() || getVoiceCodec() != 3 || m_DataSize < 17) return 0;
    return data()[16] >> 3;
}

// With both flags set the overhead is 18, so a 60-byte packet has 42 bytes of voice.
uint32_t IncomingPacket::getVoiceDataSize() const {
    const uint32_t overhead = 16 + (hasFragmentFlag() ? 1 : 0) + (isCompressed() ? 1 : 0);
    return m_DataSize > overhead ? m_DataSize - overhead : 0;
}

// 255 means that there is no trailing byte; a sender's own 255 looks the same to the caller.
uint8_t IncomingPacket::getTrailingByte() const {
    if (!isCompressed() || m_DataSize < 17) return 255;
    return data()[m_DataSize - 1];
}

// Keeps the count byte as well, so a 60-byte packet with both flags shrinks to 18 bytes, with byte
// 59 moved to place 17.
void IncomingPacket::clearVoiceData() {
    const uint32_t keep = 16 + (hasFragmentFlag() ? 1 : 0) + (isCompressed() ? 1 : 0);
    if (m_DataSize <= keep) return;
    // The trailing byte moves to the new last place: cutting alone would
    // leave the first voice byte there, and the talking client's record (and
    // the decoder) would take that byte for the sender's trailing byte.
    if (isCompressed()) m_buf[keep - 1] = m_buf[m_DataSize - 1];
    m_DataSize = keep;
}

bool IncomingPacket::isValidInitPacket() const {
    if (m_DataSize < 12) return false;
    if (std::memcmp(data(), INIT_MAGIC, 8) != 0) return false;
    if (getType() != INIT1) return false;
    const uint8_t step = data()[11];
    if (step >= 6) return false;
    // With this flag the length must be 16 whatever the step, just enough for the status that
    // getInitStatus() reads from bytes 12 to 15. Without it, steps 0, 2 and 4 match no length
    // below and are refused.
    if (isCompressed()) return m_DataSize == 16;
    if (step == 1) return m_DataSize == 32;
    if (step == 3 || step == 5) return m_DataSize == 244;
    return false;
}

bool IncomingPacket::isValidPacket() const {
    if (m_DataSize < SERVER_HEADER_SIZE) return false;
    const uint8_t type = getType();
    // The limit applies to packets still in datagram form. A merged command is READABLE and may be
    // far longer.
    if (m_State != READABLE && type != VOICE_WHISPER && m_DataSize > PACKET_MTU) return false;
    switch (type) {
        case VOICE:
        case VOICE_WHISPER:
            return m_DataSize >= 16;
        case COMMAND:
        case COMMAND_LOW:
            if (m_DataSize == SERVER_HEADER_SIZE) return false;
            if (!isCompressed()) return true;
            return m_DataSize - SERVER_HEADER_SIZE >= MIN_COMPRESSED_PAYLOAD;
        case PING:
            return m_DataSize <= 13;
        case PONG:
        case ACK:
        case ACK_LOW:
            return m_DataSize == 13;
        case INIT1:
            return isValidInitPacket();
        default:
            return false;
    }
}

void IncomingPacket::decompress() {
    if (!isCompressed() || m_expanded || m_DataSize < SERVER_HEADER_SIZE) return;
    // Set before the checks, so a refused block is not tried again although its header keeps the
    // compressed flag.
    m_expanded = true;
    const uint8_t* payload = data() + SERVER_HEADER_SIZE;
    const size_t len = m_DataSize - SERVER_HEADER_SIZE;
    const size_t stored = compressor::storedSize(payload, len);
    const size_t dsize = compressor::decompressedSize(payload, len);
    // The stored size must equal the payload length, so a truncated block and one with extra bytes
    // behind it both end as an empty command.
    if (dsize == 0 || dsize > MAX_SINGLE_DECOMPRESSED || stored != len) {
        m_DataSize = SERVER_HEADER_SIZE;
        return;
    }
    // The payload pointer refers to m_buf, which therefore has to stay untouched until the block
    // is expanded and the buffers are swapped.
    std::vector<uint8_t> out(SERVER_HEADER_SIZE + dsize, 0);
    std::memcpy(out.data(), data(), SERVER_HEADER_SIZE);
    const size_t n = compressor::decompressBlock(payload, len, out.data() + SERVER_HEADER_SIZE, dsize,
                                                 compressor::threadDecompressState());
    m_buf.swap(out);
    m_DataSize = uint32_t(SERVER_HEADER_SIZE + n);
}

bool IncomingPacket::voiceFrameCheck() const {
    const uint32_t minLen = 16 + (isCompressed() ? 1 : 0) + (hasFragmentFlag() ? 1 : 0);
    if (m_DataSize < minLen) return false;
    const uint32_t frames = getVoiceFrameCount();
    if (hasFragmentFlag() && frames == 0) return false;
    // The frames must be equally long: 42 bytes pass as 3 frames of 14 but fail as 4. A packet
    // without voice bytes passes this test.
    if (frames == 0 || getVoiceDataSize() % frames != 0) return false;
    // Indexed by the codec, which getVoiceCodec() masks to 0 to 7. Codecs 6 and 7 have the limit 0
    // and so always fail, since at least one frame is required above.
    static constexpr uint32_t maxFrames[8] = {80, 48, 43, 6, 6, 6, 0, 0};
    return frames <= maxFrames[getVoiceCodec()];
}

bool IncomingPacket::decrypt(const uint8_t* key, const uint8_t* nonce) {
    TRANSPORT_ASSERT_TEXT(m_State == ENCRYPTED, "m_State == ENCRYPTED", "InPacket");
    if (m_DataSize < SERVER_HEADER_SIZE) return false;
    const auto& fixed = packetprotection::fixedKeyNonce();
    // A null key replaces the nonce too, so a nonce passed along with it is ignored.
    if (!key) {
        key = fixed.data();
        nonce = fixed.data() + 16;
    }
    uint8_t* d = m_buf.data();
    int err = 0;
    // The tag in the first 8 bytes covers the packet id and type byte (bytes 8 to 10) as well as
    // the payload, so none of them may be altered before this call.
    const bool ok = packetprotection::eaxDecrypt(key, nonce, d + 8, 3, d + SERVER_HEADER_SIZE,
                                                 m_DataSize - SERVER_HEADER_SIZE, d, &err);
    if (err != 0) transportlog::log("Received Error (2) " + std::to_string(err), transportlog::CRITICAL, "InPacket", 0);
    if (!ok) return false;
    // Reached only once the tag has matched. A voice packet that then fails the frame check
    // returns false but is already READABLE.
    m_State = READABLE;
    const uint8_t type = getType();
    if (type == VOICE || type == VOICE_WHISPER) return voiceFrameCheck();
    return true;
}
