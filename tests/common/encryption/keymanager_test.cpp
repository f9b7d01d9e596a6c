/*
 * Tests key pairs from creation through export, import and shared secrets, then the security level
 * search over a public key text and a counter. Exported texts are decoded and walked as DER to pin
 * their layout, and derived secrets are compared with LibTomCrypt's own calculation. Bad texts
 * have to come back as error codes, with the fixture's count of critical log entries still at 0.
 * The search tests rest on two digest functions checked first with fixed digests, one giving the
 * level and one testing whether it is reached. Stopping a search goes through a flag shared
 * between threads, so the abort tests depend on the order of calls.
 */
#include "common/encryption/keymanager.h"

#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/randomnumber.h"
#include "tests/common/encryption/cryptotesthelp.h"

namespace {

class KeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogCriticalHandlerForTesting([this] { ++exits; });
        registerCryptoFacilities();
    }
    void TearDown() override { setLogCriticalHandlerForTesting({}); }
    int exits = 0;
};

std::vector<uint8_t> decode(const std::string& text) {
    std::vector<uint8_t> raw(256);
    int error = 0;
    // The buffer has its full size while decoding writes to it, and is then cut to the returned
    // count. Text that does not decode gives an empty vector and a failed expectation, but no
    // early return.
    raw.resize(base64Decode(text, raw.data(), uint32_t(raw.size()), error));
    EXPECT_EQ(error, 0);
    return raw;
}

// Walks one DER element at pos: returns its tag and content.
std::pair<uint8_t, std::vector<uint8_t>> derElement(const std::vector<uint8_t>& d, size_t& pos) {
    // Reading with at() makes an element that ends too early throw instead of reading past the
    // data.
    const uint8_t tag = d.at(pos++);
    size_t len = d.at(pos++);
    // In the long form the low seven bits give the number of length bytes that follow, highest
    // first: 0x81 0x90 means one byte and a length of 144.
    if (len & 0x80) {
        const size_t n = len & 0x7f;
        len = 0;
        for (size_t i = 0; i < n; ++i) len = (len << 8) | d.at(pos++);
    }
    std::vector<uint8_t> content(d.begin() + long(pos), d.begin() + long(pos + len));
    pos += len;
    return {tag, content};
}

// The export layout: SEQUENCE { BIT STRING (1 bit: private?), INTEGER 32, INTEGER x, INTEGER y [, INTEGER k] }.
// DER integers drop leading zero bytes and gain one when the top bit is set, so
// maxBytes is the size with 33-byte numbers.
void expectExportLayout(const std::string& text, bool isPrivate, size_t maxBytes) {
    const auto raw = decode(text);
    // A public export is at most 79 bytes: 2 for the sequence header, 4 for the bit string, 3 for
    // the size and 35 for each of two numbers. A private one has a third number, which makes 114.
    ASSERT_LE(raw.size(), maxBytes);
    // Numbers with leading zero bytes are stored shorter, so the total varies from key to key. The
    // margin of 12 bytes allows for this.
    ASSERT_GE(raw.size(), maxBytes - 12);
    size_t pos = 0;
    auto seq = derElement(raw, pos);
    EXPECT_EQ(seq.first, 0x30);
    // The sequence has to end where the data ends, with no bytes after it.
    EXPECT_EQ(pos, raw.size());
    const auto& body = seq.second;
    size_t p = 0;
    auto flag = derElement(body, p);
    EXPECT_EQ(flag.first, 0x03);
    // The first content byte counts the unused bits. 7 leaves one bit in use, the highest of the
    // second byte, and it is set for a private key.
    EXPECT_EQ(flag.second, (std::vector<uint8_t>{0x07, uint8_t(isPrivate ? 0x80 : 0x00)}));
    auto size = derElement(body, p);
    EXPECT_EQ(size.first, 0x02);
    EXPECT_EQ(size.second, std::vector<uint8_t>{32});
    int integers = 0;
    while (p < body.size()) {
        auto e = derElement(body, p);
        EXPECT_EQ(e.first, 0x02);
        EXPECT_LE(e.second.size(), 33u);
        ++integers;
    }
    EXPECT_EQ(integers, isPrivate ? 3 : 2);
}

