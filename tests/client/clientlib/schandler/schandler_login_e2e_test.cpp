// Whole connections against the loopback voice server: the login with its
// status sequence, refusals, the ways a connection ends, two clients seeing
// each other, and a staged own-client edit settled by the server's answer.

#include <gtest/gtest.h>

#include "common/encryption/keymanager.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "common/time/timerthread.h"
#include "loopbackserver.h"
#include "schandlertesthelpers.h"

using schtest::EventRecorder;
using schtest::HandlerFixture;
using namespace vmx::loopback;

namespace {

using Events = std::vector<std::string>;

ChannelSpec channel(uint64_t cid, uint64_t cpid, const char* name, bool isDefault = false) {
    ChannelSpec c;
    c.cid = cid;
    c.cpid = cpid;
    c.name = name;
    c.isDefault = isDefault;
    return c;
}

ServerConfig smallServer() {
    ServerConfig cfg;
    cfg.runTimeMs = 60000;
    cfg.puzzleLevel = 20;
    cfg.channelListPackets = 2;
    cfg.channels = {channel(1, 0, "Lobby", true), channel(2, 0, "Games"), channel(3, 2, "Chess")};
    cfg.otherClients = {FakeClientSpec{40, 2, "Resident"}};
    cfg.firstClientId = 7;
    return cfg;
}

uint32_t start(HandlerFixture& f, uint16_t port, const std::string& nickname) {
    return f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", port, nickname,
                                      "", "", "", "hw-1", nullptr);
}

// Events of a login, without the ones that only describe what it carried.
// What the server shows at login, the own client included, comes into view
// through the subscriptions (the subscription event), not as clients
// connecting.
Events loginEvents(const EventRecorder& rec) {
    Events out;
    for (const auto& e : rec.events())
        if (e.rfind("status", 0) == 0 || e.rfind("protocol", 0) == 0 || e.rfind("newchannel", 0) == 0 ||
            e.rfind("move", 0) == 0 || e.rfind("subscription", 0) == 0 || e.rfind("error", 0) == 0)
            out.push_back(e);
    return out;
}

TEST(LoginEndToEnd, ACleanLoginRaisesTheStatusSequence) {
    LoopbackServer srv(smallServer());
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec, 3);
    ASSERT_EQ(start(f, srv.port(), "Alice"), 0u);
    ASSERT_TRUE(rec.waitFor("status 3 4 0")) << ::testing::PrintToString(rec.events());
    EXPECT_EQ(loginEvents(rec),
              (Events{"status 3 1 0", "status 3 2 0", "protocol 3 6", "newchannel 3 1 0", "newchannel 3 2 0",
                      "status 3 3 0", "newchannel 3 3 2", "subscription 3 7 0 1 0", "subscription 3 40 0 2 0",
                      "status 3 4 0"}));
    // what the login told the server and what the server told the handler
    auto init = srv.awaitCommand("clientinit");
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->get("client_nickname"), std::optional<std::string>("Alice"));
    EXPECT_EQ(init->get("hwid"), std::optional<std::string>("hw-1"));
    EXPECT_EQ(f.handler->getClientID(), 7);
    uint64_t channel = 0;
    EXPECT_EQ(f.handler->getChannelOfClient(7, channel), 0u);
    EXPECT_EQ(channel, 1u);
    EXPECT_EQ(f.handler->getServerBuildForTesting(), 1500000000u);
    std::string name;
    EXPECT_EQ(f.handler->getServerVariableAsString(virtualserver_name, name), 0u);
    EXPECT_EQ(name, "Loopback Server");
    // a second start while connected is refused and raises nothing
    const size_t before = rec.events().size();
    EXPECT_EQ(start(f, srv.port(), "Again"), 0x0705u);
    EXPECT_EQ(rec.events().size(), before);
}

TEST(LoginEndToEnd, ARefusedLoginReportsTheErrorThenDisconnects) {
    for (auto refusal : std::vector<std::pair<uint32_t, std::string>>{
             {0x0201, "nickname is already in use"}, {0x0404, "invalid server password"},
             {0x0300, "invalid channelID"}, {0x020a, "client version outdated, please update"},
             {0x0207, "could not validate client identity"}, {0x0d01, "connection failed, you are banned"},
             {0x0a08, "insufficient client permissions"}}) {
        ServerConfig cfg = smallServer();
        cfg.refuseLogin = refusal;
        LoopbackServer srv(cfg);
        srv.start();
        EventRecorder rec;
        HandlerFixture f(rec);
        ASSERT_EQ(start(f, srv.port(), "Bob"), 0u);
        ASSERT_TRUE(rec.waitFor("status 1 0 0")) << refusal.second;
        EXPECT_EQ(loginEvents(rec), (Events{"status 1 1 0",
                                            "error 1 " + refusal.second + " " + std::to_string(refusal.first) +
                                                " (null) (null)",
                                            "status 1 0 0"}));
    }
}

