/*
 * Checks the AES descriptor built on processor instructions against published vectors and against
 * LibTomCrypt's software descriptor. The fixture registers the crypto facilities before each test
 * and undoes the forced software choice afterwards, because that switch and LibTomCrypt's cipher
 * table are shared by the process. Setting the switch and registering again is how a test changes
 * which cipher stands behind the name "rijndael". Tests that run hardware key records skip
 * themselves where the processor lacks the instructions, while the table and vector tests still
 * run there with the software cipher.
 */
#include "common/cpu_aes.h"

#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/cryptosetup.h"
#include "common/log/log.h"
#include "tests/common/encryption/cryptotesthelp.h"
#include "tests/common/log/capturesink.h"

namespace {

struct NamedCipher {
    const char* name;
    const ltc_cipher_descriptor* desc;
};

// The descriptors to hold to the same rules: the hardware one only where the
// processor has the instructions.
std::vector<NamedCipher> ciphersUnderTest() {
    std::vector<NamedCipher> v = {{"software", &rijndael_desc}};
    // The list holds a pointer to the descriptor, not a copy, so the object behind the returned
    // reference has to outlive the list.
    if (hasHardwareAes()) v.push_back({"hardware", &hardwareAesDescriptor()});
    return v;
}

class CpuAesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A critical log entry is counted here through the fixture. The lambda holds this, so
        // TearDown has to remove it before the fixture object goes away.
        setLogCriticalHandlerForTesting([this] { ++exits; });
        registerCryptoFacilities();
    }
    void TearDown() override {
        // The switch is cleared before registering again, so that the registration picks the
        // unforced cipher. In the other order, a test that forced software would leave that choice
        // in the table for the next one.
        setForceSoftwareAes(false);
        registerCryptoFacilities();
        setLogCriticalHandlerForTesting({});
    }
    // Number of times the critical log handler ran. A test that expects a quiet run compares it
    // with 0 at its end.
    int exits = 0;
};

// One key length in bytes with the expected ciphertext as lower-case hex, the form toHex produces.
struct Fips197Case {
    int keyLength;
    const char* cipher;
};

// FIPS-197 Appendix C: key 00 01 02 ..., plaintext 00 11 22 ... ff.
TEST_F(CpuAesTest, Fips197AppendixC) {
    const std::vector<Fips197Case> cases = {
        {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const auto plain = fromHex("00112233445566778899aabbccddeeff");
    uint8_t key[32];
    // The 16 and 24 byte keys are the beginning of this one, so a single buffer serves the three
    // lengths.
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i);
    for (const auto& c : ciphersUnderTest()) {
        for (const auto& v : cases) {
            symmetric_key skey;
            // A round count of 0 asks for the default of the key length: 10 for 16 bytes, 12 for
            // 24 and 14 for 32.
            ASSERT_EQ(c.desc->setup(key, v.keyLength, 0, &skey), CRYPT_OK) << c.name << v.keyLength;
            uint8_t out[16], back[16];
            ASSERT_EQ(c.desc->ecb_encrypt(plain.data(), out, &skey), CRYPT_OK);
            EXPECT_EQ(toHex(out, 16), v.cipher) << c.name << " " << v.keyLength;
            ASSERT_EQ(c.desc->ecb_decrypt(out, back, &skey), CRYPT_OK);
            EXPECT_EQ(toHex(back, 16), "00112233445566778899aabbccddeeff") << c.name << " " << v.keyLength;
            // In place, as the modes use it.
            std::memcpy(out, plain.data(), 16);
            // Source and destination are the same buffer here. A cipher that wrote part of the
            // result before it had read the whole block would give a different text than above.
            c.desc->ecb_encrypt(out, out, &skey);
            EXPECT_EQ(toHex(out, 16), v.cipher) << c.name << " in place";
            c.desc->done(&skey);
        }
    }
}

// The processor test agrees with the kernel's view of the same CPUID bit.
TEST_F(CpuAesTest, ProcessorTestMatchesKernelFlags) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a cheap
        // "begins with" test.
        if (line.rfind("flags", 0) != 0) continue;
        // The blanks on both sides keep longer names from matching: "vaes" contains "aes " but not
        // " aes ". The blank added to the line lets the flag match when it is the last one listed.
        const bool listed = (line + " ").find(" aes ") != std::string::npos;
        EXPECT_EQ(hasHardwareAes(), listed);
        EXPECT_EQ(hasHardwareAes(), hasHardwareAes()) << "cached answer";
        // The first flags line decides. The lines of further processors are not compared.
        return;
    }
    // Reached when no line begins with "flags", and also when the file cannot be opened, since
    // getline then fails at once.
    GTEST_SKIP() << "no /proc/cpuinfo flags";
}

