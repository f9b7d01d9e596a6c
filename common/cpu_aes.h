#pragma once
// AES with the processor's AES instructions, as a LibTomCrypt cipher named
// "rijndael" (bit-identical to LibTomCrypt's software rijndael_desc).

#include <tomcrypt.h>

// True when CPUID leaf 1 reports AES (ECX bit 25). Tested once, then cached.
bool hasHardwareAes();

// The hardware descriptor. Only usable when hasHardwareAes() is true.
const ltc_cipher_descriptor& hardwareAesDescriptor();

// Forces the software path even on processors with AES instructions (tests,
// comparisons): keys set up while it is on are run by LibTomCrypt's software
// AES. Each key record remembers how it was set up, so the switch may change at
// any time; the registry is never touched by it (LibTomCrypt keeps one cipher
// per identifier, and generator states hold that entry).
void setForceSoftwareAes(bool force);
bool isSoftwareAesForced();
// True for a record the hardware descriptor set up on the software path.
bool isSoftwareKeyRecord(const symmetric_key& skey);

// The descriptor registerCryptoFacilities installs as "rijndael": the hardware
// one when hasHardwareAes(), else rijndael_desc.
const ltc_cipher_descriptor& selectedAesDescriptor();
// True when new keys of the registered cipher run on AES instructions.
bool usesHardwareAes();
