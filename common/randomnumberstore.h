#pragma once
// A holder of one random generator per thread. The library keeps one and
// hands its address to every server connection handler, so that each thread
// that draws random bytes for the library gets its own generator.

#include <cstdint>

class RandomNumber;

class RandomNumberStore {
public:
    RandomNumberStore();
    // Releases the calling thread's generator at once; those of other threads
    // that are still running go when their threads end.
    ~RandomNumberStore();
    RandomNumberStore(const RandomNumberStore&) = delete;
    RandomNumberStore& operator=(const RandomNumberStore&) = delete;

    // The calling thread's generator of this store, created and seeded on the
    // thread's first request. Never null.
    RandomNumber* threadPrng();

private:
    // Tells the stores apart in each thread's table; never reused, so a new
    // store never finds a generator a thread kept for an earlier one.
    const uint64_t m_id;
};

// The calling thread's generator of the store; without a store, the thread's
// own generator (getThreadPrng()).
RandomNumber* getThreadPrng(RandomNumberStore* store);
