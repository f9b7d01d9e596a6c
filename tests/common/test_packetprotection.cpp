// Key seed, unencrypted tag, per-packet key/nonce and EAX against vectors
// computed independently (SHA-1/SHA-256 and AES-EAX from another library).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <tomcrypt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/connection.h"
#include "common/log/log.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/packetprotection.h"
#include "common/time/customtime.h"
#include "tests/common/log/capturesink.h"

namespace {
using KN = packetprotection::KeyNonce;

// Expected getHandshakeValues() result for the inputs fixed in SetUp; changing alpha, beta or
// secret there means computing this table and the derived keys and nonces below anew.
const uint8_t kSeed[20] = {0x95, 0x03, 0x73, 0x19, 0x5f, 0x61, 0x6e, 0xa7, 0x48, 0x04,
                           0x03, 0x5f, 0x8c, 0x5c, 0x53, 0x99, 0x00, 0xe2, 0x35, 0xbf};
const uint8_t kTag[8] = {0x60, 0x53, 0x5b, 0x2d, 0xac, 0xc1, 0x87, 0x9c};
// A KeyNonce holds 32 bytes: the key tables are compared with bytes 0 to 15, the nonce tables with
// bytes 16 to 31. The packet id goes into the key half alone, which is why the nonce tables name a
// generation but no id.
const uint8_t kKeyC2SCmdGen0Pid1[16] = {0x99, 0x49, 0xea, 0xa5, 0x54, 0x79, 0x7e, 0xdd,
                                        0x68, 0x27, 0xe5, 0x48, 0x27, 0xee, 0x69, 0xfe};
const uint8_t kNonceC2SCmdGen0[16] = {0x33, 0xd3, 0xb7, 0x1c, 0xfa, 0x49, 0x5d, 0x60,
                                      0xb4, 0x85, 0x05, 0x26, 0x60, 0x3e, 0xc3, 0x16};
const uint8_t kKeyC2SVoiceGen7Pid3[16] = {0x58, 0xee, 0x9d, 0x84, 0x9e, 0x81, 0x28, 0x52,
                                          0xb4, 0x2b, 0xb8, 0xc1, 0x7c, 0xdc, 0x4e, 0xdd};
const uint8_t kNonceC2SVoiceGen7[16] = {0x79, 0x31, 0x2f, 0x14, 0xcb, 0x7e, 0xcd, 0x2a,
                                        0x44, 0xa3, 0x06, 0xb4, 0xff, 0x0a, 0x53, 0xb3};
// COMMAND id 1, client id 5, "clientinit" under the derived key.
const std::vector<uint8_t> kClientPacket = {0x66, 0xb0, 0x28, 0xca, 0x9a, 0x87, 0xad, 0x8b, 0x00, 0x01, 0x00, 0x05,
                                            0x22, 0xd6, 0xf8, 0x9d, 0x03, 0x19, 0x56, 0x6c, 0xe3, 0x31, 0x9b};
// Server COMMAND id 1, "initserver aclid=5".
const std::vector<uint8_t> kServerPacket = {0xca, 0x18, 0xd9, 0xcf, 0x7e, 0x8f, 0x1c, 0xe1, 0x00, 0x01,
                                            0x02, 0x09, 0xa3, 0x6c, 0x01, 0x83, 0xbc, 0x2c, 0x6a, 0x0e,
                                            0x13, 0x81, 0xbb, 0x44, 0x19, 0xf5, 0x65, 0xfa, 0xf4};
// Client COMMAND id 0, client id 0, "clientinitiv" under the fixed key.
const std::vector<uint8_t> kFixedClientPacket = {0xaa, 0x1e, 0xdc, 0xe1, 0xa7, 0x26, 0xbf, 0x94, 0x00,
                                                 0x00, 0x00, 0x00, 0x22, 0x4d, 0x6b, 0x59, 0xf1, 0x54,
                                                 0x9a, 0x4c, 0x79, 0x03, 0xc5, 0xe4, 0xc7};

class PacketProtection : public ::testing::Test {
protected:
    // Makes the derived values reproducible: alpha is 0 to 9, beta 10 to 19 and secret 0x20 to
    // 0x3f. Registration comes first because the derivation needs its hash routines in the
    // library's registry. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        packetprotection::ensureCryptoRegistered();
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        sockaddr_storage ss{};
        conn = std::make_unique<Connection>(peer, 1, nullptr, ss);
        uint8_t alpha[10], beta[10], secret[32];
        for (int i = 0; i < 10; ++i) alpha[i] = uint8_t(i), beta[i] = uint8_t(10 + i);
        for (int i = 0; i < 32; ++i) secret[i] = uint8_t(0x20 + i);
        conn->setHandshakeValue(alpha, true);
        conn->setHandshakeValue(beta, false);
        ASSERT_TRUE(conn->initCrypto(secret, 32, "serverkey"));
    }
    // Declared before conn, so it is destroyed after it: the connection is created, used and torn
    // down while the fake clock is in place.
    FakeTickClock clock{1000};
    std::unique_ptr<Connection> conn;
};
}  // namespace

