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
    EXPECT_TRUE(boost::regex_match(getClientPlatformText(), boost::regex("[a-z]{14}")));
    EXPECT_TRUE(boost::regex_match(getClientVersionSignature(), boost::regex("[A-Za-z0-9+/]{86}==")));
}

}  // namespace
