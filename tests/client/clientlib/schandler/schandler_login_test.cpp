// The client's side of the login as command texts: what `clientinitiv` and
// `clientinit` carry, and how `initserver` is read. No server is needed: the
// server's answers are injected and the sent texts captured.

#include <gtest/gtest.h>

#include "common/commandtext.h"
#include "common/connection.h"
#include "common/common_crypt_functions.h"
#include "common/encryption/keymanager.h"
#include "common/log/log.h"
#include "common/packethandler.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "schandlertesthelpers.h"
#include "tests/common/modeltest/logcapture.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;

namespace {

// Hands back one value of a command text in plain form, so callers escape it again before they
// build another command from it. The parse result in ok is not looked at: a text that does not
// parse shows up only in the value the caller compares.
std::string param(const std::string& text, const char* key) {
    bool ok = false;
    ParameterParser p(text, ok);
    return paramTextAsString(p, key);
}

// Lists the parameter names in the order they stand in the text, so a comparison with a fixed list
// checks the order as well as the set. Index 0 is passed over because it holds the command's own
// name; a text with nothing but a command gives an empty list.
std::vector<std::string> keysOf(const std::string& text) {
    bool ok = false;
    ParameterParser p(text, ok);
    std::vector<std::string> keys;
    for (uint64_t i = 1; i < p.getParamCount(); ++i) keys.push_back(p.getParamNameByIndex(i));
    return keys;
}

// An address given to startConnection and the value `ip` must then carry. An empty sentIp means
// the address is withheld, not that the key is missing.
struct IpCase {
    const char* address;
    const char* sentIp;
};

class ClientInitivAddress : public ::testing::TestWithParam<IpCase> {};

TEST_P(ClientInitivAddress, OnlyTheFirstPrivateRangesAreLeftOut) {
    EventRecorder rec;
    HandlerFixture f(rec);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, GetParam().address, 9,
                                         "Nick", "", "", "", "", nullptr),
              0u);
    ASSERT_EQ(f.sent().size(), 1u);
    const std::string initiv = f.sent()[0];
    // The same three keys are expected in every case: a withheld address leaves `ip` in place with
    // an empty value.
    EXPECT_EQ(keysOf(initiv), (std::vector<std::string>{"alpha", "omega", "ip"}));
    EXPECT_EQ(param(initiv, "ip"), GetParam().sentIp);
    // Sixteen characters is also the base64 length of the ten beta bytes used further down: 10
    // bytes fill four groups of four characters.
    EXPECT_EQ(param(initiv, "alpha").size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientInitivAddress,
                         ::testing::Values(IpCase{"127.0.0.1", ""}, IpCase{"10.1.2.3", ""},
                                           IpCase{"192.168.7.7", ""}, IpCase{"172.16.0.1", "172.16.0.1"},
                                           IpCase{"110.1.1.1", "110.1.1.1"}, IpCase{"127.0.0.2", "127.0.0.2"},
                                           IpCase{"localhost", "localhost"}));

TEST(Login, StartReportsTheOwnValuesThatChangedThenConnecting) {
    EventRecorder rec;
    HandlerFixture f(rec, 2);
    auto identity = KeyManager::createKeyPair(*getThreadPrng());
    // Taken before the call below, because the identity is moved into the handler and the pointer
    // is empty afterwards.
    const std::string uid = sha1Base64(identity->getPublicKey());
    ASSERT_EQ(f.handler->startConnection(std::move(identity), 12, "127.0.0.1", 9, "Nick", "Lobby", "", "pw", "hw",
                                         "meta"),
              0u);
    // A "self" line reads handler id, property number, old value, new value; the two spaces in a
    // row enclose an empty old value. The 12 before Lobby is a property number and has nothing to
    // do with the key offset 12 passed in.
    EXPECT_EQ(rec.events(), (std::vector<std::string>{"self 2 1  Nick", "self 2 12  Lobby", "self 2 0  " + uid,
                                                      "self 2 15  meta", "status 2 1 0"}));
    std::string value;
    // The password and the key offset raise no event, so they are read back from the own client.
    // The password is held as its hash, never as the text "pw".
    f.handler->getClientSelfVariableAsString(client_server_password, value);
    EXPECT_EQ(value, sha1Base64("pw"));
    f.handler->getClientSelfVariableAsString(client_key_offset, value);
    EXPECT_EQ(value, "12");
}

