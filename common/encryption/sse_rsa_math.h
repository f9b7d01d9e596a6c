#pragma once
// Fixed-size Montgomery arithmetic on numbers of up to 512 bits in 28-bit digits,
// least significant first. Everything lives on the caller's stack.

#include <cstdint>

namespace sse_rsa_math {

inline constexpr int DIGIT_BITS = 28;
inline constexpr uint32_t DIGIT_MASK = (1u << DIGIT_BITS) - 1;
inline constexpr int MAX_DIGITS = 20;         // room in a single-length number (19 cover 512 bits)
inline constexpr int MAX_DOUBLE_DIGITS = 40;  // room in a product

struct Number {
    uint32_t digit[MAX_DIGITS];
    int used;
};

// Montgomery context of an odd modulus n with k digits in use, R = 2^(28k).
struct Montgomery {
    Number n;
    uint32_t rho;  // n * rho == -1 mod 2^28
    Number r2;     // R^2 mod n
    // n's digits in 64-bit lanes, twice: lane pair j of evenLayout holds digits
    // (2j, 2j+1), of oddLayout digits (2j-1, 2j), so m*n can be added at an even
    // or odd digit position with aligned two-lane loads.
    alignas(16) uint64_t evenLayout[MAX_DIGITS + 2];
    alignas(16) uint64_t oddLayout[MAX_DIGITS + 2];
};

// 64 big-endian bytes (left-filled) <-> digits.
void fromBytes64(Number& out, const uint8_t in[64]);
void toBytes64(uint8_t out[64], const Number& in);

// Sets up ctx for n. Returns false when n is even or zero (nothing usable then).
bool setup(Montgomery& ctx, const Number& n);

// Kernel choice: the SSE2 kernel (default on x86-64) or the portable scalar one.
enum class Kernel { Sse2, Scalar };

void montMul(Number& out, const Number& a, const Number& b, const Montgomery& ctx, Kernel kernel);
void montSqr(Number& inOut, const Montgomery& ctx, Kernel kernel);
void redc(Number& inOut, const Montgomery& ctx, Kernel kernel);

// x^(2^level) mod n with the chosen kernel; returns false for even or zero n.
bool powerOfTwoPower(uint8_t y[64], const uint8_t x[64], const uint8_t n[64], int level, Kernel kernel);

}  // namespace sse_rsa_math
