#pragma once
// Exact comparison of two byte runs of the same length, for the names of
// command parameters and properties: they are a few to a few dozen bytes
// long, where a library call costs more than the comparison itself.

#include <cstddef>
#include <cstdint>
#include <cstring>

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
