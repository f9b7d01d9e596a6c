#pragma once
// Text and number conversions. Failures are logged on channel "StringHelp" or
// reported through a flag / error code; nothing here ends the process.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Numbers to decimal text.
std::string intToString(int32_t value);
std::string uintToString(uint32_t value);
std::string uint64ToString(uint64_t value);
// Fixed point with exactly four decimals ("16000.0000", "-20.0000").
std::string floatToString(float value);

// IPv4 socket addresses (fields in network byte order).
std::string ipToString(const sockaddr_in& addr);
std::string portToString(const sockaddr_in& addr);
std::string endpointToString(const sockaddr_in& addr);  // "192.0.2.1:9987"

// Shaping.
std::string rangeToString(const char* data, size_t length);
std::string padLeft(const char* data, size_t length, char fill, size_t width);
std::string padRight(const char* data, size_t length, char fill, size_t width);
inline std::string padLeft(std::string_view t, char fill, size_t width) { return padLeft(t.data(), t.size(), fill, width); }
inline std::string padRight(std::string_view t, char fill, size_t width) { return padRight(t.data(), t.size(), fill, width); }
std::string trimRight(const std::string& text, const std::string& set);
std::string replaceAll(const std::string& pattern, const std::string& replacement, const std::string& text);
std::u16string replaceAll(const std::u16string& pattern, const std::u16string& replacement, const std::u16string& text);
std::string toUpperCopy(const std::string& text);

// UTF-8.
bool isValidUtf8(std::string_view text);
// Characters; the byte count (with a WARNING) for broken UTF-8.
uint64_t utf8Length(std::string_view text);
// One 16-bit unit per basic-plane character; four-byte sequences are skipped
// with a WARNING each; broken input: WARNING and the units before the fault.
std::u16string utf8ToUcs2(std::string_view text);
// Non-ASCII characters as "&#<code point>;"; broken input comes back unchanged (WARNING).
std::string utf8ToHtmlEntities(std::string_view text);
// UTF-8 <-> UTF-16; errorOut = 0 or 0x0800 (invalid input, empty result).
std::u16string utf8ToWide(std::string_view text, uint32_t& errorOut);
std::string wideToUtf8(std::u16string_view text, uint32_t& errorOut);

// Text to numbers. Nothing is skipped before the number; leading zeros are;
// parsing stops at the first non-digit ("12abc" gives 12). A value beyond the
// type's range is a failure (flag set, result 0), never a shorter number:
// stopping at the digit that overflows and reporting success would turn a
// server's port 65536 into 6553 and an id 18446744073709551616 into
// 1844674407370955161, numbers that look valid and name something else.
uint64_t stringToUInt64(const char* data, size_t length, bool& failed);  // "-1" gives all ones
uint32_t stringToUInt(const char* data, size_t length, bool& failed);
uint16_t stringToUShort(const char* data, size_t length, bool& failed);
int32_t stringToIntChecked(const char* data, size_t length, bool& failed);  // one "-"/"+" allowed
// 0 for an empty range (silent) and for a failed parse (logged at ERROR).
int32_t stringToInt(const char* data, size_t length);
// Optional sign, digits with optional point and fraction, optional exponent,
// or nan / nan(...) / inf / infinity in any case. Out-of-range values fail.
float stringToFloatChecked(const char* data, size_t length, bool& failed);
// 0.0 for an empty range (silent) and for a failed parse (logged at ERROR).
float stringToFloat(const char* data, size_t length);

inline uint64_t stringToUInt64(std::string_view t, bool& f) { return stringToUInt64(t.data(), t.size(), f); }
inline uint32_t stringToUInt(std::string_view t, bool& f) { return stringToUInt(t.data(), t.size(), f); }
inline uint16_t stringToUShort(std::string_view t, bool& f) { return stringToUShort(t.data(), t.size(), f); }
inline int32_t stringToIntChecked(std::string_view t, bool& f) { return stringToIntChecked(t.data(), t.size(), f); }
inline int32_t stringToInt(std::string_view t) { return stringToInt(t.data(), t.size()); }
inline float stringToFloatChecked(std::string_view t, bool& f) { return stringToFloatChecked(t.data(), t.size(), f); }
inline float stringToFloat(std::string_view t) { return stringToFloat(t.data(), t.size()); }
