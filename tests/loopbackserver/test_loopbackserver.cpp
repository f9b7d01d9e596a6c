// The loopback server against a stand-in client made of the server's own
// wire helpers: handshake steps, key agreement, login order, reliability and
// fault knobs, independent of the project's transport.
#include "loopbackserver.h"
#include "servercompression.h"
#include "standinclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <tuple>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;
using vmx::loopback::test::StandInClient;

namespace {
// Each int is cut to its low byte, so 0x0102 would end up as 0x02. Callers therefore split 16-bit
// fields into a high and a low byte themselves.
Bytes bytesOf(std::initializer_list<int> l)
{
    Bytes b;
    for (int v : l)
        b.push_back(uint8_t(v));
    return b;
}

// Tests copy this and change single fields before building a server. The first handshake test
// expects the 50 in step 3 and solves the puzzle with it, so those numbers change together. With
// liveModel off, an answered command brings its error line as the only reply; tests in which
// clients watch each other switch it on.
ServerConfig fastConfig()
{
    ServerConfig c;
    c.puzzleLevel = 50;
    c.liveModel = false;
    return c;
}

// Runs the handshake and the key agreement; returns the initivexpand datagram.
std::optional<Bytes> connect(StandInClient &cl)
{
    // The clientinitiv text is needed this early because step 4 carries it behind the puzzle
    // answer.
    if (!cl.handshake(cl.clientinitiv()))
        return std::nullopt;
    // The server answers a good step 4 with a command datagram, not another init step, so the wait
    // is for kCommand. A timeout and a failed key agreement both end as nullopt.
    auto iv = cl.receiveType(kCommand);
    if (!iv || !cl.agreeKeys(*iv))
        return std::nullopt;
    // The datagram is returned as received, so a caller can still pass it to openServer and look
    // at its text.
    return iv;
}
// Logs a stand-in client in and returns its client id.
uint16_t logIn(StandInClient &cl, LoopbackServer &srv, const std::string &nick)
{
    // 0 stands for failure; callers assert on a nonzero id before they go on.
    if (!connect(cl))
        return 0;
    cl.sendCommand("clientinit client_nickname=" + nick);
    // Reads the whole login away so that a test's next read does not start with channel list
    // traffic. A timeout also ends the loop without an error of its own; what tells the caller is
    // then the id fetched below.
    while (auto t = cl.nextCommand())
        if (ServerCommand::parse(*t).name == "channellistfinished")
            break;
    // Takes the newest session for this client's: after a second login sessionCount() is 2 and
    // index 1 is read. Clients of one server must therefore log in one after the other.
    cl.clientId = srv.clientId(srv.sessionCount() - 1);
    return cl.clientId;
}

// The next command with that name (others are passed over).
std::optional<ServerCommand> nextNamed(StandInClient &cl, const std::string &name)
{
    // The bound keeps a steady stream of other commands from holding a test forever. Commands
    // passed over are consumed, so callers must ask for names in the order in which they arrive.
    for (int i = 0; i < 50; ++i) {
        auto t = cl.nextCommand();
        if (!t)
            return std::nullopt;
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == name)
            return c;
    }
    return std::nullopt;
}
} // namespace

// Builds every step by hand with cl.init instead of cl.handshake, so that steps can be repeated or
// spoiled in between. In these datagrams byte 10 holds type and flags, byte 11 the step number,
// and the payload starts at byte 12.
TEST(LoopbackServerHandshake, StepsHaveExactSizesAndRepeatsGetTheSameReply)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient cl(srv.port());

    cl.send(cl.init(0, Bytes(16, 0)));
    auto s1 = cl.receiveType(kInit1);
    ASSERT_TRUE(s1);
    // 12 header bytes and the 20 bytes that the client has to return as the payload of step 2.
    ASSERT_EQ(s1->size(), 32u);
    EXPECT_EQ(Bytes(s1->begin(), s1->begin() + 8), Bytes(kInitMagic.begin(), kInitMagic.end()));
    // The whole byte is compared because a refusal has the same type but carries 0x48 here; a
    // check of the type alone would accept both.
    EXPECT_EQ((*s1)[10], 0x08);
    EXPECT_EQ((*s1)[11], 1);
    // A lost step 1: the repeated step 0 gets the same cookie.
    cl.send(cl.init(0, Bytes(16, 0)));
    auto again = cl.receiveType(kInit1);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *s1);

    // A step 2 with a wrong cookie is not answered.
    Bytes wrong(s1->begin() + 12, s1->end());
    // One flipped bit leaves the length right, so the silence below comes from the cookie's
    // content and not from a size check.
    wrong[0] ^= 1;
    cl.send(cl.init(2, wrong));
    // Proving silence costs the full wait, hence a timeout of 300 ms instead of the default.
    EXPECT_FALSE(cl.receiveType(kInit1, 300));

    // The true cookie must still work after the wrong one: a bad step 2 may not spoil the
    // handshake.
    cl.send(cl.init(2, Bytes(s1->begin() + 12, s1->end())));
    auto s3 = cl.receiveType(kInit1);
    ASSERT_TRUE(s3);
    // 12 header bytes, x at 12 to 75, the modulus n at 76 to 139, the level at 140 to 143, and 100
    // more bytes up to 243. The client returns all of it after the header in step 4.
    ASSERT_EQ(s3->size(), 244u);
    EXPECT_EQ((*s3)[11], 3);
    EXPECT_EQ(int32_t(be32(s3->data() + 140)), 50);
    // The number is big-endian, so the top bit of its first byte shows the full width, and the low
    // bit of its last byte, checked next, shows that it is odd.
    EXPECT_TRUE((*s3)[76] & 0x80) << "512-bit modulus";
    EXPECT_TRUE((*s3)[139] & 0x01) << "odd modulus";

    // A wrong answer is ignored; the right one brings initivexpand.
    std::array<uint8_t, 64> x{}, n{};
    std::memcpy(x.data(), s3->data() + 12, 64);
    std::memcpy(n.data(), s3->data() + 76, 64);
    // Solved here with the same level 50 that was just read from the packet; a different level
    // would give an answer the server does not take.
    auto y = puzzleAnswer(x, n, 50);
    ASSERT_TRUE(y);
    std::string text = cl.clientinitiv();
    // Step 4 is the 232 bytes of step 3 after its header, then the 64-byte answer, then the
    // clientinitiv text, in that order.
    Bytes d(s3->begin() + 12, s3->end());
    Bytes bad = d;
    // Same length and layout as the good packet with just the answer zeroed, so nothing but the
    // answer can be the ground for ignoring it.
    bad.insert(bad.end(), 64, 0);
    bad.insert(bad.end(), text.begin(), text.end());
    cl.send(cl.init(4, bad));
    // Waits for kCommand because that is the type an accepted step 4 would bring.
    EXPECT_FALSE(cl.receiveType(kCommand, 300));
    d.insert(d.end(), y->begin(), y->end());
    d.insert(d.end(), text.begin(), text.end());
    cl.send(cl.init(4, d));
    auto iv = cl.receiveType(kCommand);
    ASSERT_TRUE(iv);
    // In server packets the id stands at bytes 8 and 9, after the 8-byte tag; command numbering
    // starts with this packet, so the next command has id 1.
    EXPECT_EQ(be16(iv->data() + 8), 0) << "COMMAND id 0";
    EXPECT_EQ((*iv)[10], kCommand);
    ASSERT_TRUE(cl.agreeKeys(*iv));
    EXPECT_EQ(srv.lastClientInitStep(), 4);
    EXPECT_EQ(srv.clientVersion(), 1u);
    // Both ends work out the seed on their own, so equal values show that the key agreement really
    // matched and did not merely finish.
    EXPECT_EQ(srv.seed(), cl.seed);

    // A repeated step 4 (initivexpand lost) gets the very same packet.
    cl.send(cl.init(4, d));
    auto iv2 = cl.receiveType(kCommand);
    ASSERT_TRUE(iv2);
    // Byte equality matters because the client may already have taken its keys from the first
    // copy; a fresh beta in the repeat would leave the two ends with different ones.
    EXPECT_EQ(*iv2, *iv);

    // The init command counts once although it also came inside step 4.
    auto cmds = srv.commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].name, "clientinitiv");
}