TEST_F(KeyManagerTest, CreateExportAndReimport) {
    // Repeated with new keys because the encoded length of the numbers depends on their values.
    for (int round = 0; round < 20; ++round) {
        auto km = KeyManager::createKeyPair(*getThreadPrng());
        ASSERT_TRUE(km);
        ASSERT_FALSE(km->getPublicKey().empty());
        ASSERT_FALSE(km->getIdentityKey().empty());
        expectExportLayout(km->getPublicKey(), false, 79);
        expectExportLayout(km->getIdentityKey(), true, 114);

        uint32_t error = 1;
        auto again = KeyManager::importKey(km->getIdentityKey(), error);
        ASSERT_TRUE(again);
        EXPECT_EQ(error, ERROR_ok);
        EXPECT_EQ(again->getIdentityKey(), km->getIdentityKey()) << "the stored text is kept as it is";
        EXPECT_EQ(again->getPublicKey(), km->getPublicKey());
        EXPECT_EQ(sha1Base64(again->getPublicKey()).size(), 28u);
    }
    EXPECT_EQ(exits, 0);
}

// Export of a key of another curve, public or private form.
std::string otherCurveText(int keySize, int type) {
    ecc_key key{};
    // The library needs the generator's state together with the index under which that kind of
    // generator is registered, so both come from RandomNumber. The key size is in bytes: 48
    // selects P-384.
    EXPECT_EQ(ecc_make_key(getThreadPrng()->state(), RandomNumber::prngIndex(), keySize, &key), CRYPT_OK);
    uint8_t out[512];
    // Holds the capacity on the way in and the number of bytes written on the way out.
    unsigned long len = sizeof(out);
    EXPECT_EQ(ecc_export(out, &len, type, &key), CRYPT_OK);
    ecc_free(&key);
    return base64Encode(out, uint32_t(len));
}

TEST_F(KeyManagerTest, ImportRefusesBadTexts) {
    auto km = KeyManager::createKeyPair(*getThreadPrng());
    ASSERT_TRUE(km);
    // About as long as a real private export, so it is refused for its content and not for its
    // length.
    const std::vector<uint8_t> junk(113, 0x42);
    struct Case {
        const char* name;
        std::string text;
    };
    // The cases fail at different stages: in the base64, on the length, while reading the key, or
    // because the key is valid but on another curve. The truncated text keeps 100 characters, a
    // multiple of four, so it still decodes, to 75 bytes that end inside the key.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not base64", "!!!!"},
        {"base64 with a bad character", km->getIdentityKey().substr(0, 20) + "!" + km->getIdentityKey().substr(21)},
        {"base64, not a key", base64Encode(junk.data(), uint32_t(junk.size()))},
        {"truncated key", km->getIdentityKey().substr(0, 100)},
        {"longer than 192 bytes", base64Encode(std::vector<uint8_t>(200, 0x30).data(), 200)},
        {"P-384 identity", otherCurveText(48, PK_PRIVATE)},
        {"P-224 identity", otherCurveText(28, PK_PRIVATE)},
    };
    for (const auto& c : cases) {
        uint32_t error = 0;
        EXPECT_FALSE(KeyManager::importKey(c.text, error)) << c.name;
        EXPECT_EQ(error, ERROR_invalid_parameter) << c.name;
    }
    EXPECT_EQ(exits, 0) << "bad stored texts must never end the process";
}

