#pragma once
// Digests, base64 and small byte routines over LibTomCrypt. The registry must
// hold "sha1" and "sha256" (registerCryptoFacilities) before the digests are used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t SHA1_DIGEST_SIZE = 20;
inline constexpr uint32_t SHA256_DIGEST_SIZE = 32;

// buffer[i] ^= key[i] for i < length; key must be at least length bytes.
void xorWithKey(uint8_t* buffer, const uint8_t* key, uint32_t length);

// SHA-1 of the bytes of text / of a byte range. A failed library call logs
// "Received Error (1)" at CRITICAL on "Crypt" (only possible when "sha1" was never
// registered). Returns false then (the output is zero-filled).
bool sha1Hash(uint8_t out[SHA1_DIGEST_SIZE], std::string_view text);
bool sha1Hash(uint8_t out[SHA1_DIGEST_SIZE], const uint8_t* data, size_t length);
// SHA-256, same rules; failure logs "Received Error (3)" on "Crypt".
bool sha256Hash(uint8_t out[SHA256_DIGEST_SIZE], const uint8_t* data, size_t length);

// base64 (28 characters) of SHA-1 of text; "" for "".
std::string sha1Base64(std::string_view text);

// Standard base64 with "=" padding. A failed library call logs "Received Error (2)" on "Crypt".
std::string base64Encode(const uint8_t* data, uint32_t length);

// Strict base64 decode into out (capacity bytes). Returns the bytes written and
// error 0, or 0 with error 1 when the text is longer than 2*capacity+6, is not
// valid padded base64 (bad characters, missing padding, "=" inside) or does not fit.
uint32_t base64Decode(std::string_view text, uint8_t* out, uint32_t capacity, int& error);

// Client unique identifier (base64 of 20 bytes) -> 40 letters 'a'..'p', high nibble first.
// error: 0, or ERROR_convert_error (0x0604) with "" when it does not decode to exactly 20 bytes.
std::string uniqueIdToFileName(std::string_view uniqueId, uint32_t& error);

// The built-in 88-character version signature.
std::string getVersionSignature();