// connect has already agreed the keys, so the same datagram can be opened a second time here and
// its text examined.
TEST(LoopbackServerHandshake, InitivexpandEchoesAlphaAndCarriesServerKey)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient cl(srv.port());
    auto iv = connect(cl);
    ASSERT_TRUE(iv);
    auto plain = cl.openServer(*iv);
    ASSERT_TRUE(plain);
    std::string text(plain->begin(), plain->end());
    ServerCommand c = ServerCommand::parse(text);
    // Comparing the whole vector checks the order of the keys too, and that there are no others.
    EXPECT_EQ(c.keys(), (std::vector<std::string>{"alpha", "beta", "omega"}));
    EXPECT_EQ(c.get("alpha"), base64(cl.alpha));
    // Decoded length: 10 raw bytes, which travel as 16 base64 characters including the padding.
    EXPECT_EQ(unbase64(*c.get("beta"))->size(), 10u);
    EXPECT_EQ(c.get("omega"), srv.serverPublicKey());
    // base64 slashes travel escaped.
    if (srv.serverPublicKey().find('/') != std::string::npos) {
        // Not every base64 text contains a slash, hence the condition. The search runs on the raw
        // text because parse has already undone the escaping in c, where omega equals the plain
        // key.
        EXPECT_NE(text.find("\\/"), std::string::npos);
    }
}

// The server's replies are the odd steps 1, 3 and 5. Each case walks the client just far enough
// for the refused step to be the next reply.
TEST(LoopbackServerHandshake, RefusalsAtEachServerStep)
{
    struct Case {
        int step;
        uint32_t status;
    } cases[] = {{1, 0x0405}, {3, 0x0d01}, {5, 0x0408}};
    for (const Case &c : cases) {
        ServerConfig cfg = fastConfig();
        cfg.refuseAtStep = c.step;
        cfg.refuseStatus = c.status;
        // The refusal is part of the configuration a server is built with, so each case gets its
        // own.
        LoopbackServer srv(cfg);
        srv.start();
        StandInClient cl(srv.port());
        std::optional<Bytes> r;
        if (c.step == 5) {
            // Step 5 replaces initivexpand, so the refusal comes after a complete handshake. That
            // handshake() returns true here means that step 4 was sent, not that the server took
            // it.
            ASSERT_TRUE(cl.handshake(cl.clientinitiv()));
            r = cl.receiveType(kInit1);
        } else {
            cl.send(cl.init(0, Bytes(16, 0)));
            r = cl.receiveType(kInit1);
            ASSERT_TRUE(r);
            // A refused step 3 needs a normal step 1 first, because its cookie has to be returned.
            // For a refused step 1 the reply already held in r is the one to check.
            if (c.step == 3) {
                cl.send(cl.init(2, Bytes(r->begin() + 12, r->end())));
                r = cl.receiveType(kInit1);
            }
        }
        ASSERT_TRUE(r) << c.step;
        // 12 header bytes and the 32-bit status.
        ASSERT_EQ(r->size(), 16u) << c.step;
        EXPECT_EQ((*r)[10], 0x48);
        EXPECT_EQ((*r)[11], c.step);
        EXPECT_EQ(be32(r->data() + 12), c.status);
    }
}

// Two separate matters: a step 5 that asks for a harder puzzle, and a server told to send puzzle
// values that a client should not try to solve.
TEST(LoopbackServerHandshake, Step5RaisesTheLevelAndHostileModulusIsSent)
{
    ServerConfig cfg = fastConfig();
    // With this the reply to the first step 4 is a step 5 in the 244-byte layout of step 3,
    // holding level 60 where step 3 had 50.
    cfg.step5Levels = {60};
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(cl.handshake(cl.clientinitiv()));
    auto s5 = cl.receiveType(kInit1);
    ASSERT_TRUE(s5);
    ASSERT_EQ(s5->size(), 244u);
    EXPECT_EQ((*s5)[11], 5);
    EXPECT_EQ(int32_t(be32(s5->data() + 140)), 60);

    // The two moduli are zero and an even number of full width. Each breaks a property the first
    // test expects of a normal modulus, and the server has to pass both on unchanged.
    for (auto modulus : {std::array<uint8_t, 64>{}, [] {
             std::array<uint8_t, 64> even{};
             even.fill(0xff);
             // The last byte is the least significant one, so 0xfe there makes the number even
             // while all its high bits stay set.
             even[63] = 0xfe;
             return even;
         }()}) {
        ServerConfig h = fastConfig();
        h.modulus = modulus;
        // The largest positive 32-bit level. The client stops after reading step 3, so nobody has
        // to compute an answer for it.
        h.puzzleLevel = 0x7fffffff;
        LoopbackServer hostile(h);
        hostile.start();
        StandInClient c2(hostile.port());
        c2.send(c2.init(0, Bytes(16, 0)));
        auto r = c2.receiveType(kInit1);
        ASSERT_TRUE(r);
        c2.send(c2.init(2, Bytes(r->begin() + 12, r->end())));
        auto p = c2.receiveType(kInit1);
        ASSERT_TRUE(p);
        EXPECT_TRUE(std::equal(modulus.begin(), modulus.end(), p->begin() + 76));
        EXPECT_EQ(be32(p->data() + 140), 0x7fffffffu);
    }
}

