#include "common/common_crypt_functions.h"

#include <tomcrypt.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/version.h"

namespace {

const char* const CHANNEL = "Crypt";

// LibTomCrypt's argument checks abort the process on a null pointer even when the
// length is zero, so empty inputs are pointed at this byte instead.
const unsigned char kEmpty = 0;

const unsigned char* nonNull(const void* p) { return p ? static_cast<const unsigned char*>(p) : &kEmpty; }

void logReceivedError(int site) {
    logMessage("Received Error (" + std::to_string(site) + ")", LogLevel_CRITICAL, CHANNEL, 0);
}

// The index is cached only once it is valid, so a digest asked for before the
// registry was set up does not stay broken afterwards.
int cachedHashIndex(std::atomic<int>& cache, const char* name) {
    int idx = cache.load(std::memory_order_relaxed);
    if (idx < 0) {
        idx = find_hash(name);
        if (idx >= 0) cache.store(idx, std::memory_order_relaxed);
    }
    return idx;
}

std::atomic<int> g_sha1Index{-1};
std::atomic<int> g_sha256Index{-1};

bool digest(std::atomic<int>& cache, const char* name, int site, const uint8_t* data, size_t length, uint8_t* out,
            unsigned long outSize) {
    unsigned long outLen = outSize;
    const int idx = cachedHashIndex(cache, name);
    const int rc = idx < 0 ? CRYPT_INVALID_HASH : hash_memory(idx, nonNull(data), length, out, &outLen);
    if (rc != CRYPT_OK || outLen != outSize) {
        std::memset(out, 0, outSize);
        logReceivedError(site);
        return false;
    }
    return true;
}

}  // namespace

void xorWithKey(uint8_t* buffer, const uint8_t* key, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) buffer[i] ^= key[i];
}

bool sha1Hash(uint8_t out[SHA1_DIGEST_SIZE], const uint8_t* data, size_t length) {
    return digest(g_sha1Index, "sha1", 1, data, length, out, SHA1_DIGEST_SIZE);
}

bool sha1Hash(uint8_t out[SHA1_DIGEST_SIZE], std::string_view text) {
    return sha1Hash(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool sha256Hash(uint8_t out[SHA256_DIGEST_SIZE], const uint8_t* data, size_t length) {
    return digest(g_sha256Index, "sha256", 3, data, length, out, SHA256_DIGEST_SIZE);
}

std::string sha1Base64(std::string_view text) {
    if (text.empty()) return {};
    uint8_t d[SHA1_DIGEST_SIZE];
    sha1Hash(d, text);
    return base64Encode(d, SHA1_DIGEST_SIZE);
}

std::string base64Encode(const uint8_t* data, uint32_t length) {
    std::vector<unsigned char> out(2 * size_t(length) + 6);
    unsigned long outLen = out.size();
    if (base64_encode(nonNull(data), length, out.data(), &outLen) != CRYPT_OK) {
        logReceivedError(2);
        return {};
    }
    return std::string(reinterpret_cast<const char*>(out.data()), outLen);
}

uint32_t base64Decode(std::string_view text, uint8_t* out, uint32_t capacity, int& error) {
    error = 1;
    if (text.size() > 2 * uint64_t(capacity) + 6) return 0;
    unsigned char scratch = 0;
    unsigned long outLen = out ? capacity : 0;
    // The relaxed decoder skips bad characters and accepts missing padding; texts
    // from servers and stored identities must be refused instead.
    if (base64_strict_decode(nonNull(text.data()), text.size(), out ? out : &scratch, &outLen) != CRYPT_OK) return 0;
    if (outLen > capacity) return 0;
    error = 0;
    return uint32_t(outLen);
}

std::string uniqueIdToFileName(std::string_view uniqueId, uint32_t& error) {
    static const char kAlphabet[] = "abcdefghijklmnop";
    uint8_t raw[SHA1_DIGEST_SIZE];
    int failed = 0;
    const uint32_t n = base64Decode(uniqueId, raw, sizeof(raw), failed);
    if (failed || n != SHA1_DIGEST_SIZE) {
        error = ERROR_convert_error;
        return {};
    }
    std::string name;
    name.reserve(2 * SHA1_DIGEST_SIZE);
    for (uint8_t b : raw) {
        name.push_back(kAlphabet[b >> 4]);
        name.push_back(kAlphabet[b & 0x0F]);
    }
    error = ERROR_ok;
    return name;
}

std::string getVersionSignature() { return getClientVersionSignature(); }
