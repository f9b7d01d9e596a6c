#pragma once
// The puzzle computed with LibTomMath's own modular squaring, as a reference.

#include <tommath.h>

#include <cstdint>
#include <cstring>
#include <vector>

// x^(2^level) mod n as 64 big-endian bytes; x and n big-endian of any length <= 64.
inline std::vector<uint8_t> puzzleOracle(const std::vector<uint8_t>& x, const std::vector<uint8_t>& n, int level) {
    mp_int a, m;
    std::vector<uint8_t> out(64, 0);
    if (mp_init_multi(&a, &m, nullptr) != MP_OKAY) return out;
    bool ok = mp_from_ubin(&a, x.data(), x.size()) == MP_OKAY && mp_from_ubin(&m, n.data(), n.size()) == MP_OKAY &&
              mp_mod(&a, &m, &a) == MP_OKAY;
    for (int i = 0; ok && i < level; ++i) ok = mp_sqrmod(&a, &m, &a) == MP_OKAY;
    if (ok) {
        const size_t len = mp_ubin_size(&a);
        size_t written = 0;
        if (len <= 64 && mp_to_ubin(&a, out.data() + (64 - len), len, &written) != MP_OKAY) out.assign(64, 0xEE);
    }
    mp_clear_multi(&a, &m, nullptr);
    return out;
}
