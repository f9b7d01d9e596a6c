// Datagram layouts as the voice server sees them: it writes the short header
// (tag, packet id, type) and reads the long one (tag, packet id, client id,
// type). Written independently of the client's packet classes so that the two
// sides only meet on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vmx::loopback::wire {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using KeyNonce = std::array<uint8_t, 32>;
using Seed = std::array<uint8_t, 20>;
using Tag = std::array<uint8_t, 8>;

inline constexpr size_t kOutHeader = 11;  // server to client
inline constexpr size_t kInHeader = 13;   // client to server
inline constexpr size_t kMtu = 500;
inline constexpr size_t kFragmentPayload = kMtu - kOutHeader; // 489
inline constexpr uint8_t kDirectionToServer = 0x31;
inline constexpr uint8_t kDirectionToClient = 0x30;
inline constexpr uint16_t kClientInitPid = 101;
inline constexpr uint8_t kClientInitTypeByte = 0x88;
inline constexpr std::array<uint8_t, 8> kInitMagic = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1'};

enum Type : uint8_t {
    kVoice = 0,
    kVoiceWhisper = 1,
    kCommand = 2,
    kCommandLow = 3,
    kPing = 4,
    kPong = 5,
    kAck = 6,
    kAckLow = 7,
    kInit1 = 8,
};
inline constexpr unsigned kTypeCount = 9;
inline constexpr uint8_t kUnencrypted = 0x80;
inline constexpr uint8_t kCompressed = 0x40; // also: INIT1 error report, voice trailing byte
inline constexpr uint8_t kClientCommandBit = 0x20;
inline constexpr uint8_t kFragment = 0x10;

const char *typeName(unsigned type);

inline uint16_t be16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void putBe16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void putBe32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Runs the program's crypto set-up, then registers what the server still
// lacks (its random source); safe to call from any thread.
void ensureCrypto();
void randomBytes(uint8_t *out, size_t n);

std::array<uint8_t, 20> sha1(ByteView data);
std::array<uint8_t, 32> sha256(ByteView data);
std::string base64(ByteView data);
std::optional<Bytes> unbase64(const std::string &text); // strict

// Key seed from the two 10-byte handshake values and the shared secret.
Seed makeSeed(ByteView alpha10, ByteView beta10, ByteView secret);
Tag plainTag(const Seed &seed);
// Per-packet key (0..15) and nonce (16..31); the packet id is already mixed
// into key bytes 0 and 1.
KeyNonce keyNonce(uint8_t direction, uint8_t type, uint32_t generation, const Seed &seed,
                  uint16_t packetId);

// A server packet: 11-byte header with a zero tag, then the payload.
Bytes serverPacket(uint8_t typeByte, uint16_t packetId, ByteView payload);
// Encrypts bytes 11.. in place with bytes 8..10 as associated data, tag at 0..7.
void sealServerPacket(Bytes &packet, const KeyNonce &kn);
void tagServerPacket(Bytes &packet, const Tag &tag);
// Verifies and decrypts a client packet in place (associated data 8..12,
// ciphertext 13..). False when the tag does not verify.
bool openClientPacket(Bytes &packet, const KeyNonce &kn);

// Client-side mirror, used only by the server's own tests (a stand-in client
// that is not the project's transport).
Bytes clientPacket(uint8_t typeByte, uint16_t packetId, uint16_t clientId, ByteView payload);
void sealClientPacket(Bytes &packet, const KeyNonce &kn);
bool openServerPacket(Bytes &packet, const KeyNonce &kn);

// INIT1 from the server.
Bytes initStep1(uint16_t packetId, const std::array<uint8_t, 20> &cookie);
Bytes initPuzzle(uint8_t step, uint16_t packetId, const std::array<uint8_t, 64> &x,
                 const std::array<uint8_t, 64> &n, int32_t level,
                 const std::array<uint8_t, 100> &serverData);
Bytes initError(uint16_t packetId, uint8_t step, uint32_t status);

// A client INIT1 after the header checks (length >= 18, magic, packet id 101,
// client id 0, type byte 0x88).
struct ClientInit {
    uint32_t version = 0;
    uint8_t step = 0;
    Bytes data;
};
std::optional<ClientInit> parseClientInit(ByteView datagram);

// Puzzle y = x^(2^level) mod n with LibTomMath (level <= 0: x mod n), 64
// bytes big-endian. None for a zero modulus.
std::optional<std::array<uint8_t, 64>> puzzleAnswer(const std::array<uint8_t, 64> &x,
                                                    const std::array<uint8_t, 64> &n,
                                                    int32_t level);
// A random odd 512-bit modulus with its top bit set and a base below it.
void makePuzzle(std::array<uint8_t, 64> &x, std::array<uint8_t, 64> &n);

// P-256 key agreement on the server's side.
class ServerKey {
public:
    ServerKey();
    ~ServerKey();
    ServerKey(const ServerKey &) = delete;
    ServerKey &operator=(const ServerKey &) = delete;
    // base64 of the public export, as sent in "omega".
    const std::string &publicText() const { return m_publicText; }
    // Shared secret (the 32-byte x coordinate) with the client's omega text;
    // none when the text is no valid public key.
    std::optional<Bytes> sharedSecret(const std::string &peerPublicText) const;

private:
    struct Impl;
    Impl *m_impl;
    std::string m_publicText;
};

} // namespace vmx::loopback::wire