TEST_F(KeyManagerTest, SharedSecretAgreesOnBothSides) {
    auto a = KeyManager::createKeyPair(*getThreadPrng());
    auto b = KeyManager::createKeyPair(*getThreadPrng());
    ASSERT_TRUE(a && b);
    uint8_t sa[64], sb[64];
    // The lengths go in as the capacity, 64, and come back as the size of the secret, 32.
    uint32_t la = sizeof(sa), lb = sizeof(sb);
    ASSERT_EQ(a->deriveSharedSecret(b->getPublicKey(), sa, la), ERROR_ok);
    ASSERT_EQ(b->deriveSharedSecret(a->getPublicKey(), sb, lb), ERROR_ok);
    EXPECT_EQ(la, 32u);
    EXPECT_EQ(lb, 32u);
    EXPECT_EQ(toHex(sa, 32), toHex(sb, 32));

    // The secret is the shared point's x coordinate: check it with the library directly.
    ecc_key priv{}, pub{};
    auto rawA = decode(a->getIdentityKey());
    auto rawB = decode(b->getPublicKey());
    ASSERT_EQ(ecc_import(rawA.data(), rawA.size(), &priv), CRYPT_OK);
    ASSERT_EQ(ecc_import(rawB.data(), rawB.size(), &pub), CRYPT_OK);
    uint8_t direct[32];
    unsigned long dl = sizeof(direct);
    // Both sides could agree on a wrong value, so the secret is also calculated without
    // KeyManager, from one private and one public export.
    ASSERT_EQ(ecc_shared_secret(&priv, &pub, direct, &dl), CRYPT_OK);
    EXPECT_EQ(dl, 32u);
    EXPECT_EQ(toHex(direct, 32), toHex(sa, 32));
    ecc_free(&priv);
    ecc_free(&pub);

    // A third key pair shows that the secret depends on the peer and is not a constant.
    auto c = KeyManager::createKeyPair(*getThreadPrng());
    uint8_t sc[64];
    uint32_t lc = sizeof(sc);
    ASSERT_EQ(a->deriveSharedSecret(c->getPublicKey(), sc, lc), ERROR_ok);
    EXPECT_NE(toHex(sc, 32), toHex(sa, 32));
}

// A public point moved off the curve must be refused, not used.
std::string offCurveText(const std::string& publicText) {
    auto raw = decode(publicText);
    ecc_key key{};
    EXPECT_EQ(ecc_import(raw.data(), raw.size(), &key), CRYPT_OK);
    // For a given x the curve has only the values y and p - y, so adding 1 to y leaves it, apart
    // from one practically impossible value. The export then writes the changed point as a
    // well-formed key, so the text can be refused only by checking the point.
    EXPECT_EQ(ltc_mp.addi(key.pubkey.y, 1, key.pubkey.y), CRYPT_OK);
    uint8_t out[128];
    unsigned long len = sizeof(out);
    EXPECT_EQ(ecc_export(out, &len, PK_PUBLIC, &key), CRYPT_OK);
    ecc_free(&key);
    return base64Encode(out, uint32_t(len));
}

TEST_F(KeyManagerTest, SharedSecretRefusesBadPeerKeys) {
    auto a = KeyManager::createKeyPair(*getThreadPrng());
    auto b = KeyManager::createKeyPair(*getThreadPrng());
    ASSERT_TRUE(a && b);
    // Close to the length of a public export, so the refusal is due to the content.
    const std::vector<uint8_t> junk(78, 0x55);
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"off the curve", offCurveText(b->getPublicKey())},
        {"not base64", "!!!!"},
        {"empty", ""},
        {"base64, not a key", base64Encode(junk.data(), uint32_t(junk.size()))},
        {"longer than 128 bytes", base64Encode(std::vector<uint8_t>(130, 0x30).data(), 130)},
        {"truncated", b->getPublicKey().substr(0, 40)},
        {"P-384 public key", otherCurveText(48, PK_PUBLIC)},
        {"P-192 public key", otherCurveText(24, PK_PUBLIC)},
    };
    for (const auto& c : cases) {
        uint8_t out[64];
        uint32_t len = sizeof(out);
        EXPECT_EQ(a->deriveSharedSecret(c.text, out, len), ERROR_invalid_parameter) << c.name;
    }
    // The import reads both export forms; a peer's private form (113 bytes) agrees like its public one.
    uint8_t viaPrivate[64], viaPublic[64];
    uint32_t l1 = sizeof(viaPrivate), l2 = sizeof(viaPublic);
    EXPECT_EQ(a->deriveSharedSecret(b->getIdentityKey(), viaPrivate, l1), ERROR_ok);
    EXPECT_EQ(a->deriveSharedSecret(b->getPublicKey(), viaPublic, l2), ERROR_ok);
    EXPECT_EQ(toHex(viaPrivate, 32), toHex(viaPublic, 32));
    // The secret takes 32 bytes, so 16 are too few. The call has to return an error and not a
    // shortened secret.
    uint8_t small[16];
    uint32_t len = sizeof(small);
    EXPECT_EQ(a->deriveSharedSecret(b->getPublicKey(), small, len), ERROR_invalid_parameter) << "no room";

    // An identity made from a public key only has no private part to agree with.
    uint32_t error = 1;
    // The import itself succeeds for a public text. The missing private part shows only when a
    // secret is asked for.
    auto publicOnly = KeyManager::importKey(b->getPublicKey(), error);
    ASSERT_TRUE(publicOnly);
    uint8_t out[64];
    len = sizeof(out);
    EXPECT_EQ(publicOnly->deriveSharedSecret(a->getPublicKey(), out, len), ERROR_invalid_parameter);
    EXPECT_EQ(exits, 0);
}

