// The project's transport against the loopback server on 127.0.0.1: the
// handshake with its puzzle, key agreement, commands both ways, delivery
// under loss, pings, every time-out path and hostile server input. The
// client's tick is a fake clock, so the 5, 10, 18 and 29 second rules run
// in a fraction of a second.
#include "clientdriver.h"
#include "loopbackserver.h"
#include "servercompression.h"

#include "common/connection.h"
#include "common/transportconstants.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;
using vmx::loopback::test::ClientDriver;

namespace {

struct E2E : ::testing::Test {
    FakeTickClock clock{100000};
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ClientDriver> client;

    void startServer(ServerConfig cfg)
    {
        cfg.runTimeMs = 60000;
        cfg.clock = [this] { return clock.value(); };
        server = std::make_unique<LoopbackServer>(std::move(cfg));
        server->start();
        client = std::make_unique<ClientDriver>(server->port(), clock);
        uint64_t base = ClientDriver::datagramsSent(), receivedBase = ClientDriver::datagramsReceived();
        // Both ways: an answer still on its way to the client while the fake
        // clock moves on comes in late in fake time, which a loaded machine
        // turns into seconds of round-trip time and a later resend schedule.
        client->settled = [this, base, receivedBase] {
            return server->datagramsArrived() >= ClientDriver::datagramsSent() - base &&
                   ClientDriver::datagramsReceived() - receivedBase >= server->datagramsSent();
        };
    }
    static ServerConfig quick()
    {
        ServerConfig c;
        c.puzzleLevel = 200;
        c.liveModel = false; // the transport tests want only their own traffic
        return c;
    }
    bool loggedIn(uint64_t maxFakeMs = 4000)
    {
        return client->pumpUntil([&] { return client->has("channellistfinished"); }, maxFakeMs);
    }
    void TearDown() override
    {
        if (HasFailure() && server) {
            // The server's view of what went wrong.
            for (const std::string &line : server->log())
                std::printf("server: %s\n", line.c_str());
            for (const DatagramRecord &r : server->records())
                std::printf("%s %6llu %s pid %u flags %02x len %zu%s%s\n",
                            r.dir == Direction::ToClient ? "s->c" : "c->s",
                            (unsigned long long)r.timeMs, typeName(r.type), r.packetId, r.flags,
                            r.bytes.size(), r.opened ? " opened" : "", r.dropped ? " dropped" : "");
            if (client)
                for (const auto &d : client->delivered())
                    std::printf("client got @%llu: %.80s\n", (unsigned long long)d.at, d.text.c_str());
        }
        client.reset();
        if (server)
            server->stop();
    }
};

// Letters from a small generator: text that does not compress much.
std::string irregularText(size_t n)
{
    std::string t;
    uint32_t lcg = 7;
    for (size_t i = 0; i < n; ++i) {
        lcg = lcg * 1103515245u + 12345u;
        t += char('a' + (lcg >> 16) % 26);
    }
    return t;
}

} // namespace

