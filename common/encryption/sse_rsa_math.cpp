#include "common/encryption/sse_rsa_math.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VMX_HAVE_SSE2 1
#endif

namespace sse_rsa_math {
namespace {

// Double-length accumulator: 64-bit lanes, one digit position each, so sums of
// 56-bit products can be added without carrying until a digit is needed.
// Two spare lanes past 2k cover the last aligned pair of the reduction.
struct Wide {
    alignas(16) uint64_t lane[MAX_DOUBLE_DIGITS + 4];
};

void clamp(Number& a) {
    while (a.used > 0 && a.digit[a.used - 1] == 0) --a.used;
}

void zero(Number& a) {
    std::memset(a.digit, 0, sizeof(a.digit));
    a.used = 0;
}

int compare(const Number& a, const Number& b) {
    for (int i = MAX_DIGITS - 1; i >= 0; --i) {
        if (a.digit[i] != b.digit[i]) return a.digit[i] < b.digit[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, a >= b; digits beyond `used` are kept zero throughout.
void subtract(Number& a, const Number& b) {
    int64_t borrow = 0;
    for (int i = 0; i < MAX_DIGITS; ++i) {
        int64_t v = int64_t(a.digit[i]) - b.digit[i] - borrow;
        borrow = v < 0;
        a.digit[i] = uint32_t(v + (borrow << DIGIT_BITS)) & DIGIT_MASK;
    }
    a.used = MAX_DIGITS;
    clamp(a);
}

// r = 2r + bit, then r -= n when r >= n (r < n before, so once is enough).
void shiftInBit(Number& r, uint32_t bit, const Number& n) {
    uint32_t carry = bit;
    for (int i = 0; i < MAX_DIGITS; ++i) {
        const uint32_t v = (r.digit[i] << 1) | carry;
        carry = r.digit[i] >> (DIGIT_BITS - 1);
        r.digit[i] = v & DIGIT_MASK;
    }
    r.used = MAX_DIGITS;
    clamp(r);
    if (compare(r, n) >= 0) subtract(r, n);
}

// Remainder of a number given as `count` digits modulo n, by binary long division.
void reduce(Number& out, const uint32_t* digits, int count, const Number& n) {
    zero(out);
    for (int d = count - 1; d >= 0; --d)
        for (int b = DIGIT_BITS - 1; b >= 0; --b) shiftInBit(out, (digits[d] >> b) & 1, n);
}

int bitLength(const Number& a) {
    if (a.used == 0) return 0;
    uint32_t top = a.digit[a.used - 1];
    int bits = 0;
    while (top) {
        ++bits;
        top >>= 1;
    }
    return (a.used - 1) * DIGIT_BITS + bits;
}

// Digits of t from position k up, carried to 28 bits, minus n once if needed.
void finishReduction(Number& out, const Wide& t, const Montgomery& ctx) {
    const int k = ctx.n.used;
    uint64_t carry = 0;
    zero(out);
    uint32_t extra = 0;
    for (int i = 0; i <= k; ++i) {
        const uint64_t v = t.lane[k + i] + carry;
        if (i < k)
            out.digit[i] = uint32_t(v & DIGIT_MASK);
        else
            extra = uint32_t(v & DIGIT_MASK);
        carry = v >> DIGIT_BITS;
    }
    // The value is below 2n, so at most one digit beyond k can be set; with k == 19
    // that digit still fits the 20-digit array.
    if (k < MAX_DIGITS) out.digit[k] = extra;
    out.used = k + 1;
    clamp(out);
    if (compare(out, ctx.n) >= 0) subtract(out, ctx.n);
}

// Spreads a number's digits into 64-bit lanes twice: even[2q..2q+1] = digits
// (2q, 2q+1), odd[2q..2q+1] = digits (2q-1, 2q). Row i then reads its operand
// pairs from `even` when i is even and from `odd` when i is odd, and adds them
// to the accumulator at the 16-byte-aligned position i or i-1.
void spread(uint64_t* even, uint64_t* odd, const Number& a) {
    for (int i = 0; i < MAX_DIGITS + 2; ++i) {
        even[i] = i < MAX_DIGITS ? a.digit[i] : 0;
        odd[i] = (i >= 1 && i - 1 < MAX_DIGITS) ? a.digit[i - 1] : 0;
    }
}

// ---------------------------------------------------------------- scalar kernel

void reduceScalar(Wide& t, const Montgomery& ctx) {
    const int k = ctx.n.used;
    for (int i = 0; i < k; ++i) {
        const uint64_t m = (uint64_t(uint32_t(t.lane[i]) & DIGIT_MASK) * ctx.rho) & DIGIT_MASK;
        uint64_t carry = 0;
        for (int j = 0; j < k; ++j) {
            const uint64_t v = t.lane[i + j] + m * ctx.n.digit[j] + carry;
            t.lane[i + j] = v & DIGIT_MASK;
            carry = v >> DIGIT_BITS;
        }
        for (int p = i + k; carry != 0 && p < MAX_DOUBLE_DIGITS + 2; ++p) {
            const uint64_t v = t.lane[p] + carry;
            t.lane[p] = v & DIGIT_MASK;
            carry = v >> DIGIT_BITS;
        }
    }
}

void squareScalar(Wide& t, const Number& x, int k) {
    uint64_t carry = 0;
    for (int c = 0; c < 2 * k; ++c) {
        uint64_t pairs = 0;
        const int lo = c - (k - 1) > 0 ? c - (k - 1) : 0;
        for (int i = lo; i < c - i; ++i) pairs += uint64_t(x.digit[i]) * x.digit[c - i];
        uint64_t sum = 2 * pairs + carry;
        if ((c & 1) == 0 && c / 2 < k) sum += uint64_t(x.digit[c / 2]) * x.digit[c / 2];
        t.lane[c] = sum & DIGIT_MASK;
        carry = sum >> DIGIT_BITS;
    }
    t.lane[2 * k] = carry;
}

void multiplyScalar(Wide& t, const Number& a, const Number& b, int k) {
    uint64_t carry = 0;
    for (int c = 0; c < 2 * k; ++c) {
        uint64_t sum = carry;
        uint64_t high = 0;
        for (int i = 0; i <= c; ++i) {
            if (i >= k || c - i >= k) continue;
            sum += uint64_t(a.digit[i]) * b.digit[c - i];
            // Keep the column sum below 2^64: fold the upper part out every step.
            high += sum >> DIGIT_BITS;
            sum &= DIGIT_MASK;
        }
        t.lane[c] = sum;
        carry = high;
    }
    t.lane[2 * k] = carry;
}

#if VMX_HAVE_SSE2
// ------------------------------------------------------------------ SSE2 kernel

// t[base + 2q], t[base + 2q + 1] += mult * operand pair q, for q < pairs.
inline void addRow(uint64_t* t, int base, __m128i mult, const uint64_t* operand, int pairs) {
    for (int q = 0; q < pairs; ++q) {
        __m128i* dst = reinterpret_cast<__m128i*>(t + base + 2 * q);
        const __m128i src = _mm_load_si128(reinterpret_cast<const __m128i*>(operand + 2 * q));
        _mm_store_si128(dst, _mm_add_epi64(_mm_load_si128(dst), _mm_mul_epu32(mult, src)));
    }
}

void reduceSse2(Wide& t, const Montgomery& ctx) {
    const int k = ctx.n.used;
    const int pairs = k / 2 + 1;
    for (int i = 0; i < k; ++i) {
        const uint32_t m = uint32_t(((t.lane[i] & DIGIT_MASK) * ctx.rho) & DIGIT_MASK);
        const __m128i mult = _mm_set_epi32(0, int(m), 0, int(m));
        if ((i & 1) == 0)
            addRow(t.lane, i, mult, ctx.evenLayout, pairs);
        else
            addRow(t.lane, i - 1, mult, ctx.oddLayout, pairs);
        // Position i is now a multiple of 2^28; move its upper part on so the
        // next digit's low bits are exact.
        t.lane[i + 1] += t.lane[i] >> DIGIT_BITS;
        t.lane[i] = 0;
    }
}

void squareSse2(Wide& t, const Number& x, int k) {
    alignas(16) uint64_t even[MAX_DIGITS + 2];
    alignas(16) uint64_t odd[MAX_DIGITS + 2];
    spread(even, odd, x);
    std::memset(t.lane, 0, sizeof(t.lane));
    for (int i = 0; i < k; ++i) {
        const uint32_t xi = x.digit[i];
        // Row i covers positions 2i.. : the first lane gets the square term x_i^2,
        // every other lane the doubled cross term 2 x_i x_j (j > i).
        const uint64_t* operand = ((i & 1) == 0 ? even + i : odd + i + 1);
        const int pairs = (k - i + 1) / 2;
        const __m128i first = _mm_set_epi32(0, int(2 * xi), 0, int(xi));
        const __m128i rest = _mm_set_epi32(0, int(2 * xi), 0, int(2 * xi));
        addRow(t.lane, 2 * i, first, operand, 1);
        addRow(t.lane, 2 * i + 2, rest, operand + 2, pairs - 1);
    }
}

void multiplySse2(Wide& t, const Number& a, const Number& b, int k) {
    alignas(16) uint64_t even[MAX_DIGITS + 2];
    alignas(16) uint64_t odd[MAX_DIGITS + 2];
    spread(even, odd, b);
    std::memset(t.lane, 0, sizeof(t.lane));
    const int pairs = k / 2 + 1;
    for (int i = 0; i < k; ++i) {
        const __m128i mult = _mm_set_epi32(0, int(a.digit[i]), 0, int(a.digit[i]));
        if ((i & 1) == 0)
            addRow(t.lane, i, mult, even, pairs);
        else
            addRow(t.lane, i - 1, mult, odd, pairs);
    }
}
#endif

void clearWide(Wide& t) { std::memset(t.lane, 0, sizeof(t.lane)); }

}  // namespace

void fromBytes64(Number& out, const uint8_t in[64]) {
    zero(out);
    uint64_t acc = 0;
    int accBits = 0, d = 0;
    for (int i = 63; i >= 0; --i) {
        acc |= uint64_t(in[i]) << accBits;
        accBits += 8;
        if (accBits >= DIGIT_BITS) {
            out.digit[d++] = uint32_t(acc & DIGIT_MASK);
            acc >>= DIGIT_BITS;
            accBits -= DIGIT_BITS;
        }
    }
    out.digit[d] = uint32_t(acc);  // 512 = 18 * 28 + 8: the 19th digit holds 8 bits
    out.used = MAX_DIGITS;
    clamp(out);
}

void toBytes64(uint8_t out[64], const Number& in) {
    std::memset(out, 0, 64);
    uint64_t acc = 0;
    int accBits = 0, pos = 63;
    for (int d = 0; d < MAX_DIGITS && pos >= 0; ++d) {
        acc |= uint64_t(in.digit[d]) << accBits;
        accBits += DIGIT_BITS;
        while (accBits >= 8 && pos >= 0) {
            out[pos--] = uint8_t(acc);
            acc >>= 8;
            accBits -= 8;
        }
    }
}

bool setup(Montgomery& ctx, const Number& n) {
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.n = n;
    clamp(ctx.n);
    const int k = ctx.n.used;
    if (k == 0) return false;
    const uint32_t b = ctx.n.digit[0];
    if ((b & 1) != 1) return false;

    // rho = -1/n mod 2^28 by Newton steps from an inverse correct to 4 bits.
    uint32_t inv = b + (((2 * b) + 4) & 8);
    inv *= 2 - b * inv;
    inv *= 2 - b * inv;
    inv *= 2 - b * inv;
    ctx.rho = (0u - inv) & DIGIT_MASK;

    // R mod n, as LibTomMath's Montgomery normalisation does it: start at n's top
    // bit (below n) and double up to R = 2^(28k), subtracting n whenever reached.
    Number r;
    zero(r);
    const int top = bitLength(ctx.n) - 1;
    r.digit[top / DIGIT_BITS] = 1u << (top % DIGIT_BITS);
    r.used = top / DIGIT_BITS + 1;
    if (compare(r, ctx.n) >= 0) subtract(r, ctx.n);  // n == 1
    for (int i = top; i < DIGIT_BITS * k; ++i) shiftInBit(r, 0, ctx.n);

    // R^2 mod n: square R mod n, then long division.
    uint32_t square[MAX_DOUBLE_DIGITS + 2] = {};
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            uint64_t carry = uint64_t(r.digit[i]) * r.digit[j];
            for (int p = i + j; carry != 0; ++p) {
                const uint64_t v = square[p] + carry;
                square[p] = uint32_t(v & DIGIT_MASK);
                carry = v >> DIGIT_BITS;
            }
        }
    }
    reduce(ctx.r2, square, 2 * k + 1, ctx.n);

    spread(ctx.evenLayout, ctx.oddLayout, ctx.n);
    return true;
}

void montMul(Number& out, const Number& a, const Number& b, const Montgomery& ctx, Kernel kernel) {
    Wide t;
    clearWide(t);
    const int k = ctx.n.used;
#if VMX_HAVE_SSE2
    if (kernel == Kernel::Sse2) {
        multiplySse2(t, a, b, k);
        reduceSse2(t, ctx);
        finishReduction(out, t, ctx);
        return;
    }
#endif
    (void)kernel;
    multiplyScalar(t, a, b, k);
    reduceScalar(t, ctx);
    finishReduction(out, t, ctx);
}

void montSqr(Number& inOut, const Montgomery& ctx, Kernel kernel) {
    Wide t;
    clearWide(t);
    const int k = ctx.n.used;
#if VMX_HAVE_SSE2
    if (kernel == Kernel::Sse2) {
        squareSse2(t, inOut, k);
        reduceSse2(t, ctx);
        finishReduction(inOut, t, ctx);
        return;
    }
#endif
    (void)kernel;
    squareScalar(t, inOut, k);
    reduceScalar(t, ctx);
    finishReduction(inOut, t, ctx);
}

void redc(Number& inOut, const Montgomery& ctx, Kernel kernel) {
    Wide t;
    clearWide(t);
    for (int i = 0; i < MAX_DIGITS; ++i) t.lane[i] = inOut.digit[i];
#if VMX_HAVE_SSE2
    if (kernel == Kernel::Sse2) {
        reduceSse2(t, ctx);
        finishReduction(inOut, t, ctx);
        return;
    }
#endif
    (void)kernel;
    reduceScalar(t, ctx);
    finishReduction(inOut, t, ctx);
}

bool powerOfTwoPower(uint8_t y[64], const uint8_t x[64], const uint8_t n[64], int level, Kernel kernel) {
    std::memset(y, 0, 64);
    Number nn, xx;
    fromBytes64(nn, n);
    fromBytes64(xx, x);
    Montgomery ctx;
    if (!setup(ctx, nn)) return false;
    if (ctx.n.used == 1 && ctx.n.digit[0] == 1) return true;  // everything is 0 mod 1

    // The Montgomery steps need x below n; a shorter modulus may come with a
    // longer base, so reduce first and the result is exact for every input.
    Number xr;
    reduce(xr, xx.digit, MAX_DIGITS, ctx.n);

    Number acc;
    montMul(acc, xr, ctx.r2, ctx, kernel);
    for (int i = 0; i < level; ++i) montSqr(acc, ctx, kernel);
    redc(acc, ctx, kernel);
    toBytes64(y, acc);
    return true;
}

}  // namespace sse_rsa_math