struct LevelCase {
    std::vector<uint8_t> prefix;  // rest of the digest is 0xff
    int level;
};

// The level is the number of zero bits before the first set bit, starting at the lowest bit of
// byte 0 and going upwards. 0x02 gives 1, 0x80 gives 7, and 00 02 gives 8 + 1 = 9.
TEST(SecurityLevel, LevelOfDigest) {
    const std::vector<LevelCase> cases = {
        {{0x01}, 0},
        {{0xff}, 0},
        {{0x03}, 0},
        {{0x02}, 1},
        {{0x80}, 7},
        {{0x40}, 6},
        {{0x00, 0x01}, 8},
        {{0x00, 0x80}, 15},
        {{0x00, 0x02}, 9},
        {{0x00, 0x00, 0x10}, 20},
        {std::vector<uint8_t>(16, 0x00), 128 + 0},  // byte 16 is 0xff
        {std::vector<uint8_t>(19, 0x00), 152},
        {std::vector<uint8_t>(20, 0x00), 160},
    };
    for (const auto& c : cases) {
        uint8_t d[20];
        // The filler has its lowest bit set, so counting stops at the first byte after the prefix.
        // 19 zero bytes give 19 * 8 = 152, and only the full 20 reach 160.
        std::fill(d, d + 20, 0xff);
        std::copy(c.prefix.begin(), c.prefix.end(), d);
        EXPECT_EQ(securityLevelOfDigest(d), c.level) << toHex(d, 20);
    }
}

struct ReachCase {
    std::vector<uint8_t> prefix;
    int32_t level;
    bool reached;
};

// A level of 0 or below is reached by any digest, and a level above 128 is treated like 128. The
// digest with 128 zero bits therefore passes for 129 and 200, while 15 zero bytes, 120 bits, fail
// for 128.
TEST(SecurityLevel, DigestReachesLevel) {
    std::vector<uint8_t> zeros128(16, 0x00);
    zeros128.push_back(0x01);  // bits beyond 128 are not looked at
    const std::vector<ReachCase> cases = {
        {{0x00, 0x02}, 9, true},   {{0x00, 0x01}, 9, false},
        {{0x00, 0x01}, 8, true},   {{0x00, 0x80}, 15, true},
        {{0x00, 0x80}, 16, false}, {{0x01}, 1, false},
        {{0x01}, 0, true},         {{0xff}, -5, true},
        {{0x02}, 1, true},         {{0x02}, 2, false},
        {zeros128, 128, true},     {zeros128, 200, true},
        {zeros128, 129, true},     {std::vector<uint8_t>(15, 0x00), 128, false},
    };
    for (const auto& c : cases) {
        uint8_t d[20];
        std::fill(d, d + 20, 0xff);
        std::copy(c.prefix.begin(), c.prefix.end(), d);
        EXPECT_EQ(digestHasSecurityLevel(d, c.level), c.reached) << toHex(d, 20) << " level " << c.level;
    }
}