TEST_F(E2E, HandshakeWithPuzzleKeyAgreementAndLogin)
{
    ServerConfig cfg = quick();
    cfg.puzzleLevel = 1000;
    startServer(cfg);
    client->start();
    ASSERT_TRUE(loggedIn());

    EXPECT_EQ(server->lastClientInitStep(), 4);
    EXPECT_EQ(server->clientVersion(),
              transportconstants::clientVersionField(transportconstants::clientBuildNumber()));
    EXPECT_TRUE(server->cryptoReady());

    // The client's init packets as they came over the wire, by step.
    const size_t initLen = server->commands()[0].raw.size();
    std::map<int, size_t> sizeOfStep;
    for (const DatagramRecord &r : server->records()) {
        if (r.dir != Direction::FromClient || r.type != kInit1)
            continue;
        EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + 13),
                  Bytes({'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x65, 0x00, 0x00, 0x88}));
        sizeOfStep[r.bytes[17]] = r.bytes.size();
    }
    EXPECT_EQ(sizeOfStep, (std::map<int, size_t>{{0, 34}, {2, 38}, {4, 314 + initLen}}));
    EXPECT_LE(314 + initLen, 500u);

    // Delivery order on the client: initivexpand, initserver, channel lists, views, finished.
    auto d = client->delivered();
    ASSERT_GE(d.size(), 5u);
    EXPECT_EQ(d[0].text.rfind("initivexpand ", 0), 0u);
    EXPECT_EQ(d[1].text.rfind("initserver ", 0), 0u);
    EXPECT_EQ(d[2].text.rfind("channellist ", 0), 0u);
    EXPECT_EQ(client->clientId(), server->clientId());

    // Exactly one clientinitiv and one clientinit reached the server.
    size_t iv = 0, ci = 0;
    for (const ServerCommand &c : server->commands()) {
        iv += c.name == "clientinitiv";
        ci += c.name == "clientinit";
    }
    EXPECT_EQ(iv, 1u);
    EXPECT_EQ(ci, 1u);
    auto civ = server->commands()[0];
    EXPECT_EQ(civ.get("alpha")->size(), 16u);
    EXPECT_EQ(civ.get("ip"), "");
}

TEST_F(E2E, CommandsBothWaysIncludingHundredKilobytes)
{
    startServer(quick());
    client->start();
    ASSERT_TRUE(loggedIn());

    std::string big = "sendtextmessage targetmode=3 msg=";
    for (int i = 0; i < 100 * 1024; ++i)
        big += char('a' + (i * 31 + i / 977) % 26);
    client->sendCommand(big);
    client->sendCommand("clientpoke clid=2 msg=low", true);
    ASSERT_TRUE(client->pumpUntil(
        [&] {
            auto c = server->commands();
            return std::count_if(c.begin(), c.end(),
                                 [](auto &x) { return x.name == "clientpoke"; }) == 1 &&
                   std::count_if(c.begin(), c.end(),
                                 [](auto &x) { return x.name == "sendtextmessage"; }) == 1;
        },
        20000));
    std::string received;
    for (const ServerCommand &c : server->commands())
        if (c.name == "sendtextmessage")
            received = c.raw;
    EXPECT_EQ(received, big);
    if (compressionAvailable()) {
        // Compressed and fragmented: the first fragment carries 0x40 | 0x20 | 0x10.
        bool sawCompressedFirst = false;
        for (const DatagramRecord &r : server->records())
            if (r.dir == Direction::FromClient && r.type == kCommand && r.flags == 0x70)
                sawCompressedFirst = true;
        EXPECT_TRUE(sawCompressedFirst);
    }

    std::string down = "notifytextmessage targetmode=3 msg=";
    for (int i = 0; i < 100 * 1024; ++i)
        down += char('A' + (i * 17 + i / 513) % 26);
    server->sendCommand(down);
    server->sendCommand("notifyclientpoke invokerid=1 msg=x", 0, kCommandLow);
    ASSERT_TRUE(client->pumpUntil(
        [&] { return client->has("notifytextmessage") && client->has("notifyclientpoke"); }, 20000));
    EXPECT_EQ(client->first("notifytextmessage")->text, down);
    EXPECT_EQ(client->count("notifytextmessage"), 1u);
}

TEST_F(E2E, LossDuplicationAndReorderingDeliverEveryCommandOnceInOrder)
{
    startServer(quick());
    client->start();
    ASSERT_TRUE(loggedIn());

    Faults f;
    f.seed = 20;
    FaultRule r{0.2, 0.2, 0.2, 0};
    f.toClient = Faults::all(r);
    f.fromClient = Faults::all(r);
    f.toClient[kCommandLow].delayMs = 15; // and the low-priority stream lags behind
    server->setFaults(f);

    const int n = 40;
    for (int i = 0; i < n; ++i) {
        client->sendCommand("clientupdate seq=" + std::to_string(i), i % 3 == 0);
        server->sendCommand("notifyclientupdated seq=" + std::to_string(i), 0,
                            i % 3 == 0 ? kCommandLow : kCommand);
    }
    auto serverSeqs = [&](bool low) {
        std::vector<int> seq;
        for (const ServerCommand &c : server->commands())
            if (c.name == "clientupdate") {
                int v = std::stoi(*c.get("seq"));
                if ((v % 3 == 0) == low)
                    seq.push_back(v);
            }
        return seq;
    };
    auto clientSeqs = [&](bool low) {
        std::vector<int> seq;
        for (const auto &d : client->delivered())
            if (d.text.rfind("notifyclientupdated seq=", 0) == 0) {
                int v = std::stoi(d.text.substr(24));
                if ((v % 3 == 0) == low)
                    seq.push_back(v);
            }
        return seq;
    };
    std::vector<int> expectLow, expectHigh;
    for (int i = 0; i < n; ++i)
        (i % 3 == 0 ? expectLow : expectHigh).push_back(i);
    ASSERT_TRUE(client->pumpUntil(
        [&] {
            return serverSeqs(true).size() >= expectLow.size() &&
                   serverSeqs(false).size() >= expectHigh.size() &&
                   clientSeqs(true).size() >= expectLow.size() &&
                   clientSeqs(false).size() >= expectHigh.size();
        },
        60000, 20, 3));
    // Let late duplicates arrive, then compare exactly.
    client->pumpUntil([] { return false; }, 3000, 20, 2);
    EXPECT_EQ(serverSeqs(true), expectLow);
    EXPECT_EQ(serverSeqs(false), expectHigh);
    EXPECT_EQ(clientSeqs(true), expectLow);
    EXPECT_EQ(clientSeqs(false), expectHigh);
    EXPECT_FALSE(client->has("dummy_connectionlost"));
    size_t dropped = 0;
    for (const DatagramRecord &rec : server->records())
        dropped += rec.dropped;
    EXPECT_GT(dropped, 0u) << "the faults were applied";
}

TEST_F(E2E, PingBecomesValidAndDeviationIsReported)
{
    startServer(quick());
    client->start();
    ASSERT_TRUE(loggedIn());
    auto conn = client->handler().getConnection();
    ASSERT_TRUE(conn);
    float dev = -1;
    EXPECT_NE(conn->getPingDeviation(dev), 0u) << "no deviation before any sample";
    ASSERT_TRUE(client->pumpUntil([&] { return conn->isPingValid(); }, 12000, 20, 2));
    EXPECT_GT(server->countReceived(kPing), 5u);
    EXPECT_GT(server->countSent(kPong), 5u);
    EXPECT_EQ(conn->getPingDeviation(dev), 0u);
    EXPECT_GE(dev, 0.f);
    EXPECT_FALSE(std::isnan(dev));
    uint32_t ping = 0;
    EXPECT_EQ(conn->getPing(ping), 0u);
}

TEST_F(E2E, InitGiveUpWhenTheServerIsSilent)
{
    ServerConfig cfg = quick();
    cfg.ignoreClientStep = 0;
    startServer(cfg);
    client->start();
    uint64_t t0 = clock.value();
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_connectfailed"); }, 8000, 100, 1));
    auto f = client->first("dummy_connectfailed");
    EXPECT_EQ(f->text, "dummy_connectfailed status=1797");
    EXPECT_GT(f->at - t0, 5000u);
    EXPECT_LE(f->at - t0, 5100u);
    // Resends of step 0: more than 500 ms after the first, then the growing gap.
    std::vector<uint64_t> times;
    for (const DatagramRecord &r : server->records())
        if (r.dir == Direction::FromClient && r.type == kInit1)
            times.push_back(r.timeMs - t0);
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], 0u);
    EXPECT_EQ(times[1], 600u);
    // 500 + (600 - 0) / 3 = 700 after 600: first tick past 1300.
    EXPECT_EQ(times[2], 1400u);
}

