// The loopback server's channel administration as two stand-in clients see
// it: rights refused with their catalogue ID and nothing changed, the
// server's defaults in a created channel's echo, changed keys only in an
// edit's echo, descriptions, full channels, delete delays on the test's
// clock (and the expiry of temporary passwords and bans on the same clock)
// and stored channel permissions.
#include "loopbackserver.h"
#include "standaloneconfig.h"
#include "standinclient.h"

#include <gtest/gtest.h>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;
using vmx::loopback::test::StandInClient;

namespace {

// The position in this list is the permission's ID, and the tests below also use IDs as plain
// numbers: 17 is i_channel_needed_join_power, 18 is i_icon_id. A new name belongs at the end, or
// those numbers point at other rights.
const std::vector<std::string> kCatalogue = {
    "b_channel_create_temporary", "b_channel_create_semi_permanent", "b_channel_create_permanent",
    "b_channel_create_child", "b_channel_create_with_topic", "b_channel_create_with_password",
    "b_channel_create_with_maxclients", "b_channel_create_modify_with_codec_opusvoice",
    "i_channel_create_modify_with_codec_maxquality", "i_channel_create_modify_temp_delete_delay",
    "b_channel_modify_name", "b_channel_modify_topic", "b_channel_modify_make_temporary",
    "b_channel_modify_maxclients", "b_virtualserver_channel_permission_list", "b_channel_modify_permissions",
    "i_channel_needed_join_power", "i_icon_id", "b_channel_create_with_maxfamilyclients"};

uint32_t idOf(const std::string &name)
{
    // The catalogue form numbers the names from 1 in order.
    auto it = std::find(kCatalogue.begin(), kCatalogue.end(), name);
    // 0 marks a name that is not in the list; b_channel_create_temporary, the first, gives 1.
    return it == kCatalogue.end() ? 0 : uint32_t(it - kCatalogue.begin() + 1);
}

ServerConfig adminConfig()
{
    ServerConfig c;
    c.runTimeMs = 30000;
    c.puzzleLevel = 50;
    c.liveModel = true;
    c.serverVersion = "3.0.0 [Build: 1400000000]";
    c.permissionNames = kCatalogue;
    c.channelDefaults = true;
    // The echo test expects this value as channel_delete_delay of a channel created without one.
    c.defaultDeleteDelay = 30;
    return c;
}

// Takes a fresh client through the whole login and returns its client id, or 0 when a step fails.
// The id is read from the newest session, so logins must run one after another. The nickname goes
// into the command as it is and must need no escaping.
uint16_t logIn(StandInClient &cl, LoopbackServer &srv, const std::string &nick)
{
    if (!cl.handshake(cl.clientinitiv()))
        return 0;
    auto iv = cl.receiveType(kCommand);
    if (!iv || !cl.agreeKeys(*iv))
        return 0;
    cl.sendCommand("clientinit client_nickname=" + nick);
    // Reads up to the end of the channel list, so that what the login brings is acknowledged and
    // out of the way before a test sends its first request.
    while (auto t = cl.nextCommand())
        if (ServerCommand::parse(*t).name == "channellistfinished")
            break;
    // Packets sent up to here carried client id 0; later ones carry the assigned id.
    cl.clientId = srv.clientId(srv.sessionCount() - 1);
    return cl.clientId;
}

// The next command with that name (others are passed over).
std::optional<ServerCommand> nextNamed(StandInClient &cl, const std::string &name)
{
    // Commands passed over are gone for later calls, so a test has to ask for notifications in the
    // order they arrive. The limit of 50 ends the search when the server keeps sending other
    // things.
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

// Sends a request with a return code and gives back the error answer,
// the notifications before it collected by name.
struct Reply {
    ServerCommand error;
    // In order of arrival; an error that answers a different return code ends up here too.
    std::vector<ServerCommand> before;
    // The first match, as a copy, or none; this also lets a test show that a notification did not
    // come ahead of the answer.
    std::optional<ServerCommand> named(const std::string &n) const
    {
        for (const ServerCommand &c : before)
            if (c.name == n)
                return c;
        return std::nullopt;
    }
};

// Returns none when the server falls silent or 50 commands pass without the answer. Notifications
// gathered here are taken off the client's stream, so look for them in the reply and not with
// nextNamed() afterwards.
std::optional<Reply> request(StandInClient &cl, const std::string &text)
{
    // Shared by all clients and tests in the process, so a late answer to an earlier request
    // cannot match this one.
    static int code = 100;
    const std::string rc = std::to_string(++code);
    // The return code is appended to the end of the text; in a request with several records it
    // becomes part of the last one.
    cl.sendCommand(text + " return_code=" + rc);
    Reply r;
    for (int i = 0; i < 50; ++i) {
        auto t = cl.nextCommand();
        if (!t)
            return std::nullopt;
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == "error" && c.get("return_code") == rc) {
            r.error = c;
            return r;
        }
        r.before.push_back(c);
    }
    return std::nullopt;
}

// Two logged-in clients on one running server: Alice acts in most cases, Bob sees what others are
// told. Alice logs in first and so has session index 0, the one setRights(0, ...) addresses. Until
// that call no rights are checked for her.
class ChannelAdmin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(logIn(a, srv, "Alice"), 0);
        ASSERT_NE(logIn(b, srv, "Bob"), 0);
        // Taken off Alice's stream here, so that it does not turn up among the notifications of
        // her first request.
        ASSERT_TRUE(nextNamed(a, "notifycliententerview")); // Bob's arrival
    }
    size_t channelCount() const { return srv.channels().size(); }

    // Starts the server inside the initializer of the first client, as the port is needed there,
    // before SetUp() runs.
    static LoopbackServer &started(LoopbackServer &s)
    {
        s.start();
        return s;
    }
    // Must stay ahead of the clients: members are initialized in this order, and a starts the
    // server that b then connects to. Destruction runs the other way, so both sockets close before
    // the server goes.
    LoopbackServer srv{adminConfig()};
    StandInClient a{started(srv).port()}, b{srv.port()};
};

