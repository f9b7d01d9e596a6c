// The loopback server's shared model without sockets: login checks and the
// login's command texts, and what each connected client is told when one of
// them acts, byte for byte.
#include "livemodel.h"
#include "servercommand.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vmx::loopback;

namespace {
// SHA-1 in base64 of "OMEGA-A", "OMEGA-B" and of the fake client's seed, as
// they travel (slashes escaped).
const std::string kUidA = "b8qYXX\\/\\/B3g2a8jCLIJHRxLONNQ=";
const std::string kUidB = "FO57pk2saXfSkXUSdqM50JBftI8=";
const std::string kUidOther = "54B3ojOHy3SjCuzY28HBNhbBw+M=";
// Built from kUidA, so it has to stay below it: globals in one source file are initialised from
// top to bottom. It holds only while Alice keeps her first nickname; the long request test builds
// its own copy for "Alicia".
const std::string kInvA = "invokerid=2 invokername=Alice invokeruid=" + kUidA;

// The start state the tests share. It sets no channels, so the model's own tree applies: 1
// "Default Channel", 2 "Lobby" and 3 "Side Room" below 2. Many expected ids and texts rest on that
// tree.
ModelSetup baseSetup()
{
    ModelSetup s;
    // Clid 7 sits in channel 2 and belongs to no session, so it shows up in what others see but is
    // never sent a text itself. Logins still get the ids 2 and 3.
    s.otherClients = {{7, 2, "Other"}};
    s.serverProperties = {{"virtualserver_name", "Loop"}, {"virtualserver_id", "1"}};
    return s;
}

// Texts are written as they travel, with C++ escaping on top: "\\s" in the source is \s in the
// command, which parses to a space.
ServerCommand cmd(const std::string &text) { return ServerCommand::parse(text); }

// Turns the model's output into plain pairs of session and text, which gtest can compare and
// print. The order is kept, so a comparison checks who is told what and also in which sequence.
std::vector<std::pair<size_t, std::string>> flat(const std::vector<Outgoing> &out)
{
    std::vector<std::pair<size_t, std::string>> v;
    for (const Outgoing &o : out)
        v.emplace_back(o.session, o.text);
    return v;
}

// A key offset whose security level reaches the wanted one (about 2^level tries).
uint64_t offsetWithLevel(const std::string &omega, int level, bool atLeast)
{
    // With atLeast true this stops at the first offset that reaches the level, with false at the
    // first one below it. For "OMEGA-A" and level 8 the search is short: offset 25 reaches 8 and
    // offset 1 has level 0.
    for (uint64_t off = 0; off < (1u << 20); ++off)
        if ((LiveModel::securityLevel(omega, off) >= level) == atLeast)
            return off;
    // This 0 can't be told apart from a real find at offset 0, so a caller that needs the level
    // must check the result again.
    return 0;
}
} // namespace