TEST_F(E2E, FurtherPuzzleIsTakenOnlyWithAHigherLevel)
{
    struct Case {
        int32_t step5Level;
        bool logsIn;
    } cases[] = {{300, true}, {200, false}, {-1, false}};
    for (const Case &c : cases) {
        ServerConfig cfg = quick(); // step 3 at level 200
        cfg.step5Levels = {c.step5Level};
        startServer(cfg);
        client->start();
        ASSERT_TRUE(client->pumpUntil(
            [&] { return client->has("channellistfinished") || client->has("dummy_connectfailed"); },
            8000, 100, 2))
            << c.step5Level;
        EXPECT_EQ(client->has("channellistfinished"), c.logsIn) << c.step5Level;
        if (!c.logsIn) {
            // Ignored: the client keeps resending its step 4 until it gives up.
            EXPECT_EQ(client->first("dummy_connectfailed")->text, "dummy_connectfailed status=1797");
        }
        client.reset();
        server->stop();
    }
}

TEST_F(E2E, InitErrorReportEndsTheAttemptWithItsStatus)
{
    // Step 5 as an error report is 16 bytes long: it must be taken by its
    // error flag before any puzzle field past byte 15 is read.
    for (int step : {1, 3, 5}) {
        ServerConfig cfg = quick();
        cfg.refuseAtStep = step;
        cfg.refuseStatus = 0x0405;
        startServer(cfg);
        client->start();
        ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_connectfailed"); }, 3000))
            << step;
        EXPECT_EQ(client->first("dummy_connectfailed")->text, "dummy_connectfailed status=1029");
        client.reset();
        server->stop();
    }
}