// Each row gives Alice the full set less one right, sends one request and expects either success
// or error 2568 naming the missing right, with the channels as they were. The rows share one
// server and run in order, so accepted ones leave their channels and edits behind.
TEST_F(ChannelAdmin, MissingRightsAreRefusedWithTheirIdAndChangeNothing)
{
    // Two rights are left out on purpose of this set, b_channel_modify_make_temporary and
    // b_channel_create_with_maxfamilyclients: rows that need them are refused although they take
    // nothing away. The values 7 and 60 are the limits that the quality and delay rows test at and
    // one above.
    const std::vector<std::pair<std::string, int>> full = {
        {"b_channel_create_temporary", 1}, {"b_channel_create_semi_permanent", 1}, {"b_channel_create_permanent", 1},
        {"b_channel_create_child", 1}, {"b_channel_create_with_topic", 1}, {"b_channel_create_with_password", 1},
        {"b_channel_create_with_maxclients", 1}, {"b_channel_create_modify_with_codec_opusvoice", 1},
        {"i_channel_create_modify_with_codec_maxquality", 7}, {"i_channel_create_modify_temp_delete_delay", 60},
        {"b_channel_modify_name", 1}, {"b_channel_modify_topic", 1}};
    struct Case {
        std::string without; // the right taken away ("" = all rights)
        std::string request;
        std::string failed;  // the right reported missing ("" = accepted)
    } cases[] = {
        {"b_channel_create_with_topic", "channelcreate cpid=0 channel_name=T1 channel_topic=hi",
         "b_channel_create_with_topic"},
        {"b_channel_create_child", "channelcreate cpid=1 channel_name=T2", "b_channel_create_child"},
        {"b_channel_create_permanent", "channelcreate cpid=0 channel_name=T3 channel_flag_permanent=1",
         "b_channel_create_permanent"},
        {"b_channel_create_semi_permanent", "channelcreate cpid=0 channel_name=T4 channel_flag_semi_permanent=1",
         "b_channel_create_semi_permanent"},
        {"b_channel_create_temporary", "channelcreate cpid=0 channel_name=T5", "b_channel_create_temporary"},
        {"b_channel_create_with_password", "channelcreate cpid=0 channel_name=T6 channel_password=x",
         "b_channel_create_with_password"},
        {"b_channel_create_with_maxclients", "channelcreate cpid=0 channel_name=T7 channel_maxclients=3",
         "b_channel_create_with_maxclients"},
        {"b_channel_create_modify_with_codec_opusvoice", "channelcreate cpid=0 channel_name=T8 channel_codec=4",
         "b_channel_create_modify_with_codec_opusvoice"},
        // Limits: at the granted value passes, above it is refused.
        {"", "channelcreate cpid=0 channel_name=Q7 channel_codec_quality=7", ""},
        {"", "channelcreate cpid=0 channel_name=Q8 channel_codec_quality=8",
         "i_channel_create_modify_with_codec_maxquality"},
        // Keys set to a new channel's defaults need no right: the family
        // limit stays inherited.
        {"", "channelcreate cpid=0 channel_name=F1 channel_flag_maxfamilyclients_inherited=1 "
             "channel_flag_maxfamilyclients_unlimited=0 channel_flag_maxclients_unlimited=1", ""},
        {"", "channelcreate cpid=0 channel_name=F2 channel_flag_maxfamilyclients_inherited=0",
         "b_channel_create_with_maxfamilyclients"},
        {"", "channelcreate cpid=0 channel_name=D60 channel_delete_delay=60", ""},
        {"", "channelcreate cpid=0 channel_name=D61 channel_delete_delay=61",
         "i_channel_create_modify_temp_delete_delay"},
        // An edit needs the right of each key whose value changes only.
        {"b_channel_modify_name", "channeledit cid=1 channel_name=Renamed", "b_channel_modify_name"},
        {"b_channel_modify_name", "channeledit cid=1 channel_name=Default\\sChannel channel_topic=t", ""},
        {"b_channel_modify_topic", "channeledit cid=1 channel_topic=t2", "b_channel_modify_topic"},
        {"", "channeledit cid=1 channel_flag_permanent=0", "b_channel_modify_make_temporary"},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<std::string, int>> rights;
        // An empty name matches none of the entries, so those rows grant all twelve.
        for (const auto &r : full)
            if (r.first != c.without)
                rights.push_back(r);
        ASSERT_TRUE(srv.setRights(0, rights));
        // Each change of rights is announced to the client. Taking the notice here shows that the
        // new set has arrived and keeps it from being mistaken for the next row's.
        auto told = nextNamed(a, "notifyclientneededpermissions");
        ASSERT_TRUE(told) << c.request;
        EXPECT_EQ(told->records.size(), rights.size());
        const std::vector<ChannelSpec> before = srv.channels();
        auto reply = request(a, c.request);
        ASSERT_TRUE(reply) << c.request;
        if (c.failed.empty()) {
            EXPECT_EQ(reply->error.get("id"), "0") << c.request;
            continue;
        }
        EXPECT_EQ(reply->error.get("id"), "2568") << c.request;
        EXPECT_EQ(reply->error.get("failed_permid"), std::to_string(idOf(c.failed))) << c.request;
        // Asserted and not just expected, as the loop below indexes the current list by the length
        // of the old one.
        ASSERT_EQ(srv.channels().size(), before.size()) << c.request;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(srv.channels()[i].properties, before[i].properties) << c.request;
    }
}

