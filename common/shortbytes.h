#pragma once
// Exact comparison and byte order of short byte runs, for the names of
// command parameters, properties and channels: they are a few to a few dozen
// bytes long, where a library call costs more than the comparison itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline bool sameShortBytes(const char* a, const char* b, size_t n) {
    if (n < 8) {
        if (n >= 4) {
            uint32_t x = 0;
            uint32_t y = 0;
            uint32_t u = 0;
            uint32_t v = 0;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            std::memcpy(&u, a + n - 4, 4);
            std::memcpy(&v, b + n - 4, 4);
            return ((x ^ y) | (u ^ v)) == 0;
        }
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    uint64_t x = 0;
    uint64_t y = 0;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

// Byte order of two names, as std::string_view's (unsigned bytes, then the
// shorter first), for the ordered name maps: a lookup compares a name with
// a dozen others, and most names are shorter than 32 bytes.
inline bool shortBytesLess(std::string_view a, std::string_view b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n > 32) return a < b;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        // Eight bytes read as a big-endian number order as the bytes do; the
        // last block overlaps the one before, whose bytes are equal.
        uint64_t x = 0;
        uint64_t y = 0;
        for (size_t i = 0;; i += 8) {
            const size_t at = i + 8 <= n ? i : n - 8;
            std::memcpy(&x, p + at, 8);
            std::memcpy(&y, q + at, 8);
            if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
            if (at + 8 >= n) break;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != q[i]) return static_cast<unsigned char>(p[i]) < static_cast<unsigned char>(q[i]);
        }
    }
    return a.size() < b.size();
#else
    return a < b;
#endif
}
