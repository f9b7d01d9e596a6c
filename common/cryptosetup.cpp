#include "common/cryptosetup.h"

#include <tomcrypt.h>

#include <atomic>
#include <string>

#include "common/cpu_aes.h"
#include "common/log/log.h"

namespace {

std::atomic<bool> g_hardwareAnnounced{false};

void logReceivedError(int site) {
    logMessage("Received Error (" + std::to_string(site) + ")", LogLevel_CRITICAL, "", 0);
}

// LibTomCrypt keeps one cipher per identifier: once "rijndael" is registered,
// later registrations of either descriptor return that entry, and yarrow uses it
// too. So the choice is made once.
bool registerAes() {
    const ltc_cipher_descriptor& wanted = selectedAesDescriptor();
    const int idx = register_cipher(&wanted);
    if (idx < 0) return false;
    // An AES registered by someone before this call keeps its entry.
    const bool hardware = cipher_descriptor[idx].setup == hardwareAesDescriptor().setup;
    if (hardware && !isSoftwareAesForced()) {
        logMessage("Using hardware aes", LogLevel_INFO, "", 0);
        g_hardwareAnnounced.store(true);
    }
    return true;
}

int registerOnce() {
    selectBigNumberBackend();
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

}  // namespace

void selectBigNumberBackend() {
    // Once: a second library object's start may run while a connection of
    // the first one already computes with the descriptor.
    static const bool selected = [] {
        ltc_mp = ltm_desc;
        return true;
    }();
    (void)selected;
}

// The registries and the math descriptor are written once, before any user reads
// them; later callers only wait for that first call to finish.
int registerCryptoFacilities() {
    bool registeredNow = false;
    return registerCryptoFacilities(registeredNow);
}

int registerCryptoFacilities(bool& registeredNow) {
    registeredNow = false;
    static const int failures = [&registeredNow] {
        registeredNow = true;
        return registerOnce();
    }();
    return failures;
}

int registerCryptoForLibraryObject() {
    bool registeredNow = false;
    const int failures = registerCryptoFacilities(registeredNow);
    // Every library object's set-up reports the cipher it works with; the
    // call that made the registration has already said so.
    if (!registeredNow && g_hardwareAnnounced.load()) logMessage("Using hardware aes", LogLevel_INFO, "", 0);
    return failures;
}
