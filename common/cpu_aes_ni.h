#pragma once
// Block functions of the hardware AES cipher. They execute AES instructions:
// call them only when hasHardwareAes() is true. Compiled in their own file with
// the AES instruction set enabled, so the rest of the program runs anywhere.

#include <tomcrypt.h>

#include <cstddef>
#include <cstdint>

namespace cpu_aes_ni {

// The key record inside LibTomCrypt's symmetric_key. Round keys are stored by
// value (no pointers) so a copied record stays valid; the decryption schedule
// starts at the last encryption round key, sharing that block. A record set up
// while the software path is forced holds LibTomCrypt's own rijndael key at
// SCHEDULE_OFFSET instead, so records of either kind stay usable when the switch
// changes.
struct KeyRecord {
    int32_t rounds;     // 10, 12 or 14
    int32_t keyLength;  // bytes
    int32_t software;   // 0: schedule below, 1: LibTomCrypt rijndael key below
    int32_t reserved;
    uint8_t schedule[29][16];
};
inline constexpr size_t SCHEDULE_OFFSET = 16;
static_assert(offsetof(KeyRecord, schedule) == SCHEDULE_OFFSET, "schedule position");
static_assert(sizeof(KeyRecord) <= sizeof(symmetric_key), "key record must fit LibTomCrypt's key union");
static_assert(SCHEDULE_OFFSET + sizeof(rijndael_key) <= sizeof(symmetric_key), "software key must fit too");

void expandKey(const unsigned char* key, int keyLength, KeyRecord& record);
void encryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record);
void decryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record);

}  // namespace cpu_aes_ni
