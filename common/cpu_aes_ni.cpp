#include "common/cpu_aes_ni.h"

#include <wmmintrin.h>
#include <emmintrin.h>

namespace cpu_aes_ni {
namespace {

// Round keys are loaded unaligned: a symmetric_key may be copied to any 8-byte
// boundary, and unaligned loads of aligned data cost nothing on AES-capable cores.
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i spreadLeft(__m128i k) {
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    return _mm_xor_si128(k, _mm_slli_si128(k, 4));
}

// 128-bit key: next = spread(prev) ^ broadcast(word 3 of assist).
template <int RCON>
inline __m128i next128(__m128i prev) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(prev, RCON), 0xff);
    return _mm_xor_si128(spreadLeft(prev), assist);
}

// The round constants must be instruction immediates, hence the parameter packs.
template <int... RCON>
void expand128(const unsigned char* key, uint8_t (*rk)[16]) {
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    store(rk[0], k);
    int i = 1;
    ((k = next128<RCON>(k), store(rk[i++], k)), ...);
}

// 192-bit key: the schedule advances six words per step; lo holds words 0..3 of
// the step, hi words 4..5 (in its low half).
template <int RCON>
inline void step192(__m128i& lo, __m128i& hi) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(hi, RCON), 0x55);
    lo = _mm_xor_si128(spreadLeft(lo), assist);
    const __m128i last = _mm_shuffle_epi32(lo, 0xff);
    hi = _mm_xor_si128(hi, _mm_slli_si128(hi, 4));
    hi = _mm_xor_si128(hi, last);
}

inline __m128i lowHalves(__m128i a, __m128i b) {
    return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 0));
}
inline __m128i crossHalves(__m128i a, __m128i b) {
    return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

// Two steps give three round keys: the pending two words with the first four of
// the step, then the rest, then the next step's first four words.
template <int RCON1, int RCON2>
inline void twoSteps192(__m128i& lo, __m128i& hi, uint8_t (*rk)[16]) {
    const __m128i held = hi;
    step192<RCON1>(lo, hi);
    store(rk[0], lowHalves(held, lo));
    store(rk[1], crossHalves(lo, hi));
    step192<RCON2>(lo, hi);
    store(rk[2], lo);
}

void expand192(const unsigned char* key, uint8_t (*rk)[16]) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + 16));
    store(rk[0], lo);
    twoSteps192<0x01, 0x02>(lo, hi, rk + 1);
    twoSteps192<0x04, 0x08>(lo, hi, rk + 4);
    twoSteps192<0x10, 0x20>(lo, hi, rk + 7);
    twoSteps192<0x40, 0x80>(lo, hi, rk + 10);
}

// 256-bit key: alternate steps use the rotated-and-substituted word (with round
// constant) and the substituted word alone.
template <int RCON>
inline __m128i next256a(__m128i prevEven, __m128i prevOdd) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(prevOdd, RCON), 0xff);
    return _mm_xor_si128(spreadLeft(prevEven), assist);
}
inline __m128i next256b(__m128i prevOdd, __m128i newEven) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(newEven, 0x00), 0xaa);
    return _mm_xor_si128(spreadLeft(prevOdd), assist);
}

// Steps of two round keys each; the last step needs only its first key.
template <int... RCON>
void expand256(const unsigned char* key, uint8_t (*rk)[16]) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    store(rk[0], a);
    store(rk[1], b);
    int i = 2;
    ((a = next256a<RCON>(a, b), store(rk[i++], a), b = next256b(b, a), store(rk[i++], b)), ...);
    a = next256a<0x40>(a, b);
    store(rk[14], a);
}

}  // namespace

void expandKey(const unsigned char* key, int keyLength, KeyRecord& record) {
    record.keyLength = keyLength;
    record.rounds = keyLength / 8 * 2 + 6;
    uint8_t(*rk)[16] = record.schedule;
    if (keyLength == 16)
        expand128<0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36>(key, rk);
    else if (keyLength == 24)
        expand192(key, rk);
    else
        expand256<0x01, 0x02, 0x04, 0x08, 0x10, 0x20>(key, rk);
    // Equivalent inverse cipher: first decryption key = last encryption key (the
    // shared block rk[rounds]), then the inverse-mix-columns of the inner keys in
    // reverse order, and the first encryption key last.
    const int nr = record.rounds;
    for (int i = 1; i < nr; ++i) store(rk[nr + i], _mm_aesimc_si128(load(rk[nr - i])));
    store(rk[2 * nr], load(rk[0]));
}

void encryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record) {
    const uint8_t(*rk)[16] = record.schedule;
    const int nr = record.rounds;
    __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), load(rk[0]));
    for (int i = 1; i < nr; ++i) s = _mm_aesenc_si128(s, load(rk[i]));
    s = _mm_aesenclast_si128(s, load(rk[nr]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

void decryptBlock(const unsigned char* in, unsigned char* out, const KeyRecord& record) {
    const int nr = record.rounds;
    const uint8_t(*dk)[16] = record.schedule + nr;
    __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), load(dk[0]));
    for (int i = 1; i < nr; ++i) s = _mm_aesdec_si128(s, load(dk[i]));
    s = _mm_aesdeclast_si128(s, load(dk[nr]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

}  // namespace cpu_aes_ni