TEST(LiveModelLogin, TextsOfACleanLoginInOrder)
{
    LiveModel m(baseSetup());
    // The first argument is the session number, which is not the clid: session 0 becomes clid 2.
    // Of the fields sent, the enter text below repeats client_version and client_input_muted, but
    // not the password, the key offset or hwid.
    auto r = m.login(0, cmd("clientinit client_nickname=Alice client_version=3.0.0\\s[Build:\\s1] "
                            "client_input_muted=0 client_server_password client_key_offset=5 hwid=x"),
                     "OMEGA-A");
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.clid, 2);
    // The tail each of the three channels shares. Each entry adds its own ids, name and default
    // flag in front of it, and the text is compared byte for byte, so the order of the keys
    // counts.
    const std::string channel =
        " channel_flag_permanent=1 channel_flag_password=0 channel_codec=4 channel_codec_quality=6"
        " channel_codec_is_unencrypted=1 channel_needed_talk_power=0 channel_flag_are_subscribed=1";
    // The sequence is part of the check: server data, channels, clients in view, end mark. The
    // newcomer's own entry comes before that of clid 7. channel_order names the sibling a channel
    // stands behind, with 0 for the first place, so Lobby has order 1 and Side Room, alone under
    // its parent, has 0.
    std::vector<std::string> expect = {
        "initserver virtualserver_name=Loop virtualserver_id=1 acn=Alice aclid=2 pv=6 client_talk_power=0",
        "channellist cid=1 cpid=0 channel_order=0 channel_name=Default\\sChannel channel_flag_default=1" + channel +
            "|cid=2 cpid=0 channel_order=1 channel_name=Lobby channel_flag_default=0" + channel,
        "channellist cid=3 cpid=2 channel_order=0 channel_name=Side\\sRoom channel_flag_default=0" + channel,
        "notifycliententerview cfid=0 ctid=1 reasonid=2 clid=2 client_unique_identifier=" + kUidA +
            " client_nickname=Alice client_type=0 client_input_hardware=1 client_output_hardware=1"
            " client_version=3.0.0\\s[Build:\\s1] client_input_muted=0",
        "notifycliententerview cfid=0 ctid=2 reasonid=2 clid=7 client_unique_identifier=" + kUidOther +
            " client_nickname=Other client_type=0 client_input_hardware=1 client_output_hardware=1",
        "channellistfinished"};
    EXPECT_EQ(r.toNewcomer, expect);
    // Nobody else has a session yet; clid 7 is on the server but can't be sent anything.
    EXPECT_TRUE(r.toOthers.empty());

    // The second client is announced to the first, in its channel.
    auto b = m.login(1, cmd("clientinit client_nickname=Bob"), "OMEGA-B");
    ASSERT_FALSE(b.refusal);
    EXPECT_EQ(b.clid, 3);
    // A client that arrives later is announced with reasonid=0, while clients put into the
    // newcomer's first view came with reasonid=2.
    EXPECT_EQ(flat(b.toOthers),
              (std::vector<std::pair<size_t, std::string>>{
                  {0, "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=3 client_unique_identifier=" +
                          kUidB +
                          " client_nickname=Bob client_type=0 client_input_hardware=1 client_output_hardware=1"}}));
}