// Follows the whole login on the wire: first the acknowledgement of clientinit, then initserver,
// the channel list in two packets, the clients, and the end mark.
TEST(LoopbackServerLogin, ClientinitBringsTheLoginInOrder)
{
    ServerConfig cfg = fastConfig();
    cfg.otherClients = {{7, 2, "Other"}};
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    cl.sendCommand("clientinit client_nickname=Tester client_version=1 client_platform=Linux");

    // Encrypted ACK for COMMAND 1 ... the server's ACKs are plain with the tag.
    auto ack = cl.receiveType(kAck);
    ASSERT_TRUE(ack);
    // An 11-byte server header (8 bytes tag, 2 bytes id, 1 byte type and flags) and the 2-byte id
    // of the command being acknowledged.
    ASSERT_EQ(ack->size(), 13u);
    EXPECT_EQ((*ack)[10], kAck | kUnencrypted);
    EXPECT_TRUE(std::equal(cl.tag.begin(), cl.tag.end(), ack->begin()));
    EXPECT_EQ(be16(ack->data() + 11), 1);

    std::vector<ServerCommand> got;
    // empty() is tested first because back() on an empty vector is undefined. If the end mark does
    // not come, the assertion on the read ends the test instead of the loop running on.
    while (got.empty() || got.back().name != "channellistfinished") {
        auto t = cl.nextCommand();
        ASSERT_TRUE(t) << "after " << got.size() << " commands";
        got.push_back(ServerCommand::parse(*t));
    }
    // Guards the fixed indexes used below.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].name, "initserver");
    EXPECT_EQ(got[0].get("acn"), "Tester");
    uint16_t clid = uint16_t(std::stoi(*got[0].get("aclid")));
    EXPECT_NE(clid, 0);
    // 7 belongs to the configured other client, so the server has to choose a different id for the
    // newcomer.
    EXPECT_NE(clid, 7);
    EXPECT_EQ(got[0].get("virtualserver_version"), "3.0.0 [Build: 1500000000]");
    // get() returns the value unescaped; the raw text shows that the spaces really travel as \s.
    EXPECT_NE(got[0].raw.find("virtualserver_version=3.0.0\\s[Build:\\s1500000000]"),
              std::string::npos);
    EXPECT_EQ(got[1].name, "channellist");
    EXPECT_EQ(got[2].name, "channellist") << "the list spread over two packets";
    size_t views = 0;
    bool ownSeen = false, otherSeen = false;
    // Starts after initserver and the two list packets and stops one short of the end, since the
    // last entry is channellistfinished.
    for (size_t i = 3; i + 1 < got.size(); ++i) {
        EXPECT_EQ(got[i].name, "notifycliententerview");
        ++views;
        // One notification can hold several client records, so each record's clid is looked at.
        for (size_t r = 0; r < got[i].records.size(); ++r) {
            if (got[i].get("clid", r) == std::to_string(clid)) {
                ownSeen = true;
                EXPECT_EQ(got[i].get("ctid"), "1") << "own client in the default channel";
            }
            if (got[i].get("clid", r) == "7")
                otherSeen = true;
        }
    }
    // One configured other client and the newcomer itself make two notifications.
    EXPECT_EQ(views, 2u);
    EXPECT_TRUE(ownSeen);
    EXPECT_TRUE(otherSeen);
    EXPECT_EQ(srv.clientId(), clid);
}

// The identifier a server sends in initserver and servergetvariables: its
// own one (derived from its port, so two servers differ), the configured one,
// one given among the extra properties, or one set by script for later
// answers.
TEST(LoopbackServerLogin, EachServerSendsItsOwnUniqueIdentifier)
{
    // Logs a fresh client in and returns the identifier from initserver and the one from
    // servergetvariables. An absent property gives "(missing)" and an absent command an empty
    // string, so a failed comparison shows which of the two happened.
    const auto identifiers = [](LoopbackServer &srv, const std::string &nick,
                                const std::function<void()> &beforeQuery = {}) {
        StandInClient cl(srv.port());
        std::pair<std::string, std::string> got;
        if (!connect(cl))
            return got;
        cl.sendCommand("clientinit client_nickname=" + nick);
        if (auto init = nextNamed(cl, "initserver"))
            got.first = init->get("virtualserver_unique_identifier").value_or("(missing)");
        // Runs between the two answers, so a change made here can show up in the second value
        // while the first keeps the old one.
        if (beforeQuery)
            beforeQuery();
        // The rest of the login has not been read yet; nextNamed passes over it on the way to
        // notifyserverupdated.
        cl.sendCommand("servergetvariables return_code=1");
        if (auto vars = nextNamed(cl, "notifyserverupdated"))
            got.second = vars->get("virtualserver_unique_identifier").value_or("(missing)");
        return got;
    };

    LoopbackServer one(fastConfig());
    LoopbackServer two(fastConfig());
    one.start();
    two.start();
    const std::string uidOne = LoopbackServer::defaultUniqueIdentifier(one.port());
    // Both servers run at the same time, so their ports differ, and the identifiers derived from
    // them must differ too.
    EXPECT_NE(uidOne, LoopbackServer::defaultUniqueIdentifier(two.port()));
    EXPECT_EQ(one.uniqueIdentifier(), uidOne);
    EXPECT_EQ(identifiers(one, "A"), std::make_pair(uidOne, uidOne));
    const std::string uidTwo = two.uniqueIdentifier();
    EXPECT_EQ(identifiers(two, "B"), std::make_pair(uidTwo, uidTwo));

    ServerConfig configured = fastConfig();
    configured.uniqueIdentifier = "configuredUid=";
    LoopbackServer three(configured);
    three.start();
    EXPECT_EQ(identifiers(three, "C"), std::make_pair(std::string("configuredUid="), std::string("configuredUid=")));

    ServerConfig extra = fastConfig();
    // Set together with the extra property on purpose: the expected "extraUid=" shows that the
    // extra property wins over the configured value.
    extra.uniqueIdentifier = "configuredUid=";
    extra.extraServerProperties = {{"virtualserver_unique_identifier", "extraUid="}};
    LoopbackServer four(extra);
    four.start();
    // The login still sees the extra property; the script then replaces it, and the query made
    // afterwards gets the scripted value.
    EXPECT_EQ(identifiers(four, "D", [&four] { four.setUniqueIdentifier("scriptedUid="); }),
              std::make_pair(std::string("extraUid="), std::string("scriptedUid=")));
    // A second client on the same server finds the scripted value in initserver already, so the
    // change lasts beyond the session in which it was made.
    EXPECT_EQ(identifiers(four, "E").first, "scriptedUid=");
}

TEST(LoopbackServerLogin, ReturnCodesAreEchoedLastFirstAndErrorsScripted)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    cl.sendCommand("clientinit client_nickname=A");
    while (auto t = cl.nextCommand())
        if (ServerCommand::parse(*t).name == "channellistfinished")
            break;
    cl.clientId = srv.clientId();

    // With two codes in one command the last is echoed, here __3_7 and not 7.
    cl.sendCommand("clientupdate client_nickname=B return_code=7 return_code=__3_7");
    // (the live model is off here: the answer is the only reply)
    auto a = cl.nextCommand();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, "error id=0 msg=ok return_code=__3_7");

    // Applies to the next command. 0x0200 is sent in decimal as 512, and the extra text and the
    // permission number follow the return code in the answer.
    srv.answerNextWith(0x0200, "invalid clientID", "extra", 5);
    // Sent on the low priority command channel, which is counted separately at the end of the
    // test.
    cl.sendCommand("clientpoke clid=9 msg=hi return_code=8", kCommandLow);
    auto b = cl.nextCommand();
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, "error id=512 msg=invalid\\sclientID return_code=8 extra_msg=extra failed_permid=5");

    // The poke has already been answered, so this reads it back from the server's record of
    // received commands.
    auto pokes = srv.awaitCommand("clientpoke");
    ASSERT_TRUE(pokes);
    EXPECT_EQ(pokes->get("msg"), "hi");
    EXPECT_EQ(srv.countReceived(kCommandLow), 1u);
}

