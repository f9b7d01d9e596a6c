#include "common/packetprotection.h"

#include <tomcrypt.h>

#include <cstring>
#include <memory>

#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/packet/packettypes.h"
#include "common/packet/transportlog.h"
#include "common/transportconstants.h"

namespace packetprotection {
namespace {

// A digest by the registry's name, with the hash routine's own error code.
int digestWithCode(const char* name, const uint8_t* data, size_t len, uint8_t* out, unsigned long outSize) {
    const int idx = find_hash(name);
    if (idx < 0) return CRYPT_INVALID_HASH;
    // The library's argument checks abort on a null pointer even for no bytes.
    static const uint8_t kNoBytes = 0;
    unsigned long outLen = outSize;
    const int rc = hash_memory(idx, data ? data : &kNoBytes, len, out, &outLen);
    if (rc == CRYPT_OK && outLen != outSize) return CRYPT_BUFFER_OVERFLOW;
    return rc;
}

int cipherIndex() {
    // Looked up each time: the library may register the hardware descriptor
    // under the same name after we first ran.
    return find_cipher("rijndael");
}

// One EAX state per thread, made on its first packet: the one-call
// functions allocate and clear a fresh state of some 14 KB for every packet.
// Each packet still gets its own key and nonce through eax_init; the state
// is never shared between threads.
eax_state& threadEaxState() {
    thread_local std::unique_ptr<eax_state> state;
    if (!state) state = std::make_unique<eax_state>();
    return *state;
}

constexpr unsigned long kTagLength = TAG_LENGTH;

}  // namespace

bool deriveKeyNonce(int direction, uint8_t packetType, uint32_t generation, const uint8_t seed[20],
                    KeyNonce& out, int* errorOut) {
    uint8_t input[26];
    input[0] = direction == 1 ? DIRECTION_CLIENT_TO_SERVER : DIRECTION_SERVER_TO_CLIENT;
    input[1] = packetType;
    input[2] = uint8_t(generation >> 24);
    input[3] = uint8_t(generation >> 16);
    input[4] = uint8_t(generation >> 8);
    input[5] = uint8_t(generation);
    std::memcpy(input + 6, seed, 20);
    // The digest is cut into the key and the nonce.
    constexpr size_t outputlen = SHA256_DIGEST_SIZE;
    TRANSPORT_ASSERT_TEXT(SYMMETRIC_LENGTH + NONCE_LENGTH == outputlen, "SYMMETRIC_LENGTH + NONCE_LENGTH == outputlen",
                          "Connection");
    const int rc = digestWithCode("sha256", input, sizeof(input), out.data(), SHA256_DIGEST_SIZE);
    if (errorOut) *errorOut = rc;
    return rc == CRYPT_OK;
}

void applyPacketId(KeyNonce& kn, uint16_t packetId) {
    const uint16_t v = uint16_t(((kn[0] << 8) | kn[1]) ^ packetId);
    kn[0] = uint8_t(v >> 8);
    kn[1] = uint8_t(v);
}

const KeyNonce& fixedKeyNonce() {
    static const KeyNonce kn = transportconstants::FIXED_KEY_NONCE;
    return kn;
}

bool eaxEncrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* header, size_t headerLen,
                uint8_t* data, size_t len, uint8_t* tag, int* errorOut) {
    const int idx = cipherIndex();
    if (idx < 0) {
        if (errorOut) *errorOut = CRYPT_INVALID_CIPHER;
        return false;
    }
    eax_state& eax = threadEaxState();
    unsigned long tagLen = kTagLength;
    int err = eax_init(&eax, idx, key, 16, nonce, 16, header, static_cast<unsigned long>(headerLen));
    if (err == CRYPT_OK) err = eax_encrypt(&eax, data, data, static_cast<unsigned long>(len));
    if (err == CRYPT_OK) err = eax_done(&eax, tag, &tagLen);
    if (errorOut) *errorOut = err;
    if (err == CRYPT_OK) TRANSPORT_ASSERT_TEXT(tagLen == kTagLength, "taglen == TAG_LENGTH", "OutPacket");
    return err == CRYPT_OK;
}

bool eaxDecrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* header, size_t headerLen,
                uint8_t* data, size_t len, const uint8_t* tag, int* errorOut) {
    const int idx = cipherIndex();
    if (idx < 0) {
        if (errorOut) *errorOut = CRYPT_INVALID_CIPHER;
        return false;
    }
    eax_state& eax = threadEaxState();
    uint8_t computed[MAXBLOCKSIZE];
    unsigned long computedLength = kTagLength;
    int err = eax_init(&eax, idx, key, 16, nonce, 16, header, static_cast<unsigned long>(headerLen));
    if (err == CRYPT_OK) err = eax_decrypt(&eax, data, data, static_cast<unsigned long>(len));
    if (err == CRYPT_OK) err = eax_done(&eax, computed, &computedLength);
    if (errorOut) *errorOut = err;
    // The tag is compared in constant time, as the one-call form does.
    return err == CRYPT_OK && computedLength == kTagLength && mem_neq(computed, tag, kTagLength) == 0;
}

bool sha1(const uint8_t* data, size_t len, uint8_t out[20], int* errorOut) {
    const int rc = digestWithCode("sha1", data, len, out, SHA1_DIGEST_SIZE);
    if (errorOut) *errorOut = rc;
    return rc == CRYPT_OK;
}

void ensureCryptoRegistered() { registerCryptoFacilities(); }

}  // namespace packetprotection