TEST(LiveModelLogin, EachRefusalAndItsSwitch)
{
    const std::string omega = "OMEGA-A";
    // The two offsets lie on either side of level 8, so the security level cases differ in nothing
    // but the offset.
    const uint64_t weak = offsetWithLevel(omega, 8, false);
    const uint64_t strong = offsetWithLevel(omega, 8, true);
    // Guards against the search having run out and returned its fallback 0, which would make the
    // "reached" case fail for a misleading reason.
    ASSERT_GE(LiveModel::securityLevel(omega, strong), 8);
    // One login attempt per entry. Limits are inclusive: with a minimum build of 1400000000,
    // exactly that build gets in and 1388000000 does not. A version text without a build is
    // refused even when the minimum is 1.
    struct Case {
        const char *what;
        // Changes a fresh copy of baseSetup(), so a case states just what differs and can't affect
        // the next one.
        std::function<void(ModelSetup &)> setup;
        std::string clientinit;
        uint32_t id; // 0: accepted
        // extra goes along with the refusal. It is empty except for the security level case, where
        // it carries the level the server asks for, "8".
        std::string msg, extra;
        uint64_t channel = 0; // accepted: the client's channel
        std::string acn = {};
    } cases[] = {
        {"wrong server password", [](ModelSetup &s) { s.rules.serverPassword = "secret"; },
         "clientinit client_nickname=A client_server_password=x", 0x0404, "invalid server password", ""},
        {"no server password", [](ModelSetup &s) { s.rules.serverPassword = "secret"; },
         "clientinit client_nickname=A client_server_password", 0x0404, "invalid server password", ""},
        {"right server password", [](ModelSetup &s) { s.rules.serverPassword = "secret"; },
         "clientinit client_nickname=A client_server_password=5eg3G8WnlJpmF5ISosaJPmA\\/BfQ=", 0, "", "", 1},
        {"security level too low", [](ModelSetup &s) { s.rules.minSecurityLevel = 8; },
         "clientinit client_nickname=A client_key_offset=" + std::to_string(weak), 0x0207,
         "could not validate client identity", "8"},
        {"security level reached", [](ModelSetup &s) { s.rules.minSecurityLevel = 8; },
         "clientinit client_nickname=A client_key_offset=" + std::to_string(strong), 0, "", "", 1},
        {"client build too old", [](ModelSetup &s) { s.rules.minClientBuild = 1400000000; },
         "clientinit client_nickname=A client_version=3.0.0\\s[Build:\\s1388000000]", 0x020a,
         "client version outdated, please update", ""},
        {"client version without build", [](ModelSetup &s) { s.rules.minClientBuild = 1; },
         "clientinit client_nickname=A client_version=3.0.0", 0x020a, "client version outdated, please update", ""},
        {"client build new enough", [](ModelSetup &s) { s.rules.minClientBuild = 1400000000; },
         "clientinit client_nickname=A client_version=3.0.0\\s[Build:\\s1400000000]", 0, "", "", 1},
        {"nickname of another client", [](ModelSetup &) {}, "clientinit client_nickname=Other", 0x0201,
         "nickname is already in use", ""},
        {"nickname renamed", [](ModelSetup &s) { s.rules.nicknameClash = NicknameClash::Rename; },
         "clientinit client_nickname=Other", 0, "", "", 1, "Other1"},
        {"unknown default channel refused", [](ModelSetup &s) { s.rules.refuseUnknownDefaultChannel = true; },
         "clientinit client_nickname=A client_default_channel=Nowhere", 0x0300, "invalid channelID", ""},
        {"unknown default channel falls back", [](ModelSetup &) {},
         "clientinit client_nickname=A client_default_channel=Nowhere", 0, "", "", 1},
        {"default channel path", [](ModelSetup &s) { s.rules.refuseUnknownDefaultChannel = true; },
         "clientinit client_nickname=A client_default_channel=Lobby\\/Side\\\\sRoom", 0, "", "", 3},
        {"default channel by id", [](ModelSetup &s) { s.rules.refuseUnknownDefaultChannel = true; },
         "clientinit client_nickname=A client_default_channel=\\/2", 0, "", "", 2},
        {"escaped slash inside a name",
         [](ModelSetup &s) {
             // The path is escaped twice, once for the command and once for the path itself. The
             // command carries A\\\/B\/C, parsing leaves A\/B/C, and the split at the one bare
             // slash gives "A/B" and "C", hence channel 6. With refusal switched on, a path that
             // does not resolve shows up as an error and not as a landing in channel 1.
             s.rules.refuseUnknownDefaultChannel = true;
             ChannelSpec def;
             def.cid = 1;
             def.name = "D";
             def.isDefault = true;
             ChannelSpec ab;
             ab.cid = 5;
             ab.name = "A/B";
             ChannelSpec c;
             c.cid = 6;
             c.cpid = 5;
             c.name = "C";
             // Replaces the whole default tree, so ids 2 and 3 do not exist in this case.
             s.channels = {def, ab, c};
         },
         "clientinit client_nickname=A client_default_channel=A\\\\\\/B\\/C", 0, "", "", 6},
        {"default channel password wrong",
         [](ModelSetup &s) {
             ChannelSpec def;
             def.cid = 1;
             def.name = "D";
             def.isDefault = true;
             ChannelSpec locked;
             locked.cid = 2;
             locked.name = "Locked";
             // The setup holds the plain password, while the client sends the form that
             // passwordWire() makes of it. A wrong one refuses the login outright; there is no
             // fallback to the default channel as there is for an unknown name.
             locked.password = "secret";
             s.channels = {def, locked};
             // baseSetup() places Other in channel 2, which is the locked channel here; without it
             // the newcomer is alone.
             s.otherClients.clear();
         },
         "clientinit client_nickname=A client_default_channel=Locked client_default_channel_password=x", 0x030d,
         "invalid channel password", ""},
        {"default channel password right",
         [](ModelSetup &s) {
             ChannelSpec def;
             def.cid = 1;
             def.name = "D";
             def.isDefault = true;
             ChannelSpec locked;
             locked.cid = 2;
             locked.name = "Locked";
             locked.password = "secret";
             s.channels = {def, locked};
             s.otherClients.clear();
         },
         "clientinit client_nickname=A client_default_channel=Locked "
         "client_default_channel_password=5eg3G8WnlJpmF5ISosaJPmA\\/BfQ=",
         0, "", "", 2},
    };
    for (const Case &c : cases) {
        ModelSetup s = baseSetup();
        c.setup(s);
        // A new model for each case, because a successful login stays in the model and would take
        // the nickname and clid from the next case.
        LiveModel m(s);
        auto r = m.login(0, cmd(c.clientinit), omega);
        if (c.id == 0) {
            ASSERT_FALSE(r.refusal) << c.what << ": " << r.refusal->msg;
            EXPECT_EQ(m.channelOf(0), c.channel) << c.what;
            if (!c.acn.empty()) {
                EXPECT_EQ(r.nickname, c.acn) << c.what;
                // The spaces on both sides make this match the whole value, so "Other1" is not
                // found inside a longer name. Text 0 is the initserver line, which tells the
                // client the nickname it really got: "Other" was taken by clid 7.
                EXPECT_NE(r.toNewcomer.at(0).find(" acn=" + c.acn + " "), std::string::npos) << c.what;
            }
            continue;
        }
        // Has to be an ASSERT, since the lines below read through the refusal. A failure here also
        // ends the test, so later cases are not run.
        ASSERT_TRUE(r.refusal) << c.what;
        EXPECT_EQ(r.refusal->id, c.id) << c.what;
        EXPECT_EQ(r.refusal->msg, c.msg) << c.what;
        EXPECT_EQ(r.refusal->extra, c.extra) << c.what;
        EXPECT_TRUE(r.toNewcomer.empty()) << c.what;
        EXPECT_FALSE(m.loggedIn(0)) << c.what << ": a refused login leaves no client behind";
    }
}