TEST_F(CpuAesTest, HardwareDescriptorFields) {
    const ltc_cipher_descriptor& d = hardwareAesDescriptor();
    // The hardware descriptor carries the name that LibTomCrypt's own AES uses, so code that looks
    // up "rijndael" finds whichever of the two is registered.
    EXPECT_STREQ(d.name, "rijndael");
    EXPECT_EQ(d.ID, 6);
    EXPECT_EQ(d.min_key_length, 16);
    EXPECT_EQ(d.max_key_length, 32);
    EXPECT_EQ(d.block_length, 16);
    EXPECT_EQ(d.default_rounds, 10);
    // With a null accelerator LibTomCrypt's modes fall back to ecb_encrypt and ecb_decrypt one
    // block at a time, so those two functions carry the work in each of these modes.
    EXPECT_EQ(d.accel_ecb_encrypt, nullptr);
    EXPECT_EQ(d.accel_ctr_encrypt, nullptr);
    EXPECT_EQ(d.accel_gcm_memory, nullptr);
    EXPECT_EQ(d.accel_xts_decrypt, nullptr);
    // The field checks above need no AES instructions, but the descriptor's self test is expected
    // to succeed only where they exist.
    if (hasHardwareAes()) {
        EXPECT_EQ(d.test(), CRYPT_OK);
    }
}

// Key length in bytes, requested rounds (0 for the default) and the return code that setup must
// give.
struct SetupCase {
    int keyLength;
    int rounds;
    int expected;
};

// A round count other than 0 must be exactly the one that belongs to the key length: 12 is right
// for 24 bytes but refused for 16. A wrong length is reported as such even beside a plausible
// count, as with 15 bytes and 10 rounds.
TEST_F(CpuAesTest, SetupAndKeysizeRules) {
    if (!hasHardwareAes()) GTEST_SKIP() << "no AES instructions";
    const ltc_cipher_descriptor& d = hardwareAesDescriptor();
    const std::vector<SetupCase> cases = {
        {16, 0, CRYPT_OK},
        {16, 10, CRYPT_OK},
        {16, 12, CRYPT_INVALID_ROUNDS},
        {24, 0, CRYPT_OK},
        {24, 12, CRYPT_OK},
        {24, 10, CRYPT_INVALID_ROUNDS},
        {32, 0, CRYPT_OK},
        {32, 14, CRYPT_OK},
        {32, 13, CRYPT_INVALID_ROUNDS},
        {20, 0, CRYPT_INVALID_KEYSIZE},
        {0, 0, CRYPT_INVALID_KEYSIZE},
        {15, 10, CRYPT_INVALID_KEYSIZE},
        {33, 0, CRYPT_INVALID_KEYSIZE},
        {-16, 0, CRYPT_INVALID_KEYSIZE},
    };
    // Larger than the longest length tried, 33, so a setup that wrongly took that length would
    // still read inside the buffer.
    uint8_t key[64] = {};
    for (const auto& c : cases) {
        symmetric_key skey;
        EXPECT_EQ(d.setup(key, c.keyLength, c.rounds, &skey), c.expected) << c.keyLength << "/" << c.rounds;
    }
    symmetric_key skey;
    EXPECT_EQ(d.setup(nullptr, 16, 0, &skey), CRYPT_INVALID_ARG);
    EXPECT_EQ(d.setup(key, 16, 0, nullptr), CRYPT_INVALID_ARG);

    // The keysize call reads and writes through one pointer: request goes in, and answer is what
    // the variable must hold afterwards. A refused request is left as it was, so 8 stays 8.
    struct KeysizeCase {
        int request;
        int rc;
        int answer;
    };
    // From 16 upwards the hardware descriptor answers 16 for each request tried, so 24 and 32 also
    // come back as 16, although setup accepts keys of those lengths.
    for (const KeysizeCase& k : std::vector<KeysizeCase>{{8, CRYPT_INVALID_KEYSIZE, 8},
                                                         {15, CRYPT_INVALID_KEYSIZE, 15},
                                                         {16, CRYPT_OK, 16},
                                                         {24, CRYPT_OK, 16},
                                                         {32, CRYPT_OK, 16},
                                                         {100, CRYPT_OK, 16}}) {
        int size = k.request;
        EXPECT_EQ(d.keysize(&size), k.rc) << k.request;
        EXPECT_EQ(size, k.answer) << k.request;
    }
    EXPECT_EQ(d.keysize(nullptr), CRYPT_INVALID_ARG);
    // The software cipher keeps its own rule.
    int size = 24;
    // LibTomCrypt's cipher leaves 24 at 24, where the hardware descriptor lowers it to 16. Code
    // that asks for a key size through the table can therefore see a different answer depending on
    // the registered cipher.
    EXPECT_EQ(rijndael_desc.keysize(&size), CRYPT_OK);
    EXPECT_EQ(size, 24);
}

