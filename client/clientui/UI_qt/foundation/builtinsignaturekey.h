#pragma once
// The RSA public key that checks signed files (the control plug-in). Its
// private half is kept by the project's release maintainers, never in the
// source tree.

#include <cstddef>

namespace builtinsignaturekey {

// PKCS #1 RSAPublicKey in DER: a 1024-bit modulus and the exponent 65537.
extern const unsigned char kDer[];
extern const size_t kDerSize;

}  // namespace builtinsignaturekey