TEST(Login, TheServersAnswerLeadsToClientInitWithTheLoginProperties) {
    EventRecorder rec;
    HandlerFixture f(rec, 3);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", 9, "Nick", "",
                                         "", "", "hw-9", nullptr),
              0u);
    const std::string alpha = param(f.sent().at(0), "alpha");
    auto server = KeyManager::createKeyPair(*getThreadPrng());
    uint8_t beta[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // a wrong alpha is refused and ends the login
    {
        EventRecorder other;
        // This handler has sent an alpha of its own, so the one from f does not match it. While
        // the block lasts, `other` is the recorder all callbacks write to; its end makes rec
        // current again, which the checks after it need.
        HandlerFixture g(other, 4);
        ASSERT_EQ(g.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", 9, "N",
                                             "", "", "", "", nullptr),
                  0u);
        g.inject("initivexpand alpha=" + escapeCommandText(alpha) + " beta=" +
                 escapeCommandText(base64Encode(beta, 10)) + " omega=" + escapeCommandText(server->getPublicKey()));
        EXPECT_EQ(other.events().back(), "status 4 0 1793");
    }
    f.inject("initivexpand alpha=" + escapeCommandText(alpha) + " beta=" + escapeCommandText(base64Encode(beta, 10)) +
             " omega=" + escapeCommandText(server->getPublicKey()));
    // Entry 0 is clientinitiv, so the answer is entry 1. A refusal would send nothing and show as
    // a status event, hence the events in the failure message.
    ASSERT_EQ(f.sent().size(), 2u) << ::testing::PrintToString(rec.events());
    const std::string init = f.sent()[1];
    // Parameters without a value keep their key, so this list does not depend on which arguments
    // of startConnection were empty.
    EXPECT_EQ(keysOf(init), (std::vector<std::string>{"client_nickname", "client_version", "client_platform",
                                                      "client_default_channel", "client_default_channel_password",
                                                      "client_server_password", "client_meta_data",
                                                      "client_version_sign", "client_key_offset", "hwid"}));
    EXPECT_EQ(init.rfind("clientinit client_nickname=Nick ", 0), 0u);
    EXPECT_EQ(param(init, "hwid"), "hw-9");
    // An empty password is sent empty and not as the hash of an empty text.
    EXPECT_EQ(param(init, "client_server_password"), "");
    // an answer after initserver is refused (a repeat before it: see below)
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("initivexpand alpha=x beta=y omega=z");
    // The error is 1 here and 1793 for an alpha that does not match, so the two refusals can be
    // told apart.
    EXPECT_EQ(rec.events().back(), "status 3 0 1");
}

// Taking beta as a reference to an array of ten makes another length a compile error, which keeps
// the fixed 10 given to base64Encode right.
std::string initivexpandText(const std::string& alpha, const uint8_t (&beta)[10], const std::string& omega) {
    return "initivexpand alpha=" + escapeCommandText(alpha) + " beta=" + escapeCommandText(base64Encode(beta, 10)) +
           " omega=" + escapeCommandText(omega);
}

// The key is agreed once per connection; an initivexpand that comes again
// before initserver (its clientinit lost or late) is answered again with the
// same clientinit. One with other content cannot belong to the keys in use.
TEST(Login, ARepeatedInitivexpandBeforeInitserverIsAnsweredAgainOnlyWithTheSameContent) {
    EventRecorder rec;
    HandlerFixture f(rec, 6);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", 9, "Nick", "",
                                         "", "", "hw-6", nullptr),
              0u);
    const std::string alpha = param(f.sent().at(0), "alpha");
    const std::string omega = KeyManager::createKeyPair(*getThreadPrng())->getPublicKey();
    const uint8_t beta[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t otherBeta[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    f.inject(initivexpandText(alpha, beta, omega));
    ASSERT_EQ(f.sent().size(), 2u) << ::testing::PrintToString(rec.events());
    const std::string init = f.sent()[1];
    const std::vector<std::string> eventsAfterFirst = rec.events();

    // Started after the first answer, so it holds only lines logged for the two repeats that
    // follow.
    LogCapture log;
    f.inject(initivexpandText(alpha, beta, omega));
    ASSERT_EQ(f.sent().size(), 3u) << ::testing::PrintToString(rec.events());
    EXPECT_EQ(f.sent()[2], init);
    EXPECT_EQ(rec.events(), eventsAfterFirst);  // still connecting, nothing reported
    auto connection = f.handler->getPacketHandlerForTesting()->getConnection();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->isCryptoInitComplete());
    // Larger level values are less severe: the loop rules out ERROR and anything graver for a
    // repeat with the same content.
    for (const auto& line : log.lines()) EXPECT_GT(line.level, LogLevel_ERROR) << line.message;

    // Only beta differs, so comparing alpha or omega alone would not notice the change. Nothing
    // more is sent, the count stays at 3, and the login ends.
    f.inject(initivexpandText(alpha, otherBeta, omega));
    EXPECT_EQ(f.sent().size(), 3u);
    EXPECT_EQ(rec.events().back(), "status 6 0 1793");
    EXPECT_EQ(log.count("Received invalid response from server: initivexpand again with other content",
                        LogLevel_ERROR, "SCHandler"),
              1u);
}

