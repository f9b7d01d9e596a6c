// Property numbers by name and the server's transfer id, through the
// public header and the shared library as plug-ins reach them.

#include <gtest/gtest.h>

#include <vmxclient/vmxclient.h>

#include <string>

namespace {

using Lookup = unsigned int (*)(const char*, uint64*);

// One row per object kind. The label becomes the test name's suffix through the lambda at the end,
// so it must be unique and hold only letters, digits or underscores.
struct NameCase {
    const char* label;
    Lookup lookup;
    Lookup sibling;  // the library's own look-up of the same kind
    const char* knownName;
    // A name that another kind knows and this one must not, as channel_name is for the client row.
    const char* otherKindName;
};

class PluginSlotNames : public ::testing::TestWithParam<NameCase> {
protected:
    // Runs after a failed ASSERT too, so an initialised library is not carried into the next test,
    // which may expect 0x0709 from an uninitialised one.
    void TearDown() override { vmxclient_destroyClientLib(); }
};

TEST_P(PluginSlotNames, RefusedBeforeTheLibraryIsInitialised) {
    uint64 number = 77;
    EXPECT_EQ(GetParam().lookup(GetParam().knownName, &number), 0x0709u);
}

TEST_P(PluginSlotNames, KnownNameGivesItsPropertyNumberUnknownNameGives0x604) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    // The two start values differ, so if neither look-up wrote its output, 77 against 99 would
    // fail the comparison below.
    uint64 number = 77;
    uint64 expected = 99;
    ASSERT_EQ(GetParam().sibling(GetParam().knownName, &expected), 0u);
    EXPECT_EQ(GetParam().lookup(GetParam().knownName, &number), 0u);
    EXPECT_EQ(number, expected);
    EXPECT_EQ(GetParam().lookup("no_such_property", &number), 0x0604u);
    // Names are per object kind: another kind's name is unknown here.
    EXPECT_EQ(GetParam().lookup(GetParam().otherKindName, &number), 0x0604u);
    EXPECT_EQ(GetParam().lookup("", &number), 0x0604u);
}

TEST_P(PluginSlotNames, NullArgumentsAreRefused) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 number = 0;
    EXPECT_NE(GetParam().lookup(nullptr, &number), 0u);
    EXPECT_NE(GetParam().lookup(GetParam().knownName, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PluginSlotNames,
    ::testing::Values(NameCase{"client", &vmxclient_getClientVariableIDByName, &vmxclient_getClientPropertyNumberByName,
                               "client_nickname", "channel_name"},
                      NameCase{"channel", &vmxclient_getChannelVariableIDByName,
                               &vmxclient_getChannelPropertyNumberByName, "channel_name", "client_nickname"},
                      NameCase{"server", &vmxclient_getServerVariableIDByName, &vmxclient_getServerPropertyNumberByName,
                               "virtualserver_name", "channel_name"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// The parameterised tests compare two look-ups with each other, so both could shift together
// unnoticed; this one pins an actual number. It has no fixture and must destroy the library
// itself.
TEST(PluginSlotNumbers, TheNicknameIsClientPropertyOne) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 number = 0;
    EXPECT_EQ(vmxclient_getClientVariableIDByName("client_nickname", &number), 0u);
    EXPECT_EQ(number, 1u);
    vmxclient_destroyClientLib();
}

TEST(PluginSlotTransfers, ServerTransferIdOfAnUnknownTransferFailsLikeItsSiblings) {
    anyID id = 5;
    EXPECT_EQ(vmxclient_getServerTransferID(1, &id), 0x0709u);
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    EXPECT_EQ(vmxclient_getServerTransferID(1, nullptr), 0x0602u);
    uint64 size = 0;
    // The expected code comes from a sibling call on the same unknown transfer. It is checked to
    // be non-zero first, or two calls that both wrongly succeed would compare equal.
    const unsigned int sibling = vmxclient_getTransferFileSize(1, &size);
    EXPECT_NE(sibling, 0u);
    id = 5;
    EXPECT_EQ(vmxclient_getServerTransferID(1, &id), sibling);
    EXPECT_EQ(id, 5u);  // untouched on failure
    vmxclient_destroyClientLib();
}

}  // namespace