// A server that refuses the client's protocol version already in the first
// init step: the transport's error report ends the login with its code.
TEST(LoginEndToEnd, ATooOldProtocolVersionEndsTheLoginWithItsCode) {
    ServerConfig cfg = smallServer();
    cfg.minInitVersion = 0xFFFFFFF0u;
    LoopbackServer srv(cfg);
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec);
    ASSERT_EQ(start(f, srv.port(), "Old"), 0u);
    ASSERT_TRUE(rec.waitFor("status 1 0 522")) << ::testing::PrintToString(rec.events());
    EXPECT_EQ(loginEvents(rec), (Events{"status 1 1 0", "status 1 0 522"}));
    EXPECT_FALSE(srv.awaitCommand("clientinit", 0, 1, 200).has_value());
}

TEST(LoginEndToEnd, UnresolvableAddressAndOversizedInitAreRefusedAtOnce) {
    EventRecorder rec;
    HandlerFixture f(rec);
    EXPECT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "no.such.host.invalid",
                                         9987, "N", "", "", "", "", nullptr),
              0x0706u);
    const std::string longHost(200, 'h');
    EXPECT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, longHost + ".example",
                                         9987, "N", "", "", "", "", nullptr),
              0x0605u);
    int32_t status = -1;
    f.handler->getConnectionStatus(status);
    EXPECT_EQ(status, STATUS_DISCONNECTED);
    for (const auto& e : rec.events()) EXPECT_NE(e.rfind("status", 0), 0u) << e;
}

// The server's own login checks: the handler must send what they check
// (the hashed server password, the build, the default channel path) and
// report each refusal with its error, then status 0.
struct RuleCase {
    const char* what;
    void (*rules)(LoginRules&);
    const char* nickname;
    const char* defaultChannel;
    const char* serverPassword;
    uint32_t errorId;        // 0: the login completes
    const char* errorText;   // the refusal's message
    uint64_t ownChannel;     // where a completed login puts the own client
};

class LoginRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LoginRule, IsMetOrRefusedWithItsError) {
    const RuleCase& c = GetParam();
    ServerConfig cfg = smallServer();
    c.rules(cfg.loginRules);
    LoopbackServer srv(cfg);
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec);
    ASSERT_EQ(f.handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", srv.port(),
                                         c.nickname, c.defaultChannel, "", c.serverPassword, "hw-1", nullptr),
              0u);
    if (c.errorId == 0) {
        ASSERT_TRUE(rec.waitFor("status 1 4 0")) << c.what << ::testing::PrintToString(rec.events());
        uint64_t channel = 0;
        EXPECT_EQ(f.handler->getChannelOfClient(f.handler->getClientID(), channel), 0u);
        EXPECT_EQ(channel, c.ownChannel) << c.what;
        return;
    }
    ASSERT_TRUE(rec.waitFor("status 1 0 0")) << c.what << ::testing::PrintToString(rec.events());
    const Events seen = loginEvents(rec);
    ASSERT_EQ(seen.size(), 3u) << c.what << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "status 1 1 0") << c.what;
    EXPECT_EQ(seen[1].rfind("error 1 " + std::string(c.errorText) + " " + std::to_string(c.errorId) + " ", 0), 0u)
        << c.what << ": " << seen[1];
    EXPECT_EQ(seen[2], "status 1 0 0") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRule,
    ::testing::Values(
        RuleCase{"right server password", [](LoginRules& r) { r.serverPassword = "secret"; }, "Eve", "", "secret", 0,
                 "", 1},
        RuleCase{"wrong server password", [](LoginRules& r) { r.serverPassword = "secret"; }, "Eve", "", "guess",
                 0x0404, "invalid server password", 0},
        RuleCase{"security level too low", [](LoginRules& r) { r.minSecurityLevel = 60; }, "Eve", "", "", 0x0207,
                 "could not validate client identity", 0},
        RuleCase{"client build too old", [](LoginRules& r) { r.minClientBuild = 99999999999ull; }, "Eve", "", "",
                 0x020a, "client version outdated, please update", 0},
        RuleCase{"nickname already in use", [](LoginRules&) {}, "Resident", "", "", 0x0201,
                 "nickname is already in use", 0},
        RuleCase{"unknown default channel", [](LoginRules& r) { r.refuseUnknownDefaultChannel = true; }, "Eve",
                 "Nowhere", "", 0x0300, "invalid channelID", 0},
        RuleCase{"known default channel", [](LoginRules& r) { r.refuseUnknownDefaultChannel = true; }, "Eve",
                 "Games", "", 0, "", 2}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

struct EndCase {
    const char* what;
    int reasonId;        // -1: the client asks to leave; -2: the transport loses the server
    const char* event;   // the event that names the reason (prefix)
    const char* status;  // the final status event
};

class ConnectionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ConnectionEnd, GivesTheReason) {
    const EndCase& c = GetParam();
    LoopbackServer srv(smallServer());
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec, 2);
    ASSERT_EQ(start(f, srv.port(), "Carol"), 0u);
    ASSERT_TRUE(rec.waitFor("status 2 4 0"));
    if (c.reasonId == -1) {
        EXPECT_EQ(f.handler->stopConnection("good night"), 0u);
    } else if (c.reasonId == -2) {
        f.inject("dummy_connectionlost");
    } else {
        ASSERT_TRUE(srv.removeClient(0, c.reasonId, "reason text", 60));
    }
    ASSERT_TRUE(rec.waitFor(c.status)) << c.what;
    if (*c.event) {
        EXPECT_FALSE(rec.eventsStartingWith(c.event).empty()) << c.what;
    }
    EXPECT_EQ(rec.events().back(), c.status) << c.what;
    EXPECT_EQ(f.handler->getClientID(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionEnd,
    ::testing::Values(EndCase{"disconnect", -1, "move 2 7 1 0 2 good night", "status 2 0 0"},
                      EndCase{"kick", 5, "kickserver 2 7 1 0 2", "status 2 0 0"},
                      EndCase{"ban", 6, "ban 2 7 1 0 2", "status 2 0 0"},
                      EndCase{"time-out", 3, "timeout 2 7 1 0 2", "status 2 0 1793"},
                      EndCase{"server stop", 11, "serverstop 2 reason text", "status 2 0 1026"},
                      EndCase{"connection lost", -2, "", "status 2 0 1793"}));

TEST(LoginEndToEnd, TwoClientsSeeEachOther) {
    LoopbackServer srv(smallServer());
    srv.start();
    EventRecorder rec;  // both handlers report into it, told apart by their ids
    HandlerFixture a(rec, 1);
    ASSERT_EQ(start(a, srv.port(), "Anna"), 0u);
    ASSERT_TRUE(rec.waitFor("status 1 4 0"));
    HandlerFixture b(rec, 2);
    ASSERT_EQ(start(b, srv.port(), "Ben"), 0u);
    ASSERT_TRUE(rec.waitFor("status 2 4 0"));
    const uint16_t anna = a.handler->getClientID();
    const uint16_t ben = b.handler->getClientID();
    ASSERT_NE(anna, ben);
    // the newcomer enters the first client's view
    EXPECT_TRUE(rec.waitFor("move 1 " + std::to_string(ben) + " 0 1 0 "));

    CommandBuilder move("clientmove");
    move.addUInt64("cid", 2);
    move.addUShort("clid", anna);
    ASSERT_EQ(a.handler->sendCommand(move, "mv", nullptr, false, false), 0u);
    EXPECT_TRUE(rec.waitFor("move 2 " + std::to_string(anna) + " 1 2 1 "));
    uint64_t channel = 0;
    EXPECT_EQ(b.handler->getChannelOfClient(anna, channel), 0u);
    EXPECT_EQ(channel, 2u);

    CommandBuilder text("sendtextmessage");
    text.addUShort("targetmode", 3);
    text.add("msg", "hello all");
    ASSERT_EQ(b.handler->sendCommand(text, nullptr, nullptr, false, false), 0u);
    EXPECT_TRUE(rec.waitForPrefix("text 1 3 0 " + std::to_string(ben) + " Ben "));

    CommandBuilder poke("clientpoke");
    poke.addUShort("clid", ben);
    poke.add("msg", "wake up");
    ASSERT_EQ(a.handler->sendCommand(poke, nullptr, nullptr, false, false), 0u);
    EXPECT_TRUE(rec.waitForPrefix("poke 2 " + std::to_string(anna) + " Anna "));

    ASSERT_EQ(b.handler->setClientSelfVariableAsString(client_nickname, "Benjamin"), 0u);
    ASSERT_EQ(b.handler->flushClientSelfUpdates("nick"), 0u);
    EXPECT_TRUE(rec.waitForPrefix("updateclient 1 " + std::to_string(ben) + " "));
    EXPECT_TRUE(rec.waitFor("error 2 ok 0 nick (null)"));
    // The answer to Ben and the news to Anna travel on two connections, so
    // Ben's answer says nothing about when Anna's handler has the news.
    std::string nick;
    EXPECT_TRUE(rec.waitUntil([&]() {
        return a.handler->getClientVariableAsString(ben, client_nickname, nick) == 0 && nick == "Benjamin";
    })) << nick;
    // the server's answer settled the update
    EXPECT_EQ(b.handler->getPendingClientUpdateCountForTesting(), 0u);
    EXPECT_EQ(b.handler->getConfirmedClientVariableForTesting(client_nickname), "Benjamin");

    ASSERT_EQ(a.handler->setChannelVariableAsString(0, channel_name, "Made By Anna"), 0u);
    ASSERT_EQ(a.handler->flushChannelCreation(0, nullptr, false), 0u);
    EXPECT_TRUE(rec.waitForPrefix("channelcreated 2 "));
    std::vector<uint64_t> channels;
    EXPECT_EQ(b.handler->getChannelList(channels), 0u);
    EXPECT_EQ(channels.size(), 4u);
}

TEST(Lifetime, DroppingTheLastReferenceInsideACallbackIsSafe) {
    // The status callback of the established login drops the test's last
    // reference while the transport thread is inside the handler.
    static std::shared_ptr<ServerConnectionHandler>* s_owner = nullptr;
    static std::atomic<bool> s_dropped{false};
    LoopbackServer srv(smallServer());
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec, 9);
    s_owner = &f.handler;
    rec.events1.onConnectStatusChangeEvent = [](uint64, int status, unsigned) {
        if (status == STATUS_CONNECTION_ESTABLISHED && s_owner) {
            s_owner->reset();
            s_dropped = true;
            if (EventRecorder* r = schtest::currentRecorder()) r->add("dropped");
        }
    };
    std::weak_ptr<ServerConnectionHandler> watch = f.handler;
    ASSERT_EQ(start(f, srv.port(), "Dana"), 0u);
    // Waits for the callback itself: nothing on the server's side changes
    // when the client drops its handler.
    ASSERT_TRUE(rec.waitFor("dropped"));
    EXPECT_TRUE(s_dropped.load());
    ServerConnectionHandler::waitForDeferredDestruction();
    EXPECT_TRUE(watch.expired());
    s_owner = nullptr;
}

}  // namespace

