#include "common/encryption/rsa_puzzle.h"

#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <random>
#include <string>
#include <vector>

#include "common/encryption/sse_rsa_math.h"
#include "common/log/log.h"
#include "tests/common/encryption/cryptotesthelp.h"
#include "tests/common/encryption/puzzleoracle.h"
#include "tests/common/log/capturesink.h"

namespace {

using sse_rsa_math::Kernel;

class RsaPuzzleTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogCriticalHandlerForTesting([this] { ++exits; });
    }
    void TearDown() override { setLogCriticalHandlerForTesting({}); }
    int exits = 0;
    std::mt19937_64 rng{0x5eed1234};

    std::vector<uint8_t> randomBytes(size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(rng());
        return v;
    }
    // Odd modulus of `bytes` bytes with its top bit set.
    std::vector<uint8_t> randomModulus(size_t bytes) {
        auto n = randomBytes(bytes);
        n[0] |= 0x80;
        n[bytes - 1] |= 1;
        return n;
    }

    std::vector<uint8_t> solve(const std::vector<uint8_t>& x, const std::vector<uint8_t>& n, int level) {
        std::vector<uint8_t> y(64, 0xAA);
        unsigned long yLen = 0;
        EXPECT_EQ(solveRsaPuzzle(x.data(), x.size(), n.data(), n.size(), level, y.data(), &yLen), CRYPT_OK);
        EXPECT_EQ(yLen, 64u);
        return y;
    }

    std::vector<uint8_t> kernel(const std::vector<uint8_t>& x, const std::vector<uint8_t>& n, int level, Kernel k) {
        uint8_t x64[64] = {}, n64[64] = {}, y[64];
        std::copy(x.begin(), x.end(), x64 + (64 - x.size()));
        std::copy(n.begin(), n.end(), n64 + (64 - n.size()));
        EXPECT_TRUE(sse_rsa_math::powerOfTwoPower(y, x64, n64, level, k));
        return std::vector<uint8_t>(y, y + 64);
    }
};

std::vector<uint8_t> be64(uint64_t v) {
    std::vector<uint8_t> out(64, 0);
    for (int i = 0; i < 8; ++i) out[63 - i] = uint8_t(v >> (8 * i));
    return out;
}

struct SmallCase {
    uint64_t x, n;
    int level;
    uint64_t y;
};

TEST_F(RsaPuzzleTest, SmallNumbersByHand) {
    const std::vector<SmallCase> cases = {
        {2, 11, 3, 3},   // 2^8 mod 11
        {2, 11, 0, 2},   // no squaring
        {13, 11, 0, 2},  // x above n is reduced
        {3, 7, 1, 2},    // 9 mod 7
        {5, 1, 4, 0},    // everything is 0 mod 1
        {0, 11, 5, 0},
        {1, 11, 100, 1},
        {2, 11, -1, 2},  // negative level: no squaring
        {2, 11, INT32_MIN, 2},
        {10, 268435459, 2, 10000},                                                // 28-bit boundary modulus (2^28 + 3)
        {123456789, 268435455, 1, (123456789ull * 123456789ull) % 268435455ull},  // 2^28 - 1
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> n = {uint8_t(c.n >> 24), uint8_t(c.n >> 16), uint8_t(c.n >> 8), uint8_t(c.n)};
        while (n.size() > 1 && n[0] == 0) n.erase(n.begin());
        const auto x = be64(c.x);
        EXPECT_EQ(toHex(solve(x, n, c.level).data(), 64), toHex(be64(c.y).data(), 64))
            << c.x << "^(2^" << c.level << ") mod " << c.n;
    }
    // The single byte 0x0B with x = 2 and level 3, as the handshake would pass it.
    const uint8_t n = 0x0B, x = 2;
    uint8_t y[64];
    unsigned long yLen = 0;
    ASSERT_EQ(solveRsaPuzzle(&x, 1, &n, 1, 3, y, &yLen), CRYPT_OK);
    EXPECT_EQ(yLen, 64u);
    EXPECT_EQ(toHex(y, 64), std::string(126, '0') + "03");
}

