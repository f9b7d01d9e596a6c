#pragma once
// Per-thread yarrow generator seeded from the system random source.

#include <tomcrypt.h>

#include <cstdint>

class RandomNumber {
public:
    static constexpr uint32_t SEED_SIZE = 64;  // yarrow's export size

    // A seed of exactly SEED_SIZE bytes restarts the generator with it before the
    // system bytes are mixed in; any other length is ignored.
    explicit RandomNumber(const uint8_t* seed = nullptr, uint32_t seedLength = 0);
    ~RandomNumber();
    RandomNumber(const RandomNumber&) = delete;
    RandomNumber& operator=(const RandomNumber&) = delete;

    // Fills buffer with length bytes. A short read logs "Received Error (5) <got>/<asked>"
    // at CRITICAL on "PktReader"; a null buffer is a broken invariant and leaves nothing written.
    void getBytes(uint8_t* buffer, uint32_t length);

    // New P-256 key pair drawn from this generator; returns the LibTomCrypt result
    // (CRYPT_OK = 0). Failure logs "Received Error (6)". The caller frees with ecc_free.
    int makeEccKey(ecc_key* key);

    prng_state* state() { return &m_state; }
    // Registry index of "yarrow" (-1 when not registered).
    static int prngIndex();

private:
    prng_state m_state{};
};

// The calling thread's generator, created and seeded on its first call and
// released when the thread ends. Never null.
RandomNumber* getThreadPrng();