// Alice makes the changes and Bob's stream is checked, so the test covers what the server tells
// other clients.
TEST_F(ChannelAdmin, EchoesCarryServerDefaultsAndOnlyChangedKeys)
{
    auto reply = request(a, "channelcreate cpid=0 channel_name=Room channel_codec_quality=7");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->error.get("id"), "0");
    auto created = nextNamed(b, "notifychannelcreated");
    ASSERT_TRUE(created);
    // The request set just the first two keys; the server filled in the rest, the delete delay of
    // 30 coming from adminConfig().
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"channel_name", "Room"}, {"channel_codec_quality", "7"}, {"channel_topic", ""},
        {"channel_description", ""}, {"channel_flag_permanent", "0"}, {"channel_flag_semi_permanent", "0"},
        {"channel_codec", "4"}, {"channel_flag_maxclients_unlimited", "1"}, {"channel_maxclients", "-1"},
        {"channel_flag_maxfamilyclients_inherited", "1"}, {"channel_flag_maxfamilyclients_unlimited", "0"},
        {"channel_maxfamilyclients", "-1"}, {"channel_name_phonetic", ""}, {"channel_delete_delay", "30"},
        {"channel_codec_is_unencrypted", "1"}, {"channel_needed_talk_power", "0"}};
    for (const auto &[k, v] : expected)
        EXPECT_EQ(created->get(k), v) << k;
    const std::string cid = created->get("cid").value_or("");

    // Unchanged keys drop out of the echo; a request changing nothing has none.
    reply = request(a, "channeledit cid=" + cid + " channel_name=Room channel_topic=New\\sTopic channel_codec=4");
    ASSERT_TRUE(reply);
    auto edited = nextNamed(b, "notifychanneledited");
    ASSERT_TRUE(edited);
    // Three keys were sent, but the name is the same and codec 4 was already the default, so the
    // topic alone is left after the invoker's keys. The comparison includes their order.
    EXPECT_EQ(edited->keys(), (std::vector<std::string>{"cid", "reasonid", "invokerid", "invokername",
                                                        "invokeruid", "channel_topic"}));
    // Sends the topic that was just set: accepted with id 0, and no echo may stand ahead of the
    // answer in Alice's own stream.
    reply = request(a, "channeledit cid=" + cid + " channel_topic=New\\sTopic");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "0");
    EXPECT_FALSE(reply->named("notifychanneledited"));

    // A semi-permanent child of a temporary parent is refused, as a permanent one.
    for (const char *flag : {"channel_flag_semi_permanent=1", "channel_flag_permanent=1"}) {
        reply = request(a, "channelcreate cpid=" + cid + " channel_name=Child " + flag);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->error.get("id"), "776") << flag;
    }
}