// Full-size odd moduli as servers send them, against LibTomMath, for both kernels.
TEST_F(RsaPuzzleTest, MatchesLibTomMathOnRandom512BitModuli) {
    for (int round = 0; round < 40; ++round) {
        const auto n = randomModulus(64);
        auto x = randomBytes(64);
        x[0] &= 0x7f;  // below n
        for (int level : {0, 1, 2, 10, 57}) {
            const auto expected = puzzleOracle(x, n, level);
            ASSERT_EQ(toHex(solve(x, n, level).data(), 64), toHex(expected.data(), 64))
                << "n=" << toHex(n.data(), 64) << " x=" << toHex(x.data(), 64) << " level " << level;
            ASSERT_EQ(toHex(kernel(x, n, level, Kernel::Scalar).data(), 64), toHex(expected.data(), 64))
                << "scalar kernel, level " << level;
        }
    }
}

// Moduli of every length, including digit-count boundaries of the kernel, with bases
// that may exceed them.
TEST_F(RsaPuzzleTest, MatchesLibTomMathOnModuliOfEveryLength) {
    for (size_t bytes = 1; bytes <= 64; ++bytes) {
        for (int round = 0; round < 3; ++round) {
            auto n = randomBytes(bytes);
            n[bytes - 1] |= 1;
            if (round == 0) n[0] |= 0x80;
            if (round == 1) n[0] = std::max<uint8_t>(1, n[0] >> 4);  // bit length not a multiple of 8
            if (n.size() == 1 && n[0] == 1) n[0] = 3;
            const auto x = randomBytes(1 + rng() % 64);
            for (int level : {0, 1, 7, 33}) {
                const auto expected = puzzleOracle(x, n, level);
                ASSERT_EQ(toHex(solve(x, n, level).data(), 64), toHex(expected.data(), 64))
                    << bytes << "-byte n=" << toHex(n.data(), n.size()) << " x=" << toHex(x.data(), x.size())
                    << " level " << level;
                ASSERT_EQ(toHex(kernel(x, n, level, Kernel::Scalar).data(), 64), toHex(expected.data(), 64))
                    << "scalar, " << bytes << " bytes, level " << level;
            }
        }
    }
}

// Values at the edges of the digit arithmetic: all-ones moduli and bases n - 1.
TEST_F(RsaPuzzleTest, ExtremeValues) {
    const std::vector<uint8_t> allOnes(64, 0xff);
    std::vector<uint8_t> nMinusOne = allOnes;
    nMinusOne[63] = 0xfe;
    std::vector<uint8_t> smallTop(64, 0x00);
    smallTop[0] = 0x01;
    smallTop[63] = 0x01;  // 2^504 + 1
    for (const auto& n : {allOnes, smallTop}) {
        for (const auto& x : {nMinusOne, allOnes, std::vector<uint8_t>{2}, std::vector<uint8_t>(64, 0x7f)}) {
            for (int level : {0, 1, 3, 64}) {
                const auto expected = puzzleOracle(x, n, level);
                EXPECT_EQ(toHex(solve(x, n, level).data(), 64), toHex(expected.data(), 64)) << level;
                EXPECT_EQ(toHex(kernel(x, n, level, Kernel::Scalar).data(), 64), toHex(expected.data(), 64));
            }
        }
    }
}

TEST_F(RsaPuzzleTest, LongerRunAgreesWithOracle) {
    const auto n = randomModulus(64);
    auto x = randomBytes(64);
    x[0] &= 0x3f;
    EXPECT_EQ(toHex(solve(x, n, 2000).data(), 64), toHex(puzzleOracle(x, n, 2000).data(), 64));
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> n;
    const char* condition;  // of the assertion line
};

