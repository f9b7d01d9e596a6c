#include "common/encryption/rsa_puzzle.h"

#include <tomcrypt.h>

#include <cstring>
#include <string>

#include "common/encryption/sse_rsa_math.h"
#include "common/log/log.h"

namespace {

const char* const CHANNEL = "Crypt";
constexpr unsigned long kNumberBytes = 64;

// The puzzle's numbers come from the network: a bad argument is reported and
// refused, never treated as a broken invariant that would end the process.
int refuse(const std::string& why, unsigned char* y, unsigned long* yLen) {
    logMessage("RSA puzzle refused: " + why, LogLevel_ERROR, CHANNEL, 0);
    if (y) std::memset(y, 0, kNumberBytes);
    if (yLen) *yLen = kNumberBytes;
    return CRYPT_INVALID_ARG;
}

// A modulus the reduction cannot work with, logged as the assertion line of
// its condition.
int refuseModulus(const char* condition, int line, unsigned char* y, unsigned long* yLen) {
    vmxReportAssertionText(condition, __FILE__, line, LogLevel_ERROR, CHANNEL, 0, "");
    if (y) std::memset(y, 0, kNumberBytes);
    if (yLen) *yLen = kNumberBytes;
    return CRYPT_INVALID_ARG;
}

void leftFill(unsigned char out[kNumberBytes], const unsigned char* in, unsigned long len) {
    std::memset(out, 0, kNumberBytes);
    std::memcpy(out + (kNumberBytes - len), in, len);
}

}  // namespace

int solveRsaPuzzle(const unsigned char* x, unsigned long xLen, const unsigned char* n, unsigned long nLen, int level,
                   unsigned char* y, unsigned long* yLen) {
    if (x == NULL) return refuse("\"x != NULL\" failed", y, yLen);
    if (n == NULL) return refuse("\"n != NULL\" failed", y, yLen);
    if (y == NULL) return refuse("\"y != NULL\" failed", y, yLen);
    if (xLen == 0) return refuse("\"x_len != 0\" failed", y, yLen);
    if (nLen == 0) return refuse("\"n_len != 0\" failed", y, yLen);
    if (yLen == NULL) return refuse("\"y_len != NULL\" failed", y, yLen);
    if (xLen > kNumberBytes || nLen > kNumberBytes) return refuse("number longer than 64 bytes", y, yLen);

    unsigned char xb[kNumberBytes], nb[kNumberBytes];
    leftFill(xb, x, xLen);
    leftFill(nb, n, nLen);
    bool nonZero = false;
    for (unsigned char c : nb) nonZero |= c != 0;
    // Both would break the Montgomery set-up (a meaningless y); reported in
    // the assertion form, but at ERROR, and refused with an error number.
    if (!nonZero) return refuseModulus("digitsUsedN > 0", __LINE__, y, yLen);
    if ((nb[kNumberBytes - 1] & 1) == 0) return refuseModulus("(b & 1) == 1", __LINE__, y, yLen);

    sse_rsa_math::powerOfTwoPower(y, xb, nb, level, sse_rsa_math::Kernel::Sse2);
    *yLen = kNumberBytes;
    return CRYPT_OK;
}