TEST_F(ChannelAdmin, DescriptionsAndBadRequests)
{
    // The \s escapes come back as spaces and the markup as plain text: the server stores a
    // description without interpreting it.
    auto reply = request(a, "channelcreate cpid=0 channel_name=Desc channel_description=[b]x[/b]\\s<img\\ssrc=/etc/passwd>");
    ASSERT_TRUE(reply);
    auto created = reply->named("notifychannelcreated");
    ASSERT_TRUE(created);
    // The description travels in a notifychanneledited sent before the error answer, so it is
    // found in the reply.
    reply = request(b, "channelgetdescription cid=" + created->get("cid").value_or(""));
    ASSERT_TRUE(reply);
    auto desc = reply->named("notifychanneledited");
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->get("reasonid"), "9");
    EXPECT_EQ(desc->get("channel_description"), "[b]x[/b] <img src=/etc/passwd>");
    // An unknown channel, one that is no number and none at all get the same answer, 768, and so
    // do permission requests for an unknown channel.
    for (const char *bad : {"channelgetdescription cid=99", "channelgetdescription cid=x", "channelgetdescription",
                            "channelpermlist cid=99", "channeladdperm cid=99 permid=17 permvalue=1"}) {
        reply = request(a, bad);
        ASSERT_TRUE(reply) << bad;
        EXPECT_EQ(reply->error.get("id"), "768") << bad;
    }
    // Here the channel exists and the permission part is wrong: not a number, missing, beyond 32
    // bits (99999999999 against at most 2147483647) or an unknown name. In the fourth request the
    // first record is valid, yet it must not be stored either: one bad record refuses them all.
    for (const char *bad : {"channeladdperm cid=1 permid=x permvalue=1", "channeladdperm cid=1 permid=17",
                            "channeladdperm cid=1 permid=17 permvalue=99999999999",
                            "channeladdperm cid=1 permid=17 permvalue=1|permid=0 permvalue=1",
                            "channeladdperm cid=1 permsid=no_such_right permvalue=1"}) {
        reply = request(a, bad);
        ASSERT_TRUE(reply) << bad;
        EXPECT_EQ(reply->error.get("id"), "1538") << bad;
        EXPECT_TRUE(srv.channelPermissions(1).empty()) << bad;
    }
}

