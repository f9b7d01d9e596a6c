#include "common/version.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <fstream>
#include <iterator>
#include <string>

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

// The build date and time are stored scrambled like the version pieces: the
// compiler's plain texts ("Mmm dd yyyy", "hh:mm:ss") are not in the program.
TEST(Version, BuildDateAndTimeAreNotStoredAsPlainText) {
    const std::string built = buildTimeString();  // YYYY-MM-DD HH:MM:SS
    ASSERT_EQ(built.size(), 19u);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = std::stoi(built.substr(5, 2));
    ASSERT_TRUE(month >= 1 && month <= 12);
    std::string day = built.substr(8, 2);
    if (day[0] == '0') day[0] = ' ';
    const std::string date = std::string(months[month - 1]) + " " + day + " " + built.substr(0, 4);
    const std::string time = built.substr(11, 8);
    std::ifstream exe("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(exe);
    const std::string image((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
    EXPECT_EQ(image.find(date), std::string::npos) << date;
    EXPECT_EQ(image.find(time), std::string::npos) << time;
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
