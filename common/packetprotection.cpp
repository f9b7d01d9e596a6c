#include "common/packetprotection.h"

#include <tomcrypt.h>

#include <cstring>

#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/transportconstants.h"

namespace packetprotection {
namespace {

int cipherIndex() {
    // Looked up each time: the library may register the hardware descriptor
    // under the same name after we first ran.
    return find_cipher("rijndael");
}

}  // namespace

bool deriveKeyNonce(int direction, uint8_t packetType, uint32_t generation, const uint8_t seed[20],
                    KeyNonce& out) {
    uint8_t input[26];
    input[0] = direction == 1 ? DIRECTION_CLIENT_TO_SERVER : DIRECTION_SERVER_TO_CLIENT;
    input[1] = packetType;
    input[2] = uint8_t(generation >> 24);
    input[3] = uint8_t(generation >> 16);
    input[4] = uint8_t(generation >> 8);
    input[5] = uint8_t(generation);
    std::memcpy(input + 6, seed, 20);
    return sha256Hash(out.data(), input, sizeof(input));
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
    unsigned long tagLen = 8;
    const int err = eax_encrypt_authenticate_memory(idx, key, 16, nonce, 16, header, headerLen, data, len,
                                                    data, tag, &tagLen);
    if (errorOut) *errorOut = err;
    return err == CRYPT_OK && tagLen == 8;
}

bool eaxDecrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* header, size_t headerLen,
                uint8_t* data, size_t len, const uint8_t* tag, int* errorOut) {
    const int idx = cipherIndex();
    if (idx < 0) {
        if (errorOut) *errorOut = CRYPT_INVALID_CIPHER;
        return false;
    }
    int stat = 0;
    const int err = eax_decrypt_verify_memory(idx, key, 16, nonce, 16, header, headerLen, data, len, data,
                                              const_cast<uint8_t*>(tag), 8, &stat);
    if (errorOut) *errorOut = err;
    return err == CRYPT_OK && stat == 1;
}

bool sha1(const uint8_t* data, size_t len, uint8_t out[20]) { return sha1Hash(out, data, len); }

void ensureCryptoRegistered() { registerCryptoFacilities(); }

}  // namespace packetprotection