TEST_F(E2E, ConnectTimeOutWithoutInitserver)
{
    ServerConfig cfg = quick();
    cfg.autoLogin = false;
    startServer(cfg);
    client->start();
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("initivexpand"); }, 3000));
    uint64_t t0 = client->first("initivexpand")->at;
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_connectfailed"); }, 15000, 100, 1));
    auto f = client->first("dummy_connectfailed");
    EXPECT_EQ(f->text, "dummy_connectfailed status=1797");
    EXPECT_GE(f->at - t0, 10000u);
    EXPECT_LE(f->at - t0, 11100u);
}

TEST_F(E2E, SilentServerLosesTheConnectionOnTime)
{
    struct Case {
        const char *what;
        bool stopAcking, stopPongs;
        const char *command; // sent after the server went quiet, or null
        bool closing;
        uint64_t earliest, latest; // fake ms from the silence to "dummy_connectionlost"
    } cases[] = {
        // A command unacknowledged 18000 ms after its first send, noticed at
        // its next due resend: at the latest 24571 ms on the schedule without
        // a ping (17193 + 7378), earlier with one; a slow machine adds ticks.
        {"unacknowledged command", true, false, "clientupdate client_nickname=x", false, 18000, 30000},
        // The closing command: 5000 ms after it was queued.
        {"closing", true, false, "clientdisconnect reasonmsg=bye", true, 5001, 6100},
        // More than 18 pings expired, each 10000 ms after it was sent.
        {"unanswered pings", false, true, nullptr, false, 27000, 31000},
    };
    for (const Case &c : cases) {
        startServer(quick());
        client->start();
        ASSERT_TRUE(loggedIn()) << c.what;
        Faults f;
        f.stopAcking = c.stopAcking;
        f.stopPongs = c.stopPongs;
        server->setFaults(f);
        uint64_t t0 = clock.value();
        if (c.command)
            client->sendCommand(c.command, false, c.closing);
        ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_connectionlost"); }, 40000, 100, 1))
            << c.what;
        auto lost = client->first("dummy_connectionlost");
        EXPECT_EQ(lost->text, "dummy_connectionlost") << c.what;
        EXPECT_GE(lost->at - t0, c.earliest) << c.what;
        EXPECT_LE(lost->at - t0, c.latest) << c.what;
        EXPECT_FALSE(client->has("dummy_connectfailed")) << c.what;
        client.reset();
        server->stop();
    }
}

