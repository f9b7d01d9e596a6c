#include "common/version.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

namespace {

TEST(Version, Texts) {
    const std::string built = buildTimeString();
    EXPECT_TRUE(boost::regex_match(built, boost::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"))) << built;
    const std::string version = buildClientVersionString();
    EXPECT_NE(version.find(built), std::string::npos) << version;
    EXPECT_FALSE(getClientLibVersionText().empty());
    EXPECT_NE(getClientLibBuildNumber(), 0u);
    EXPECT_TRUE(boost::regex_match(getClientPlatformConstant(), boost::regex("[a-z]{14}")));
    // Servers count a client as Windows, Linux, Mac or OS X by this word.
    EXPECT_EQ(getClientPlatformText(), "Linux");
    EXPECT_TRUE(boost::regex_match(getClientVersionSignature(), boost::regex("[A-Za-z0-9+/]{86}==")));
}

struct DescrambleRow {
    const char* letters;
    const char* plain;
};

class PlatformDescramble : public ::testing::TestWithParam<DescrambleRow> {};

TEST_P(PlatformDescramble, LetterPairs) {
    EXPECT_EQ(descramblePlatformText(GetParam().letters), GetParam().plain) << GetParam().letters;
}

INSTANTIATE_TEST_SUITE_P(Rows, PlatformDescramble,
                         ::testing::Values(DescrambleRow{"bgdddecpccfkfk", "Linux"},
                                           // Only the letters before the first zero byte count.
                                           DescrambleRow{"bgdddecpccfkbg", "Linux"},
                                           DescrambleRow{"andddedodfcncjfk", "Windows"},
                                           DescrambleRow{"", ""},
                                           // An odd count or a letter above 'p' is no word.
                                           DescrambleRow{"bgd", ""}, DescrambleRow{"bgzz", ""},
                                           DescrambleRow{"BGDD", ""}));

}  // namespace