// Moduli come from the network: refused with an ERROR line, the process goes on.
TEST_F(RsaPuzzleTest, EvenOrZeroModulusIsRefusedWithoutExit) {
    const std::vector<BadCase> cases = {
        {"zero, full length", std::vector<uint8_t>(64, 0), "digitsUsedN > 0"},
        {"zero, one byte", {0}, "digitsUsedN > 0"},
        {"even", {0x0A}, "(b & 1) == 1"},
        {"even 512-bit",
         [] {
             std::vector<uint8_t> v(64, 0xff);
             v[63] = 0xfe;
             return v;
         }(),
         "(b & 1) == 1"},
        {"two", {0x00, 0x02}, "(b & 1) == 1"},
    };
    for (const auto& c : cases) {
        CaptureSink sink;
        const uint8_t x[64] = {5};
        uint8_t y[64];
        std::fill(y, y + 64, 0xAA);
        unsigned long yLen = 0;
        EXPECT_EQ(solveRsaPuzzle(x, 64, c.n.data(), c.n.size(), 10, y, &yLen), CRYPT_INVALID_ARG) << c.name;
        EXPECT_EQ(toHex(y, 64), std::string(128, '0')) << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR) << c.name;
        EXPECT_EQ(sink.lines[0].channel, "Crypt") << c.name;
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, c.condition, "common/encryption/rsa_puzzle.cpp"))
            << sink.lines[0].msg;
        uint8_t x64[64] = {}, n64[64] = {};
        std::copy(c.n.begin(), c.n.end(), n64 + (64 - c.n.size()));
        EXPECT_FALSE(sse_rsa_math::powerOfTwoPower(y, x64, n64, 1, Kernel::Scalar)) << c.name;
    }
    EXPECT_EQ(exits, 0);
}

TEST_F(RsaPuzzleTest, ArgumentChecks) {
    const uint8_t x[64] = {2}, n[65] = {0x0B};
    uint8_t y[64];
    unsigned long yLen = 0;
    struct Case {
        const char* name;
        const uint8_t* x;
        unsigned long xLen;
        const uint8_t* n;
        unsigned long nLen;
        uint8_t* y;
        unsigned long* yLen;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"null x", nullptr, 1, n, 1, y, &yLen, "x != NULL"},
        {"null n", x, 1, nullptr, 1, y, &yLen, "n != NULL"},
        {"null y", x, 1, n, 1, nullptr, &yLen, "y != NULL"},
        {"zero x length", x, 0, n, 1, y, &yLen, "x_len != 0"},
        {"zero n length", x, 1, n, 0, y, &yLen, "n_len != 0"},
        {"null y length", x, 1, n, 1, y, nullptr, "y_len != NULL"},
        {"n too long", x, 1, n, 65, y, &yLen, "longer than 64"},
    };
    for (const auto& c : cases) {
        CaptureSink sink;
        EXPECT_EQ(solveRsaPuzzle(c.x, c.xLen, c.n, c.nLen, 1, c.y, c.yLen), CRYPT_INVALID_ARG) << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
        EXPECT_NE(sink.lines[0].msg.find(c.logged), std::string::npos) << sink.lines[0].msg;
    }
    EXPECT_EQ(exits, 0);
}

TEST_F(RsaPuzzleTest, DigitConversionRoundTrips) {
    for (int round = 0; round < 50; ++round) {
        auto bytes = randomBytes(64);
        if (round == 0) bytes.assign(64, 0xff);
        if (round == 1) bytes.assign(64, 0x00);
        sse_rsa_math::Number num;
        sse_rsa_math::fromBytes64(num, bytes.data());
        EXPECT_LE(num.used, 19);
        for (int d = 0; d < sse_rsa_math::MAX_DIGITS; ++d) EXPECT_LE(num.digit[d], sse_rsa_math::DIGIT_MASK);
        uint8_t back[64];
        sse_rsa_math::toBytes64(back, num);
        EXPECT_EQ(toHex(back, 64), toHex(bytes.data(), 64));
    }
}

}  // namespace
