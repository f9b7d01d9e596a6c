#include "common/randomnumber.h"

#include <memory>
#include <string>

#include "common/log/log.h"

namespace {

const char* const CHANNEL = "PktReader";
constexpr unsigned long SYSTEM_ENTROPY_BYTES = 16;

void logReceivedError(int site, const std::string& extra = {}) {
    logMessage("Received Error (" + std::to_string(site) + ")" + extra, LogLevel_CRITICAL, CHANNEL, 0);
}

}  // namespace

RandomNumber::RandomNumber(const uint8_t* seed, uint32_t seedLength) {
    if (yarrow_start(&m_state) != CRYPT_OK) logReceivedError(1);
    if (seed && seedLength == SEED_SIZE) {
        if (yarrow_import(seed, seedLength, &m_state) != CRYPT_OK) logReceivedError(7);
    }
    unsigned char entropy[SYSTEM_ENTROPY_BYTES];
    const unsigned long got = rng_get_bytes(entropy, sizeof(entropy), nullptr);
    if (got < sizeof(entropy)) logReceivedError(2);
    // A zero-length entropy call trips the library's argument check (abort), so
    // only what actually arrived is added.
    if (got > 0 && yarrow_add_entropy(entropy, got, &m_state) != CRYPT_OK) logReceivedError(3);
    zeromem(entropy, sizeof(entropy));
    if (yarrow_ready(&m_state) != CRYPT_OK) logReceivedError(4);
}

RandomNumber::~RandomNumber() { yarrow_done(&m_state); }

void RandomNumber::getBytes(uint8_t* buffer, uint32_t length) {
    if (length == 0) return;
    VMX_ASSERT(buffer != 0, CHANNEL);
    if (!buffer) return;
    const unsigned long got = yarrow_read(buffer, length, &m_state);
    if (got < length) logReceivedError(5, " " + std::to_string(got) + "/" + std::to_string(length));
}

int RandomNumber::prngIndex() { return find_prng("yarrow"); }

int RandomNumber::makeEccKey(ecc_key* key) {
    int rc = CRYPT_INVALID_ARG;
    if (key) {
        const int idx = prngIndex();
        rc = idx < 0 ? CRYPT_INVALID_PRNG : ecc_make_key(&m_state, idx, 32, key);
    }
    if (rc != CRYPT_OK) logReceivedError(6);
    return rc;
}

RandomNumber* getThreadPrng() {
    thread_local std::unique_ptr<RandomNumber> t_prng;
    if (!t_prng) t_prng = std::make_unique<RandomNumber>();
    return t_prng.get();
}
