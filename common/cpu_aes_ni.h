#pragma once
// Block functions of the hardware AES cipher. They execute AES instructions:
// call them only when hasHardwareAes() is true. Compiled in their own file with
// the AES instruction set enabled, so the rest of the program runs anywhere.

#include <tomcrypt.h>

#include <cstdint>

namespace cpu_aes_ni {

// The key record inside LibTomCrypt's symmetric_key. Round keys are stored by
// value (no pointers) so a copied record stays valid; the decryption schedule
// starts at the last encryption round key, sharing that block.
struct KeyRecord {
    int32_t rounds;     // 10, 12 or 14
    int32_t keyLength;  // bytes
    uint8_t schedule[29][16];
};
static_assert(sizeof(KeyRecord) <= sizeof(symmetric_key), "key record must fit LibTomCrypt's key union");

void expandKey(const unsigned char* key, int keyLength, KeyRecord& record);
void encryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record);
void decryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record);

}  // namespace cpu_aes_ni
