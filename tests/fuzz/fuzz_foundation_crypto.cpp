// Server-supplied crypto inputs on arbitrary bytes: base64 texts, the server's
// public key text of the key agreement, and the puzzle numbers. None may crash,
// hang or reach a process-ending log line.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/encryption/keymanager.h"
#include "common/encryption/rsa_puzzle.h"
#include "common/log/log.h"
#include "common/randomnumber.h"

namespace {

KeyManager& ownKey() {
    static std::unique_ptr<KeyManager> key = [] {
        registerCryptoFacilities();
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return KeyManager::createKeyPair(*getThreadPrng());
    }();
    return *key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyManager& key = ownKey();
    const std::string text(reinterpret_cast<const char*>(data), size);

    uint8_t out[192];
    int failed = 0;
    base64Decode(text, out, sizeof(out), failed);
    uint32_t error = 0;
    uniqueIdToFileName(text, error);
    uint32_t len = 64;
    key.deriveSharedSecret(text, out, len);
    KeyManager::importKey(text, error);

    // x (64 bytes), n (up to 64 bytes) and a small level from the rest.
    if (size >= 2) {
        const size_t nLen = 1 + data[0] % 64;
        const uint8_t* rest = data + 1;
        const size_t restLen = size - 1;
        if (restLen >= nLen + 1) {
            const size_t xLen = std::min<size_t>(64, restLen - nLen);
            uint8_t y[64];
            unsigned long yLen = 0;
            solveRsaPuzzle(rest + nLen, xLen, rest, nLen, data[1] % 32, y, &yLen);
        }
    }
    return 0;
}