TEST_F(PacketProtection, SeedAndUnencryptedTag) {
    const auto seed = conn->getHandshakeValues();
    EXPECT_EQ(std::memcmp(seed.data(), kSeed, 20), 0);
    const auto tag = conn->getUnencryptedTag();
    EXPECT_EQ(std::memcmp(tag.data(), kTag, 8), 0);
    EXPECT_EQ(conn->getServerPublicKey(), "serverkey");
}

TEST_F(PacketProtection, DerivedKeysAndNonces) {
    KN kn;
    ASSERT_TRUE(conn->getKeyNonce(1, 1, COMMAND, 0, kn));
    EXPECT_EQ(std::memcmp(kn.data(), kKeyC2SCmdGen0Pid1, 16), 0);
    EXPECT_EQ(std::memcmp(kn.data() + 16, kNonceC2SCmdGen0, 16), 0);
    ASSERT_TRUE(conn->getKeyNonce(1, 3, VOICE, 7, kn));
    EXPECT_EQ(std::memcmp(kn.data(), kKeyC2SVoiceGen7Pid3, 16), 0);
    EXPECT_EQ(std::memcmp(kn.data() + 16, kNonceC2SVoiceGen7, 16), 0);

    KN k1, k2, in1;
    ASSERT_TRUE(conn->getKeyNonce(1, 1, COMMAND, 0, k1));
    ASSERT_TRUE(conn->getKeyNonce(1, 2, COMMAND, 0, k2));
    EXPECT_NE(std::memcmp(k1.data(), k2.data(), 2), 0);
    EXPECT_EQ(std::memcmp(k1.data() + 2, k2.data() + 2, 30), 0);  // only the id bytes differ
    ASSERT_TRUE(conn->getKeyNonce(0, 1, COMMAND, 0, in1));
    EXPECT_NE(k1, in1);  // direction byte 0x31 vs 0x30
}

// Each of the two later calls changes one argument of the first, generation 0 to 1 and then
// COMMAND to COMMAND_LOW, so a condition that ignored either argument would return the fixed key
// and fail.
TEST_F(PacketProtection, FixedKeyOnlyForFirstCommandOfGenerationZero) {
    KN kn;
    ASSERT_TRUE(conn->getKeyNonce(1, 0, COMMAND, 0, kn));
    EXPECT_EQ(kn, packetprotection::fixedKeyNonce());
    ASSERT_TRUE(conn->getKeyNonce(1, 0, COMMAND, 1, kn));
    EXPECT_NE(kn, packetprotection::fixedKeyNonce());
    ASSERT_TRUE(conn->getKeyNonce(1, 0, COMMAND_LOW, 0, kn));
    EXPECT_NE(kn, packetprotection::fixedKeyNonce());
}

TEST_F(PacketProtection, KeyCacheKeepsTwoGenerations) {
    KN g0, g1, g2, again;
    ASSERT_TRUE(conn->getKeyNonce(1, 5, VOICE, 0, g0));
    ASSERT_TRUE(conn->getKeyNonce(1, 5, VOICE, 1, g1));
    ASSERT_TRUE(conn->getKeyNonce(1, 5, VOICE, 2, g2));  // evicts generation 0
    // The result goes into a buffer of its own so that g0 keeps the first derivation to compare
    // with. The check is on the value, which must not depend on whether the cache still held it.
    ASSERT_TRUE(conn->getKeyNonce(1, 5, VOICE, 0, again));
    EXPECT_EQ(again, g0);  // derived anew, same value
    EXPECT_NE(g0, g1);
    EXPECT_NE(g1, g2);
}

// Without initCrypto there is no seed to derive from, so getKeyNonce must return false instead of
// handing out a key. Packet id 1 and the ACK with id 0 both need a derivation; COMMAND id 0 of
// generation 0 does not.
TEST(PacketProtectionBeforeInit, OnlyTheFixedKeyCommandWorks) {
    FakeTickClock clock(1000);
    packetprotection::ensureCryptoRegistered();
    sockaddr_in peer{};
    sockaddr_storage ss{};
    Connection c(peer, 1, nullptr, ss);
    KN kn;
    EXPECT_TRUE(c.getKeyNonce(1, 0, COMMAND, 0, kn));
    EXPECT_FALSE(c.getKeyNonce(1, 1, COMMAND, 0, kn));
    EXPECT_FALSE(c.getKeyNonce(0, 0, ACK, 0, kn));
}

