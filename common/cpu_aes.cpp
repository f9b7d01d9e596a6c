/*
 * Puts a LibTomCrypt cipher descriptor in front of two AES implementations, the processor's
 * instructions and the library's own rijndael. Key setup picks one and writes the choice into the
 * key record; encryption and decryption then follow that record and do not look at the switch
 * again, so a key must be set up before a block is processed. Two process-wide atomics hold the
 * shared state: the cached CPUID result, which decides the descriptor to register, and the force
 * switch, which decides the path of each new key.
 */
#include "common/cpu_aes.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

#include "common/cpu_aes_ni.h"

namespace {

using cpu_aes_ni::KeyRecord;

// Argument checks in LibTomCrypt's manner, but returning instead of aborting.
#define CPU_AES_ARGCHK(x)                   \
    do {                                    \
        if (!(x)) return CRYPT_INVALID_ARG; \
    } while (0)

constexpr int kNotTested = 0, kPresent = 1, kAbsent = 2;
std::atomic<int> g_cpuState{kNotTested};
std::atomic<bool> g_forceSoftware{false};

KeyRecord& record(symmetric_key* skey) { return *reinterpret_cast<KeyRecord*>(skey); }

// A record not set up by this cipher must not steer the round loop out of the schedule.
bool validRecord(const KeyRecord& r) {
    // The round count bounds the walk through the schedule: with 14 rounds decryption ends at
    // block 28, the last of the 29. A zero-filled record fails here because its rounds are 0.
    return (r.rounds == 10 || r.rounds == 12 || r.rounds == 14) && (r.software == 0 || r.software == 1);
}

// The library's key starts behind the 16-byte header, so rounds and the software flag survive its
// setup and can still be read before each block.
symmetric_key* softwareKey(symmetric_key* skey) {
    return reinterpret_cast<symmetric_key*>(reinterpret_cast<unsigned char*>(skey) + cpu_aes_ni::SCHEDULE_OFFSET);
}

int cpuAesSetup(const unsigned char* key, int keylen, int num_rounds, symmetric_key* skey) {
    CPU_AES_ARGCHK(key != NULL);
    CPU_AES_ARGCHK(skey != NULL);
    if (keylen != 16 && keylen != 24 && keylen != 32) return CRYPT_INVALID_KEYSIZE;
    // Zero asks for the default; any other count must match the key length, for example 24 / 8 * 2
    // + 6 = 12 for a 24-byte key.
    if (num_rounds != 0 && num_rounds != keylen / 8 * 2 + 6) return CRYPT_INVALID_ROUNDS;
    // This also marks the record as a hardware one: expandKey fills rounds, key length and
    // schedule but leaves the software flag alone, so without the clearing an old value could send
    // the key down the wrong path.
    std::memset(skey, 0, sizeof(KeyRecord));
    KeyRecord& r = record(skey);
    if (isSoftwareAesForced()) {
        // The header needs valid rounds on this path too, or validRecord would reject the key
        // before the software flag is looked at.
        r.rounds = keylen / 8 * 2 + 6;
        r.keyLength = keylen;
        r.software = 1;
        return rijndael_desc.setup(key, keylen, 0, softwareKey(skey));
    }
    cpu_aes_ni::expandKey(key, keylen, r);
    return CRYPT_OK;
}

int cpuAesEncrypt(const unsigned char* pt, unsigned char* ct, symmetric_key* skey) {
    CPU_AES_ARGCHK(pt != NULL);
    CPU_AES_ARGCHK(ct != NULL);
    CPU_AES_ARGCHK(skey != NULL);
    const KeyRecord& r = record(skey);
    if (!validRecord(r)) return CRYPT_INVALID_ROUNDS;
    if (r.software) return rijndael_desc.ecb_encrypt(pt, ct, softwareKey(skey));
    cpu_aes_ni::encryptBlock(pt, ct, r);
    return CRYPT_OK;
}

int cpuAesDecrypt(const unsigned char* ct, unsigned char* pt, symmetric_key* skey) {
    CPU_AES_ARGCHK(pt != NULL);
    CPU_AES_ARGCHK(ct != NULL);
    CPU_AES_ARGCHK(skey != NULL);
    const KeyRecord& r = record(skey);
    if (!validRecord(r)) return CRYPT_INVALID_ROUNDS;
    if (r.software) return rijndael_desc.ecb_decrypt(ct, pt, softwareKey(skey));
    cpu_aes_ni::decryptBlock(ct, pt, r);
    return CRYPT_OK;
}

// Known answers of FIPS-197 Appendix C, then a long encrypt/decrypt chain.
int cpuAesTest() {
    if (!hasHardwareAes()) return CRYPT_NOP;
    static const unsigned char kPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    static const struct {
        int keylen;
        unsigned char cipher[16];
    } kCases[] = {
        {16, {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
        {24, {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91}},
        {32, {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
    };
    unsigned char key[32];
    // Bytes 00 to 1f; each case uses the first keylen of them.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
    symmetric_key skey;
    for (const auto& c : kCases) {
        unsigned char out[16], back[16];
        int rc = cpuAesSetup(key, c.keylen, 0, &skey);
        if (rc != CRYPT_OK) return rc;
        if (record(&skey).software) return CRYPT_NOP;  // forced to the software path: nothing of ours to test
        cpuAesEncrypt(kPlain, out, &skey);
        cpuAesDecrypt(out, back, &skey);
        if (std::memcmp(out, c.cipher, 16) != 0 || std::memcmp(back, kPlain, 16) != 0) return CRYPT_FAIL_TESTVECTOR;
        unsigned char block[16] = {};
        // Runs in place, which works because the block functions load the whole input before they
        // store the output. A thousand decryptions must lead back to the zero block.
        for (int i = 0; i < 1000; ++i) cpuAesEncrypt(block, block, &skey);
        for (int i = 0; i < 1000; ++i) cpuAesDecrypt(block, block, &skey);
        for (unsigned char b : block)
            if (b != 0) return CRYPT_FAIL_TESTVECTOR;
    }
    return CRYPT_OK;
}

// The record holds its round keys by value, so there is nothing to release.
void cpuAesDone(symmetric_key*) {}

int cpuAesKeysize(int* keysize) {
    CPU_AES_ARGCHK(keysize != NULL);
    if (*keysize < 16) return CRYPT_INVALID_KEYSIZE;
    *keysize = 16;
    return CRYPT_OK;
}

// The null accelerator entries make LibTomCrypt build its chaining modes from the single-block
// functions above.
const ltc_cipher_descriptor kHardwareAes = {
    .name = "rijndael",
    .ID = 6,
    .min_key_length = 16,
    .max_key_length = 32,
    .block_length = 16,
    .default_rounds = 10,
    .setup = cpuAesSetup,
    .ecb_encrypt = cpuAesEncrypt,
    .ecb_decrypt = cpuAesDecrypt,
    .test = cpuAesTest,
    .done = cpuAesDone,
    .keysize = cpuAesKeysize,
    .accel_ecb_encrypt = nullptr,
    .accel_ecb_decrypt = nullptr,
    .accel_cbc_encrypt = nullptr,
    .accel_cbc_decrypt = nullptr,
    .accel_ctr_encrypt = nullptr,
    .accel_lrw_encrypt = nullptr,
    .accel_lrw_decrypt = nullptr,
    .accel_ccm_memory = nullptr,
    .accel_gcm_memory = nullptr,
    .omac_memory = nullptr,
    .xcbc_memory = nullptr,
    .f9_memory = nullptr,
    .accel_xts_encrypt = nullptr,
    .accel_xts_decrypt = nullptr,
};

}  // namespace

// Threads that arrive together may each run CPUID, but they store the same answer, so no lock is
// needed. A processor without leaf 1 counts as having no AES.
bool hasHardwareAes() {
    int state = g_cpuState.load(std::memory_order_acquire);
    if (state == kNotTested) {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool ok = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0;
        state = (ok && (ecx & (1u << 25)) != 0) ? kPresent : kAbsent;
        g_cpuState.store(state, std::memory_order_release);
    }
    return state == kPresent;
}

const ltc_cipher_descriptor& hardwareAesDescriptor() { return kHardwareAes; }

void setForceSoftwareAes(bool force) { g_forceSoftware.store(force); }
bool isSoftwareAesForced() { return g_forceSoftware.load(); }

bool usesHardwareAes() { return hasHardwareAes() && !isSoftwareAesForced(); }

// Leaves the force switch out on purpose: the registered descriptor stays the same, and
// cpuAesSetup reads the switch for each key.
const ltc_cipher_descriptor& selectedAesDescriptor() { return hasHardwareAes() ? kHardwareAes : rijndael_desc; }

// Meaningful only for a record filled by cpuAesSetup, since the header is read without a validity
// check.
bool isSoftwareKeyRecord(const symmetric_key& skey) { return reinterpret_cast<const KeyRecord&>(skey).software == 1; }