namespace {

// A server of 10,000 channels that sends its whole channel list as one
// command at login: more than a client takes as a compressed fragmented
// command, so the server has to send it some other way the client accepts.
ServerConfig bigListServer() {
    ServerConfig cfg = smallServer();
    cfg.channelListPackets = 1;
    cfg.channels.clear();
    cfg.otherClients.clear();
    for (uint64_t cid = 1; cid <= 10000; ++cid) {
        ChannelSpec c = channel(cid, 0, "", cid == 1);
        c.name = "Channel " + std::to_string(cid);
        cfg.channels.push_back(c);
    }
    return cfg;
}

TEST(LoginEndToEnd, AChannelListOfTenThousandChannelsInOneCommandCompletesTheLogin) {
    LoopbackServer srv(bigListServer());
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec, 4);
    ASSERT_EQ(start(f, srv.port(), "Mia"), 0u);
    ASSERT_TRUE(rec.waitFor("status 4 4 0")) << ::testing::PrintToString(loginEvents(rec));
    std::vector<uint64_t> channels;
    EXPECT_EQ(f.handler->getChannelList(channels), 0u);
    EXPECT_EQ(channels.size(), 10000u);
    uint64_t own = 0;
    EXPECT_EQ(f.handler->getChannelOfClient(7, own), 0u);
    EXPECT_EQ(own, 1u);
    // The list really was past the 1 MiB a compressed command may expand to.
    size_t commandBytes = 0;
    for (const auto& r : srv.records())
        if (r.dir == Direction::ToClient && r.type == 2 && !r.dropped) commandBytes += r.plain.size();
    EXPECT_GT(commandBytes, size_t(1048576));
}

TEST(LoginEndToEnd, AChannelListTheClientDropsForItsSizeEndsTheLoginWithAnError) {
    // The same list compressed: past what the client expands, so it is
    // dropped; the login must end with an error instead of waiting.
    ServerConfig cfg = bigListServer();
    cfg.faults.compressPastClientLimit = true;
    LoopbackServer srv(cfg);
    srv.start();
    EventRecorder rec;
    HandlerFixture f(rec, 5);
    ASSERT_EQ(start(f, srv.port(), "Noa"), 0u);
    ASSERT_TRUE(rec.waitForPrefix("status 5 0 ")) << ::testing::PrintToString(loginEvents(rec));
    for (const auto& e : loginEvents(rec)) {
        EXPECT_NE(e, "status 5 4 0");
        EXPECT_NE(e, "status 5 0 0");  // ended with an error code, not as a clean stop
        EXPECT_NE(e.rfind("newchannel", 0), 0u) << e;
    }
}

}  // namespace