TEST_F(E2E, HostileServerInputNeitherCrashesNorStopsTheConnection)
{
    startServer(quick());
    client->start();
    ASSERT_TRUE(loggedIn());
    size_t before = client->delivered().size();

    // A repeated initivexpand with a new packet id (a second key agreement).
    server->sendCommand("initivexpand alpha=AAAAAAAAAAAAAA== beta=AAAAAAAAAAAAAA== omega=" +
                        escapeText(server->serverPublicKey()));
    // A second initserver.
    server->sendCommand("initserver virtualserver_name=x acn=y aclid=99 pv=6 client_talk_power=0");
    // Forged INIT1 error and step from another port and from 127.0.0.2.
    for (Source src : {Source::OtherPort, Source::OtherAddress}) {
        server->sendRaw(initError(1, 1, 0x0405), 0, src);
        server->sendRaw(initStep1(1, {}), 0, src);
    }
    // A network command starting "dummy_".
    server->sendCommand("dummy_connectionlost");
    // Bad tags, unencrypted commands, out-of-window ids, wrong sizes, type
    // above 8. Dropped command packets borrow the next id so no gap is left.
    uint16_t next = server->peekPacketId(kCommand);
    server->sendPacket(kCommand, Bytes{'x'}, 0, Protection::BadTag, next);
    server->sendPacket(kCommand, Bytes{'y'}, 0, Protection::Plain, next);
    server->sendPacket(kCommand, Bytes{'z'}, 0, Protection::Derived, uint16_t(next + 30000));
    server->sendPacket(kCommand, Bytes(490, 'a'), 0, Protection::Derived, next);
    server->sendPacket(kAck, Bytes{0, 1, 2}, 0, Protection::Plain);
    server->sendPacket(kPing, Bytes(5, 0), 0, Protection::Plain);
    server->sendPacket(0x09, Bytes(4, 0), 0, Protection::Plain);
    server->sendPacket(kVoiceWhisper, Bytes(589, 0), 0, Protection::Plain);
    server->sendRaw(Bytes(600, 0x01));
    server->sendRaw(Bytes(5, 0x02));

    // Compressed blocks with wrong sizes, single and fragmented: the client
    // takes the ids and drops the commands.
    if (compressionAvailable()) {
        std::string text = irregularText(3000);
        auto block = compressText(text);
        ASSERT_TRUE(block);
        ASSERT_GT(block->size(), 400u);
        auto sendFragments = [&](const Bytes &b) {
            for (size_t off = 0; off < b.size(); off += 400) {
                bool firstPart = off == 0, lastPart = off + 400 >= b.size();
                uint8_t tb = kCommand | (firstPart || lastPart ? kFragment : 0) |
                             (firstPart ? kCompressed : 0);
                server->sendPacket(tb, Bytes(b.begin() + off, b.begin() + std::min(b.size(), off + 400)));
            }
        };
        Bytes single(block->begin(), block->begin() + 300);
        server->sendPacket(kCommand | kCompressed, single); // stored size is not 300
        Bytes wrongStored = *block;
        wrongStored[1] ^= 0x01;
        sendFragments(wrongStored);
        Bytes huge = *block; // announces 2,000,000 decompressed bytes
        huge[5] = 0x80;
        huge[6] = 0x84;
        huge[7] = 0x1e;
        huge[8] = 0x00;
        sendFragments(huge);
    }
    // And something ordinary afterwards still arrives.
    server->sendCommand("notifyclientpoke invokerid=1 msg=still\\salive");
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("notifyclientpoke"); }, 10000));
    EXPECT_FALSE(client->has("dummy_connectionlost"));
    EXPECT_FALSE(client->has("dummy_connectfailed"));
    EXPECT_GT(client->delivered().size(), before);
}

TEST_F(E2E, HostilePuzzlesEndInTheConnectTimeOut)
{
    std::array<uint8_t, 64> even{}, zero{};
    even.fill(0xab);
    even[63] = 0x10;
    struct Case {
        const char *what;
        std::optional<std::array<uint8_t, 64>> modulus;
        int32_t level;
        bool mayLogIn; // what y holds for an even modulus is the solver's choice
    } cases[] = {{"even", even, 10, true},
                 {"zero", zero, 10, false},
                 {"huge level", std::nullopt, 0x7fffffff, false}};
    for (const Case &c : cases) {
        ServerConfig cfg = quick();
        cfg.modulus = c.modulus;
        cfg.puzzleLevel = c.level;
        startServer(cfg);
        client->start();
        ASSERT_TRUE(client->pumpUntil(
            [&] { return client->has("dummy_connectfailed") || client->has("channellistfinished"); },
            12000, 100, 2))
            << c.what;
        if (!c.mayLogIn || client->has("dummy_connectfailed")) {
            ASSERT_TRUE(client->has("dummy_connectfailed")) << c.what;
            EXPECT_EQ(client->first("dummy_connectfailed")->text, "dummy_connectfailed status=1797")
                << c.what;
        }
        client.reset();
        server->stop();
    }
}