TEST(LoopbackServerLogin, RefusedLoginIsAPlainErrorWithoutReturnCode)
{
    ServerConfig cfg = fastConfig();
    // Fixes number and text of the refusal outright, whereas loginRules, used in a later test,
    // make the server judge the contents of clientinit.
    cfg.refuseLogin = std::make_pair(0x0208u, std::string("invalid password"));
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    cl.sendCommand("clientinit client_nickname=A client_server_password=x");
    auto t = cl.nextCommand();
    ASSERT_TRUE(t);
    // 0x0208 is 520 in decimal. Comparing the full line also shows that no return code was added.
    EXPECT_EQ(*t, "error id=520 msg=invalid\\spassword");
}

TEST(LoopbackServerReliability, LongCommandsBothWays)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    cl.sendCommand("clientinit client_nickname=A");
    while (auto t = cl.nextCommand())
        if (ServerCommand::parse(*t).name == "channellistfinished")
            break;
    cl.clientId = srv.clientId();

    // Client to server: 100 KB in 487-byte fragments, uncompressed.
    std::string big = "sendtextmessage targetmode=3 msg=";
    // With the text around it this makes 33 + 102400 + 14 = 102447 bytes, which is 210 full
    // fragments of 487 bytes and a last one of 177.
    big.append(100 * 1024, 'x');
    big += " return_code=9";
    cl.sendFragments(Bytes(big.begin(), big.end()), false);
    auto got = srv.awaitCommand("sendtextmessage");
    ASSERT_TRUE(got);
    // Comparing the entire text shows that all fragments were joined in the right order, with none
    // lost or doubled.
    EXPECT_EQ(got->raw, big);
    auto answer = cl.nextCommand();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "error id=0 msg=ok return_code=9");

    // The compressor depends on the build, so without it this part is left out and the
    // uncompressed checks still count.
    if (compressionAvailable()) {
        auto block = compressText(big);
        ASSERT_TRUE(block);
        cl.sendFragments(*block, true);
        // The 2 asks for the second such command. The uncompressed one is already on record and
        // would otherwise satisfy the wait at once.
        auto twice = srv.awaitCommand("sendtextmessage", 0, 2);
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->raw, big);
        auto answer2 = cl.nextCommand();
        ASSERT_TRUE(answer2);
        EXPECT_EQ(*answer2, "error id=0 msg=ok return_code=9");
    }

    // Server to client: fragments of at most 489 bytes, flag on first and last only.
    // Letters from a small generator: too irregular to fit one packet compressed.
    std::string text = "notifytextmessage targetmode=3 msg=";
    // A fixed start value gives the same text in every run, so the fragment sizes do not vary
    // between runs.
    uint32_t lcg = 1;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, as the generator needs. The letter comes from the
        // upper half because the low bits of such a generator repeat after short periods. First
        // round: 1103527590 >> 16 is 16838, and 16838 % 26 is 16, so the first letter is q.
        lcg = lcg * 1103515245u + 12345u;
        text += char('a' + (lcg >> 16) % 26);
    }
    srv.sendCommand(text);
    std::vector<Bytes> frags;
    std::string joined;
    while (true) {
        auto dg = cl.receiveType(kCommand);
        ASSERT_TRUE(dg);
        auto p = cl.openServer(*dg);
        ASSERT_TRUE(p);
        // Without the acknowledgement the server would send the fragment again, and the copy would
        // land in frags and break the check for consecutive ids.
        cl.ack(be16(dg->data() + 8));
        // An 11-byte header and at most 489 bytes of content.
        EXPECT_LE(dg->size(), 500u);
        frags.push_back(*dg);
        // The flag marks both ends of a fragmented command, so the second flagged datagram is the
        // last one. The size check keeps the first fragment from ending the loop.
        if (frags.size() > 1 && ((*dg)[10] & kFragment))
            break;
    }
    ASSERT_GE(frags.size(), 2u);
    for (size_t i = 0; i < frags.size(); ++i) {
        bool edge = i == 0 || i + 1 == frags.size();
        EXPECT_EQ(bool(frags[i][10] & kFragment), edge) << i;
        // The compressed flag describes the whole command and stands on its first fragment; a
        // build without a compressor sends none.
        EXPECT_EQ(bool(frags[i][10] & kCompressed), i == 0 && compressionAvailable()) << i;
        EXPECT_GT(frags[i].size(), 11u);
        if (i > 0) {
            // Each fragment uses up a command id of its own, without gaps.
            EXPECT_EQ(be16(frags[i].data() + 8), be16(frags[i - 1].data() + 8) + 1);
        }
    }
}

// A client drops a fragmented compressed command that expands past 1 MiB,
// so the server compresses its long commands only up to that size.
TEST(LoopbackServerReliability, ALongCommandIsCompressedOnlyUpToWhatAClientExpands)
{
    if (!compressionAvailable())
        GTEST_SKIP() << "no block compressor in this build";
    const std::string head = "notifytextmessage targetmode=3 msg=";
    // Both sides of the limit: exactly 1 MiB is still compressed, one byte more is not.
    for (size_t size : {size_t(1048576), size_t(1048577)}) {
        LoopbackServer srv(fastConfig());
        srv.start();
        StandInClient cl(srv.port());
        ASSERT_TRUE(connect(cl));
        cl.sendCommand("clientinit client_nickname=A");
        while (auto t = cl.nextCommand())
            if (ServerCommand::parse(*t).name == "channellistfinished")
                break;
        cl.clientId = srv.clientId();
        // The limit counts the whole command text, so the length of the head is taken off the
        // filler to reach exactly size bytes.
        srv.sendCommand(head + std::string(size - head.size(), 'x'));
        std::optional<Bytes> first;
        // Passes over commands that fit one packet until the first datagram with the fragment flag
        // appears, which is the start of the long command.
        while (!first) {
            auto dg = cl.receiveType(kCommand);
            ASSERT_TRUE(dg) << size;
            if ((*dg)[10] & kFragment)
                first = dg;
        }
        // The first fragment is enough: it carries the compressed flag, and the block header
        // stands at the start of its content.
        auto payload = cl.openServer(*first);
        ASSERT_TRUE(payload) << size;
        bool compressed = (*first)[10] & kCompressed;
        EXPECT_EQ(compressed, size <= 1048576) << size;
        if (compressed) {
            // long block header: flag, stored size, decompressed size (LE)
            ASSERT_GE(payload->size(), 9u);
            const uint8_t *h = payload->data();
            // Little-endian, so 1048576 (0x100000) reads as the bytes 00 00 10 00. The top byte is
            // widened to unsigned first because shifting a promoted int by 24 could reach the sign
            // bit.
            EXPECT_EQ(uint32_t(h[5] | h[6] << 8 | h[7] << 16 | uint32_t(h[8]) << 24), size);
        }
    }
}

