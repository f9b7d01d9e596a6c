#pragma once
// The connection puzzle: y = x^(2^level) mod n for numbers of up to 512 bits.

// x and n are big-endian, 1..64 bytes each; n must be odd. y receives 64
// big-endian bytes and *yLen is set to 64. level <= 0 means no squaring
// (y = x mod n). Returns CRYPT_OK (0). Null pointers, zero or over-long lengths and
// an even or zero n (values from the network) are logged at ERROR and return
// CRYPT_INVALID_ARG with y zero-filled; the routine never ends the process.
int solveRsaPuzzle(const unsigned char* x, unsigned long xLen, const unsigned char* n, unsigned long nLen, int level,
                   unsigned char* y, unsigned long* yLen);