TEST_F(CpuAesTest, HardwareMatchesSoftwareOnRandomKeysAndBlocks) {
    if (!hasHardwareAes()) GTEST_SKIP() << "no AES instructions";
    const ltc_cipher_descriptor& hw = hardwareAesDescriptor();
    // The fixed seed gives the same keys and blocks on every run, so a mismatch can be reproduced.
    std::mt19937 rng(20240506);
    for (int keyLength : {16, 24, 32}) {
        for (int round = 0; round < 200; ++round) {
            uint8_t key[32], block[16];
            // The full 32 bytes are drawn for short keys too, which keeps the use of the generator
            // equal in each round: 48 values.
            for (auto& b : key) b = uint8_t(rng());
            for (auto& b : block) b = uint8_t(rng());
            symmetric_key hk, sk;
            ASSERT_EQ(hw.setup(key, keyLength, 0, &hk), CRYPT_OK);
            ASSERT_EQ(rijndael_desc.setup(key, keyLength, 0, &sk), CRYPT_OK);
            uint8_t h[16], s[16], hd[16], sd[16];
            hw.ecb_encrypt(block, h, &hk);
            rijndael_desc.ecb_encrypt(block, s, &sk);
            ASSERT_EQ(toHex(h, 16), toHex(s, 16)) << "encrypt, key length " << keyLength;
            // Decryption gets the random block itself, not the ciphertext from above. The two
            // ciphers are thus compared on independent input, which a plain round trip would not
            // do.
            hw.ecb_decrypt(block, hd, &hk);
            rijndael_desc.ecb_decrypt(block, sd, &sk);
            ASSERT_EQ(toHex(hd, 16), toHex(sd, 16)) << "decrypt, key length " << keyLength;
        }
    }
}

// A key record copied elsewhere (LibTomCrypt's mode states hold it by value) keeps working.
TEST_F(CpuAesTest, KeyRecordIsCopyable) {
    if (!hasHardwareAes()) GTEST_SKIP() << "no AES instructions";
    const ltc_cipher_descriptor& hw = hardwareAesDescriptor();
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i);
    const auto plain = fromHex("00112233445566778899aabbccddeeff");
    // The 64 spare bytes leave room for the record behind either start offset, 8 or 24.
    std::vector<uint8_t> storage(sizeof(symmetric_key) + 64);
    for (int keyLength : {16, 24, 32}) {
        symmetric_key original;
        ASSERT_EQ(hw.setup(key, keyLength, 0, &original), CRYPT_OK);
        uint8_t expected[16];
        // The reference result is taken while the original is still intact, because it is
        // overwritten in the loop below.
        hw.ecb_encrypt(plain.data(), expected, &original);
        // When the buffer starts on a 16 byte boundary, both offsets put the copy 8 bytes past
        // one. Round keys found by rounding an address up, or loaded with an instruction that
        // needs alignment, would then fail in the copy.
        for (size_t offset : {size_t(8), size_t(24)}) {
            auto* copy = reinterpret_cast<symmetric_key*>(storage.data() + offset);
            std::memcpy(copy, &original, sizeof(symmetric_key));
            std::memset(&original, 0xEE, sizeof(original));  // nothing may point back into it
            uint8_t out[16], back[16];
            ASSERT_EQ(hw.ecb_encrypt(plain.data(), out, copy), CRYPT_OK);
            EXPECT_EQ(toHex(out, 16), toHex(expected, 16)) << keyLength << " at offset " << offset;
            ASSERT_EQ(hw.ecb_decrypt(out, back, copy), CRYPT_OK);
            EXPECT_EQ(toHex(back, 16), "00112233445566778899aabbccddeeff");
            // The original was filled with 0xEE, so it is restored from the copy for the next
            // offset.
            std::memcpy(&original, copy, sizeof(symmetric_key));
        }
    }
}