// A version text as the server sends it and the build number expected from it; UINT64_MAX stands
// for no number found.
struct BuildCase {
    const char* version;
    uint64_t build;
};

class InitserverBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(InitserverBuild, IsReadTwoCharactersPastTheColon) {
    EventRecorder rec;
    HandlerFixture f(rec, 5);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", 9, "Nick", "",
                                         "", "", "", nullptr),
              0u);
    // without the key agreement the transport's connection exists but holds no server key
    f.inject(std::string("initserver virtualserver_name=Srv virtualserver_version=") +
             escapeCommandText(GetParam().version) + " acn=Accepted aclid=9 pv=6 client_talk_power=25");
    EXPECT_EQ(f.handler->getServerBuildForTesting(), GetParam().build);
    // The id comes from aclid, and the name in acn replaces the "Nick" asked for at the start.
    EXPECT_EQ(f.handler->getClientID(), 9);
    std::string nick;
    f.handler->getClientSelfVariableAsString(client_nickname, nick);
    EXPECT_EQ(nick, "Accepted");
    int32_t talkPower = 0;
    f.handler->getClientSelfVariableAsInt(client_talk_power, talkPower);
    EXPECT_EQ(talkPower, 25);
    // The prefix leaves the error field open, and the new status must be reported exactly once.
    // The protocol version from pv comes after it, as the last event.
    const auto events = rec.eventsStartingWith("status 5 2");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(rec.events().back(), "protocol 5 6");
}

// In "3.0.0 [Build: 14782]" two characters past the colon is the 1, and reading ends at the
// bracket. "x123" has no colon: a search result of npos plus 2 wraps round to index 1, which is
// where 123 begins.
INSTANTIATE_TEST_SUITE_P(Cases, InitserverBuild,
                         ::testing::Values(BuildCase{"3.0.0 [Build: 1500000000]", 1500000000u},
                                           BuildCase{"3.0.0 [Build: 14782]", 14782u},
                                           BuildCase{"3.0.0 [Build: abc]", UINT64_MAX},
                                           BuildCase{"x123", 123u}, BuildCase{"", UINT64_MAX}));

// A server that hands out client id 0 (aclid=0) reaches the transport's
// check of the id: it is reported at ERROR and refused, and the process goes on.
TEST(Login, InitserverWithClientIdZeroIsReportedAndRefusedByTheTransport) {
    EventRecorder rec;
    HandlerFixture f(rec, 5);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", 9, "Nick", "",
                                         "", "", "", nullptr),
              0u);
    LogCapture log;
    f.inject("initserver acn=A aclid=0 pv=6 client_talk_power=1");
    // Stops after the file name and colon, so the check's line number may change. The quoted
    // condition must match the one in connection.cpp letter for letter.
    const std::string head = "Assertion \"m_iClientID == 0 && clientID != 0\" failed at common/connection.cpp:";
    size_t reported = 0;
    for (const auto& line : log.lines()) {
        if (line.message.rfind(head, 0) != 0) continue;
        ++reported;
        EXPECT_EQ(line.level, LogLevel_ERROR);
        EXPECT_EQ(line.channel, "Connection");
    }
    EXPECT_EQ(reported, 1u);
    auto connection = f.handler->getPacketHandlerForTesting()->getConnection();
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->hasClientID());
}

TEST(Login, InitserverOutOfStateIsIgnored) {
    EventRecorder rec;
    HandlerFixture f(rec);
    f.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    f.inject("initserver acn=A aclid=9 pv=6 client_talk_power=1");
    // The list stays empty only because setConnectStatusForTesting itself raises no event. The id
    // below is still 0 although the text carried aclid=9.
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(f.handler->getClientID(), 0);
}

}  // namespace
