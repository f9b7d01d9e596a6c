#pragma once
// Conversions of the property tables that the general text helpers do not
// cover: the checked double parser and truncations of doubles.

#include <cstdint>
#include <string>
#include <string_view>

// A double from the start of `text` ([+-]digits[.fraction][exponent], or
// nan/inf/infinity in any case); the rest is ignored. No number at the start:
// `failed` = true and 0.0. Logs nothing.
double stringToDoubleChecked(std::string_view text, bool& failed);
// Truncation toward zero into 64 bits; values from 2^63 to below 2^64 arrive
// unchanged, negative values keep their two's-complement bits. NaN and values
// out of range give 0 (deterministic).
uint64_t doubleToUInt64(double value);
// Truncation toward zero into signed 32 bits; NaN and out-of-range values
// saturate (NaN gives 0).
int32_t doubleToInt32(double value);
// Truncation toward zero into signed 64 bits (saturating; NaN gives 0), low
// 32 bits kept.
uint32_t doubleToUInt32Bits(double value);