// The server started by hand answers a description request with the
// description, as the client's channel edit waits for it.
TEST(StandaloneServer, SendsTheDescriptionAskedFor)
{
    ServerConfig c;
    c.runTimeMs = 30000;
    c.puzzleLevel = 50;
    c.permissionNames = kCatalogue;
    // Applied before the server is built from the configuration; this call turns channelDefaults
    // on, which adminConfig() does for the other tests.
    applyStandaloneRules(c);
    ChannelSpec lobby;
    lobby.cid = 1;
    lobby.name = "Lobby";
    lobby.isDefault = true;
    // The description is part of the start configuration, so the answer must come from a channel
    // nobody created or edited over the wire.
    lobby.properties = {{"channel_description", "Read me"}};
    c.channels = {lobby};
    LoopbackServer srv(c);
    srv.start();
    StandInClient a{srv.port()};
    ASSERT_NE(logIn(a, srv, "Alice"), 0);
    auto reply = request(a, "channelgetdescription cid=1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "0");
    auto desc = reply->named("notifychanneledited");
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->get("cid"), "1");
    EXPECT_EQ(desc->get("channel_description"), "Read me");
}

// Fills a channel and then a channel family with one client each and checks that the second client
// is kept out with the matching error.
TEST_F(ChannelAdmin, FullChannelsKeepClientsOut)
{
    // The limit takes effect with the unlimited flag at 0; a created channel otherwise has that
    // flag at 1.
    auto reply = request(a, "channelcreate cpid=0 channel_name=One channel_maxclients=1 "
                            "channel_flag_maxclients_unlimited=0 channel_flag_permanent=1");
    ASSERT_TRUE(reply);
    const std::string one = reply->named("notifychannelcreated")->get("cid").value_or("");
    reply = request(a, "channelcreate cpid=0 channel_name=Fam channel_maxfamilyclients=1 "
                       "channel_flag_maxfamilyclients_unlimited=0 channel_flag_maxfamilyclients_inherited=0 "
                       "channel_flag_permanent=1");
    ASSERT_TRUE(reply);
    const std::string fam = reply->named("notifychannelcreated")->get("cid").value_or("");
    // Fam has to be permanent, since a permanent child of a temporary parent is refused with 776.
    reply = request(a, "channelcreate cpid=" + fam + " channel_name=Sub channel_flag_permanent=1");
    ASSERT_TRUE(reply);
    const std::string sub = reply->named("notifychannelcreated")->get("cid").value_or("");

    // The rows build on each other's moves. Alice fills One, so Bob gets 777. She goes on to Sub,
    // which uses up the single place of Fam's family, so Bob gets 778 for Fam and Sub alike.
    // Moving to Sub again gives her 770.
    struct Case {
        StandInClient *who;
        std::string cid;
        std::string id;
    } cases[] = {
        {&a, one, "0"}, {&b, one, "777"}, // 0x0309
        {&a, sub, "0"}, {&b, fam, "778"}, {&b, sub, "778"}, // 0x030a: the family counts its sub-channel
        {&a, sub, "770"},                 // already there: the model's answer, not a full one
    };
    for (const Case &c : cases) {
        // With clid=0 the sender moves itself; cpw without a value gives no password.
        auto r = request(*c.who, "clientmove cid=" + c.cid + " cpw clid=0");
        ASSERT_TRUE(r) << c.cid;
        EXPECT_EQ(r->error.get("id"), c.id) << c.cid;
    }
}

