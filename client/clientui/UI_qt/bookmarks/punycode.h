#pragma once
// Punycode encoder (the bootstring parameters of internationalised host
// names). Used by the host name conversion of the address lookup.

#include <cstddef>
#include <cstdint>

enum PunycodeResult { PunycodeSuccess = 0, PunycodeBadInput = 1, PunycodeBigOutput = 2, PunycodeOverflow = 3 };

// Encodes `inputLength` code points into `output`; `outputLength` holds the
// capacity in characters on entry and the written length on success. Basic
// code points are copied as they are (no case annotation); no terminator is
// written.
int punycodeEncode(const uint32_t* input, size_t inputLength, char* output, size_t* outputLength);
