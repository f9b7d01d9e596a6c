#pragma once
// Thin functions over LibTomCrypt for the secrets file and the signature
// check of signed files. Results are LibTomCrypt error codes (0 = success)
// or the negative codes of this file. LibTomCrypt ends the process when one
// of its argument checks fails, so every function here refuses null
// pointers and empty buffers itself before calling into it.

#include <tomcrypt.h>

#include <QString>

namespace cryptoglue {

// Codes of our own, below LibTomCrypt's.
enum GlueError : int {
    kErrorRegisterCipher = -2,
    kErrorRegisterPrng = -3,
    kErrorRegisterHash = -4,
    kErrorCipherUnregistered = -5,
    kErrorPrngUnregistered = -6,
    kErrorHashUnregistered = -7,
    kErrorBlockSize = -8,
    kErrorNoMemory = -9,
    kErrorDigestSize = -10,
    kErrorRead = -11,
};

// Installs LibTomMath as the big-number back end and registers "rijndael"
// (processor AES when available, else LibTomCrypt's own), "yarrow",
// "sha512" and "sha1". Returns -2, -3 or -4 for a failed registration.
int registerCryptoAlgorithms();

// A yarrow generator seeded with 128 bits of the system's random source.
// On failure *state is null.
int yarrowStart(prng_state** state);
unsigned long yarrowRead(unsigned char* out, unsigned long length, prng_state* state);
void yarrowDone(prng_state* state);

// AES-256 in counter mode with the whole 16-byte block as one little-endian
// counter. On failure *context is null.
int ctrStart(const unsigned char key[32], const unsigned char initialCounter[16], symmetric_CTR** context);
int ctrEncrypt(const unsigned char* in, unsigned char* out, unsigned long length, symmetric_CTR* context);
int ctrDecrypt(const unsigned char* in, unsigned char* out, unsigned long length, symmetric_CTR* context);
// Finishes, wipes and frees the context.
int ctrDone(symmetric_CTR* context);

int sha512Memory(const unsigned char* data, unsigned long length, unsigned char* digest, unsigned long* digestLength);

// Reads up to `size` bytes into `buffer`: the count, 0 at the end, negative
// on an error.
using ReadFunction = long long (*)(void* context, unsigned char* buffer, long long size);
// SHA-1 of everything the reader yields, read in chunks of 65536 bytes.
int sha1OfReader(ReadFunction read, void* context, unsigned char* digest, unsigned long* digestLength);

// Checks an RSA PKCS #1 PSS signature (SHA-1, salt length 8) of a 20-byte
// digest with a PKCS #1 DER public key; *valid is 1 for a good signature.
int verifyRsaPssSha1(const unsigned char* key, unsigned long keyLength, const unsigned char* signature,
                     unsigned long signatureLength, const unsigned char* digest, unsigned long digestLength,
                     int* valid);

QString tomcryptErrorToString(int code);

}  // namespace cryptoglue