// Time passes by advanceSeconds() here, so the exact second at which a channel goes can be tested
// without waiting.
TEST_F(ChannelAdmin, EmptyTemporaryChannelsGoAfterTheirDelay)
{
    auto reply = request(a, "channelcreate cpid=0 channel_name=Temp channel_delete_delay=60");
    ASSERT_TRUE(reply);
    const std::string temp = reply->named("notifychannelcreated")->get("cid").value_or("");
    reply = request(a, "channelcreate cpid=0 channel_name=Perm channel_flag_permanent=1");
    ASSERT_TRUE(reply);
    const std::string perm = reply->named("notifychannelcreated")->get("cid").value_or("");
    ASSERT_EQ(request(a, "clientmove cid=" + temp + " cpw clid=0")->error.get("id"), "0");
    // Counted with Temp and Perm both present; the later checks are relative to this number.
    const size_t count = channelCount();

    srv.advanceSeconds(1000); // occupied: stays
    EXPECT_EQ(channelCount(), count);
    ASSERT_EQ(request(a, "clientmove cid=1 cpw clid=0")->error.get("id"), "0");
    // The 60 seconds start when Alice leaves, not when the channel was created: after 59 it is
    // still there, and one more removes it.
    srv.advanceSeconds(59);
    EXPECT_EQ(channelCount(), count);
    srv.advanceSeconds(1);
    EXPECT_EQ(channelCount(), count - 1);
    auto gone = nextNamed(b, "notifychanneldeleted");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->get("cid"), temp);
    // No client asked for the deletion, so the server itself is named as the invoker.
    EXPECT_EQ(gone->get("invokername"), "Server");

    // A permanent channel turned temporary counts from then on.
    ASSERT_EQ(request(a, "channeledit cid=" + perm + " channel_flag_permanent=0 channel_delete_delay=10")
                  ->error.get("id"),
              "0");
    // Perm has existed for 1060 seconds by now, but none of them count: it survives 9 seconds
    // after the edit and goes at the tenth.
    srv.advanceSeconds(9);
    EXPECT_EQ(channelCount(), count - 1);
    srv.advanceSeconds(1);
    EXPECT_EQ(channelCount(), count - 2);
}

// Walks through four states: nothing stored, adding refused, adding accepted, listing refused.
// Rights are replaced between the steps, so the order of the steps matters.
TEST_F(ChannelAdmin, ChannelPermissionsAreStoredAndListed)
{
    // Names the right the server requires for channeladdperm, and so the one reported missing
    // below.
    srv.setChannelPermissionRight("b_channel_modify_permissions");
    auto reply = request(a, "channelpermlist cid=1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "1281"); // nothing stored yet: 0x0501

    // From this call on Alice's rights are checked, and listing is the one thing granted; adding
    // is refused.
    ASSERT_TRUE(srv.setRights(0, {{"b_virtualserver_channel_permission_list", 1}}));
    reply = request(a, "channeladdperm cid=1 permid=17 permvalue=50");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "2568");
    EXPECT_EQ(reply->error.get("failed_permid"), std::to_string(idOf("b_channel_modify_permissions")));
    EXPECT_TRUE(srv.channelPermissions(1).empty());

    // Replaces the earlier set and does not add to it, which is why her channelpermlist below is
    // refused for the right she held a moment ago.
    ASSERT_TRUE(srv.setRights(0, {{"b_channel_modify_permissions", 1}}));
    // Three records in one request: by ID, by name and the first ID again. i_icon_id resolves to
    // 18, and the later value for 17 replaces 50 with 60, leaving two entries.
    reply = request(a, "channeladdperm cid=1 permid=17 permvalue=50|permsid=i_icon_id permvalue=-1|permid=17 permvalue=60");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "0");
    EXPECT_EQ(srv.channelPermissions(1), (std::map<uint32_t, int>{{17, 60}, {18, -1}}));

    reply = request(a, "channelpermlist cid=1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "2568");
    EXPECT_EQ(reply->error.get("failed_permid"), std::to_string(idOf("b_virtualserver_channel_permission_list")));

    // An unchecked session lists them in the server's form.
    reply = request(b, "channelpermlist cid=1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.get("id"), "0");
    auto list = reply->named("notifychannelpermlist");
    ASSERT_TRUE(list);
    // Compares the raw text, so the order of keys and records counts: cid stands in the first
    // record alone, and entries are sorted by ID.
    EXPECT_EQ(list->raw, "notifychannelpermlist cid=1 permid=17 permvalue=60 permnegated=0 permskip=0|"
                         "permid=18 permvalue=-1 permnegated=0 permskip=0");
}

// The clock that runs out delete delays also ends temporary passwords and
// bans: a fixed wall clock, so that only advanceSeconds moves it.
TEST(ServerClock, TemporaryPasswordsAndBansExpireWithAdvanceSeconds)
{
    ServerConfig cfg = adminConfig();
    // Returns the same second on each call, so the times expected below can be written as exact
    // numbers.
    cfg.wallClockSeconds = [] { return uint64_t(1700000000); };
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a{srv.port()};
    ASSERT_NE(logIn(a, srv, "Alice"), 0);

    ASSERT_EQ(request(a, "servertemppasswordadd pw=guest desc duration=60 tcid=0 tcpw")->error.get("id"), "0");
    auto listed = request(a, "servertemppasswordlist");
    ASSERT_TRUE(listed);
    auto list = listed->named("notifyservertemppasswordlist");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get("start"), "1700000000");
    // 1700000000 plus the duration of 60.
    EXPECT_EQ(list->get("end"), "1700000060");
    srv.advanceSeconds(59);
    EXPECT_EQ(request(a, "servertemppasswordlist")->error.get("id"), "0");
    EXPECT_EQ(srv.temporaryPasswords().size(), 1u);
    // The 60th second ends it: the password is already gone when the clock reaches its end time.
    // With the list empty, the answer is 1281 instead of an empty list.
    srv.advanceSeconds(1);
    EXPECT_EQ(request(a, "servertemppasswordlist")->error.get("id"), "1281"); // 0x0501: gone
    EXPECT_TRUE(srv.temporaryPasswords().empty());

    // A ban for 30 seconds, made now by the moved clock: Zed is refused
    // (0x0d01) until it has run out.
    ASSERT_EQ(request(a, "banadd name=Zed time=30")->error.get("id"), "0");
    ASSERT_EQ(srv.bans().size(), 1u);
    // The fixed 1700000000 plus the 59 and 1 seconds advanced so far: bans take their time from
    // the moved clock.
    EXPECT_EQ(srv.bans().front().created, 1700000060u);
    // Tries a complete login as Zed with a new client and returns the error id, "in" on success or
    // a word for the stage that failed, so a failing check shows how far the login came.
    auto refusedLogin = [&] {
        StandInClient z{srv.port()};
        if (!z.handshake(z.clientinitiv()))
            return std::string("no handshake");
        auto iv = z.receiveType(kCommand);
        if (!iv || !z.agreeKeys(*iv))
            return std::string("no keys");
        z.sendCommand("clientinit client_nickname=Zed");
        while (auto t = z.nextCommand()) {
            ServerCommand c = ServerCommand::parse(*t);
            if (c.name == "error")
                return c.get("id").value_or("");
            if (c.name == "initserver")
                return std::string("in");
        }
        return std::string("silent");
    };
    srv.advanceSeconds(29);
    EXPECT_EQ(refusedLogin(), "3329");
    // The refused attempt above is counted on the ban itself.
    EXPECT_EQ(srv.bans().front().enforcements, 1);
    // 29 + 1 seconds reach the ban's 30, and the same login now goes through.
    srv.advanceSeconds(1);
    EXPECT_EQ(refusedLogin(), "in");
}

} // namespace