TEST_F(E2E, ForgedInitPacketsFromOtherAddressesAreIgnored)
{
    ServerConfig cfg = quick();
    cfg.ignoreClientStep = 0; // the client waits for step 1
    startServer(cfg);
    client->start();
    ASSERT_TRUE(server->waitForSessions(1, 5000));
    std::string forged = "initivexpand alpha=AAAAAAAAAAAAAA== beta=AAAAAAAAAAAAAA== omega=" +
                         escapeText(server->serverPublicKey());
    for (Source src : {Source::OtherPort, Source::OtherAddress}) {
        server->sendRaw(initError(1, 1, 0x0405), 0, src);
        std::array<uint8_t, 20> cookie{};
        server->sendRaw(initStep1(1, cookie), 0, src);
        // The first command under the fixed key, from the wrong address.
        server->sendPacket(kCommand, Bytes(forged.begin(), forged.end()), 0, Protection::FixedKey,
                           uint16_t(0), uint32_t(0), src);
    }
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_connectfailed"); }, 8000, 100, 2));
    EXPECT_EQ(client->first("dummy_connectfailed")->text, "dummy_connectfailed status=1797")
        << "the forged error report (1029) must not be taken";
    EXPECT_FALSE(client->has("initivexpand")) << "a first command from another address";
    // No step 2 went out: the forged step 1 was not answered.
    for (const DatagramRecord &r : server->records())
        if (r.dir == Direction::FromClient && r.type == kInit1) {
            EXPECT_EQ(r.bytes[17], 0);
        }
}

TEST_F(E2E, PacketFromANewAddressIsReported)
{
    startServer(quick());
    client->start();
    ASSERT_TRUE(loggedIn());
    // Nothing else from the old address meanwhile (it would move the client back).
    Faults quiet;
    quiet.stopPongs = true;
    server->setFaults(quiet);
    // Plain packets are taken only from the server's address, so the move is
    // followed on an encrypted one.
    server->sendPacket(kPing, {}, 0, Protection::Derived, std::nullopt, std::nullopt, Source::OtherAddress);
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("dummy_newip"); }, 3000));
    // From then on the client talks to the new address (until the server's
    // next packet from the old one moves it back, which is reported again).
    auto toNewAddress = [&] {
        for (const DatagramRecord &r : server->records())
            if (r.dir == Direction::FromClient && r.localPort != server->port())
                return true;
        return false;
    };
    EXPECT_TRUE(client->pumpUntil(toNewAddress, 3000));
}

TEST_F(E2E, LoginRefusalsArriveAsTheErrorInsteadOfInitserver)
{
    struct Case {
        const char *what;
        std::function<void(ServerConfig &)> setup;
        std::string clientinit;
        std::string error;
    } cases[] = {
        {"server password", [](ServerConfig &c) { c.loginRules.serverPassword = "secret"; },
         "clientinit client_nickname=Driver client_server_password=wrong",
         "error id=1028 msg=invalid\\sserver\\spassword"},
        {"duplicate nickname", [](ServerConfig &c) { c.otherClients = {{9, 1, "Driver"}}; },
         "clientinit client_nickname=Driver", "error id=513 msg=nickname\\sis\\salready\\sin\\suse"},
        {"security level", [](ServerConfig &c) { c.loginRules.minSecurityLevel = 150; },
         "clientinit client_nickname=Driver client_key_offset=3",
         "error id=519 msg=could\\snot\\svalidate\\sclient\\sidentity extra_msg=150"},
    };
    for (const Case &c : cases) {
        ServerConfig cfg = quick();
        c.setup(cfg);
        client.reset();
        if (server)
            server->stop();
        startServer(cfg);
        client->clientinitText = c.clientinit;
        client->start();
        ASSERT_TRUE(client->pumpUntil([&] { return client->has("error "); }, 4000)) << c.what;
        EXPECT_EQ(client->first("error ")->text, c.error) << c.what;
        EXPECT_FALSE(client->has("initserver")) << c.what;
        EXPECT_EQ(server->clientId(), 0) << c.what;
    }
}