TEST(LiveModelLogin, SecurityLevelCountsZeroBytesThenTheLowZeroBitsOfTheNextByte)
{
    // The level the client computes: 8 for each leading zero byte of
    // SHA-1("OMEGA-A" + offset), then the zero bits of the first non-zero
    // byte from bit 0 up. The digests begin: 2 86.., 1 6f.., 33 01..,
    // 339 80.., 80 00 b5, 987 00 7f, 25 00 07, 165751 00 04.
    struct Case {
        uint64_t offset;
        int level;
    } cases[] = {{2, 1}, {1, 0}, {33, 0}, {339, 7}, {80, 8}, {987, 8}, {25, 8}, {165751, 10}};
    // Offsets 33 and 339 fix the direction of the count: 01 has bit 0 set and gives 0, 80 has
    // seven zero bits below its set bit and gives 7. Offset 165751 adds both parts: 8 for the zero
    // byte and 2 for 04, so 10.
    for (const Case &c : cases)
        EXPECT_EQ(LiveModel::securityLevel("OMEGA-A", c.offset), c.level) << c.offset;
    EXPECT_EQ(LiveModel::passwordWire(""), "");
    // The slash is bare here. The backslash before it in the clientinit texts belongs to the
    // command's escaping, not to the password form.
    EXPECT_EQ(LiveModel::passwordWire("secret"), "5ee5B1HluIufM5RQsiaJInF/CgC=");
}