TEST_F(ChannelAdmin, PasswordChecksKnowChannelsMadeAndEditedLive)
{
    // The client sends a channel's password as it checks it: hashed.
    const std::string made = LiveModel::passwordWire("made");
    // The hashed form is escaped like any other value placed in command text, in the create, the
    // edit and the check alike.
    auto reply = request(a, "channelcreate cpid=0 channel_name=Locked channel_password=" + escapeText(made));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->error.get("id"), "0");
    auto created = reply->named("notifychannelcreated");
    ASSERT_TRUE(created);
    const std::string cid = created->get("cid").value_or("");
    // Returns the error id, with "none" for no answer at all, so that silence cannot pass for a
    // refusal.
    const auto check = [&](const std::string &plain) {
        auto r = request(a, "verifychannelpassword cid=" + cid + " password=" + escapeText(LiveModel::passwordWire(plain)));
        return r ? r->error.get("id").value_or("") : std::string("none");
    };
    EXPECT_EQ(check("made"), "0");
    EXPECT_EQ(check("wrong"), "781");
    reply = request(a, "channeledit cid=" + cid + " channel_password=" + escapeText(LiveModel::passwordWire("edited")));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->error.get("id"), "0");
    // The edit replaces the password: the new one is accepted, and the one given at creation now
    // gets the same 781 as a wrong one.
    EXPECT_EQ(check("edited"), "0");
    EXPECT_EQ(check("made"), "781");
}
