#include "common/cryptosetup.h"

#include <tomcrypt.h>

#include <mutex>
#include <string>

#include "common/cpu_aes.h"
#include "common/log/log.h"

namespace {

std::mutex g_setupLock;
const ltc_cipher_descriptor* g_registeredAes = nullptr;

void logReceivedError(int site) {
    logMessage("Received Error (" + std::to_string(site) + ")", LogLevel_CRITICAL, "", 0);
}

// Installs the chosen AES under "rijndael". Keys set up under a previous choice
// must be set up again after a switch. When something registered the software
// cipher before the first call (a generator started too early), that entry stays
// first in the registry: it is left alone because generator states depend on it.
bool registerAes() {
    const ltc_cipher_descriptor& wanted = selectedAesDescriptor();
    if (g_registeredAes == &wanted) return true;
    // rijndael_desc itself stays: yarrow registers it for its own use, and
    // generator states hold its slot.
    if (g_registeredAes && g_registeredAes != &rijndael_desc) unregister_cipher(g_registeredAes);
    g_registeredAes = nullptr;
    if (&wanted == &hardwareAesDescriptor()) logMessage("Using hardware aes", LogLevel_INFO, "", 0);
    if (register_cipher(&wanted) < 0) return false;
    g_registeredAes = &wanted;
    return true;
}

}  // namespace

int registerCryptoFacilities() {
    std::lock_guard<std::mutex> guard(g_setupLock);
    ltc_mp = ltm_desc;
    int failures = 0;
    if (!registerAes()) {
        logReceivedError(13);
        ++failures;
    }
    if (register_hash(&sha1_desc) < 0) {
        logReceivedError(14);
        ++failures;
    }
    if (register_hash(&sha256_desc) < 0) {
        logReceivedError(15);
        ++failures;
    }
    if (register_prng(&yarrow_desc) < 0) {
        logReceivedError(16);
        ++failures;
    }
    return failures;
}