// A failing hash routine (here: the digest missing from the registry) is
// named in the connection's report by the routine's own error code.
TEST(PacketProtectionHashFailure, ReportsTheHashRoutinesCode) {
    FakeTickClock clock(1000);
    packetprotection::ensureCryptoRegistered();
    // The slots are remembered because code that looked a digest up earlier may hold its index.
    // Putting a digest back must land in the same slot, which register_hash reports as its return
    // value.
    const int sha1Index = find_hash("sha1");
    const int sha256Index = find_hash("sha256");
    ASSERT_GE(sha1Index, 0);
    ASSERT_GE(sha256Index, 0);
    int ended = 0;
    setLogCriticalHandlerForTesting([&ended] { ++ended; });
    std::vector<CapturedLine> lines;
    {
        CaptureSink sink;
        sockaddr_in peer{};
        sockaddr_storage ss{};
        Connection c(peer, 1, nullptr, ss);
        uint8_t secret[32] = {};
        ASSERT_EQ(unregister_hash(&sha1_desc), CRYPT_OK);
        // The result is kept and judged only after SHA-1 is registered again, so the check does
        // not run with the digest still missing.
        const bool initialised = c.initCrypto(secret, sizeof secret, "serverkey");
        ASSERT_EQ(register_hash(&sha1_desc), sha1Index);
        EXPECT_FALSE(initialised);
        // A second initCrypto on the same connection must succeed after the failed one. The next
        // step needs it too: without it getKeyNonce would return false for want of a seed and
        // never reach SHA-256.
        ASSERT_TRUE(c.initCrypto(secret, sizeof secret, "serverkey"));
        KN kn;
        ASSERT_EQ(unregister_hash(&sha256_desc), CRYPT_OK);
        // Packet id 1 forces a derivation; id 0 with COMMAND and generation 0 would yield the
        // fixed key and no hash error.
        const bool derived = c.getKeyNonce(1, 1, COMMAND, 0, kn);
        ASSERT_EQ(register_hash(&sha256_desc), sha256Index);
        EXPECT_FALSE(derived);
        lines = sink.lines;
    }
    setLogCriticalHandlerForTesting({});
    std::vector<std::string> connectionLines;
    for (const auto& l : lines)
        if (l.channel == "Connection" && l.level == LogLevel_CRITICAL) connectionLines.push_back(l.msg);
    const std::string code = std::to_string(CRYPT_INVALID_HASH);
    // The first line comes from initCrypto and the second from getKeyNonce. The two texts differ
    // by the colon, so the comparison also shows which step reported and in what order.
    EXPECT_EQ(connectionLines, (std::vector<std::string>{"Received Error " + code, "Received Error: " + code}));
    EXPECT_EQ(ended, 2);
}

TEST_F(PacketProtection, EncryptedClientPacketsMatchTheVectors) {
    OutgoingResendingPacket p("clientinit", 5);
    // The id is part of the authenticated header, so it is set before encrypt computes the tag.
    p.setPacketID(1);
    KN kn;
    ASSERT_TRUE(conn->getKeyNonce(1, 1, COMMAND, 0, kn));
    p.encrypt(kn.data(), kn.data() + 16);
    EXPECT_EQ(std::vector<uint8_t>(p.getData(), p.getData() + p.getPacketSize()), kClientPacket);
    EXPECT_EQ(p.getState(), OutgoingPacket::ENCRYPTED);

    OutgoingResendingPacket first("clientinitiv", 0);
    // With null pointers for key and nonce, encrypt uses the fixed pair. The id is left at its
    // initial 0, which the vector expects.
    first.encrypt(nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(first.getData(), first.getData() + first.getPacketSize()), kFixedClientPacket);
}

TEST_F(PacketProtection, ServerPacketDecryptsAndTamperingFails) {
    sockaddr_in from{};
    KN kn;
    ASSERT_TRUE(conn->getKeyNonce(0, 1, COMMAND, 0, kn));
    {
        IncomingPacket p(kServerPacket.data(), kServerPacket.size(), from);
        ASSERT_TRUE(p.decrypt(kn.data(), kn.data() + 16));
        EXPECT_EQ(p.getCommandText(), "initserver aclid=5");
        EXPECT_EQ(p.getState(), IncomingPacket::READABLE);
    }
    // The packet is 29 bytes and its text 18, so the payload starts at 11. Bytes 0 and 7 are the
    // ends of the tag, 8 to 10 the header, 11 and 28 the first and last payload byte: one flipped
    // bit in each region must be caught.
    for (size_t at : {0u, 7u, 8u, 9u, 10u, 11u, 28u}) {
        auto bad = kServerPacket;
        bad[at] ^= 0x01;
        IncomingPacket p(bad.data(), bad.size(), from);
        EXPECT_FALSE(p.decrypt(kn.data(), kn.data() + 16)) << "byte " << at;
    }
}

