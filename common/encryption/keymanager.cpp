#include "common/encryption/keymanager.h"

#include <atomic>
#include <cstring>

#include "common/common_crypt_functions.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/randomnumber.h"
#include "common/stringhelp.h"

namespace {

const char* const CHANNEL = "KeyManager";
constexpr int kMaxRequestedLevel = 128;

std::atomic<bool> g_searchRunning{false};

void logReceivedError(int site) {
    logMessage("Received Error (" + std::to_string(site) + ")", LogLevel_CRITICAL, CHANNEL, 0);
}

constexpr int kCurveSize = 32;  // P-256

// Decodes base64 key text and imports it; false for text that is not base64 of
// a P-256 key (including points that are not on the curve). Keys of other curves
// are refused too: their exports need more room than the key texts have, and a
// failed export would end the process.
bool importKeyText(const std::string& text, unsigned long capacity, ecc_key& key) {
    uint8_t raw[KeyManager::IDENTITY_EXPORT_CAPACITY];
    int failed = 0;
    const uint32_t len = base64Decode(text, raw, uint32_t(capacity), failed);
    if (failed || len == 0) return false;
    if (ecc_import(raw, len, &key) != CRYPT_OK) return false;
    if (key.dp == nullptr || key.dp->size != kCurveSize) {
        ecc_free(&key);
        return false;
    }
    return true;
}

bool exportText(const ecc_key& key, int type, unsigned long capacity, std::string& text) {
    uint8_t raw[KeyManager::IDENTITY_EXPORT_CAPACITY];
    unsigned long len = capacity;
    if (ecc_export(raw, &len, type, const_cast<ecc_key*>(&key)) != CRYPT_OK) return false;
    text = base64Encode(raw, uint32_t(len));
    return true;
}

int levelOfDigest(const uint8_t* d) {
    int level = 0;
    for (uint32_t i = 0; i < SHA1_DIGEST_SIZE; ++i) {
        uint8_t b = d[i];
        if (b == 0) {
            level += 8;
            continue;
        }
        while ((b & 1) == 0) {
            ++level;
            b >>= 1;
        }
        return level;
    }
    return level;  // 160: all bytes zero
}

void pairDigest(uint8_t (&d)[SHA1_DIGEST_SIZE], const std::string& publicKeyText, uint64_t counter) {
    sha1Hash(d, publicKeyText + uint64ToString(counter));
}

int levelOf(const std::string& publicKeyText, uint64_t counter) {
    uint8_t d[SHA1_DIGEST_SIZE];
    pairDigest(d, publicKeyText, counter);
    return levelOfDigest(d);
}

int cappedLevel(int32_t level) { return level > kMaxRequestedLevel ? kMaxRequestedLevel : level; }

bool reaches(const uint8_t* d, int level) {
    if (level <= 0) return true;
    const int whole = level / 8;
    for (int i = 0; i < whole; ++i)
        if (d[i] != 0) return false;
    const int rest = level % 8;
    return rest == 0 || (d[whole] & ((1u << rest) - 1)) == 0;
}

}  // namespace

std::unique_ptr<KeyManager> KeyManager::createKeyPair(RandomNumber& rng) {
    std::unique_ptr<KeyManager> km(new KeyManager());
    if (rng.makeEccKey(&km->m_key) != CRYPT_OK) return nullptr;
    km->m_haveKey = true;
    km->exportPublicKey();
    km->exportIdentityKey();
    return km;
}

std::unique_ptr<KeyManager> KeyManager::importKey(const std::string& identityKeyText, uint32_t& error) {
    std::unique_ptr<KeyManager> km(new KeyManager());
    km->m_identityKey = identityKeyText;
    if (!importKeyText(identityKeyText, IDENTITY_EXPORT_CAPACITY, km->m_key)) {
        error = ERROR_invalid_parameter;
        return nullptr;
    }
    km->m_haveKey = true;
    km->exportPublicKey();
    error = ERROR_ok;
    return km;
}

KeyManager::~KeyManager() {
    if (m_haveKey) ecc_free(&m_key);
}

bool KeyManager::exportPublicKey() {
    if (!m_haveKey || !exportText(m_key, PK_PUBLIC, PUBLIC_EXPORT_CAPACITY, m_publicKey)) {
        logReceivedError(4);
        return false;
    }
    return true;
}

bool KeyManager::exportIdentityKey() {
    if (!m_haveKey || !exportText(m_key, PK_PRIVATE, IDENTITY_EXPORT_CAPACITY, m_identityKey)) {
        logReceivedError(5);
        return false;
    }
    return true;
}

uint32_t KeyManager::deriveSharedSecret(const std::string& peerPublicKeyText, uint8_t* out, uint32_t& length) const {
    if (!m_haveKey || !out || length < SHARED_SECRET_SIZE) return ERROR_invalid_parameter;
    ecc_key peer{};
    if (!importKeyText(peerPublicKeyText, PUBLIC_EXPORT_CAPACITY, peer)) return ERROR_invalid_parameter;
    uint8_t secret[SHARED_SECRET_SIZE];
    unsigned long secretLen = sizeof(secret);
    const int rc = ecc_shared_secret(const_cast<ecc_key*>(&m_key), &peer, secret, &secretLen);
    ecc_free(&peer);
    if (rc != CRYPT_OK || secretLen > SHARED_SECRET_SIZE) return ERROR_invalid_parameter;
    // Left-fill so the secret is always the full coordinate width.
    std::memset(out, 0, SHARED_SECRET_SIZE);
    std::memcpy(out + (SHARED_SECRET_SIZE - secretLen), secret, secretLen);
    length = SHARED_SECRET_SIZE;
    return ERROR_ok;
}

int securityLevelOfDigest(const uint8_t digest[20]) { return levelOfDigest(digest); }

int getSecurityLevel(const std::string& publicKeyText, uint64_t counter) { return levelOf(publicKeyText, counter); }

bool digestHasSecurityLevel(const uint8_t digest[20], int32_t level) { return reaches(digest, cappedLevel(level)); }

bool hasSecurityLevel(const std::string& publicKeyText, uint64_t counter, int32_t level) {
    uint8_t d[SHA1_DIGEST_SIZE];
    pairDigest(d, publicKeyText, counter);
    return reaches(d, cappedLevel(level));
}

uint64_t improveIdentitySecurityLevel(const std::string& publicKeyText, uint64_t startCounter, int32_t level) {
    const int wanted = cappedLevel(level);
    g_searchRunning.store(true);
    // A stopped search hands back the best counter it saw, so stopping never
    // leaves the identity weaker than it was.
    uint64_t best = startCounter;
    int bestLevel = levelOf(publicKeyText, startCounter);
    uint64_t counter = startCounter == 0 ? 1 : startCounter;
    for (;;) {
        uint8_t d[SHA1_DIGEST_SIZE];
        pairDigest(d, publicKeyText, counter);
        if (reaches(d, wanted)) return counter;
        const int got = levelOfDigest(d);
        if (got > bestLevel) {
            best = counter;
            bestLevel = got;
        }
        if (!g_searchRunning.load() || counter == UINT64_MAX) return best;
        ++counter;
    }
}

void abortSecurityLevelSearch() { g_searchRunning.store(false); }