TEST(LoopbackServerReliability, UnacknowledgedCommandsAreResentUnchanged)
{
    ServerConfig cfg = fastConfig();
    // Short enough for two copies to arrive well within the 2000 ms that nextId1 waits.
    cfg.resendIntervalMs = 40;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    // Sent right after the key agreement and before any clientinit; it gets id 1 because
    // initivexpand took id 0.
    srv.sendCommand("notifyclientpoke invokerid=1 msg=x");
    // initivexpand (id 0) keeps coming until clientinit; look at id 1 only.
    auto nextId1 = [&](int ms) -> std::optional<Bytes> {
        // Waits against a fixed deadline in slices of 50 ms, so datagrams with other ids are
        // thrown away without extending the total time.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            auto dg = cl.receiveType(kCommand, 50);
            if (dg && be16(dg->data() + 8) == 1)
                return dg;
        }
        return std::nullopt;
    };
    auto first = nextId1(2000);
    // Nothing has acknowledged id 1 so far, so the second arrival has to be a resend of the first.
    auto second = nextId1(2000);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    // Once the server has taken the acknowledgement, every resend it made
    // before is already on its way: drain those, then none may follow.
    const uint64_t arrivedBefore = srv.datagramsArrived();
    cl.ack(1);
    // The acknowledgement is the one datagram the client sends after the counter was read, so a
    // higher count means that it has arrived.
    ASSERT_TRUE(srv.waitUntil([&] { return srv.datagramsArrived() > arrivedBefore; }, 10000));
    // A timeout of 0 takes what is already queued and does not wait for more.
    while (cl.receive(0)) {
    }
    // 300 ms cover more than seven resend intervals of 40 ms, so a server that went on resending
    // would be noticed.
    EXPECT_FALSE(nextId1(300)) << "resent after the acknowledgement";
}

TEST(LoopbackServerReliability, PingsAnsweredUnlessSilenced)
{
    ServerConfig cfg = fastConfig();
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    // No clientinit was sent, so this id is made up; the ping has to be answered all the same.
    cl.clientId = 5;
    Bytes ping = clientPacket(kPing | kUnencrypted, 0x0102, 5, {});
    // Unencrypted packets carry the shared tag in their first 8 bytes, so it has to be put in
    // after the packet is built.
    std::memcpy(ping.data(), cl.tag.data(), 8);
    cl.send(ping);
    auto pong = cl.receiveType(kPong);
    ASSERT_TRUE(pong);
    ASSERT_EQ(pong->size(), 13u);
    // The pong's content is the id of the ping. 0x0102 has two different bytes, so a swapped byte
    // order would show.
    EXPECT_EQ(be16(pong->data() + 11), 0x0102);
    EXPECT_TRUE(std::equal(cl.tag.begin(), cl.tag.end(), pong->begin()));

    // A ping with a wrong tag is not answered, nor any once pongs stop.
    Bytes badTag = ping;
    // One wrong bit with everything else valid: the tag alone decides that no pong comes.
    badTag[0] ^= 1;
    cl.send(badTag);
    EXPECT_FALSE(cl.receiveType(kPong, 200));
    Faults f;
    f.stopPongs = true;
    srv.setFaults(f);
    // The original ping with the right tag, which was answered before, so the silence now comes
    // from stopPongs, switched on while the server runs.
    cl.send(ping);
    EXPECT_FALSE(cl.receiveType(kPong, 200));
}

TEST(LoopbackServerFaults, DropsInARowAreBounded)
{
    auto run = [](uint64_t seed) {
        ServerConfig cfg = fastConfig();
        // A dropped command gets its next chance after 20 ms. With at most three drops in a row
        // the fourth copy goes through, so connect succeeds despite the high drop rate.
        cfg.resendIntervalMs = 20;
        cfg.faults.seed = seed;
        // The rate applies to commands towards the client; at 0.9, runs longer than three would be
        // common without the bound below.
        cfg.faults.toClient[kCommand].drop = 0.9;
        cfg.faults.maxDropsInARow = 3;
        LoopbackServer srv(cfg);
        srv.start();
        StandInClient cl(srv.port());
        EXPECT_TRUE(connect(cl));
        srv.sendCommand("notifyclientpoke msg=a");
        auto dg = cl.receiveType(kCommand, 3000);
        EXPECT_TRUE(dg);
        if (dg)
            cl.ack(be16(dg->data() + 8));
        std::vector<bool> pattern;
        unsigned run = 0, longest = 0;
        // A condition that stays false turns this into a plain pause of 100 ms, in which further
        // sends can be recorded.
        srv.waitUntil([] { return false; }, 100);
        // The records include datagrams that were dropped, which the client cannot observe itself.
        for (const DatagramRecord &r : srv.records()) {
            if (r.dir != Direction::ToClient || r.type != kCommand)
                continue;
            pattern.push_back(r.dropped);
            // A delivered datagram resets the count: dropped, dropped, dropped, delivered, dropped
            // gives 1, 2, 3, 0, 1 and a longest run of 3.
            run = r.dropped ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 3u);
        return pattern;
    };
    auto a = run(42);
    // Without a single drop the bound would hold trivially, so the test insists on at least one.
    EXPECT_TRUE(std::find(a.begin(), a.end(), true) != a.end());
}

TEST(LoopbackServerLiveModel, TwoClientsSeeEachOthersActions)
{
    ServerConfig cfg = fastConfig();
    cfg.liveModel = true;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port()), b(srv.port());
    uint16_t ida = logIn(a, srv, "Alice");
    ASSERT_NE(ida, 0);
    uint16_t idb = logIn(b, srv, "Bob");
    ASSERT_NE(idb, 0);
    ASSERT_NE(ida, idb);

    // Alice learns of Bob's arrival.
    auto enter = nextNamed(a, "notifycliententerview");
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->get("clid"), std::to_string(idb));
    EXPECT_EQ(enter->get("client_nickname"), "Bob");

    // The cases run in order on one server and build on each other: after the rename,
    // channelcreate names Alicia as the invoker, and the new channel gets id 4. Values are
    // compared unescaped, so hello\sall is expected as "hello all".
    struct Case {
        std::string request;        // sent by Alice
        std::string notification;   // what Bob gets
        std::vector<std::pair<std::string, std::string>> values;
    } cases[] = {
        {"clientmove cid=2 cpw clid=0", "notifyclientmoved",
         {{"ctid", "2"}, {"reasonid", "0"}, {"clid", std::to_string(ida)}}},
        {"sendtextmessage targetmode=3 msg=hello\\sall", "notifytextmessage",
         {{"targetmode", "3"}, {"msg", "hello all"}, {"invokerid", std::to_string(ida)}, {"invokername", "Alice"}}},
        {"clientpoke clid=" + std::to_string(idb) + " msg=wake", "notifyclientpoke",
         {{"msg", "wake"}, {"invokername", "Alice"}}},
        {"clientupdate client_nickname=Alicia", "notifyclientupdated",
         {{"clid", std::to_string(ida)}, {"client_nickname", "Alicia"}}},
        {"channelcreate channel_name=New\\sRoom cpid=0", "notifychannelcreated",
         {{"cid", "4"}, {"cpid", "0"}, {"channel_name", "New Room"}, {"invokername", "Alicia"}}},
    };
    for (const Case &c : cases) {
        a.sendCommand(c.request + " return_code=1");
        // Bob's copy is read first and Alice's answer afterwards; each client has its own queue,
        // so the order of the two reads does not matter.
        auto got = nextNamed(b, c.notification);
        ASSERT_TRUE(got) << c.request;
        for (const auto &[k, v] : c.values)
            EXPECT_EQ(got->get(k), v) << c.request << " " << k;
        // Passes over notifications that may stand before the answer in Alice's queue.
        auto answer = nextNamed(a, "error");
        ASSERT_TRUE(answer) << c.request;
        EXPECT_EQ(answer->get("return_code"), "1");
    }
}

