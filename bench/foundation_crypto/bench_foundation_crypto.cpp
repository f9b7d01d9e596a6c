// Cost of the connection puzzle against the same squarings done by LibTomMath,
// and of packet protection (EAX over a 500-byte packet) with the hardware AES
// cipher against LibTomCrypt's software cipher. Prints the ratios after the runs.
#include <benchmark/benchmark.h>
#include <tomcrypt.h>
#include <tommath.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/cpu_aes.h"
#include "common/cryptosetup.h"
#include "common/encryption/rsa_puzzle.h"
#include "common/encryption/sse_rsa_math.h"

namespace {

// Number of successive modular squarings, so the result is x^(2^2000) mod n.
constexpr int kPuzzleLevel = 2000;

// Both numbers are 512 bits wide, stored big-endian: byte 0 is the most significant.
struct PuzzleInput {
    uint8_t x[64];
    uint8_t n[64];
};

// The fixed seed gives all three puzzle benchmarks the same numbers on each run, so their times
// can be compared.
const PuzzleInput& puzzleInput() {
    static const PuzzleInput in = [] {
        PuzzleInput p{};
        std::mt19937 rng(77);
        for (auto& b : p.x) b = uint8_t(rng());
        for (auto& b : p.n) b = uint8_t(rng());
        // Setting the top bit makes the modulus a full 512 bits; setting the lowest bit below
        // makes it odd, as an RSA modulus is. Clearing the top bit of x keeps x below 2^511 and
        // therefore below n, so the base starts out already reduced.
        p.n[0] |= 0x80;
        p.n[63] |= 1;
        p.x[0] &= 0x7f;
        return p;
    }();
    return in;
}

void BM_PuzzleSse2(benchmark::State& s) {
    const auto& in = puzzleInput();
    uint8_t y[64];
    unsigned long yLen = 0;
    for (auto _ : s) {
        solveRsaPuzzle(in.x, 64, in.n, 64, kPuzzleLevel, y, &yLen);
        benchmark::DoNotOptimize(y);
    }
}
// Calls the kernel directly and names it, where the benchmark above goes through solveRsaPuzzle.
void BM_PuzzleScalar(benchmark::State& s) {
    const auto& in = puzzleInput();
    uint8_t y[64];
    for (auto _ : s) {
        sse_rsa_math::powerOfTwoPower(y, in.x, in.n, kPuzzleLevel, sse_rsa_math::Kernel::Scalar);
        benchmark::DoNotOptimize(y);
    }
}
void BM_PuzzleLibTomMath(benchmark::State& s) {
    const auto& in = puzzleInput();
    mp_int a, m;
    if (mp_init_multi(&a, &m, nullptr) != MP_OKAY || mp_from_ubin(&m, in.n, 64) != MP_OKAY) {
        s.SkipWithError("libtommath set-up failed");
        return;
    }
    uint8_t y[64];
    for (auto _ : s) {
        // The squarings overwrite a, so it is loaded afresh each time; otherwise an iteration
        // would continue from the previous result. Loading and writing back are timed too, since
        // the other two benchmarks also take and return byte arrays.
        bool ok = mp_from_ubin(&a, in.x, 64) == MP_OKAY;
        for (int i = 0; ok && i < kPuzzleLevel; ++i) ok = mp_sqrmod(&a, &m, &a) == MP_OKAY;
        size_t written = 0;
        ok = ok && mp_to_ubin(&a, y, sizeof(y), &written) == MP_OKAY;
        benchmark::DoNotOptimize(y);
        if (!ok) s.SkipWithError("libtommath failed");
    }
    mp_clear_multi(&a, &m, nullptr);
}

// Encrypts in place, so each iteration's input is the previous one's ciphertext. cipherIndex comes
// from find_cipher, which needs the cipher to be registered first.
void eaxPacket(benchmark::State& s, int cipherIndex) {
    uint8_t key[16], nonce[16], header[13] = {}, packet[500], tag[8];
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(i * 7), nonce[i] = uint8_t(i * 13);
    for (int i = 0; i < 500; ++i) packet[i] = uint8_t(i);
    for (auto _ : s) {
        // Passed in as the room in tag and returned as the length written, hence set again before
        // each call.
        unsigned long tagLen = sizeof(tag);
        eax_encrypt_authenticate_memory(cipherIndex, key, 16, nonce, 16, header, sizeof(header), packet, 500, packet,
                                        tag, &tagLen);
        benchmark::DoNotOptimize(packet);
    }
    // Counts the 500 payload bytes only, leaving out the header and the tag.
    s.SetBytesProcessed(int64_t(s.iterations()) * 500);
}
// Both run through the registered "rijndael"; EAX sets its keys up on every call,
// so the software switch picks the implementation per packet.
void BM_EaxHardwareAes(benchmark::State& s) {
    // Without the instructions this would not measure hardware at all; skipping marks the run as
    // failed, and the reporter then leaves it out of the ratios.
    if (!hasHardwareAes()) {
        s.SkipWithError("no AES instructions");
        return;
    }
    // Set explicitly so the result does not depend on which benchmark ran before.
    setForceSoftwareAes(false);
    eaxPacket(s, find_cipher("rijndael"));
}
void BM_EaxSoftwareAes(benchmark::State& s) {
    setForceSoftwareAes(true);
    eaxPacket(s, find_cipher("rijndael"));
    // Puts the switch back so that code running later is not left on the software cipher.
    setForceSoftwareAes(false);
}

// Recorded times are in each benchmark's own unit, so a ratio is valid only between two with the
// same one: milliseconds for the puzzles, the default nanoseconds for EAX.
BENCHMARK(BM_PuzzleSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleLibTomMath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EaxHardwareAes);
BENCHMARK(BM_EaxSoftwareAes);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// Registration must come before the runs, because the EAX benchmarks look their cipher up by name.
int main(int argc, char** argv) {
    registerCryptoFacilities();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives how many times faster a is than b: 2 ms for a and 6 ms for b prints 3.00. Prints
    // nothing if either was filtered out or skipped.
    auto ratio = [&](const char* a, const char* b) {
        const auto ia = reporter.times.find(a), ib = reporter.times.find(b);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ia->second <= 0) return;
        std::printf("speed-up %-20s over %-20s = %.2f\n", a, b, ib->second / ia->second);
        std::string key = std::string("speedup_") + a + "_over_" + b;
        for (char& c : key)
            if (c == ' ' || c == '/') c = '_';
        std::printf("ratio %s %.2f\n", key.c_str(), ib->second / ia->second);
    };
    std::printf("puzzle level %d, 512-bit modulus; EAX over 500-byte packets\n", kPuzzleLevel);
    ratio("BM_PuzzleSse2", "BM_PuzzleLibTomMath");
    ratio("BM_PuzzleScalar", "BM_PuzzleLibTomMath");
    ratio("BM_PuzzleSse2", "BM_PuzzleScalar");
    ratio("BM_EaxHardwareAes", "BM_EaxSoftwareAes");
    return 0;
}