// A client refused at login goes away; when it comes back from the same
// address (as a tab retrying with the password or an improved identity
// does), its new handshake is a new connection and is answered, and the
// same rules decide its login again.
TEST_F(E2E, ClientRefusedAtLoginConnectsAgainFromTheSameAddress)
{
    ServerConfig cfg = quick();
    cfg.loginRules.serverPassword = "secret";
    startServer(cfg);
    client->clientinitText = "clientinit client_nickname=Driver client_server_password=wrong";
    client->start();
    ASSERT_TRUE(client->pumpUntil([&] { return client->has("error id=1028"); }, 4000));
    const uint16_t port = [&] {
        for (const DatagramRecord &r : server->records())
            if (r.dir == Direction::FromClient && r.peerPort != 0 && r.type == kInit1)
                return r.peerPort;
        return uint16_t(0);
    }();
    ASSERT_NE(port, 0);
    auto settled = client->settled;
    client.reset();

    struct Attempt {
        std::string clientinit;
        bool accepted;
    } attempts[] = {
        {"clientinit client_nickname=Driver client_server_password=still\\swrong", false},
        {"clientinit client_nickname=Driver client_server_password=" + escapeText(LiveModel::passwordWire("secret")), true},
    };
    size_t sessions = 1;
    for (const Attempt &a : attempts) {
        ClientDriver again(server->port(), clock, "127.0.0.1", port);
        ASSERT_TRUE(again.socketOpen());
        again.settled = settled;
        again.clientinitText = a.clientinit;
        again.start();
        ++sessions;
        const std::string awaited = a.accepted ? "channellistfinished" : "error id=1028";
        ASSERT_TRUE(again.pumpUntil([&] { return again.has(awaited); }, 4000)) << a.clientinit;
        EXPECT_EQ(server->sessionCount(), sessions) << a.clientinit;
        EXPECT_TRUE(server->sessionForgotten(sessions - 2)) << a.clientinit;
        EXPECT_EQ(again.has("initserver"), a.accepted) << a.clientinit;
        EXPECT_EQ(server->clientId(sessions - 1) != 0, a.accepted) << a.clientinit;
    }
}

TEST_F(E2E, TwoClientsOnTheTransportSeeEachOthersActions)
{
    ServerConfig cfg = quick();
    cfg.liveModel = true;
    startServer(cfg);
    client->clientinitText = "clientinit client_nickname=Alice";
    client->start();
    ASSERT_TRUE(loggedIn());
    ClientDriver bob(server->port(), clock);
    bob.settled = client->settled; // both talk only to this server
    bob.clientinitText = "clientinit client_nickname=Bob";
    bob.start();
    ASSERT_TRUE(bob.pumpUntil([&] { return bob.has("channellistfinished"); }, 4000));
    // Alice hears of Bob; then each acts and the other one hears of it.
    ASSERT_TRUE(client->waitFor("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=" +
                                    std::to_string(bob.clientId()) + " ",
                                1, 5000));
    const std::string a = std::to_string(client->clientId()), b = std::to_string(bob.clientId());
    struct Case {
        ClientDriver *actor;
        ClientDriver *watcher;
        std::string request;
        std::string heard; // the start of what the other one gets
    } cases[] = {
        {client.get(), &bob, "clientmove cid=2 cpw clid=0", "notifyclientmoved ctid=2 reasonid=0 clid=" + a},
        {&bob, client.get(), "clientmove cid=1 cpw clid=" + a, "notifyclientmoved ctid=1 reasonid=1 invokerid=" + b},
        {&bob, client.get(), "channeledit cid=3 channel_name=Renamed", "notifychanneledited cid=3 reasonid=10 invokerid=" + b},
        {client.get(), &bob, "clientupdate client_nickname=Alicia", "notifyclientupdated clid=" + a + " client_nickname=Alicia"},
        {client.get(), &bob, "sendtextmessage targetmode=1 target=" + b + " msg=hi", "notifytextmessage targetmode=1 msg=hi target=" + b},
        {&bob, client.get(), "channeldelete cid=3 force=1", "notifychanneldeleted invokerid=" + b},
    };
    int code = 0;
    for (const Case &c : cases) {
        size_t before = c.watcher->count(c.heard);
        std::string rc = std::to_string(++code);
        c.actor->sendCommand(c.request + " return_code=" + rc);
        EXPECT_TRUE(c.actor->pumpUntil([&] { return c.actor->has("error id=0 msg=ok return_code=" + rc); }, 4000))
            << c.request;
        EXPECT_TRUE(c.watcher->waitFor(c.heard, before + 1, 5000)) << c.request;
    }
}