TEST(LoopbackServerVoice, RelayRewritesTheHeaderAndStripsWhisperTargets)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient a(srv.port()), b(srv.port());
    uint16_t ida = logIn(a, srv, "Alice");
    uint16_t idb = logIn(b, srv, "Bob");
    ASSERT_TRUE(ida && idb);
    // Sends voice as Alice: packet id 0, her client id, and her tag in the first 8 bytes in place
    // of encryption.
    auto plainVoice = [&](uint8_t typeByte, const Bytes &payload) {
        Bytes v = clientPacket(typeByte | kUnencrypted, 0, ida, payload);
        std::memcpy(v.data(), a.tag.data(), 8);
        a.send(v);
    };
    // VOICE: voice id 0x0102, codec 4 (one frame, no count byte), 4 data bytes, trailing byte 5.
    plainVoice(kVoice | kCompressed, bytesOf({0x01, 0x02, 0x04, 0xd0, 0xd1, 0xd2, 0xd3, 0x05}));
    auto v = b.receiveType(kVoice);
    ASSERT_TRUE(v);
    // What Bob gets begins with his own tag, not Alice's. The speaker's id is inserted between the
    // voice id and the codec, which makes 8 client payload bytes into 10, or 21 bytes with the
    // header.
    Bytes expect(b.tag.begin(), b.tag.end());
    expect.insert(expect.end(), {0x00, 0x00, uint8_t(kVoice | kUnencrypted | kCompressed), 0x01, 0x02,
                                 uint8_t(ida >> 8), uint8_t(ida), 0x04, 0xd0, 0xd1, 0xd2, 0xd3, 0x05});
    EXPECT_EQ(*v, expect);
    EXPECT_FALSE(a.receiveType(kVoice, 200)) << "never the speaker's own voice";

    // Whisper list to Bob (no channels, one client), CELT with count byte 0x09.
    Bytes w = bytesOf({0x00, 0x07, 0x03, 0x09, 0x00, 0x01, uint8_t(idb >> 8), uint8_t(idb), 0xe0, 0xe1});
    // The payload is voice id 7, codec 3, the count byte, then 0 channels, 1 client and Bob's id,
    // followed by the sound data e0 e1.
    plainVoice(kVoiceWhisper | kFragment, w);
    auto got = b.receiveType(kVoiceWhisper);
    ASSERT_TRUE(got);
    // Compared from byte 10 on, so the tag and the packet id are left out. The list bytes 00 01
    // and Bob's id are gone, Alice's id stands after the voice id, and the fragment flag is passed
    // on.
    EXPECT_EQ(Bytes(got->begin() + 10, got->end()),
              bytesOf({kVoiceWhisper | kUnencrypted | kFragment, 0x00, 0x07, uint8_t(ida >> 8), uint8_t(ida),
                       0x03, 0x09, 0xe0, 0xe1}));
}

TEST(LoopbackServerFaults, HostileClientDatagramsAreIgnored)
{
    LoopbackServer srv(fastConfig());
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_NE(logIn(cl, srv, "Eve"), 0);
    // Puts the right tag on the packet, so that it is not turned away for a wrong one and its
    // flags and lengths get looked at.
    auto plain = [&](uint8_t typeByte, const Bytes &payload) {
        Bytes p = clientPacket(typeByte | kUnencrypted, 0, cl.clientId, payload);
        std::memcpy(p.data(), cl.tag.data(), 8);
        return p;
    };
    // 20 bytes is the correct cookie length, so this one can be rejected just by its value.
    std::array<uint8_t, 20> noCookie{};
    Bytes hostile[] = {
        {},
        Bytes(5, 0xff),
        Bytes(13, 0x0f),                                  // type 15
        plain(kVoice | kFragment | kCompressed, {}),       // flags promise bytes that are missing
        plain(kVoiceWhisper, {0, 1, 4, 200, 200}),         // whisper list longer than the packet
        plain(kAck, {}),                                   // ACK without an id
        plain(kCommand, Bytes(20, 'x')),                   // unencrypted command
        cl.init(4, Bytes(10, 0)),                          // step 4 far too short
        cl.init(9, {}),                                    // unknown step
        cl.init(2, Bytes(noCookie.begin(), noCookie.end())), // wrong cookie after login
        Bytes(2048, 0x42),
    };
    for (const Bytes &h : hostile)
        cl.send(h);
    // The session still works: a command gets its answer.
    cl.sendCommand("clientupdate client_nickname=Eve2 return_code=4");
    auto answer = nextNamed(cl, "error");
    ASSERT_TRUE(answer);
    // The code ties the answer to this command and not to one of the datagrams before it.
    EXPECT_EQ(answer->get("return_code"), "4");
    EXPECT_TRUE(srv.running());
}

TEST(LoopbackServerLiveModel, RemovedClientGetsItsOwnLeaveWithTheReasonFields)
{
    // The keys are listed in the order in which they must appear. Reasons 5 and 6 name an invoker,
    // 6 also has a bantime, and 11 and 3 carry just the message.
    struct Case {
        int reason;
        std::vector<std::string> keys;
    } cases[] = {
        {5, {"cfid", "ctid", "reasonid", "invokerid", "invokername", "reasonmsg", "clid"}},
        {6, {"cfid", "ctid", "reasonid", "invokerid", "invokername", "reasonmsg", "bantime", "clid"}},
        {11, {"cfid", "ctid", "reasonid", "reasonmsg", "clid"}},
        {3, {"cfid", "ctid", "reasonid", "reasonmsg", "clid"}},
    };
    for (const Case &c : cases) {
        LoopbackServer srv(fastConfig());
        srv.start();
        StandInClient cl(srv.port());
        uint16_t id = logIn(cl, srv, "Kicked");
        ASSERT_NE(id, 0);
        // The 60 is passed for every reason, but the expected keys show a bantime for reason 6
        // alone.
        ASSERT_TRUE(srv.removeClient(0, c.reason, "bye", 60));
        auto leave = nextNamed(cl, "notifyclientleftview");
        ASSERT_TRUE(leave) << c.reason;
        EXPECT_EQ(leave->keys(), c.keys) << c.reason;
        // Channel 0 as the target means that the client has left the server rather than moved.
        EXPECT_EQ(leave->get("ctid"), "0");
        EXPECT_EQ(leave->get("clid"), std::to_string(id));
        EXPECT_FALSE(srv.removeClient(0, c.reason, "again")) << "only once";
    }
}