class SecuritySearchTest : public KeyManagerTest {
protected:
    // Used only as input to the hash, so it need not be an importable key. Being fixed, it gives
    // the same counters on every run.
    const std::string pub = "MEwDAgcAAgEgAiEA1dentity-test-key-text";
};

// The pair digest is SHA-1 over the text immediately followed by the decimal counter.
TEST_F(SecuritySearchTest, PairDigestIsTextThenDecimalCounter) {
    // The counters run from one digit to the 20 digits of the largest 64 bit value, since the
    // length of the hashed text changes with them.
    for (uint64_t counter : {uint64_t(0), uint64_t(7), uint64_t(1234567890123ull), UINT64_MAX}) {
        uint8_t d[20];
        ASSERT_TRUE(sha1Hash(d, pub + std::to_string(counter)));
        EXPECT_EQ(getSecurityLevel(pub, counter), securityLevelOfDigest(d)) << counter;
        for (int level : {0, 1, 2, 3, 8})
            EXPECT_EQ(hasSecurityLevel(pub, counter, level), digestHasSecurityLevel(d, level));
    }
}

TEST_F(SecuritySearchTest, SearchFindsTheFirstCounterReachingTheLevel) {
    EXPECT_EQ(improveIdentitySecurityLevel(pub, 0, 0), 1u) << "counter 0 is never tested";
    // Level 0 or below holds for any digest, so the search returns its start value at once.
    EXPECT_EQ(improveIdentitySecurityLevel(pub, 55, 0), 55u);
    EXPECT_EQ(improveIdentitySecurityLevel(pub, 55, -3), 55u);
    for (int level : {1, 4, 8, 10}) {
        for (uint64_t start : {uint64_t(0), uint64_t(1000)}) {
            const uint64_t found = improveIdentitySecurityLevel(pub, start, level);
            ASSERT_GE(found, start == 0 ? 1u : start);
            EXPECT_TRUE(hasSecurityLevel(pub, found, level)) << level;
            // Each counter before the result is tested again, which shows that none was skipped. A
            // start of 0 counts as 1 here, as in the search. At level 10 about 1024 counters are
            // needed on average, so the walk stays short.
            for (uint64_t c = (start == 0 ? 1 : start); c < found; ++c)
                ASSERT_FALSE(hasSecurityLevel(pub, c, level))
                    << "earlier counter " << c << " already reached " << level;
        }
    }
}

// Stopping must end the search and never hand back a counter weaker than the start.
TEST_F(SecuritySearchTest, AbortEndsSearchWithoutLosingLevel) {
    const uint64_t start = improveIdentitySecurityLevel(pub, 1, 6);
    // The counter found may be better than the 6 asked for. The aborted search is measured against
    // this actual level.
    const int startLevel = getSecurityLevel(pub, start);
    ASSERT_GE(startLevel, 6);
    std::atomic<bool> done{false};
    // The async policy matters: a deferred call would not start before get(), and the loop waiting
    // for done would never end.
    auto result = std::async(std::launch::async, [&] {
        // Level 128 would take about 2^128 attempts, so in practice this call returns only because
        // it is stopped.
        const uint64_t r = improveIdentitySecurityLevel(pub, start, 128);
        done = true;
        return r;
    });
    // The search sets its flag when it starts; keep asking it to stop until it has.
    while (!done) {
        abortSecurityLevelSearch();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint64_t got = result.get();
    // The result may be the start itself or a better counter met on the way, so the level is
    // compared and not the exact value.
    EXPECT_GE(getSecurityLevel(pub, got), startLevel) << "aborted search returned a weaker counter " << got;
    EXPECT_GE(got, start);
}

TEST_F(SecuritySearchTest, AbortBeforeStartHasNoEffect) {
    // No search is running in this test, so the request must not carry over. If it did, the next
    // search could end before reaching level 6.
    abortSecurityLevelSearch();
    const uint64_t found = improveIdentitySecurityLevel(pub, 1, 6);
    EXPECT_TRUE(hasSecurityLevel(pub, found, 6));
}

}  // namespace