TEST(LiveModelRequests, EveryClientHearsWhatItSees)
{
    // Session 0 is Alice with clid 2, session 1 is Bob with clid 3; both start in channel 1 and
    // are subscribed to all three channels.
    LiveModel m(baseSetup());
    ASSERT_FALSE(m.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A").refusal);
    ASSERT_FALSE(m.login(1, cmd("clientinit client_nickname=Bob"), "OMEGA-B").refusal);
    // Alice renames herself to Alicia early on.
    const std::string kInvAlicia = "invokerid=2 invokername=Alicia invokeruid=" + kUidA;
    // What Bob is sent when Alicia comes back into his view, including the away flag she set by an
    // update in between. client_away must stay last: one step cuts off the final character and
    // puts a 0 there.
    const std::string enterA = "clid=2 client_unique_identifier=" + kUidA +
                               " client_nickname=Alicia client_type=0 client_input_hardware=1"
                               " client_output_hardware=1 client_away=1";
    const std::string enterOther = "clid=7 client_unique_identifier=" + kUidOther +
                                   " client_nickname=Other client_type=0 client_input_hardware=1"
                                   " client_output_hardware=1";
    using Out = std::vector<std::pair<size_t, std::string>>;
    // For changes both sessions see in the same way. Session 0 is expected first.
    auto both = [](const std::string &t) { return Out{{0, t}, {1, t}}; };
    // One story on one model: each step starts from what the accepted steps before it left, so
    // inserting, removing or reordering steps changes later results. For example, channel 4 exists
    // only between its channelcreate and its forced channeldelete, and Bob's narrower view lasts
    // until he subscribes to channel 2 again.
    struct Step {
        size_t session;
        std::string request;
        uint32_t refused; // 0 = accepted
        // Empty for each refused step, as a refused request must tell nobody anything. It is empty
        // for some accepted ones too, where nothing changed.
        Out out;
    } steps[] = {
        {0, "clientmove cid=2 cpw clid=0", 0, both("notifyclientmoved ctid=2 reasonid=0 clid=2")},
        {0, "clientmove cid=2 cpw clid=0", 0x0302, {}},
        {0, "clientmove cid=9 cpw clid=0", 0x0300, {}},
        {0, "clientmove cid=1 clid=99", 0x0200, {}},
        {0, "clientupdate client_nickname=Alice", 0, {}}, // the unchanged name is no change
        {0, "clientupdate client_nickname=Bob", 0x0201, {}},
        {0, "clientupdate client_nickname=Alicia client_away=1 client_unique_identifier=x hwid=y", 0,
         both("notifyclientupdated clid=2 client_nickname=Alicia client_away=1")},
        // Bob stops seeing channel 2: Alice there is gone from his view.
        {1, "channelunsubscribe cid=2", 0, {{1, "notifychannelunsubscribed cid=2"}}},
        {0, "clientmove cid=1 clid=0", 0,
         {{0, "notifyclientmoved ctid=1 reasonid=0 clid=2"},
          {1, "notifycliententerview cfid=2 ctid=1 reasonid=0 " + enterA}}},
        {0, "clientmove cid=2 clid=0", 0,
         {{0, "notifyclientmoved ctid=2 reasonid=0 clid=2"},
          {1, "notifyclientleftview cfid=1 ctid=2 reasonid=0 clid=2"}}},
        {0, "clientupdate client_away=0", 0, {{0, "notifyclientupdated clid=2 client_away=0"}}},
        {0, "clientmove cid=1 clid=0", 0,
         {{0, "notifyclientmoved ctid=1 reasonid=0 clid=2"},
          {1, "notifycliententerview cfid=2 ctid=1 reasonid=0 " + enterA.substr(0, enterA.size() - 1) + "0"}}},
        {1, "channelunsubscribe cid=1", 0, {}}, // the own channel stays
        {1, "channelsubscribe cid=2|cid=3", 0,
         {{1, "notifychannelsubscribed cid=2"}, // 3 was subscribed already
          {1, "notifycliententerview cfid=0 ctid=2 reasonid=2 " + enterOther}}},
        {1, "channelsubscribe cid=2", 0, {}},
        {1, "channelsubscribe cid=2|cid=8", 0x0300, {}},
        {0, "channeledit cid=2 channel_name=Default\\sChannel", 0x0303, {}},
        {0, "channeledit cid=1 channel_flag_default=0", 0x0307, {}},
        {0, "channeledit cid=9 channel_name=X", 0x0300, {}},
        {0, "channeledit cid=3 channel_codec_quality=10", 0,
         both("notifychanneledited cid=3 reasonid=10 " + kInvAlicia + " channel_codec_quality=10")},
        {0, "channeledit cid=2 channel_order=0", 0,
         both("notifychanneledited cid=2 reasonid=10 " + kInvAlicia + " channel_order=0")},
        {0, "channeledit cid=2 channel_order=2", 0x030b, {}},
        {0, "channeledit cid=2 channel_order=3", 0x030b, {}}, // not a sibling
        {0, "channeledit cid=1 channel_order=0", 0,
         both("notifychanneledited cid=1 reasonid=10 " + kInvAlicia + " channel_order=0")},
        {0, "channelmove cid=3 cpid=0 order=2", 0, both("notifychannelmoved cid=3 cpid=0 order=2 " + kInvAlicia)},
        {0, "channelmove cid=3 cpid=0 order=2", 0x0302, {}},
        {0, "channelmove cid=3 cpid=0 order=1", 0x0302, {}}, // same parent, another order: an edit does that
        {0, "channelmove cid=2 cpid=2 order=0", 0x0300, {}},
        {0, "channelmove cid=3 cpid=0 order=77", 0x0302, {}},
        {0, "channelmove cid=2 cpid=3 order=77", 0x030b, {}},
        {0, "channelcreate  cpid=0 channel_name=Temp channel_flag_permanent=0", 0,
         both("notifychannelcreated cid=4 cpid=0 channel_order=3 channel_name=Temp channel_flag_permanent=0 " +
              kInvAlicia)},
        // Subscribed to all at login, Alicia asks for the new channel too.
        {0, "channelsubscribe cid=4", 0, {{0, "notifychannelsubscribed cid=4"}}},
        {0, "channelcreate  cpid=0 channel_name=Temp", 0x0303, {}},
        {0, "channelcreate  cpid=4 channel_name=Perm channel_flag_permanent=1", 0x0308, {}},
        {0, "channelcreate  cpid=0 channel_name=D2 channel_flag_default=1", 0x0306, {}},
        {0, "clientmove cid=4 cpw clid=3", 0, both("notifyclientmoved ctid=4 reasonid=1 " + kInvAlicia + " clid=3")},
        {0, "channeldelete cid=4", 0x0304, {}},
        {0, "channeldelete cid=1 force=1", 0x0305, {}},
        // Forced: Bob is put out into the default channel, then the channel goes.
        {0, "channeldelete cid=4 force=1", 0,
         {{0, "notifyclientmoved ctid=1 reasonid=4 " + kInvAlicia + " reasonmsg=channel\\sdeleted clid=3"},
          {1, "notifyclientmoved ctid=1 reasonid=4 " + kInvAlicia + " reasonmsg=channel\\sdeleted clid=3"},
          {0, "notifychanneldeleted " + kInvAlicia + " cid=4"},
          {1, "notifychanneldeleted " + kInvAlicia + " cid=4"}}},
        // A channel with a sub-channel goes children first, in one notification.
        {0, "channelmove cid=3 cpid=2 order=0", 0, both("notifychannelmoved cid=3 cpid=2 order=0 " + kInvAlicia)},
        {0, "channeldelete cid=2", 0x0304, {}},
        {0, "serveredit sid=2 virtualserver_name=X", 0x0400, {}},
        {0, "serveredit sid=1 virtualserver_name=New virtualserver_password=pw virtualserver_password=pw", 0,
         both("notifyserveredited " + kInvAlicia + " reasonid=10 virtualserver_name=New virtualserver_flag_password=1")},
        {0, "sendtextmessage targetmode=1 target=3 msg=hi", 0,
         both("notifytextmessage targetmode=1 msg=hi target=3 " + kInvAlicia)},
        {0, "sendtextmessage targetmode=1 target=50 msg=hi", 0x0200, {}},
        {0, "clientpoke clid=3 msg=wake", 0, {{1, "notifyclientpoke " + kInvAlicia + " msg=wake"}}},
        {0, "clientpoke clid=99 msg=x", 0x0200, {}},
        {0, "clientkick reasonid=5 reasonmsg=out clid=3", 0,
         both("notifyclientleftview cfid=1 ctid=0 reasonid=5 " + kInvAlicia + " reasonmsg=out clid=3")},
    };
    for (const Step &s : steps) {
        auto a = m.apply(s.session, cmd(s.request));
        // known says that the model handles this command at all, so it is true for refused
        // requests as well.
        EXPECT_TRUE(a.known) << s.request;
        // Failures don't stop the loop, and a wrong step can upset those after it, so the first
        // one reported is the one to look at.
        EXPECT_EQ(a.refusal ? a.refusal->id : 0u, s.refused) << s.request;
        EXPECT_EQ(flat(a.out), s.out) << s.request;
    }
    EXPECT_FALSE(m.loggedIn(1)) << "kicked from the server";
    // A command the model doesn't handle yields no output and known false, which lets a caller
    // tell it from a request that was accepted without news.
    EXPECT_TRUE(m.apply(0, cmd("whoami")).out.empty());
    EXPECT_FALSE(m.apply(0, cmd("whoami")).known);

    // A newcomer gets the edited server and tree, and needs the new password.
    auto refused = m.login(2, cmd("clientinit client_nickname=Carl client_server_password"), "OMEGA-C");
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->id, 0x0404u);
    // The password is compared as serveredit received it: "pw" was stored, so "pw" gets in. A
    // password from the setup is different, as there the client has to send the passwordWire()
    // form.
    auto c = m.login(2, cmd("clientinit client_nickname=Carl client_server_password=pw"), "OMEGA-C");
    ASSERT_FALSE(c.refusal);
    EXPECT_NE(c.toNewcomer[0].find("virtualserver_name=New"), std::string::npos);
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> tree;
    for (const ChannelSpec &ch : m.channels())
        tree.emplace_back(ch.cid, ch.cpid, ch.order);
    // The tree ends as it began. Channel 2 went to the front and fell behind 1 again when 1 was
    // put first, 3 moved to the top level and back under 2, and 4 was created and deleted.
    EXPECT_EQ(tree, (std::vector<std::tuple<uint64_t, uint64_t, uint64_t>>{{1, 0, 0}, {2, 0, 1}, {3, 2, 0}}));
}