TEST(LoopbackServerLogin, EachLoginRefusalIsOneErrorWithoutReturnCode)
{
    // setup changes the configuration, clientinit is the login that breaks the rule, and answer is
    // the complete expected line. In the security level case extra_msg carries the required level,
    // 150; in the build case 1388000000 is below the minimum of 1400000000.
    struct Case {
        const char *what;
        std::function<void(ServerConfig &)> setup;
        std::string clientinit;
        std::string answer;
    } cases[] = {
        {"server password", [](ServerConfig &c) { c.loginRules.serverPassword = "secret"; },
         "clientinit client_nickname=A client_server_password=wrong",
         "error id=1028 msg=invalid\\sserver\\spassword"},
        {"security level", [](ServerConfig &c) { c.loginRules.minSecurityLevel = 150; },
         "clientinit client_nickname=A client_key_offset=1",
         "error id=519 msg=could\\snot\\svalidate\\sclient\\sidentity extra_msg=150"},
        {"client build", [](ServerConfig &c) { c.loginRules.minClientBuild = 1400000000; },
         "clientinit client_nickname=A client_version=3.0.0\\s[Build:\\s1388000000]",
         "error id=522 msg=client\\sversion\\soutdated,\\splease\\supdate"},
        {"duplicate nickname", [](ServerConfig &c) { c.otherClients = {{7, 2, "Taken"}}; },
         "clientinit client_nickname=Taken", "error id=513 msg=nickname\\sis\\salready\\sin\\suse"},
        {"unknown default channel", [](ServerConfig &c) { c.loginRules.refuseUnknownDefaultChannel = true; },
         "clientinit client_nickname=A client_default_channel=Nowhere", "error id=768 msg=invalid\\schannelID"},
    };
    for (const Case &c : cases) {
        ServerConfig cfg = fastConfig();
        // Has to run before the server is built from cfg on the next line.
        c.setup(cfg);
        LoopbackServer srv(cfg);
        srv.start();
        StandInClient cl(srv.port());
        ASSERT_TRUE(connect(cl)) << c.what;
        cl.sendCommand(c.clientinit);
        auto t = cl.nextCommand();
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(*t, c.answer) << c.what;
        // Nothing follows the refusal, and the client is not on the server.
        cl.sendCommand("clientupdate client_away=1 return_code=2");
        // initivexpand is let through because the server may still be resending it; any other
        // command after the refusal fails the test.
        while (auto more = cl.nextCommand(300))
            EXPECT_EQ(ServerCommand::parse(*more).name, "initivexpand") << c.what << ": " << *more;
        EXPECT_EQ(srv.clientId(), 0) << c.what;
    }
}

TEST(LoopbackServerLogin, InitVersionBelowTheMinimumGetsAnErrorReport)
{
    ServerConfig cfg = fastConfig();
    cfg.minInitVersion = 2; // the stand-in client says 1
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    cl.send(cl.init(0, Bytes(16, 0)));
    auto r = cl.receiveType(kInit1);
    ASSERT_TRUE(r);
    // The same 16-byte report as for a configured refusal, sent in place of step 1: the version is
    // judged on the first datagram, before any cookie or puzzle.
    ASSERT_EQ(r->size(), 16u);
    EXPECT_EQ((*r)[10], 0x48);
    EXPECT_EQ((*r)[11], 1);
    // 522 in decimal, the same number that the login answer for an outdated client build carries.
    EXPECT_EQ(be32(r->data() + 12), 0x020au);
}

TEST(LoopbackServerAnswers, ReturnCodesRefusalsAndScriptedErrors)
{
    ServerConfig cfg = fastConfig();
    cfg.liveModel = true;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient cl(srv.port());
    ASSERT_TRUE(connect(cl));
    // Before the login nothing is answered, not even a success: the first
    // command after the key agreement is the greeting.
    cl.sendCommand("clientupdate client_away=1 return_code=1");
    cl.sendCommand("clientinit client_nickname=A");
    std::vector<std::string> names;
    while (auto t = cl.nextCommand()) {
        names.push_back(ServerCommand::parse(*t).name);
        // A resent initivexpand says nothing about the order and is taken out again. That can
        // leave the list empty, so the next check tests for it before calling back().
        if (names.back() == "initivexpand")
            names.pop_back();
        if (!names.empty() && names.back() == "channellistfinished")
            break;
    }
    ASSERT_FALSE(names.empty());
    // An answer to the early clientupdate would stand here instead.
    EXPECT_EQ(names.front(), "initserver");
    cl.clientId = srv.clientId();

    // Bound to the command name, so it stays pending through the channelunsubscribe that is sent
    // first. 0x0a08 appears as 2568, and since it is used up once, the second channelsubscribe
    // gets the model's own answer for channel 9.
    srv.failNext("channelsubscribe", 0x0a08, "insufficient client permissions", "", 12);
    struct Case {
        std::string request;
        std::string answer; // "" = no answer at all
    } cases[] = {
        // The code stands after the last record of a multi-record command.
        {"channelunsubscribe cid=2|cid=3 return_code=5", "error id=0 msg=ok return_code=5"},
        // Scripted, once, whatever the model would say; the model stays as it was.
        {"channelsubscribe cid=2 return_code=6",
         "error id=2568 msg=insufficient\\sclient\\spermissions return_code=6 failed_permid=12"},
        {"channelsubscribe cid=9 return_code=7", "error id=768 msg=invalid\\schannelID return_code=7"},
        // Two codes: the internal one carries the caller's and is echoed.
        {"clientupdate client_away=1 return_code=8 return_code=__1_8", "error id=0 msg=ok return_code=__1_8"},
        // A refusal is told even without a code; a success is not.
        {"clientmove cid=1 cpw clid=0", "error id=770 msg=already\\smember\\sof\\schannel"},
        {"sendtextmessage targetmode=3 msg=x", ""},
        {"clientpoke clid=77 msg=x return_code=9", "error id=512 msg=invalid\\sclientID return_code=9"},
    };
    for (const Case &c : cases) {
        cl.sendCommand(c.request);
        std::optional<ServerCommand> got;
        // Where silence is expected the wait is 300 ms; where an answer must come, up to 2000 ms
        // are allowed.
        while (auto t = cl.nextCommand(c.answer.empty() ? 300 : 2000)) {
            got = ServerCommand::parse(*t);
            if (got->name == "error")
                break;
            // Drops a notification, so that a loop ended by the timeout leaves got empty instead
            // of holding some other command.
            got.reset();
        }
        if (c.answer.empty()) {
            EXPECT_FALSE(got) << c.request;
            continue;
        }
        ASSERT_TRUE(got) << c.request;
        EXPECT_EQ(got->raw, c.answer) << c.request;
    }
    // Just the default channel is subscribed; the refused request for channel 2 left no trace in
    // the model.
    EXPECT_EQ(srv.subscriptions(0), (std::set<uint64_t>{1})) << "the scripted refusal changed nothing";
}

