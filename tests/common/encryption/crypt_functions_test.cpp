/*
 * Exercises the digest, base64, file name, xor and random generator functions, mostly from tables
 * of input and expected result. Binary results are compared as hex text through toHex, so a
 * failure prints something readable. The fixture registers the crypto facilities first, and its
 * handler counts critical log entries, which lets tests show that bad input is answered with an
 * error value and not with a critical entry. The generator tests compare addresses to show
 * ownership by thread and by store, and compare output bytes to show that streams differ.
 */
#include "common/common_crypt_functions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/cryptosetup.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/randomnumber.h"
#include "common/randomnumberstore.h"
#include "tests/common/encryption/cryptotesthelp.h"
#include "tests/common/log/capturesink.h"

namespace {

class CryptFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogCriticalHandlerForTesting([this] { ++exits; });
        registerCryptoFacilities();
    }
    // The handler refers to the fixture object and must not stay installed after it.
    void TearDown() override { setLogCriticalHandlerForTesting({}); }
    int exits = 0;
};

// The message is a std::string, so it carries its own length and may be empty. The digests are
// lower-case hex.
struct DigestCase {
    const char* name;
    std::string message;
    const char* sha1;
    const char* sha256;
};

// FIPS 180 examples (and the empty message).
TEST_F(CryptFunctionsTest, DigestsMatchPublishedVectors) {
    // The lengths are chosen around the 64 byte block. The 56 byte message needs a second block,
    // because the padding byte and the 8 byte length bring it to 65.
    const std::vector<DigestCase> cases = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        uint8_t d1[20], d1b[20], d256[32];
        // sha1Hash is called in both forms, with a string and with pointer and length, and both
        // must agree with the published value.
        ASSERT_TRUE(sha1Hash(d1, c.message)) << c.name;
        ASSERT_TRUE(sha1Hash(d1b, reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size())) << c.name;
        ASSERT_TRUE(sha256Hash(d256, reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size())) << c.name;
        EXPECT_EQ(toHex(d1, 20), c.sha1) << c.name;
        EXPECT_EQ(toHex(d1b, 20), c.sha1) << c.name;
        EXPECT_EQ(toHex(d256, 32), c.sha256) << c.name;
    }
    uint8_t d[20];
    EXPECT_TRUE(sha1Hash(d, nullptr, 0)) << "empty input without a buffer must not reach the library's checks";
    EXPECT_EQ(toHex(d, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(exits, 0);
}

TEST_F(CryptFunctionsTest, Sha1Base64) {
    // Empty text gives an empty result, not the base64 of the digest of empty input. A caller can
    // tell "no text" from a real hash by this.
    EXPECT_EQ(sha1Base64(""), "");
    // base64 of a9993e36...d89d
    EXPECT_EQ(sha1Base64("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    // 20 bytes make seven groups of up to three, and each group becomes four characters: 7 * 4 =
    // 28.
    EXPECT_EQ(sha1Base64("abc").size(), 28u);
}

struct Base64Case {
    const char* text;
    bool accepted;
    std::vector<uint8_t> bytes;  // when accepted
};

TEST_F(CryptFunctionsTest, Base64DecodeIsStrict) {
    const std::vector<Base64Case> cases = {
        {"", true, {}},
        {"AA==", true, {0x00}},
        {"AAA=", true, {0x00, 0x00}},
        {"AAAA", true, {0x00, 0x00, 0x00}},
        {"/w==", true, {0xff}},
        {"+/+/", true, {0xfb, 0xff, 0xbf}},
        {"TWFu", true, {'M', 'a', 'n'}},
        {"TWE=", true, {'M', 'a'}},
        {"!", false, {}},
        {"AA!A", false, {}},
        {"AAA", false, {}},       // missing padding
        {"AA=", false, {}},       // short padding
        {"AA==AA==", false, {}},  // "=" inside
        {"A A=", false, {}},      // blank
        {"AAAA\n", false, {}},    // line break
        {"-_AA", false, {}},      // URL alphabet
        {"AAAAA", false, {}},     // dangling character
        {"A===", false, {}},
    };
    for (const auto& c : cases) {
        // 16 bytes are more than any accepted text here needs, so a refusal comes from the text
        // and not from the capacity.
        uint8_t out[16] = {};
        // Starting at -1 shows that the function sets the value itself, on success as well as on
        // failure.
        int error = -1;
        const uint32_t n = base64Decode(c.text, out, sizeof(out), error);
        if (c.accepted) {
            EXPECT_EQ(error, 0) << '"' << c.text << '"';
            EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(error, 1) << '"' << c.text << '"';
            EXPECT_EQ(n, 0u) << '"' << c.text << '"';
        }
    }
    // The explicit length keeps the zero byte and the character after it. Built from the literal
    // alone, the string would end after "AA".
    std::string withNul("AA\0A", 4);
    uint8_t out[4];
    int error = 0;
    EXPECT_EQ(base64Decode(withNul, out, sizeof(out), error), 0u);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(exits, 0);
}

TEST_F(CryptFunctionsTest, Base64DecodeCapacity) {
    uint8_t out[20];
    int error = -1;
    // 47 characters exceed 2 * 20 + 6 and are refused before decoding.
    EXPECT_EQ(base64Decode(std::string(44, 'A') + "AA=", out, 20, error), 0u);
    EXPECT_EQ(error, 1);
    // 28 characters holding 20 bytes fit.
    EXPECT_EQ(base64Decode("qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", out, 20, error), 20u);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(toHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Valid text whose bytes do not fit.
    EXPECT_EQ(base64Decode("AAAA", out, 2, error), 0u);
    // The four characters are well within the length limit of 2 * 2 + 6 = 10, so it is the decoded
    // size, 3 bytes against 2, that leads to the refusal.
    EXPECT_EQ(error, 1);
    EXPECT_EQ(base64Decode("AAAA", out, 3, error), 3u);
    EXPECT_EQ(error, 0);
    // Nothing to write into.
    EXPECT_EQ(base64Decode("AAAA", nullptr, 0, error), 0u);
    EXPECT_EQ(error, 1);
    // Empty text needs no room, so it succeeds even with a null buffer and a capacity of 0.
    EXPECT_EQ(base64Decode("", nullptr, 0, error), 0u);
    EXPECT_EQ(error, 0);
}

TEST_F(CryptFunctionsTest, Base64EncodeRoundTrip) {
    EXPECT_EQ(base64Encode(nullptr, 0), "");
    const uint8_t man[] = {'M', 'a', 'n', 'M'};
    EXPECT_EQ(base64Encode(man, 3), "TWFu");
    // The fourth byte starts a group of its own, which is written as two characters and two
    // padding signs.
    EXPECT_EQ(base64Encode(man, 4), "TWFuTQ==");
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    // Lengths 1, 2 and 3 cover each possible remainder of a group, and the larger ones repeat this
    // over many groups.
    for (uint32_t len : {1u, 2u, 3u, 64u, 255u, 256u}) {
        const std::string text = base64Encode(all.data(), len);
        EXPECT_EQ(text.size() % 4, 0u);
        std::vector<uint8_t> back(256);
        int error = -1;
        // The capacity passed is exactly len, so decoding must not ask for spare room at the end.
        ASSERT_EQ(base64Decode(text, back.data(), len, error), len) << len;
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + len, back.begin())) << len;
    }
}

TEST_F(CryptFunctionsTest, UniqueIdToFileName) {
    uint32_t error = 1;
    // 20 bytes 00 ff 1f 01 ... : base64 of 00 ff 1f followed by seventeen 0x10 bytes.
    uint8_t raw[20] = {0x00, 0xff, 0x1f};
    for (int i = 3; i < 20; ++i) raw[i] = 0x10;
    const std::string id = base64Encode(raw, 20);
    ASSERT_EQ(id.size(), 28u);
    const std::string name = uniqueIdToFileName(id, error);
    EXPECT_EQ(error, ERROR_ok);
    // Each half byte becomes the letter that many places after 'a', the high half first. 0x1f is 1
    // and 15 and gives "bp", and 20 bytes give 40 letters.
    std::string expected =
        "aapp"
        "bp";                                       // 0x00, 0xff, 0x1f
    for (int i = 0; i < 17; ++i) expected += "ba";  // 0x10
    EXPECT_EQ(name, expected);
    EXPECT_EQ(name.size(), 40u);

    struct Bad {
        const char* name;
        std::string text;
    };
    // Only text that decodes to exactly 20 bytes is converted. Valid base64 of 16 or 21 bytes is
    // refused in the same way as text that does not decode.
    const uint8_t sixteen[16] = {};
    const std::vector<Bad> bad = {
        {"empty", ""},
        {"16 bytes", base64Encode(sixteen, 16)},
        {"21 bytes", base64Encode(std::vector<uint8_t>(21, 1).data(), 21)},
        {"not base64", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!"},
        {"missing padding", id.substr(0, 27)},
    };
    for (const auto& b : bad) {
        // Reset for each case, so the code left by the previous one cannot pass for a result of
        // this one.
        error = 0;
        EXPECT_EQ(uniqueIdToFileName(b.text, error), "") << b.name;
        EXPECT_EQ(error, ERROR_convert_error) << b.name;
    }
}

TEST_F(CryptFunctionsTest, XorWithKey) {
    uint8_t buffer[5] = {0x00, 0xff, 0x0f, 0xaa, 0x55};
    // The key is longer than the range in use. With length 4 the bytes become 00^ff=ff, ff^ff=00,
    // 0f^f0=ff and aa^aa=00, while the fifth keeps its 55.
    const uint8_t key[6] = {0xff, 0xff, 0xf0, 0xaa, 0x00, 0x77};
    xorWithKey(buffer, key, 4);
    EXPECT_EQ(toHex(buffer, 5), "ff00ff0055") << "only the first length bytes change";
    xorWithKey(buffer, key, 0);
    EXPECT_EQ(toHex(buffer, 5), "ff00ff0055");
}

TEST_F(CryptFunctionsTest, VersionSignatureIs88Base64Characters) {
    const std::string sig = getVersionSignature();
    // 64 bytes are 21 full groups and one byte more, so 22 groups of four characters.
    ASSERT_EQ(sig.size(), 88u);
    uint8_t raw[64];
    int error = -1;
    EXPECT_EQ(base64Decode(sig, raw, sizeof(raw), error), 64u);
    EXPECT_EQ(error, 0);
}

TEST_F(CryptFunctionsTest, ThreadGeneratorsArePerThread) {
    RandomNumber* mine = getThreadPrng();
    EXPECT_EQ(getThreadPrng(), mine);
    RandomNumber* other = nullptr;
    std::vector<uint8_t> otherBytes(32);
    std::thread t([&] {
        other = getThreadPrng();
        EXPECT_EQ(getThreadPrng(), other);
        // The bytes are fetched inside the thread that owns the generator. Only the copied bytes
        // and the bare address are used after the join.
        other->getBytes(otherBytes.data(), 32);
    });
    t.join();
    // The main thread's generator exists the whole time, so the other one cannot have been given
    // the same address.
    EXPECT_NE(other, mine);
    std::vector<uint8_t> a(32), b(32);
    mine->getBytes(a.data(), 32);
    mine->getBytes(b.data(), 32);
    EXPECT_NE(a, b);
    EXPECT_NE(a, otherBytes);
    EXPECT_EQ(exits, 0);
}

// The library's holder gives each thread one generator of its own, apart
// from the thread's plain generator and from those of any other holder.
TEST_F(CryptFunctionsTest, StoreGeneratorsArePerThreadAndPerStore) {
    RandomNumberStore first, second;
    RandomNumber* mine = first.threadPrng();
    EXPECT_EQ(first.threadPrng(), mine);
    // Passing a store selects that store's generator for the thread. Passing null, as below, falls
    // back to the thread's plain one.
    EXPECT_EQ(getThreadPrng(&first), mine);
    EXPECT_NE(second.threadPrng(), mine);
    EXPECT_NE(getThreadPrng(), mine);
    EXPECT_EQ(getThreadPrng(nullptr), getThreadPrng());
    RandomNumber* other = nullptr;
    // The join on the temporary completes before the next statement, so other is set when it is
    // checked.
    std::thread([&] { other = first.threadPrng(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
    uint8_t bytes[16] = {};
    mine->getBytes(bytes, sizeof(bytes));
}

TEST_F(CryptFunctionsTest, GeneratorSeedsAndReads) {
    CaptureSink sink;
    std::vector<uint8_t> seed(64, 0x5a);
    {
        RandomNumber seeded(seed.data(), 64);   // imported
        RandomNumber ignored(seed.data(), 63);  // ignored
        RandomNumber plain;
        // With 1000 bytes an accidental match between two independent streams is out of the
        // question in practice.
        std::vector<uint8_t> a(1000), b(1000), c(1000);
        seeded.getBytes(a.data(), 1000);
        ignored.getBytes(b.data(), 1000);
        plain.getBytes(c.data(), 1000);
        // System bytes are mixed in after the seed, so equal seeds still differ.
        RandomNumber seededAgain(seed.data(), 64);
        std::vector<uint8_t> a2(1000);
        seededAgain.getBytes(a2.data(), 1000);
        EXPECT_NE(a, a2);
        EXPECT_NE(a, b);
        EXPECT_NE(b, c);
        // A null buffer is accepted when no bytes are asked for. With a length above 0 it is
        // reported, as NullBufferIsReportedAndNothingHappens checks.
        plain.getBytes(nullptr, 0);
    }
    // The generators have been destroyed by now, so a line logged during their destruction would
    // be caught too.
    for (const auto& l : sink.lines) ADD_FAILURE() << "unexpected log line: " << l.line;
    EXPECT_EQ(exits, 0);
}

TEST_F(CryptFunctionsTest, NullBufferIsReportedAndNothingHappens) {
    CaptureSink sink;
    getThreadPrng()->getBytes(nullptr, 16);
    // This has to be an ASSERT, because the lines below index the first entry.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].level, LogLevel_CRITICAL);
    EXPECT_EQ(sink.lines[0].channel, "PktReader");
    // Only the beginning of the text is compared, since what follows is the place of the failure.
    EXPECT_NE(sink.lines[0].msg.find("Assertion \"buffer != 0\" failed at "), std::string::npos);
}

}  // namespace
