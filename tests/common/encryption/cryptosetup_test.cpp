// Runs in its own process: the first set-up call of a process is the one that
// chooses and announces the cipher.
#include "common/cryptosetup.h"

#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cpu_aes.h"
#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

namespace {

TEST(CryptoSetup, FirstCallRegistersAndAnnouncesLaterCallsAreSilent) {
    int exits = 0;
    setLogCriticalHandlerForTesting([&] { ++exits; });
    // Without this precondition the announcement below could already have been used up by an
    // earlier set-up, and the test would check a later call instead.
    ASSERT_LT(find_cipher("rijndael"), 0) << "nothing may register before the set-up in this process";
    {
        CaptureSink sink;
        EXPECT_EQ(registerCryptoFacilities(), 0);
        std::vector<std::string> messages;
        for (const auto& l : sink.lines) messages.push_back(l.msg);
        if (hasHardwareAes()) {
            // The ASSERT also guarantees that the first entry exists before its fields are read.
            ASSERT_EQ(messages, std::vector<std::string>{"Using hardware aes"});
            EXPECT_EQ(sink.lines[0].level, LogLevel_INFO);
            EXPECT_EQ(sink.lines[0].channel, "");
            EXPECT_EQ(sink.lines[0].id, 0u);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    const int idx = find_cipher("rijndael");
    ASSERT_GE(idx, 0);
    // The table holds a copy of the chosen descriptor. Comparing all its bytes covers the function
    // pointers as well as the name.
    EXPECT_EQ(std::memcmp(&cipher_descriptor[idx], &selectedAesDescriptor(), sizeof(ltc_cipher_descriptor)), 0);
    EXPECT_GE(find_hash("sha1"), 0);
    EXPECT_GE(find_hash("sha256"), 0);
    EXPECT_GE(find_prng("yarrow"), 0);
    // The public key functions calculate through ltc_mp, so it has to be set to the LibTomMath
    // provider.
    EXPECT_STREQ(ltc_mp.name, ltm_desc.name);
    {
        CaptureSink sink;
        EXPECT_EQ(registerCryptoFacilities(), 0);
        EXPECT_TRUE(sink.lines.empty());
    }
    // A generator started afterwards uses the registered cipher, not a second one.
    prng_state state;
    ASSERT_EQ(yarrow_start(&state), CRYPT_OK);
    yarrow_done(&state);
    int entries = 0;
    // Each slot is checked, because find_cipher would report only the first match.
    for (int i = 0; i < TAB_SIZE; ++i)
        if (cipher_descriptor[i].name && std::string(cipher_descriptor[i].name) == "rijndael") ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(exits, 0);
    // The handler refers to the local exits and must be removed before the test returns.
    setLogCriticalHandlerForTesting({});
}

}  // namespace