TEST(LoopbackServerLiveModel, ChannelListKeepsEditsAndNamesOnlySentSiblings)
{
    ServerConfig cfg = fastConfig();
    cfg.liveModel = true;
    cfg.channelListPackets = 3;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port());
    ASSERT_NE(logIn(a, srv, "Alice"), 0);
    // The order matters: the new channel gets id 4, which the move then names as its parent, and
    // the rename touches a channel that moved along below channel 2.
    for (const std::string &req : {std::string("channelcreate  cpid=0 channel_name=Z channel_flag_permanent=1 channel_order=0"),
                                   std::string("channelmove cid=2 cpid=4 order=0"),
                                   std::string("channeledit cid=3 channel_name=Renamed")}) {
        a.sendCommand(req + " return_code=1");
        auto ans = nextNamed(a, "error");
        ASSERT_TRUE(ans) << req;
        // Each request has to succeed, since the expected list at the end depends on all three.
        EXPECT_EQ(ans->get("id"), "0") << req;
    }
    StandInClient b(srv.port());
    ASSERT_TRUE(connect(b));
    // Logged in by hand because logIn would read away the channel list that is examined here.
    b.sendCommand("clientinit client_nickname=Bob");
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> records;
    while (auto t = b.nextCommand()) {
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == "channellistfinished")
            break;
        if (c.name != "channellist")
            continue;
        // The records of all list packets are joined in the order of arrival, so the comparison
        // covers the sequence across packets. A channel_order names the sibling directly before
        // it: Default Channel has 4 because Z, already listed, precedes it.
        for (size_t r = 0; r < c.records.size(); ++r)
            records.emplace_back(*c.get("cid", r), *c.get("cpid", r), *c.get("channel_order", r),
                                 *c.get("channel_name", r));
    }
    // Z went first; Lobby moved below it with Side Room (renamed) below Lobby.
    EXPECT_EQ(records, (std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
                           {"4", "0", "0", "Z"},
                           {"2", "4", "0", "Lobby"},
                           {"3", "2", "0", "Renamed"},
                           {"1", "0", "4", "Default Channel"}}));
}

TEST(LoopbackServerAnswers, ClientIdLookupsAnsweredOnlyWhileAnswersAreAutomatic)
{
    ServerConfig cfg = fastConfig();
    cfg.liveModel = true;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port()), b(srv.port());
    ASSERT_NE(logIn(a, srv, "Alice"), 0);
    const uint16_t idb = logIn(b, srv, "Bob");
    ASSERT_NE(idb, 0);
    auto enter = nextNamed(a, "notifycliententerview");
    ASSERT_TRUE(enter);
    // Alice learns Bob's identifier from his arrival, as a real client would, and not from the
    // server object.
    const std::string bobUid = enter->get("client_unique_identifier").value_or("");
    ASSERT_FALSE(bobUid.empty());

    // Bob's identity: his id, then the answer; nobody's: the empty result.
    a.sendCommand("clientgetids cluid=" + escapeText(bobUid) + " return_code=1");
    // nextNamed discards what it passes over, so reading the ids first and the error next also
    // fixes their order on the wire.
    auto ids = nextNamed(a, "notifyclientids");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->get("cluid"), bobUid);
    EXPECT_EQ(ids->get("clid"), std::to_string(idb));
    EXPECT_EQ(ids->get("name"), "Bob");
    auto answer = nextNamed(a, "error");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->raw, "error id=0 msg=ok return_code=1");
    a.sendCommand("clientgetids cluid=nobody return_code=2");
    answer = nextNamed(a, "error");
    ASSERT_TRUE(answer);
    // An identity nobody has is an error of its own, not a success with an empty list.
    EXPECT_EQ(answer->raw, "error id=1281 msg=database\\sempty\\sresult\\sset return_code=2");

    // A test that answers by hand gets neither the ids nor an empty result
    // ahead of its own.
    srv.setAutoAnswer(false);
    // Both the known and the unknown identity are tried, because each would have its own automatic
    // reply.
    for (const std::string &uid : {bobUid, std::string("nobody")}) {
        a.sendCommand("clientgetids cluid=" + escapeText(uid) + " return_code=3");
        // Reads until 300 ms pass without a command; other notifications may come, but neither of
        // the two replies.
        while (auto t = a.nextCommand(300)) {
            const ServerCommand c = ServerCommand::parse(*t);
            EXPECT_NE(c.name, "notifyclientids") << uid;
            EXPECT_NE(c.name, "error") << uid;
        }
    }
}

TEST(LoopbackServerAnswers, ClientIdLookupsRefusedWhileAnErrorIsSet)
{
    ServerConfig cfg = fastConfig();
    cfg.liveModel = true;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port()), b(srv.port());
    ASSERT_NE(logIn(a, srv, "Alice"), 0);
    ASSERT_NE(logIn(b, srv, "Bob"), 0);
    auto enter = nextNamed(a, "notifycliententerview");
    ASSERT_TRUE(enter);
    const std::string bobUid = enter->get("client_unique_identifier").value_or("");

    // A connected identity is refused too, and no id goes ahead of the
    // refusal; each lookup gets its own.
    srv.setClientIdsError(0x0a08);
    a.sendCommand("clientgetids cluid=" + escapeText(bobUid) + " return_code=4");
    a.sendCommand("clientgetids cluid=" + escapeText(bobUid) + " return_code=5");
    // Both lookups were sent before any reply was read, so the refusals must come back in the
    // order sent, one for each code.
    for (const char *code : {"4", "5"}) {
        std::optional<ServerCommand> next;
        while (auto t = a.nextCommand()) {
            next = ServerCommand::parse(*t);
            EXPECT_NE(next->name, "notifyclientids");
            if (next->name == "error")
                break;
        }
        ASSERT_TRUE(next);
        EXPECT_EQ(next->raw, std::string("error id=2568 msg=insufficient\\sclient\\spermissions return_code=") + code);
    }
    srv.setClientIdsError(0x0200);
    a.sendCommand("clientgetids cluid=" + escapeText(bobUid) + " return_code=6");
    auto answer = nextNamed(a, "error");
    ASSERT_TRUE(answer);
    // 0x0200 comes with the plain text "error" here, whereas 0x0a08 above has a message of its
    // own.
    EXPECT_EQ(answer->raw, "error id=512 msg=error return_code=6");
    // Cleared: answered again.
    srv.setClientIdsError(0);
    a.sendCommand("clientgetids cluid=" + escapeText(bobUid) + " return_code=7");
    // The ids are back and stand before the success line again, as without a set error.
    EXPECT_TRUE(nextNamed(a, "notifyclientids"));
    answer = nextNamed(a, "error");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->raw, "error id=0 msg=ok return_code=7");
}