namespace {

// The library's own one-call EAX, the reference for the per-thread state.
// Buffers keep a spare byte: a packet's payload pointer is never null, even
// for an empty payload, and the library refuses a null one.
std::vector<uint8_t> oneCallEncrypt(const uint8_t key[16], const uint8_t nonce[16], const std::vector<uint8_t>& header,
                                    const std::vector<uint8_t>& plain, uint8_t tag[8]) {
    std::vector<uint8_t> in = plain;
    in.push_back(0);
    std::vector<uint8_t> out(in.size());
    // In and out: the capacity of tag on the way in, the bytes written on the way back.
    unsigned long tagLength = 8;
    const int err = eax_encrypt_authenticate_memory(find_cipher("rijndael"), key, 16, nonce, 16, header.data(),
                                                    header.size(), in.data(), plain.size(), out.data(), tag,
                                                    &tagLength);
    EXPECT_EQ(err, CRYPT_OK);
    EXPECT_EQ(tagLength, 8u);
    out.pop_back();
    return out;
}

}  // namespace

// Packets of every size class on four threads at once, each with its own
// key and nonce and interleaved with failing verifications: the state each
// thread keeps gives the one-call form's bytes and tags, a failure leaves
// nothing behind for the next packet, and no thread sees another's packet.
TEST(PacketProtectionState, PerThreadStateMatchesTheOneCallFormOnEveryThread) {
    packetprotection::ensureCryptoRegistered();
    std::atomic<int> mismatches{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Start barrier: each thread spins until all four have arrived, so that their rounds
            // overlap. The 4 must match the number of threads started; with fewer the wait would
            // never end.
            ready.fetch_add(1);
            while (ready.load() < 4) std::this_thread::yield();
            for (int round = 0; round < 200; ++round) {
                uint8_t key[16], nonce[16];
                for (int i = 0; i < 16; ++i) {
                    // Example: t 1, round 2, i 3 gives key byte 31 + 14 + 3 = 48 and nonce byte 17
                    // + 6 + 6 = 29.
                    key[i] = uint8_t(t * 31 + round * 7 + i);
                    nonce[i] = uint8_t(t * 17 + round * 3 + 2 * i);
                }
                // Empty, one byte, the sizes around AES's 16-byte block, and longer ones. 200
                // rounds run each length 25 times per thread.
                const size_t length = std::array<size_t, 8>{0, 1, 15, 16, 17, 100, 487, 1000}[round % 8];
                const std::vector<uint8_t> header = {uint8_t(round), uint8_t(t), 0x02};
                std::vector<uint8_t> plain(length);
                for (size_t i = 0; i < length; ++i) plain[i] = uint8_t(i * 13 + round + t);

                uint8_t expectedTag[8];
                const std::vector<uint8_t> expected = oneCallEncrypt(key, nonce, header, plain, expectedTag);

                std::vector<uint8_t> data = plain;
                data.push_back(0);
                uint8_t tag[8];
                if (!packetprotection::eaxEncrypt(key, nonce, header.data(), header.size(), data.data(), length,
                                                  tag) ||
                    !std::equal(expected.begin(), expected.end(), data.begin()) ||
                    std::memcmp(tag, expectedTag, 8) != 0)
                    mismatches.fetch_add(1);

                // A packet with a wrong tag fails, and the next one verifies.
                std::vector<uint8_t> bad = expected;
                bad.push_back(0);
                uint8_t badTag[8];
                std::memcpy(badTag, expectedTag, 8);
                // round % 8 also picks the length, so tag byte 3 is the broken one whenever the
                // length is 16; eight rounds in a row hit each tag byte once.
                badTag[round % 8] ^= 0x80;
                if (packetprotection::eaxDecrypt(key, nonce, header.data(), header.size(), bad.data(), length,
                                                 badTag))
                    mismatches.fetch_add(1);
                // Starts from the ciphertext again, because decryption writes into the buffer it
                // is given.
                std::vector<uint8_t> good = expected;
                good.push_back(0);
                if (!packetprotection::eaxDecrypt(key, nonce, header.data(), header.size(), good.data(), length,
                                                  expectedTag) ||
                    !std::equal(plain.begin(), plain.end(), good.begin()))
                    mismatches.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