TEST_F(CpuAesTest, GarbageRecordIsRefusedNotRun) {
    if (!hasHardwareAes()) GTEST_SKIP() << "no AES instructions";
    symmetric_key skey;
    // These bytes stand for a record that setup never filled. A 32 bit round count read from them
    // would be 2139062143, and running that many rounds would read far past the key, so both
    // directions have to return an error.
    std::memset(&skey, 0x7f, sizeof(skey));
    uint8_t block[16] = {};
    EXPECT_EQ(hardwareAesDescriptor().ecb_encrypt(block, block, &skey), CRYPT_INVALID_ROUNDS);
    EXPECT_EQ(hardwareAesDescriptor().ecb_decrypt(block, block, &skey), CRYPT_INVALID_ROUNDS);
}

// Each field is hex text. Plain and cipher have the same length, and the tag is kept apart from
// them.
struct EaxCase {
    const char* key;
    const char* nonce;
    const char* header;
    const char* plain;
    const char* cipher;
    const char* tag;
};

// Published EAX examples (Bellare, Rogaway, Wagner), run through LibTomCrypt's EAX
// with whichever cipher is registered as "rijndael", for both choices.
TEST_F(CpuAesTest, EaxPublishedVectorsThroughRegisteredCipher) {
    const std::vector<EaxCase> cases = {
        {"233952DEE4D5ED5F9B9C6D6FF80FF478", "62EC67F9C3A4A407FCB2A8C49031A8B3", "6BFB914FD07EAE6B", "", "",
         "E037830E8389F27B025A2D6527E79D01"},
        {"91945D3F4DCBEE0BF45EF52255F095A4", "BECAF043B0A23D843194BA972C66DEBD", "FA3BFD4806EB53FA", "F7FB", "19DD",
         "5C4C9331049D0BDAB0277408F67967E5"},
        {"01F74AD64077F2E704C0F60ADA3DD523", "70C3DB4F0D26368400A10ED05D2BFF5E", "234A3463C1264AC6", "1A47CB4933",
         "D851D5BAE0", "3A59F238A23E39199DC9266626C40F80"},
        {"D07CF6CBB7F313BDDE66B727AFD3C5E8", "8408DFFF3C1A2B1292DC199E46B7D617", "33CCE2EABFF5A79D", "481C9E39B1",
         "632A9D131A", "D4C168A4225D8E1FF755939974A7BEDE"},
    };
    auto lower = [](std::string s) {
        // toHex writes lower case while the vectors are in upper case. The cast matters because
        // tolower is undefined for negative char values.
        for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    for (bool forceSoftware : {true, false}) {
        // The switch comes first because the registration reads the choice. The unforced pass runs
        // last.
        setForceSoftwareAes(forceSoftware);
        registerCryptoFacilities();
        // LibTomCrypt's EAX calls take the cipher by its table index, so the lookup decides which
        // implementation the vectors run through.
        const int idx = find_cipher("rijndael");
        ASSERT_GE(idx, 0);
        const bool hardware = usesHardwareAes();
        EXPECT_EQ(hardware, !forceSoftware && hasHardwareAes());
        for (const auto& c : cases) {
            const auto key = fromHex(c.key), nonce = fromHex(c.nonce), header = fromHex(c.header);
            auto data = fromHex(c.plain);
            uint8_t tag[16];
            unsigned long tagLen = sizeof(tag);
            uint8_t dummy = 0;
            // An empty vector may return a null data pointer. The dummy byte gives the library a
            // real address to go with the length 0.
            uint8_t* buf = data.empty() ? &dummy : data.data();
            ASSERT_EQ(
                eax_encrypt_authenticate_memory(idx, key.data(), key.size(), nonce.data(), nonce.size(), header.data(),
                                                header.size(), buf, data.size(), buf, tag, &tagLen),
                CRYPT_OK);
            // Encryption ran in place, so data now holds the ciphertext. The decryption below
            // turns the same buffer back into the plaintext.
            EXPECT_EQ(toHex(data.data(), data.size()), lower(c.cipher)) << c.key << " hw=" << hardware;
            EXPECT_EQ(toHex(tag, tagLen), lower(c.tag)) << c.key << " hw=" << hardware;
            // The return code only says that the call ran. Whether the tag matched is reported in
            // stat, so both are checked.
            int stat = 0;
            ASSERT_EQ(eax_decrypt_verify_memory(idx, key.data(), key.size(), nonce.data(), nonce.size(), header.data(),
                                                header.size(), buf, data.size(), buf, tag, tagLen, &stat),
                      CRYPT_OK);
            EXPECT_EQ(stat, 1);
            EXPECT_EQ(toHex(data.data(), data.size()), lower(c.plain));
            tag[0] ^= 1;
            eax_decrypt_verify_memory(idx, key.data(), key.size(), nonce.data(), nonce.size(), header.data(),
                                      header.size(), buf, data.size(), buf, tag, tagLen, &stat);
            EXPECT_EQ(stat, 0) << "a changed tag must not verify";
        }
    }
}

TEST_F(CpuAesTest, RepeatedRegistrationChangesNothing) {
    // SetUp has already registered once, so this is the slot that the later registrations have to
    // reuse.
    const int before = find_cipher("rijndael");
    CaptureSink sink;
    // The last value is false, so the checks after the loop see the unforced choice.
    for (bool force : {true, false, true, false}) {
        setForceSoftwareAes(force);
        EXPECT_EQ(registerCryptoFacilities(), 0);
    }
    for (const auto& l : sink.lines) ADD_FAILURE() << "unexpected log line: " << l.line;
    const int idx = find_cipher("rijndael");
    ASSERT_GE(idx, 0);
    EXPECT_EQ(idx, before);
    EXPECT_EQ(cipher_descriptor[idx].setup, selectedAesDescriptor().setup);
    // Comparing the setup pointers shows which implementation is in the slot, since the name is
    // the same for both.
    EXPECT_EQ(cipher_descriptor[idx].setup == hardwareAesDescriptor().setup, hasHardwareAes());
    int rijndaelEntries = 0;
    // The whole table is scanned because find_cipher stops at the first match and would hide a
    // second entry.
    for (int i = 0; i < TAB_SIZE; ++i)
        if (cipher_descriptor[i].name && std::string(cipher_descriptor[i].name) == "rijndael") ++rijndaelEntries;
    EXPECT_EQ(rijndaelEntries, 1);
    EXPECT_EQ(exits, 0);
}

// Records set up while the software path is forced are run by LibTomCrypt's cipher
// and stay valid after the switch changes, like hardware records do.
TEST_F(CpuAesTest, ForcedSoftwarePathAndSwitchingWithLiveKeys) {
    if (!hasHardwareAes()) GTEST_SKIP() << "no AES instructions";
    const ltc_cipher_descriptor& d = hardwareAesDescriptor();
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i);
    const auto plain = fromHex("00112233445566778899aabbccddeeff");
    const std::vector<Fips197Case> cases = {
        {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        setForceSoftwareAes(true);
        EXPECT_FALSE(usesHardwareAes());
        symmetric_key soft, hard;
        ASSERT_EQ(d.setup(key, c.keyLength, 0, &soft), CRYPT_OK);
        // The record itself tells which implementation made it. This is what lets a key outlive a
        // change of the switch.
        EXPECT_TRUE(isSoftwareKeyRecord(soft));
        EXPECT_EQ(d.test(), CRYPT_NOP) << "nothing hardware to test while forced";
        setForceSoftwareAes(false);
        EXPECT_TRUE(usesHardwareAes());
        ASSERT_EQ(d.setup(key, c.keyLength, 0, &hard), CRYPT_OK);
        EXPECT_FALSE(isSoftwareKeyRecord(hard));
        // Both records run while the switch is off. The software one would give a wrong block if
        // the descriptor followed the switch instead of the record.
        for (symmetric_key* k : {&soft, &hard}) {
            uint8_t out[16], back[16];
            ASSERT_EQ(d.ecb_encrypt(plain.data(), out, k), CRYPT_OK);
            EXPECT_EQ(toHex(out, 16), c.cipher) << c.keyLength << (k == &soft ? " software" : " hardware");
            ASSERT_EQ(d.ecb_decrypt(out, back, k), CRYPT_OK);
            EXPECT_EQ(toHex(back, 16), "00112233445566778899aabbccddeeff");
        }
    }
}

}  // namespace