// A client that vanishes without a word is forgotten once it has been
// silent past the server's limit: the others see it time out, and the same
// address (same nickname too) gets a fresh handshake and login instead of
// the dead session's answers.
TEST_F(E2E, SilentClientIsForgottenAndItsAddressConnectsAgain)
{
    ServerConfig cfg = quick();
    cfg.liveModel = true;
    startServer(cfg);
    client->clientinitText = "clientinit client_nickname=Alice";
    client->start();
    ASSERT_TRUE(loggedIn());

    // The ghost's port lies below the kernel's range for ports picked at
    // random (from 32768 on by default): once the ghost is gone, another
    // program's socket (tests run side by side) could take such a port
    // before the same address comes back.
    std::unique_ptr<ClientDriver> ghost;
    for (int attempt = 0; attempt < 200 && !(ghost && ghost->socketOpen()); ++attempt) {
        ghost.reset();
        const uint16_t port = uint16_t(20000 + (::getpid() * 37 + attempt * 7919) % 12000);
        ghost = std::make_unique<ClientDriver>(server->port(), clock, "127.0.0.1", port);
    }
    ASSERT_TRUE(ghost->socketOpen());
    ghost->settled = client->settled;
    ghost->clientinitText = "clientinit client_nickname=Ghost";
    ghost->start();
    ASSERT_TRUE(ghost->pumpUntil([&] { return ghost->has("channellistfinished"); }, 4000));
    ASSERT_EQ(server->sessionCount(), 2u);
    const uint16_t ghostPort = [&] {
        for (const DatagramRecord &r : server->records())
            if (r.dir == Direction::FromClient && r.peerPort != 0 &&
                r.timeMs >= ghost->startedAt() && r.type == kInit1)
                return r.peerPort;
        return uint16_t(0);
    }();
    ASSERT_NE(ghostPort, 0);
    const std::string ghostId = std::to_string(ghost->clientId());

    // The network goes silent for the ghost; Alice keeps pinging meanwhile.
    ghost.reset();
    const std::string timedOut = "notifyclientleftview cfid=1 ctid=0 reasonid=3";
    ASSERT_TRUE(client->pumpUntil([&] { return client->has(timedOut); }, cfg.clientSilenceMs + 5000, 100));
    EXPECT_NE(client->first(timedOut)->text.find(" clid=" + ghostId), std::string::npos);
    EXPECT_TRUE(server->sessionForgotten(1));
    EXPECT_FALSE(server->sessionForgotten(0));

    // The same address comes back with the same nickname.
    ClientDriver again(server->port(), clock, "127.0.0.1", ghostPort);
    ASSERT_TRUE(again.socketOpen());
    again.settled = client->settled;
    again.clientinitText = "clientinit client_nickname=Ghost";
    again.start();
    ASSERT_TRUE(again.pumpUntil([&] { return again.has("channellistfinished"); }, 4000));
    ASSERT_EQ(server->sessionCount(), 3u);
    EXPECT_EQ(server->lastClientInitStep(2), 4);
    EXPECT_TRUE(server->cryptoReady(2));
    EXPECT_NE(again.clientId(), 0);
    EXPECT_TRUE(client->waitFor("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=" +
                                    std::to_string(again.clientId()) + " ",
                                1, 5000));
}
