#pragma once
// Identity key (ECC P-256), its exported texts, the key agreement and the
// identity security level (proof of work over the public key text).

#include <tomcrypt.h>

#include <cstdint>
#include <memory>
#include <string>

class RandomNumber;

class KeyManager {
public:
    static constexpr unsigned long PUBLIC_EXPORT_CAPACITY = 128;
    static constexpr unsigned long IDENTITY_EXPORT_CAPACITY = 192;
    static constexpr uint32_t SHARED_SECRET_SIZE = 32;

    // New key pair from rng; both texts exported.
    static std::unique_ptr<KeyManager> createKeyPair(RandomNumber& rng);
    // From a stored identity key text. error: 0, or ERROR_invalid_parameter (0x0602)
    // when the text is not base64 of an importable P-256 key (the result is then null).
    static std::unique_ptr<KeyManager> importKey(const std::string& identityKeyText, uint32_t& error);

    ~KeyManager();
    KeyManager(const KeyManager&) = delete;
    KeyManager& operator=(const KeyManager&) = delete;

    const std::string& getPublicKey() const { return m_publicKey; }
    const std::string& getIdentityKey() const { return m_identityKey; }

    // Shared secret with the peer's public key text: 32 big-endian bytes of the
    // shared point's x. length: in = capacity of out (at least 32), out = 32.
    // Returns 0, or ERROR_invalid_parameter when the text does not decode, does not
    // import (also points off the curve), or the secret cannot be computed.
    uint32_t deriveSharedSecret(const std::string& peerPublicKeyText, uint8_t* out, uint32_t& length) const;

    // Failed exports log "Received Error (4)" / "(5)" at CRITICAL on "KeyManager".
    bool exportPublicKey();
    bool exportIdentityKey();

private:
    KeyManager() = default;
    ecc_key m_key{};
    bool m_haveKey = false;
    std::string m_publicKey;
    std::string m_identityKey;
};

// Level of a SHA-1 digest: 8 per leading zero byte, then the zero bits below the
// lowest set bit of the first non-zero byte; 160 for an all-zero digest.
int securityLevelOfDigest(const uint8_t digest[20]);
// True when the first level/8 bytes are zero and the low level%8 bits of the next
// byte are zero; level is capped at 128, and 0 or below is always reached.
bool digestHasSecurityLevel(const uint8_t digest[20], int32_t level);

// Level 0..160 of SHA-1(publicKeyText + decimal(counter)).
int getSecurityLevel(const std::string& publicKeyText, uint64_t counter);
// True when the pair reaches level (capped at 128; <= 0 always true).
bool hasSecurityLevel(const std::string& publicKeyText, uint64_t counter, int32_t level);
// Searches counters upward from startCounter (0 begins at 1) for one reaching
// level. When stopped by abortSecurityLevelSearch it returns the best counter seen,
// never one with a lower level than startCounter's.
uint64_t improveIdentitySecurityLevel(const std::string& publicKeyText, uint64_t startCounter, int32_t level);
// Ends every running search after the counter it is testing.
void abortSecurityLevelSearch();