TEST(LiveModelRequests, DeletingAFamilyMovesItsClientsOutAndGoesChildrenFirst)
{
    LiveModel m(baseSetup());
    ASSERT_FALSE(m.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A").refusal);
    // Other (a client already on the server) sits in channel 2, above 3.
    auto a = m.apply(0, cmd("channeldelete cid=2 force=1"));
    ASSERT_FALSE(a.refusal);
    // Other is moved before the channels go, so no client is ever shown in a deleted channel.
    // Alice alone is told, since Other has no session, and child 3 is named before its parent 2.
    EXPECT_EQ(flat(a.out), (std::vector<std::pair<size_t, std::string>>{
                               {0, "notifyclientmoved ctid=1 reasonid=4 " + kInvA +
                                       " reasonmsg=channel\\sdeleted clid=7"},
                               {0, "notifychanneldeleted " + kInvA + " cid=3|cid=2"}}));
    ASSERT_EQ(m.channels().size(), 1u);
    // Deleted channels must also leave the subscription sets, not just the tree.
    EXPECT_EQ(m.subscriptions(0), (std::set<uint64_t>{1}));
}

TEST(LiveModelRequests, OnlyOwnChannelSubscribedWithoutSubscribeAll)
{
    ModelSetup s = baseSetup();
    // Now the view starts with the client's own channel alone and grows by moves and
    // subscriptions.
    s.rules.subscribeAll = false;
    LiveModel m(s);
    auto r = m.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A");
    ASSERT_FALSE(r.refusal);
    for (const std::string &t : r.toNewcomer)
        EXPECT_EQ(t.find("clid=7"), std::string::npos) << "Other sits in an unsubscribed channel";
    // The channel list does not depend on subscriptions; what is held back is the clients inside
    // the channels.
    EXPECT_NE(r.toNewcomer[1].find("cid=1 cpid=0 channel_order=0"), std::string::npos);
    // Joining the channel brings its clients into view as a subscription.
    auto a = m.apply(0, cmd("clientmove cid=2 clid=0"));
    // Other appears with cfid=0 and reasonid=2, the same as in a first view: he did not move, he
    // only became visible. Alice's own move has to come first.
    EXPECT_EQ(flat(a.out), (std::vector<std::pair<size_t, std::string>>{
                               {0, "notifyclientmoved ctid=2 reasonid=0 clid=2"},
                               {0, "notifycliententerview cfid=0 ctid=2 reasonid=2 clid=7 client_unique_identifier=" +
                                       kUidOther +
                                       " client_nickname=Other client_type=0 client_input_hardware=1"
                                       " client_output_hardware=1"}}));
    auto all = m.apply(0, cmd("channelsubscribeall"));
    // Only 3 is news. Channel 2 was added by the move, and 1 stayed subscribed after Alice left
    // it. Nobody is in 3, so no enter text follows.
    EXPECT_EQ(flat(all.out), (std::vector<std::pair<size_t, std::string>>{
                                 {0, "notifychannelsubscribed cid=3"}}));
    auto none = m.apply(0, cmd("channelunsubscribeall"));
    // Channel 2 is missing from the list because Alice is in it, and the own channel can't be
    // dropped.
    EXPECT_EQ(flat(none.out), (std::vector<std::pair<size_t, std::string>>{
                                  {0, "notifychannelunsubscribed cid=1|cid=3"}}));
}

TEST(LiveModelLeave, OwnLeaveGoesToEveryoneWhoSeesTheClient)
{
    LiveModel m(baseSetup());
    ASSERT_FALSE(m.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A").refusal);
    ASSERT_FALSE(m.login(1, cmd("clientinit client_nickname=Bob"), "OMEGA-B").refusal);
    // Bob must lose sight of channel 2 before Alice goes there; otherwise he would be told of her
    // leaving as well.
    ASSERT_FALSE(m.apply(1, cmd("channelunsubscribe cid=2")).refusal);
    ASSERT_FALSE(m.apply(0, cmd("clientmove cid=2 clid=0")).refusal);
    auto out = m.leave(0, 8, "bye");
    // The one who leaves gets the text too, here as the only one. The channel in cfid is where she
    // was, and ctid=0 stands for no channel.
    EXPECT_EQ(flat(out), (std::vector<std::pair<size_t, std::string>>{
                             {0, "notifyclientleftview cfid=2 ctid=0 reasonid=8 reasonmsg=bye clid=2"}}));
    EXPECT_FALSE(m.loggedIn(0));
    auto quiet = m.leave(1, 8, "");
    // With no message the key is still sent, but without a value. Session 0 has already left and
    // hears nothing.
    EXPECT_EQ(flat(quiet), (std::vector<std::pair<size_t, std::string>>{
                               {1, "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg clid=3"}}));
    EXPECT_TRUE(m.leave(1, 8, "").empty()) << "only once";
}

// Script calls: changes made on the server's side reach exactly the
// sessions that see the client or channel, with the server as invoker.
TEST(LiveModelScript, ServerSideChangesReachWhoSeesThem)
{
    LiveModel m(baseSetup());
    ASSERT_FALSE(m.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A").refusal);
    ASSERT_FALSE(m.login(1, cmd("clientinit client_nickname=Bob"), "OMEGA-B").refusal);
    ASSERT_FALSE(m.apply(1, cmd("channelunsubscribe cid=2")).refusal);

    // The fields are clid, channel and nickname, followed by extra properties that go into the
    // enter text. Values are given plain; the model escapes the space in the name itself.
    auto join = m.scriptJoin({9, 2, "Neu Gast"}, {{"client_talk_power", "30"}});
    ASSERT_EQ(join.size(), 1u) << "Bob does not see channel 2";
    EXPECT_EQ(join[0].session, 0u);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(join[0].text.rfind("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=9 ", 0), 0u);
    EXPECT_NE(join[0].text.find("client_nickname=Neu\\sGast"), std::string::npos);
    EXPECT_NE(join[0].text.find("client_talk_power=30"), std::string::npos);
    // A script join that can't be done reports it by returning nothing; there is no refusal to
    // look at.
    EXPECT_TRUE(m.scriptJoin({9, 2, "Twice"}).empty()) << "the id is taken";
    EXPECT_TRUE(m.scriptJoin({10, 99, "Nowhere"}).empty()) << "no such channel";

    auto update = m.scriptUpdateClient(9, {{"client_is_talker", "1"}});
    EXPECT_EQ(flat(update), (std::vector<std::pair<size_t, std::string>>{
                                {0, "notifyclientupdated clid=9 client_is_talker=1"}}));

    // The server moves the fake client into Bob's view.
    auto move = m.script(0, cmd("clientmove clid=9 cid=1"));
    ASSERT_TRUE(move.known);
    ASSERT_FALSE(move.refusal);
    // One move, two views: Alice sees both channels and gets a move, Bob sees only the target and
    // gets an enter text. In a script call the first argument is the acting client, and 0 is the
    // server, named "Server" and without a uid.
    ASSERT_EQ(move.out.size(), 2u);
    EXPECT_EQ(move.out[0].text, "notifyclientmoved ctid=1 reasonid=1 invokerid=0 invokername=Server invokeruid clid=9");
    EXPECT_EQ(move.out[1].text.rfind("notifycliententerview cfid=2 ctid=1 reasonid=1 invokerid=0", 0), 0u);

    auto created = m.script(0, cmd("channelcreate channel_name=Neu"));
    ASSERT_FALSE(created.refusal);
    EXPECT_EQ(created.out.size(), 2u);
    EXPECT_NE(created.out[0].text.find("invokerid=0 invokername=Server"), std::string::npos);
    EXPECT_TRUE(m.script(2, cmd("channelcreate channel_name=X")).out.empty()) << "a logged-in client is no script actor";

    auto visible = m.visibleClients(1);  // Alice, Bob and the fake client, by id
    // Other is not among them, as he sits in channel 2, which Bob dropped. That is why index 2 is
    // clid 9 and not 7.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[2].clid, 9);
    EXPECT_EQ(visible[2].channel, 1u);
    EXPECT_EQ(visible[2].nickname, "Neu Gast");
    // The join passed the text "30" and the later update set client_is_talker; both must arrive
    // here as typed values.
    EXPECT_EQ(visible[2].talkPower, 30);
    EXPECT_TRUE(visible[2].talker);

    auto banned = m.scriptLeave(9, 6, "grund", 60);
    // By now the fake client is in channel 1, which both sessions see. This text has no invokeruid
    // key, unlike the move above, and bantime is the last argument of the call.
    EXPECT_EQ(flat(banned), (std::vector<std::pair<size_t, std::string>>{
                                {0, "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=0 invokername=Server "
                                    "reasonmsg=grund bantime=60 clid=9"},
                                {1, "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=0 invokername=Server "
                                    "reasonmsg=grund bantime=60 clid=9"}}));
    EXPECT_FALSE(m.hasClient(9));
    // Clid 2 belongs to session 0, so a script can't take it off the server this way and nobody is
    // told anything.
    EXPECT_TRUE(m.scriptLeave(2, 8, "").empty()) << "a logged-in client leaves through its session";
}
