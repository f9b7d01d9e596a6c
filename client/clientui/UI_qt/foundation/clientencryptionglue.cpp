#include "foundation/clientencryptionglue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cpu_aes.h"

namespace cryptoglue {

namespace {

constexpr long long kReadChunk = 65536;
constexpr unsigned long kSha1Size = 20;
constexpr int kSeedBits = 128;

}  // namespace

int registerCryptoAlgorithms() {
    ltc_mp = ltm_desc;
    // LibTomCrypt keeps one cipher per identifier: when the library
    // registered its AES first, this returns that entry, which is the same
    // choice made by the same rule.
    if (register_cipher(&selectedAesDescriptor()) < 0) return kErrorRegisterCipher;
    if (register_prng(&yarrow_desc) < 0) return kErrorRegisterPrng;
    if (register_hash(&sha512_desc) < 0) return kErrorRegisterHash;
    if (register_hash(&sha1_desc) < 0) return kErrorRegisterHash;
    return CRYPT_OK;
}

int yarrowStart(prng_state** state) {
    if (!state) return CRYPT_INVALID_ARG;
    *state = nullptr;
    const int prng = find_prng("yarrow");
    if (prng < 0) return kErrorPrngUnregistered;
    auto* s = static_cast<prng_state*>(std::calloc(1, sizeof(prng_state)));
    if (!s) return kErrorNoMemory;
    const int rc = rng_make_prng(kSeedBits, prng, s, nullptr);
    if (rc != CRYPT_OK) {
        std::free(s);
        return rc;
    }
    *state = s;
    return CRYPT_OK;
}

unsigned long yarrowRead(unsigned char* out, unsigned long length, prng_state* state) {
    if (!out || length == 0 || !state) return 0;
    if (find_prng("yarrow") < 0) return 0;
    return yarrow_read(out, length, state);
}

void yarrowDone(prng_state* state) {
    if (!state) return;
    yarrow_done(state);
    zeromem(state, sizeof(prng_state));
    std::free(state);
}

int ctrStart(const unsigned char key[32], const unsigned char initialCounter[16], symmetric_CTR** context) {
    if (!context) return CRYPT_INVALID_ARG;
    *context = nullptr;
    if (!key || !initialCounter) return CRYPT_INVALID_ARG;
    const int cipher = find_cipher("rijndael");
    if (cipher < 0) return kErrorCipherUnregistered;
    if (cipher_descriptor[cipher].block_length != 16) return kErrorBlockSize;
    auto* ctr = static_cast<symmetric_CTR*>(std::calloc(1, sizeof(symmetric_CTR)));
    if (!ctr) return kErrorNoMemory;
    // Counter width 0: the whole block is the counter.
    const int rc = ctr_start(cipher, initialCounter, key, 32, 0, CTR_COUNTER_LITTLE_ENDIAN, ctr);
    if (rc != CRYPT_OK) {
        zeromem(ctr, sizeof(symmetric_CTR));
        std::free(ctr);
        return rc;
    }
    *context = ctr;
    return CRYPT_OK;
}

int ctrEncrypt(const unsigned char* in, unsigned char* out, unsigned long length, symmetric_CTR* context) {
    if (!context) return CRYPT_INVALID_ARG;
    if (length == 0) return CRYPT_OK;
    if (!in || !out) return CRYPT_INVALID_ARG;
    if (find_cipher("rijndael") < 0) return kErrorCipherUnregistered;
    return ctr_encrypt(in, out, length, context);
}

int ctrDecrypt(const unsigned char* in, unsigned char* out, unsigned long length, symmetric_CTR* context) {
    if (!context) return CRYPT_INVALID_ARG;
    if (length == 0) return CRYPT_OK;
    if (!in || !out) return CRYPT_INVALID_ARG;
    if (find_cipher("rijndael") < 0) return kErrorCipherUnregistered;
    return ctr_decrypt(in, out, length, context);
}

int ctrDone(symmetric_CTR* context) {
    if (!context) return CRYPT_INVALID_ARG;
    int rc = CRYPT_OK;
    if (find_cipher("rijndael") >= 0) rc = ctr_done(context);
    zeromem(context, sizeof(symmetric_CTR));
    std::free(context);
    return rc;
}

int sha512Memory(const unsigned char* data, unsigned long length, unsigned char* digest, unsigned long* digestLength) {
    if (!digest || !digestLength) return CRYPT_INVALID_ARG;
    const int hash = find_hash("sha512");
    if (hash < 0) return kErrorHashUnregistered;
    static const unsigned char kNothing = 0;
    return hash_memory(hash, data ? data : &kNothing, data ? length : 0, digest, digestLength);
}

int sha1OfReader(ReadFunction read, void* context, unsigned char* digest, unsigned long* digestLength) {
    if (!read || !digest || !digestLength) return CRYPT_INVALID_ARG;
    if (*digestLength < kSha1Size) return kErrorDigestSize;
    *digestLength = kSha1Size;
    const int hash = find_hash("sha1");
    if (hash < 0) return kErrorHashUnregistered;
    hash_state state;
    int rc = hash_descriptor[hash].init(&state);
    if (rc != CRYPT_OK) return rc;
    std::vector<unsigned char> chunk(kReadChunk);
    for (;;) {
        const long long got = read(context, chunk.data(), kReadChunk);
        if (got < 0) return kErrorRead;
        if (got == 0) break;
        rc = hash_descriptor[hash].process(&state, chunk.data(), static_cast<unsigned long>(got));
        if (rc != CRYPT_OK) return rc;
    }
    return hash_descriptor[hash].done(&state, digest);
}

int verifyRsaPssSha1(const unsigned char* key, unsigned long keyLength, const unsigned char* signature,
                     unsigned long signatureLength, const unsigned char* digest, unsigned long digestLength,
                     int* valid) {
    if (!valid) return CRYPT_INVALID_ARG;
    *valid = 0;
    if (!digest || digestLength != kSha1Size) return kErrorDigestSize;
    if (!key || keyLength == 0 || !signature || signatureLength == 0) return CRYPT_INVALID_ARG;
    const int hash = find_hash("sha1");
    if (hash < 0) return kErrorHashUnregistered;
    rsa_key rsa;
    int rc = rsa_import(key, keyLength, &rsa);
    if (rc != CRYPT_OK) return rc;
    rc = rsa_verify_hash_ex(signature, signatureLength, digest, digestLength, LTC_PKCS_1_PSS, hash, 8, valid, &rsa);
    rsa_free(&rsa);
    return rc;
}

QString tomcryptErrorToString(int code) {
    if (code >= 0) return QString::fromUtf8(error_to_string(code));
    switch (code) {
        case kErrorRegisterCipher: return QStringLiteral("Error registering cipher (rijndael)");
        case kErrorRegisterPrng: return QStringLiteral("Error registering prng (yarrow)");
        case kErrorRegisterHash: return QStringLiteral("Error registering hash (sha512)");
        case kErrorCipherUnregistered: return QStringLiteral("cipher unregistered");
        case kErrorPrngUnregistered: return QStringLiteral("prng unregistered");
        case kErrorHashUnregistered: return QStringLiteral("hash unregistered");
        case kErrorBlockSize: return QStringLiteral("invalid block size for rijndael");
        case kErrorNoMemory: return QStringLiteral("unable to allocate new memory");
        default: return QStringLiteral("unknown custom tomcrypt error");
    }
}

}  // namespace cryptoglue
