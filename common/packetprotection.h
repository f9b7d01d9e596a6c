#pragma once
// AES-128-EAX protection of single packets and the per-packet key/nonce
// derivation. Stateless; the key cache lives in Connection.

#include <array>
#include <cstddef>
#include <cstdint>

namespace packetprotection {

using KeyNonce = std::array<uint8_t, 32>;  // key (16) then nonce (16)

inline constexpr uint8_t DIRECTION_SERVER_TO_CLIENT = 0x30;
inline constexpr uint8_t DIRECTION_CLIENT_TO_SERVER = 0x31;

// SHA-256 over (direction byte, packet type, generation big-endian, 20-byte
// seed). `direction` is 1 for a packet the client sends, 0 for one it receives.
// Returns false when the hash routine failed (hash not registered); its
// error code then goes to `errorOut`.
bool deriveKeyNonce(int direction, uint8_t packetType, uint32_t generation, const uint8_t seed[20],
                    KeyNonce& out, int* errorOut = nullptr);

// Key bytes 0..1, read big-endian, XORed with the packet id.
void applyPacketId(KeyNonce& keyNonce, uint16_t packetId);

// The fixed key and nonce of the first command in each direction.
const KeyNonce& fixedKeyNonce();

// In-place EAX with an 8-byte tag. Return false on a library error (encrypt)
// or on a library error / failed verification (decrypt). `errorOut` gets the
// library's error code (0 when it only failed to verify).
bool eaxEncrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* header, size_t headerLen,
                uint8_t* data, size_t len, uint8_t* tag, int* errorOut = nullptr);
bool eaxDecrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* header, size_t headerLen,
                uint8_t* data, size_t len, const uint8_t* tag, int* errorOut = nullptr);

// SHA-1 for the connection's key set-up: false on a failure of the hash
// routine, whose error code goes to `errorOut` (the connection names it in
// its own report); and the foundation's crypto set-up.
bool sha1(const uint8_t* data, size_t len, uint8_t out[20], int* errorOut = nullptr);
void ensureCryptoRegistered();

}  // namespace packetprotection
