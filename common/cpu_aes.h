#pragma once
// AES with the processor's AES instructions, as a LibTomCrypt cipher named
// "rijndael" (bit-identical to LibTomCrypt's software rijndael_desc).

#include <tomcrypt.h>

// True when CPUID leaf 1 reports AES (ECX bit 25). Tested once, then cached.
bool hasHardwareAes();

// The hardware descriptor. Only usable when hasHardwareAes() is true.
const ltc_cipher_descriptor& hardwareAesDescriptor();

// Forces the software cipher even on processors with AES instructions (tests,
// comparisons). Takes effect at the next registerCryptoFacilities().
void setForceSoftwareAes(bool force);
bool isSoftwareAesForced();

// The descriptor registerCryptoFacilities installs as "rijndael": the hardware
// one when hasHardwareAes() and not forced, else rijndael_desc.
const ltc_cipher_descriptor& selectedAesDescriptor();
bool usesHardwareAes();
