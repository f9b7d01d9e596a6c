// The loopback server's groups as two stand-in clients see them: the group
// properties and lists a login brings, group administration with the
// server's refusals, memberships and channel groups told to everyone who
// sees the client, permission values on all five targets with their lists,
// and own values that follow every change.
#include "loopbackserver.h"
#include "standinclient.h"

#include "client/clientui/UI_qt/permissions/permissionnametable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;
using vmx::loopback::test::StandInClient;

namespace {

// The common setup of the tests here. A test that needs another server changes a copy before
// starting it, as the ones for empty lists, disabled groups and the old build do.
ServerConfig groupsConfig()
{
    ServerConfig c;
    c.runTimeMs = 60000;
    c.puzzleLevel = 50;
    c.liveModel = true;
    c.groups = true;
    // The first client to log in becomes a member of group 6, "Server Admin"; later ones stay in
    // the default group 8.
    c.adminFirstClient = true;
    // The server gets the permission names of the client's own table. Tests ask the server for the
    // id of a name, so they do not depend on the positions in that table.
    for (const char *name : permissionnametable::kNames)
        c.permissionNames.emplace_back(name);
    return c;
}

// Logs in and returns everything the login brought, the group lists and
// own values after "channellistfinished" included.
std::vector<ServerCommand> logIn(StandInClient &cl, LoopbackServer &srv, const std::string &nick)
{
    std::vector<ServerCommand> got;
    // The steps depend on each other: the handshake, then the server's key packet, then the key
    // agreement, and only then commands. If one fails the result is empty, which the callers
    // assert against.
    if (!cl.handshake(cl.clientinitiv()))
        return got;
    auto iv = cl.receiveType(kCommand);
    if (!iv || !cl.agreeKeys(*iv))
        return got;
    cl.sendCommand("clientinit client_nickname=" + nick);
    // The client's own values end the login. If they do not come, the loop ends when no further
    // command arrives, and the result holds what came until then.
    while (auto t = cl.nextCommand()) {
        got.push_back(ServerCommand::parse(*t));
        if (got.back().name == "notifyclientneededpermissions")
            break;
    }
    // The id is taken from the newest session, so clients have to log in one after the other; a
    // second login in between would give this client the wrong id.
    cl.clientId = srv.clientId(srv.sessionCount() - 1);
    return got;
}

std::optional<ServerCommand> named(const std::vector<ServerCommand> &all, const std::string &name)
{
    for (const ServerCommand &c : all)
        if (c.name == name)
            return c;
    return std::nullopt;
}

// The next command with that name (others are passed over).
std::optional<ServerCommand> nextNamed(StandInClient &cl, const std::string &name, int timeoutMs = 3000)
{
    // Commands that are passed over are gone for later calls, so tests must wait for notifications
    // in the order they arrive. The timeout counts for each command, and the limit of 80 keeps a
    // talkative stream from holding the test forever.
    for (int i = 0; i < 80; ++i) {
        auto t = cl.nextCommand(timeoutMs);
        if (!t)
            return std::nullopt;
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == name)
            return c;
    }
    return std::nullopt;
}

// Sends a request with a return code; the answer and the notifications before it.
struct Reply {
    ServerCommand error;
    std::vector<ServerCommand> before;
    // The leading colons are needed: inside the class the plain name would find this member and
    // not the function above.
    std::optional<ServerCommand> named(const std::string &n) const { return ::named(before, n); }
    // Error ids are compared as decimal text. The question mark equals no number, so an answer
    // without an id fails the comparison.
    std::string id() const { return error.get("id").value_or("?"); }
};

std::optional<Reply> request(StandInClient &cl, const std::string &text)
{
    // The counter lasts for the whole program, so each request made here has a code of its own and
    // an answer to another one is not mistaken for it.
    static int code = 100;
    const std::string rc = std::to_string(++code);
    cl.sendCommand(text + " return_code=" + rc);
    Reply r;
    for (int i = 0; i < 80; ++i) {
        auto t = cl.nextCommand(5000);
        if (!t)
            return std::nullopt;
        ServerCommand c = ServerCommand::parse(*t);
        // An error with a different code is kept among the notifications instead of ending the
        // wait.
        if (c.name == "error" && c.get("return_code") == rc) {
            r.error = c;
            return r;
        }
        // What the server sends the asker ahead of the answer is collected here. Tests look for it
        // in the reply, because it has been read from the stream and nextNamed would no longer
        // find it.
        r.before.push_back(c);
    }
    return std::nullopt;
}

// The record of a list whose key has that value.
std::optional<size_t> recordWith(const ServerCommand &c, const std::string &key, const std::string &value)
{
    // A record without the key gives an empty optional, which equals no text, so such records are
    // skipped.
    for (size_t r = 0; r < c.records.size(); ++r)
        if (c.get(key, r) == value)
            return r;
    return std::nullopt;
}

// A client's own values from one "notifyclientneededpermissions".
std::map<uint32_t, int> valuesIn(const ServerCommand &c)
{
    // Keyed by permission id. Tests look for an id with count, since a value of 0 and an id that
    // was not told mean different things: 0 is how a lost right is reported.
    std::map<uint32_t, int> out;
    for (size_t r = 0; r < c.records.size(); ++r)
        out[uint32_t(std::stoul(c.get("permid", r).value_or("0")))] = std::stoi(c.get("permvalue", r).value_or("0"));
    return out;
}

// Alice is session 0 and the administrator, Bob is session 1 and a guest. Both streams are read by
// the test itself: what a request of one client causes for the other waits in the other's stream.
class Groups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alice has to come first, as the first login gets the administrator group. An empty
        // result means the login failed, and the test stops here.
        aliceLogin = logIn(a, srv, "Alice");
        ASSERT_FALSE(aliceLogin.empty());
        bobLogin = logIn(b, srv, "Bob");
        ASSERT_FALSE(bobLogin.empty());
        // Reading Alice's stream up to Bob's arrival removes the notifications before it, so a
        // test starts with what its own actions cause.
        auto enter = nextNamed(a, "notifycliententerview"); // Bob's arrival
        ASSERT_TRUE(enter);
        bobEnter = *enter;
        aliceDb = srv.databaseIdOf(0);
        bobDb = srv.databaseIdOf(1);
        ASSERT_NE(aliceDb, 0u);
        ASSERT_NE(bobDb, 0u);
    }
    uint32_t id(const std::string &name) const { return srv.permissionId(name); }
    std::string pid(const std::string &name) const { return std::to_string(id(name)); }
    std::string bob() const { return std::to_string(b.clientId); }
    std::string bobDbid() const { return std::to_string(bobDb); }
    uint64_t bobChannel() const { return srv.channelOf(1); }
    // Waits for Bob's next own values and gives them.
    std::map<uint32_t, int> bobTold()
    {
        // An empty map means that nothing came in time. The loops that wait for a certain id check
        // for it, or they would go on without end.
        auto c = nextNamed(b, "notifyclientneededpermissions");
        return c ? valuesIn(*c) : std::map<uint32_t, int>{};
    }

    // Starts the server from within a member initializer, so that it runs before the first client
    // asks for its port.
    static LoopbackServer &started(LoopbackServer &s)
    {
        s.start();
        return s;
    }
    LoopbackServer srv{groupsConfig()};
    // Members are built in the order of declaration: the server, then Alice's client, which starts
    // it, then Bob's, which can use the port directly. Reordering these lines would ask for the
    // port too early.
    StandInClient a{started(srv).port()}, b{srv.port()};
    std::vector<ServerCommand> aliceLogin, bobLogin;
    ServerCommand bobEnter;
    uint64_t aliceDb = 0, bobDb = 0;
};

} // namespace

TEST_F(Groups, LoginBringsDefaultsGroupFieldsListsAndOwnValues)
{
    auto init = named(aliceLogin, "initserver");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->get("virtualserver_default_server_group"), "8");
    // Server groups and channel groups are numbered separately, so the two groups with id 8 have
    // nothing to do with each other.
    EXPECT_EQ(init->get("virtualserver_default_channel_group"), "8");
    EXPECT_EQ(init->get("virtualserver_default_channel_admin_group"), "5");

    // The first client administers the server; the second is a guest.
    auto own = named(aliceLogin, "notifycliententerview");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->get("client_database_id"), std::to_string(aliceDb));
    EXPECT_EQ(own->get("client_servergroups"), "6");
    EXPECT_EQ(own->get("client_channel_group_id"), "8");
    EXPECT_EQ(bobEnter.get("client_database_id"), bobDbid());
    EXPECT_EQ(bobEnter.get("client_servergroups"), "8");
    EXPECT_EQ(bobEnter.get("client_channel_group_id"), "8");

    // The group lists come after the channel list is finished, every key of
    // a group record in the order the client reads them.
    auto finished = std::find_if(bobLogin.begin(), bobLogin.end(),
                                 [](const ServerCommand &c) { return c.name == "channellistfinished"; });
    auto list = named(bobLogin, "notifyservergrouplist");
    ASSERT_TRUE(list);
    ASSERT_TRUE(finished != bobLogin.end());
    // Searching from the end of the channel list onward proves the order; searching the whole
    // login would only prove that the list came.
    EXPECT_TRUE(std::find_if(finished, bobLogin.end(), [](const ServerCommand &c) {
                    return c.name == "notifyservergrouplist";
                }) != bobLogin.end());
    ASSERT_EQ(list->records.size(), 8u);
    EXPECT_EQ(list->keys(0), (std::vector<std::string>{"sgid", "name", "type", "iconid", "savedb", "sortid",
                                                        "namemode", "n_modifyp", "n_member_addp", "n_member_removep"}));
    auto admin = recordWith(*list, "sgid", "6");
    ASSERT_TRUE(admin);
    EXPECT_EQ(list->get("name", *admin), "Server Admin");
    EXPECT_EQ(list->get("type", *admin), "1");
    EXPECT_EQ(list->get("namemode", *admin), "1");
    EXPECT_EQ(list->get("n_modifyp", *admin), "75");
    // All three group types appear in the list: 2 for group 1, 0 for the template group 3, and 1
    // for regular groups such as group 6.
    EXPECT_EQ(list->get("type", *recordWith(*list, "sgid", "1")), "2");
    EXPECT_EQ(list->get("type", *recordWith(*list, "sgid", "3")), "0");
    auto channelList = named(bobLogin, "notifychannelgrouplist");
    ASSERT_TRUE(channelList);
    EXPECT_EQ(channelList->records.size(), 8u);
    EXPECT_EQ(channelList->keys(0)[0], "cgid");

    // Own values from the memberships: the administrator may create
    // groups and holds grants, the guest may neither.
    auto aliceValues = valuesIn(*named(aliceLogin, "notifyclientneededpermissions"));
    auto bobValues = valuesIn(*named(bobLogin, "notifyclientneededpermissions"));
    EXPECT_EQ(aliceValues[id("b_virtualserver_servergroup_create")], 1);
    EXPECT_EQ(aliceValues[id("i_group_modify_power")], 75);
    // Restrictions are no rights: the administrator is not forced to give
    // every new channel a password.
    EXPECT_EQ(aliceValues.count(id("b_channel_create_modify_with_force_password")), 0u);
    EXPECT_EQ(aliceValues.count(id("b_virtualserver_servergroup_create") | kGrantFlag), 0u)
        << "grants are not told as own values";
    // count leaves the map as it is. Reading with brackets would insert a 0 for a missing id and
    // spoil the comparison of the whole map with the server's record below.
    EXPECT_EQ(bobValues.count(id("b_virtualserver_servergroup_create")), 0u);
    EXPECT_EQ(bobValues[id("b_virtualserver_servergroup_list")], 1);
    // What the server noted as told to session 1 must equal what Bob really received, id by id.
    EXPECT_EQ(srv.toldPermissions(1), bobValues);
}

TEST_F(Groups, GroupAdministrationAndItsRefusals)
{
    // A guest may not make groups: 0xA08 naming the right.
    auto r = request(b, "servergroupadd name=Mods type=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2568");
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_virtualserver_servergroup_create"));

    r = request(a, "servergroupadd name=Mods type=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto fresh = r->named("notifyservergrouplist");
    ASSERT_TRUE(fresh) << "the asker gets the new list";
    auto mods = recordWith(*fresh, "name", "Mods");
    ASSERT_TRUE(mods);
    // The server assigns the id, so it is looked up by name and reused in the commands below.
    const std::string modsId = fresh->get("sgid", *mods).value_or("");
    auto bobsList = nextNamed(b, "notifyservergrouplist");
    ASSERT_TRUE(bobsList) << "so does everyone else";
    EXPECT_TRUE(recordWith(*bobsList, "name", "Mods"));

    struct Row {
        const char *command;
        const char *id;
    };
    // The codes are decimal: 2560 is 0x0A00, 2561 is 0x0A01, 2564 is 0x0A04 and 1538 is 0x0602.
    // The template row is the one that succeeds, and it shows that type 0 is not refused as such
    // while type 7 is.
    const Row refused[] = {
        {"servergroupadd name=Mods type=1", "2561"},          // name taken
        {"servergroupadd name=Tpl type=0", "0"},              // the administrator may make templates
        {"servergroupadd name type=1", "1538"},               // empty name
        {"servergroupadd name=X type=7", "1538"},             // no such type
        {"servergrouprename sgid=999 name=Y", "2560"},        // no such group
        {"servergroupdel sgid=8 force=1", "2564"},            // the default group
        {"channelgroupdel cgid=5 force=1", "2564"},           // the default channel admin group
        {"servergroupcopy name=Z ssgid=999 tsgid=0 type=1", "2560"},
    };
    for (const Row &row : refused) {
        r = request(a, row.command);
        ASSERT_TRUE(r) << row.command;
        EXPECT_EQ(r->id(), row.id) << row.command;
    }
    r = request(a, "servergrouprename sgid=" + modsId + " name=Guest");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2561") << "a regular group of that name exists";
    r = request(a, "servergrouprename sgid=" + modsId + " name=Moderators");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->named("notifyservergrouplist"));
    EXPECT_EQ(r->named("notifyservergrouplist")->get("name", *recordWith(*r->named("notifyservergrouplist"), "sgid", modsId)),
              "Moderators");

    // A copy to 0 makes a group with the source's values; a copy over a
    // group replaces its values and keeps its name.
    srv.setPermission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power"), 33);
    // The value 33 was put into group 7 just before, so finding it in another group proves that
    // the values were copied. With target 0 the name in the command is used for the new group.
    r = request(a, "servergroupcopy name=Copy ssgid=7 tsgid=0 type=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    const std::string copyId =
        r->named("notifyservergrouplist")->get("sgid", *recordWith(*r->named("notifyservergrouplist"), "name", "Copy")).value_or("");
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, std::stoull(copyId)}, id("i_client_talk_power"))->value, 33);
    // With an existing group as the target, the name in the command is ignored: the list still
    // shows "Moderators" afterwards.
    r = request(a, "servergroupcopy name=Ignored ssgid=7 tsgid=" + modsId + " type=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, std::stoull(modsId)}, id("i_client_talk_power"))->value, 33);
    EXPECT_TRUE(recordWith(*r->named("notifyservergrouplist"), "name", "Moderators"));

    // A group with members goes only by force, and its members fall back
    // to the default group.
    ASSERT_EQ(request(a, "servergroupaddclient sgid=" + modsId + " cldbid=" + bobDbid())->id(), "0");
    // Bob has just been made a member, so without force the deletion is refused with 2567 (0x0A07)
    // and the group stays.
    r = request(a, "servergroupdel sgid=" + modsId + " force=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2567");
    r = request(a, "servergroupdel sgid=" + modsId + " force=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    EXPECT_FALSE(recordWith(*r->named("notifyservergrouplist"), "sgid", modsId));
    EXPECT_EQ(srv.serverGroupsOf(bobDb), (std::vector<uint64_t>{8}));
    // Bob's stream still holds the update from joining the group, so updates are passed over until
    // his group field is back at "8". If that one does not come, the assertion ends the loop.
    for (;;) {
        auto upd = nextNamed(b, "notifyclientupdated");
        ASSERT_TRUE(upd);
        if (upd->get("client_servergroups") == "8")
            break;
    }
}

TEST_F(Groups, MembershipsAreToldAndChangeOwnValues)
{
    // Into "Server Admin": both hear of it, the tree's group field follows
    // and the guest now holds the administrator's rights.
    auto r = request(a, "servergroupaddclient sgid=6 cldbid=" + bobDbid());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto added = r->named("notifyservergroupclientadded");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->get("invokerid"), std::to_string(a.clientId));
    EXPECT_EQ(added->get("invokername"), "Alice");
    EXPECT_EQ(added->get("sgid"), "6");
    EXPECT_EQ(added->get("clid"), bob());
    EXPECT_EQ(added->get("name"), "Bob");
    auto upd = r->named("notifyclientupdated");
    ASSERT_TRUE(upd);
    EXPECT_EQ(upd->get("clid"), bob());
    // The default group is not kept beside a real membership: the field changes from "8" to "6",
    // not to a list of both.
    EXPECT_EQ(upd->get("client_servergroups"), "6");
    ASSERT_TRUE(nextNamed(b, "notifyservergroupclientadded"));
    auto told = bobTold();
    EXPECT_EQ(told[id("b_virtualserver_servergroup_create")], 1);
    // Telling Bob the right is not enough; the server must also apply it. The same kind of request
    // is refused again with 2568 once the membership is removed at the end of this test.
    r = request(b, "servergroupadd name=ByBob type=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");

    // Every row breaks one condition while the rest of the command is valid, so the code shows
    // which check failed. 2563 is 0x0A03 and 512 is 0x0200.
    const std::pair<std::string, const char *> refused[] = {
        {"servergroupaddclient sgid=6 cldbid=" + bobDbid(), "2561"}, // already a member
        {"servergroupdelclient sgid=7 cldbid=" + bobDbid(), "2563"}, // not a member
        {"servergroupaddclient sgid=6 cldbid=999", "512"},           // nobody
        {"servergroupaddclient sgid=8 cldbid=" + bobDbid(), "2564"}, // the default group
        {"servergroupaddclient sgid=999 cldbid=" + bobDbid(), "2560"},
    };
    for (const auto &[command, code] : refused) {
        r = request(a, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), code) << command;
    }

    // The member list, with names when asked; an empty one is 0x0501.
    r = request(a, "servergroupclientlist sgid=6 -names");
    ASSERT_TRUE(r);
    auto members = r->named("notifyservergroupclientlist");
    ASSERT_TRUE(members);
    EXPECT_EQ(members->get("sgid"), "6");
    auto bobRow = recordWith(*members, "cldbid", bobDbid());
    ASSERT_TRUE(bobRow);
    EXPECT_EQ(members->get("client_nickname", *bobRow), "Bob");
    EXPECT_EQ(members->get("client_unique_identifier", *bobRow), srv.uniqueIdOf(1));
    r = request(a, "servergroupclientlist sgid=6");
    EXPECT_FALSE(r->named("notifyservergroupclientlist")->has("client_nickname"));
    // Group 7 has no members here, and an empty list is answered with the error 1281 (0x0501)
    // instead of a notification without records.
    EXPECT_EQ(request(a, "servergroupclientlist sgid=7")->id(), "1281");
    r = request(a, "servergroupsbyclientid cldbid=" + bobDbid());
    ASSERT_TRUE(r && r->named("notifyservergroupsbyclientid"));
    EXPECT_EQ(r->named("notifyservergroupsbyclientid")->get("name"), "Server Admin");

    // Out again: the rights go, told as 0.
    r = request(a, "servergroupdelclient sgid=6 cldbid=" + bobDbid());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    ASSERT_TRUE(r->named("notifyservergroupclientdeleted"));
    EXPECT_EQ(r->named("notifyclientupdated")->get("client_servergroups"), "8");
    // Bob may get values that do not include this right, so the loop reads on until a message
    // names it. A lost right is told as an explicit 0; leaving it out would look like no change.
    for (;;) {
        told = bobTold();
        ASSERT_FALSE(told.empty());
        if (told.count(id("b_virtualserver_servergroup_create")))
            break;
    }
    EXPECT_EQ(told[id("b_virtualserver_servergroup_create")], 0);
    EXPECT_EQ(request(b, "servergroupadd name=Again type=1")->id(), "2568");
}

TEST_F(Groups, ValuesOnEveryTargetListedAndFollowedByOwnValues)
{
    const std::string talk = pid("i_client_talk_power");
    const std::string cid = std::to_string(bobChannel());
    // Server group, channel group, client (skip keeps the channel group
    // out), client in channel: each later one decides.
    const std::pair<std::string, int> steps[] = {
        {"servergroupaddperm sgid=8 permid=" + talk + " permvalue=30 permnegated=0 permskip=0", 30},
        {"channelgroupaddperm cgid=8 permid=" + talk + " permvalue=40", 40},
        {"clientaddperm cldbid=" + bobDbid() + " permid=" + talk + " permvalue=50 permskip=1", 50},
        {"channelclientaddperm cid=" + cid + " cldbid=" + bobDbid() + " permid=" + talk + " permvalue=60", 60},
    };
    // Each step sets a different number, so the value told to Bob shows which target decided.
    // After the third step it is 50 from the client itself, although the channel group still says
    // 40.
    for (const auto &[command, value] : steps) {
        auto r = request(a, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), "0") << command;
        std::map<uint32_t, int> told;
        // Messages that do not name the talk power are passed over. The map starts empty for every
        // step, so a value from the step before cannot end the loop early.
        while (!told.count(id("i_client_talk_power"))) {
            told = bobTold();
            ASSERT_FALSE(told.empty()) << command;
        }
        EXPECT_EQ(told[id("i_client_talk_power")], value) << command;
    }

    // The five lists, each with its header and the record keys in order.
    const std::tuple<std::string, std::string, std::vector<std::string>> lists[] = {
        {"servergrouppermlist sgid=8", "notifyservergrouppermlist", {"sgid"}},
        {"channelgrouppermlist cgid=8", "notifychannelgrouppermlist", {"cgid"}},
        {"clientpermlist cldbid=" + bobDbid(), "notifyclientpermlist", {"cldbid"}},
        {"channelclientpermlist cid=" + cid + " cldbid=" + bobDbid(), "notifychannelclientpermlist", {"cid", "cldbid"}},
    };
    for (const auto &[command, notification, header] : lists) {
        auto r = request(a, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), "0") << command;
        auto list = r->named(notification);
        ASSERT_TRUE(list) << command;
        // The expected keys are the header of the list followed by the same four value keys, so
        // the channel client list starts with cid and cldbid and the others with one id.
        std::vector<std::string> keys = header;
        for (const char *k : {"permid", "permvalue", "permnegated", "permskip"})
            keys.push_back(k);
        EXPECT_EQ(list->keys(0), keys) << command;
        EXPECT_TRUE(recordWith(*list, "permid", talk)) << command;
    }
    auto r = request(a, "clientpermlist cldbid=" + bobDbid());
    // Of the four values set above, the client's was the only one sent with a skip flag, and the
    // list has to give the flag back.
    EXPECT_EQ(r->named("notifyclientpermlist")->get("permskip", *recordWith(*r->named("notifyclientpermlist"), "permid", talk)), "1");

    // Deleting walks back down the same way.
    const std::pair<std::string, int> back[] = {
        {"channelclientdelperm cid=" + cid + " cldbid=" + bobDbid() + " permid=" + talk, 50},
        {"clientdelperm cldbid=" + bobDbid() + " permid=" + talk, 40},
        {"channelgroupdelperm cgid=8 permid=" + talk, 30},
    };
    // The values come off in reverse order, and each removal uncovers the one below: 60 falls to
    // 50, then 40, then 30 from the server group, which is still set.
    for (const auto &[command, value] : back) {
        r = request(a, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), "0") << command;
        std::map<uint32_t, int> told;
        while (!told.count(id("i_client_talk_power"))) {
            told = bobTold();
            ASSERT_FALSE(told.empty()) << command;
        }
        EXPECT_EQ(told[id("i_client_talk_power")], value) << command;
    }
    r = request(a, "clientpermlist cldbid=" + bobDbid());
    // The talk power was the client's only value, so after its removal the list is empty and the
    // request is answered with 1281.
    EXPECT_EQ(r->id(), "1281") << "an empty list is no empty notification";
    EXPECT_FALSE(r->named("notifyclientpermlist"));

    // The lists need their right: 0xA08 with its ID.
    const std::pair<std::string, const char *> rights[] = {
        {"servergrouppermlist sgid=8", "b_virtualserver_servergroup_permission_list"},
        {"channelgrouppermlist cgid=8", "b_virtualserver_channelgroup_permission_list"},
        {"clientpermlist cldbid=" + bobDbid(), "b_virtualserver_client_permission_list"},
        {"channelclientpermlist cid=" + cid + " cldbid=" + bobDbid(), "b_virtualserver_channelclient_permission_list"},
        {"channelpermlist cid=" + cid, "b_virtualserver_channel_permission_list"},
    };
    // Bob asks here as a guest. Each list has a right of its own, and the refusal must name
    // exactly that one and not a common right.
    for (const auto &[command, right] : rights) {
        r = request(b, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), "2568") << command;
        EXPECT_EQ(r->error.get("failed_permid"), pid(right)) << command;
    }
}

// A channel's own values count for the clients in it like its channel
// group's (a skip flag of the server group keeps them out) and are told
// when they are set and removed.
TEST_F(Groups, ChannelValuesCountForTheClientsInTheChannel)
{
    const std::string talk = pid("i_client_talk_power");
    const std::string join = pid("i_channel_join_power");
    const std::string cid = std::to_string(bobChannel());
    // Reads Bob's own values until one message names the permission. An empty optional means the
    // stream ran dry; it equals no number, so the comparison fails instead of hanging.
    auto told = [&](const std::string &name) {
        std::map<uint32_t, int> now;
        while (!now.count(id(name))) {
            now = bobTold();
            if (now.empty())
                return std::optional<int>();
        }
        return std::optional<int>(now[id(name)]);
    };
    // The server group sets the join power to 7 with a skip flag but leaves the talk power without
    // one, so the channel's values can win for the second and not for the first.
    auto r = request(a, "servergroupaddperm sgid=8 permid=" + join + " permvalue=7 permnegated=0 permskip=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(told("i_channel_join_power"), 7);
    // Two records in one request, separated by a pipe; the channel id stands in the first and
    // counts for both.
    r = request(a, "channeladdperm cid=" + cid + " permid=" + talk + " permvalue=12|permid=" + join + " permvalue=3");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    EXPECT_EQ(told("i_client_talk_power"), 12);
    r = request(a, "channeldelperm cid=" + cid + " permid=" + talk);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // With the channel's 12 removed no other value for the talk power is left, so Bob is told 0.
    EXPECT_EQ(told("i_client_talk_power"), 0);
    // The skip flag kept the channel's 3 out.
    EXPECT_EQ(srv.toldPermissions(1)[id("i_channel_join_power")], 7);
}

TEST_F(Groups, BadRecordsRefuseTheRequestUnlessItContinuesOnError)
{
    const std::string talk = pid("i_client_talk_power");
    // The first record is valid and the second names an unknown permission. Records are not
    // applied one by one: the unknown one stops the whole request, and the talk power of group 7
    // keeps its 20.
    auto r = request(a, "servergroupaddperm sgid=7 permid=" + talk + " permvalue=5 permnegated=0 permskip=0|permid=99999 "
                        "permvalue=1 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2562");
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power"))->value, 20)
        << "nothing applied";
    // With continueonerror the unknown first record is skipped and the two after it are applied,
    // yet the answer still carries 2562. The third record names its permission by text with
    // permsid instead of by number.
    r = request(a, "servergroupaddperm sgid=7 continueonerror permid=99999 permvalue=1 permnegated=0 permskip=0|permid=" +
                       talk + " permvalue=5 permnegated=0 permskip=0|permsid=i_client_poke_power permvalue=9 permnegated=1 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2562") << "the failure is still told";
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power"))->value, 5);
    auto byName = srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_poke_power"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->value, 9);
    EXPECT_TRUE(byName->negated);

    // A guest below the group's needed modify power: 0x0a09.
    r = request(b, "servergroupaddperm sgid=8 permid=" + talk + " permvalue=5 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2569");
    EXPECT_EQ(r->error.get("failed_permid"), pid("i_group_modify_power"));
    // A grant above one's own permission modify power: 0x0a0a.
    srv.setPermission({PermTargetKind::Client, aliceDb}, id("i_client_talk_power") | kGrantFlag, 80);
    r = request(a, "servergroupaddperm sgid=7 permid=" + talk + " permvalue=6 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    // Here the refusal names the permission itself, without the grant flag, although it was the
    // grant of 80 that blocked the change. 2570 is 0x0A0A.
    EXPECT_EQ(r->id(), "2570");
    EXPECT_EQ(r->error.get("failed_permid"), talk);
    // Grants are values like any other, kept under the ID with 0x8000.
    r = request(a, "servergroupaddperm sgid=7 permid=" + std::to_string(id("i_client_poke_power") | kGrantFlag) +
                       " permvalue=50 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // The grant is an entry of its own, beside the plain value 9 that was set for the same
    // permission above.
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_poke_power") | kGrantFlag)->value, 50);
}

TEST_F(Groups, GroupListFollowsItsOwnValuesAndScriptedChanges)
{
    // A sort ID set over the wire shows in everyone's group list.
    auto r = request(a, "servergroupaddperm sgid=7 permid=" + pid("i_group_sort_id") +
                            " permvalue=5 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // Some permissions are also columns of the group list, so changing one sends the list again.
    // Bob made no request, so the change is sent to him unasked.
    auto list = nextNamed(b, "notifyservergrouplist");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get("sortid", *recordWith(*list, "sgid", "7")), "5");

    // The server's own change: Bob hears his new value, the icon shows in
    // the list.
    ASSERT_TRUE(srv.setPermission({PermTargetKind::ServerGroup, 8}, id("i_client_talk_power"), 70));
    std::map<uint32_t, int> told;
    while (!told.count(id("i_client_talk_power"))) {
        told = bobTold();
        ASSERT_FALSE(told.empty());
    }
    EXPECT_EQ(told[id("i_client_talk_power")], 70);
    // The same rule for channel groups: the icon value becomes the iconid column of their list.
    ASSERT_TRUE(srv.setPermission({PermTargetKind::ChannelGroup, 5}, id("i_icon_id"), 123456));
    list = nextNamed(b, "notifychannelgrouplist");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get("iconid", *recordWith(*list, "cgid", "5")), "123456");
    EXPECT_FALSE(srv.setPermission({PermTargetKind::ServerGroup, 8}, 99999, 1)) << "not in the catalogue";
    // Scripted changes are checked too: an unknown group is turned down with false, as is the
    // unknown permission above, and neither throws.
    EXPECT_FALSE(srv.setPermission({PermTargetKind::ServerGroup, 999}, id("i_client_talk_power"), 1));
    EXPECT_TRUE(srv.deletePermission({PermTargetKind::ServerGroup, 8}, id("i_client_talk_power")));
    // The map still holds the talk power from the wait above. Without clearing it the loop would
    // not run at all, and the old 70 would be compared.
    told.clear();
    while (!told.count(id("i_client_talk_power"))) {
        told = bobTold();
        ASSERT_FALSE(told.empty());
    }
    EXPECT_EQ(told[id("i_client_talk_power")], 0);
}

TEST_F(Groups, ChannelGroupsAreSetListedAndFollowTheClient)
{
    const std::string cid = std::to_string(bobChannel());
    // The assignment holds for one client in one channel, so it needs the channel id as well as
    // the group and the database id.
    auto r = request(a, "setclientchannelgroup cgid=5 cid=" + cid + " cldbid=" + bobDbid());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto changed = r->named("notifyclientchannelgroupchanged");
    ASSERT_TRUE(changed) << "the asker sees Bob";
    EXPECT_EQ(changed->get("invokerid"), std::to_string(a.clientId));
    EXPECT_EQ(changed->get("cgid"), "5");
    EXPECT_EQ(changed->get("cid"), cid);
    EXPECT_EQ(changed->get("clid"), bob());
    EXPECT_EQ(changed->keys(),
              (std::vector<std::string>{"invokerid", "invokername", "invokeruid", "cgid", "cid", "clid", "cgi"}));
    ASSERT_TRUE(nextNamed(b, "notifyclientchannelgroupchanged"));
    std::map<uint32_t, int> told;
    // Channel group 5 brings this right and the default group does not, so it shows that Bob's
    // values follow the new group.
    while (!told.count(id("b_channel_modify_name"))) {
        told = bobTold();
        ASSERT_FALSE(told.empty());
    }
    EXPECT_EQ(told[id("b_channel_modify_name")], 1);

    // A 0 leaves the field open, so three zeros ask for the assignments of any channel, group and
    // client.
    r = request(a, "channelgroupclientlist cid=0 cgid=0 cldbid=0");
    ASSERT_TRUE(r);
    auto list = r->named("notifychannelgroupclientlist");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keys(0), (std::vector<std::string>{"cid", "cldbid", "cgid"}));
    EXPECT_EQ(list->get("cgid"), "5");
    EXPECT_EQ(request(a, "channelgroupclientlist cid=0 cgid=6 cldbid=0")->id(), "1281");
    EXPECT_EQ(request(a, "setclientchannelgroup cgid=999 cid=" + cid + " cldbid=" + bobDbid())->id(), "2560");
    // Each of these requests has one wrong id, and the code tells which: 2560 for the group, 768
    // (0x0300) for the channel and 512 for the client.
    EXPECT_EQ(request(a, "setclientchannelgroup cgid=6 cid=999 cldbid=" + bobDbid())->id(), "768");
    EXPECT_EQ(request(a, "setclientchannelgroup cgid=6 cid=" + cid + " cldbid=999")->id(), "512");

    // In another channel Bob has the default channel group again.
    std::vector<ChannelSpec> all = srv.channels();
    // Any channel but Bob's present one will do; the test does not rely on ids of the configured
    // tree.
    auto other = std::find_if(all.begin(), all.end(), [&](const ChannelSpec &c) { return c.cid != bobChannel(); });
    ASSERT_TRUE(other != all.end());
    ASSERT_TRUE(srv.scriptAs(0, "clientmove clid=" + bob() + " cid=" + std::to_string(other->cid)));
    // Alice's stream may hold other group changes first, so the loop waits for the one in the new
    // channel. The invoker is 0 there, because the change follows from the move and nobody asked
    // for it.
    for (;;) {
        auto c = nextNamed(a, "notifyclientchannelgroupchanged");
        ASSERT_TRUE(c);
        if (c->get("cid") == std::to_string(other->cid)) {
            EXPECT_EQ(c->get("cgid"), "8");
            EXPECT_EQ(c->get("invokerid"), "0");
            break;
        }
    }
    // Leaving a channel does not clear the assignment: the server still has group 5 for Bob in the
    // first channel while he holds group 8 in the second.
    EXPECT_EQ(srv.channelGroupOf(std::stoull(cid), bobDb), 5u) << "the assignment in the first channel stays";
}

TEST_F(Groups, PrivilegeKeysJoinTheirGroupOnce)
{
    // A server group key: Bob's use puts him into the group, told as a
    // member change to both, and his rights follow.
    auto r = request(a, "tokenadd tokentype=0 tokenid1=6 tokenid2=0 tokendescription=admin");
    // For a server group key tokenid1 is the group and tokenid2 is 0; for a channel group key
    // further down tokenid2 is the channel.
    ASSERT_TRUE(r);
    ASSERT_EQ(r->id(), "0");
    ASSERT_TRUE(r->named("notifytokenadd"));
    const std::string serverKey = r->named("notifytokenadd")->get("token").value_or("");
    ASSERT_FALSE(serverKey.empty());
    // The key is chosen by the server and may hold characters with a meaning in commands, so it is
    // escaped before it is sent.
    r = request(b, "tokenuse token=" + escapeText(serverKey));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto added = r->named("notifyservergroupclientadded");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->get("sgid"), "6");
    EXPECT_EQ(added->get("clid"), bob());
    // Using a key is Bob's own act, so he is named as the invoker although Alice made the key.
    EXPECT_EQ(added->get("invokerid"), bob());
    auto upd = nextNamed(a, "notifyclientupdated");
    ASSERT_TRUE(upd);
    EXPECT_EQ(upd->get("clid"), bob());
    EXPECT_EQ(upd->get("client_servergroups"), "6");
    EXPECT_TRUE(srv.privilegeKeys().empty()) << "a used key is gone";

    // Used, unknown, empty, and a key of a kind the server does not know:
    // refused, nothing joined, the last one kept.
    ASSERT_EQ(request(a, "tokenadd tokentype=7 tokenid1=6 tokenid2=0")->id(), "0");
    ASSERT_EQ(srv.privilegeKeys().size(), 1u);
    const std::string oddKey = srv.privilegeKeys().front().token;
    // The used key shows that a key works once, and the odd one that making a key of an unknown
    // type succeeds while using it does not. 3840 is 0x0F00 for all four.
    for (const std::string &key : {serverKey, std::string("nosuchkey"), std::string(""), oddKey}) {
        r = request(b, "tokenuse token=" + escapeText(key));
        ASSERT_TRUE(r) << key;
        EXPECT_EQ(r->id(), "3840") << key;
        EXPECT_EQ(r->error.get("msg"), "invalid privilege key") << key;
        EXPECT_FALSE(r->named("notifyservergroupclientadded")) << key;
    }
    EXPECT_EQ(srv.privilegeKeys().size(), 1u);
    // Removing the odd key brings the count back to 0, so the count of 1 further down can only
    // mean the key of the deleted group.
    ASSERT_EQ(request(a, "tokendelete token=" + escapeText(oddKey))->id(), "0");

    // A channel group key for Bob's channel: the change reaches Alice.
    const std::string cid = std::to_string(bobChannel());
    r = request(a, "tokenadd tokentype=1 tokenid1=5 tokenid2=" + cid + " tokendescription");
    ASSERT_TRUE(r && r->id() == "0");
    const std::string channelKey = r->named("notifytokenadd")->get("token").value_or("");
    r = request(b, "tokenuse token=" + escapeText(channelKey));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // The notification is read from Alice's stream, since Bob sent the request and she has to hear
    // of it without asking.
    auto changed = nextNamed(a, "notifyclientchannelgroupchanged");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->get("cgid"), "5");
    EXPECT_EQ(changed->get("cid"), cid);
    EXPECT_EQ(changed->get("clid"), bob());
    EXPECT_EQ(changed->get("invokerid"), bob());
    EXPECT_EQ(srv.channelGroupOf(bobChannel(), bobDb), 5u);

    // A key whose group went meanwhile joins nothing and stays.
    ASSERT_EQ(request(a, "servergroupadd name=Short type=1")->id(), "0");
    uint64_t shortLived = 0;
    // The new group's id is found through its name in a fresh list, because the answer to the
    // creation was checked only for its code.
    r = request(a, "servergrouplist");
    auto list = r->named("notifyservergrouplist");
    ASSERT_TRUE(list);
    if (auto row = recordWith(*list, "name", "Short"))
        shortLived = std::stoull(list->get("sgid", *row).value_or("0"));
    ASSERT_NE(shortLived, 0u);
    r = request(a, "tokenadd tokentype=0 tokenid1=" + std::to_string(shortLived) + " tokenid2=0");
    ASSERT_TRUE(r && r->id() == "0");
    const std::string staleKey = r->named("notifytokenadd")->get("token").value_or("");
    // The order matters: the key is made while the group exists and the group is deleted
    // afterwards, so the key points to nothing when Bob uses it.
    ASSERT_EQ(request(a, "servergroupdel sgid=" + std::to_string(shortLived) + " force=1")->id(), "0");
    EXPECT_EQ(request(b, "tokenuse token=" + escapeText(staleKey))->id(), "2560");
    EXPECT_EQ(srv.privilegeKeys().size(), 1u);

    // Without the right to use keys: 0xA08 with the right's id.
    ASSERT_TRUE(srv.setRights(1, {{"b_virtualserver_token_use", 0}}));
    // The same key was refused with 2560 a moment ago. Now that the right is taken away the answer
    // is 2568, so the right is checked before the key's group.
    r = request(b, "tokenuse token=" + escapeText(staleKey));
    EXPECT_EQ(r->id(), "2568");
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_virtualserver_token_use"));
}

TEST_F(Groups, BanByDatabaseIdMakesTheClientLeave)
{
    // Read before the ban, while Bob is still online; it is compared with the rule after he has
    // left.
    const std::string bobUid = srv.uniqueIdOf(1);
    ASSERT_FALSE(bobUid.empty());
    auto r = request(a, "banclient cldbid=" + bobDbid() + " time=60 banreason=enough");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto left = nextNamed(a, "notifyclientleftview");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->get("clid"), bob());
    EXPECT_EQ(left->get("reasonid"), "6");
    const std::vector<BanRule> rules = srv.bans();
    ASSERT_EQ(rules.size(), 1u);
    // The request names a database id, but the rule holds the identifier and the last nickname,
    // which the server looked up for that id.
    EXPECT_EQ(rules.front().uid, bobUid);
    EXPECT_EQ(rules.front().lastNickname, "Bob");
    // Made now: its minute runs from the ban, not from 1970.
    EXPECT_NE(rules.front().created, 0u);
    EXPECT_EQ(request(a, "banlist")->id(), "0");
    // A database id nobody online holds records the rule only.
    EXPECT_EQ(request(a, "banclient cldbid=999 time=60")->id(), "0");
    // The second ban is accepted for an id that belongs to nobody, so there are two rules although
    // one client left.
    EXPECT_EQ(srv.bans().size(), 2u);
}

TEST_F(Groups, BanCommandsAreCheckedAgainstTheRights)
{
    // The guest may neither make nor list rules.
    auto r = request(b, "banadd name=X.* time=60");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2568");
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_client_ban_create"));
    r = request(b, "banlist");
    EXPECT_EQ(r->id(), "2568");
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_client_ban_list"));
    EXPECT_TRUE(srv.bans().empty());

    // With the rights to make rules and delete its own, Bob deletes his rule
    // but not Alice's; Alice, with the delete right, deletes any.
    ASSERT_EQ(request(a, "banadd name=A.* time=60")->id(), "0");
    ASSERT_TRUE(srv.setRights(1, {{"b_client_ban_create", 1}, {"b_client_ban_delete_own", 1}}));
    ASSERT_EQ(request(b, "banadd name=B.* time=60")->id(), "0");
    ASSERT_EQ(srv.bans().size(), 2u);
    // Rules stand in the order they were made: Alice's first, Bob's second. The ids must be kept,
    // because positions shift when a rule is deleted.
    const std::string alices = std::to_string(srv.bans()[0].id), bobs = std::to_string(srv.bans()[1].id);
    r = request(b, "bandel banid=" + alices);
    EXPECT_EQ(r->id(), "2568");
    // The refusal names the general right, not the one for own rules, because the rule is Alice's
    // and the right Bob holds does not cover it.
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_client_ban_delete"));
    EXPECT_EQ(request(b, "bandel banid=" + bobs)->id(), "0");
    // An unknown rule is answered with 3328 (0x0D00) even though Bob lacks the general right, so
    // whether the rule exists is looked at first.
    EXPECT_EQ(request(b, "bandel banid=999")->id(), "3328");
    ASSERT_EQ(srv.bans().size(), 1u);
    ASSERT_EQ(request(b, "banadd name=C.* time=60")->id(), "0");
    // Bob's earlier rule is gone, so his new one is again second in the list. Alice may delete it
    // although it is not hers.
    EXPECT_EQ(request(a, "bandel banid=" + std::to_string(srv.bans()[1].id))->id(), "0");
    EXPECT_EQ(request(a, "bandel banid=" + alices)->id(), "0");
    EXPECT_TRUE(srv.bans().empty());
}

TEST_F(Groups, DatabaseIdFromUniqueIdentifier)
{
    // Identifiers are base64 and may contain slashes, so the text is escaped for the command. The
    // parsed answer below is compared with the plain form.
    auto r = request(a, "clientgetdbidfromuid cluid=" + escapeText(srv.uniqueIdOf(1)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    auto found = r->named("notifyclientdbidfromuid");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get("cluid"), srv.uniqueIdOf(1));
    EXPECT_EQ(found->get("cldbid"), bobDbid());
    r = request(a, "clientgetdbidfromuid cluid=nobody");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "512");
    EXPECT_FALSE(r->named("notifyclientdbidfromuid"));
}

TEST_F(Groups, ChannelRequestsAreCheckedAgainstTheMemberships)
{
    // A guest may not make a permanent channel; the administrator may.
    auto r = request(b, "channelcreate channel_name=Perm channel_flag_permanent=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2568");
    EXPECT_EQ(r->error.get("failed_permid"), pid("b_channel_create_permanent"));
    r = request(a, "channelcreate channel_name=Perm channel_flag_permanent=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // setRights still overrides for the session it names.
    ASSERT_TRUE(srv.setRights(1, {{"b_channel_create_permanent", 1}}));
    r = request(b, "channelcreate channel_name=Perm2 channel_flag_permanent=1");
    // Bob's memberships are unchanged since the refusal above, so the success comes from setRights
    // alone.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
}

TEST_F(Groups, ActionsOnOtherClientsNeedTheirPowerAndShowTheirEffect)
{
    const std::string alice = std::to_string(a.clientId);
    const std::string cid = std::to_string(bobChannel());
    // A guest acting on the administrator: each refused with the right it lacks.
    const std::pair<std::string, std::string> refused[] = {
        {"clientkick reasonid=5 reasonmsg=out clid=" + alice, "i_client_kick_from_server_power"},
        {"clientkick reasonid=4 reasonmsg=out clid=" + alice, "i_client_kick_from_channel_power"},
        {"clientmove clid=" + alice + " cid=" + cid, "i_client_move_power"},
        {"clientedit clid=" + alice + " client_is_talker=1", "b_client_set_flag_talker"},
        {"clientedit clid=" + alice + " client_description=x", "b_client_modify_description"},
        {"channelclientaddperm cid=" + cid + " cldbid=" + std::to_string(aliceDb) +
             " permsid=b_client_is_priority_speaker permvalue=1",
         "i_client_permission_modify_power"},
        {"channeldelete cid=" + cid + " force=1", "b_channel_delete_permanent"},
    };
    // Bob is a guest and Alice is the target. Kicking from the server (reason 5) and from the
    // channel (reason 4) look alike but need different powers, so each row names its own right.
    for (const auto &[command, right] : refused) {
        auto r = request(b, command);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->id(), "2568") << command;
        EXPECT_EQ(r->error.get("failed_permid"), pid(right)) << command;
    }
    // Both clients started in the same channel, so Alice still being in Bob's shows that none of
    // the refused kicks and moves was carried out.
    EXPECT_EQ(srv.channelOf(0), bobChannel());

    // The administrator's priority speaker value and talker flag reach
    // everyone who sees the guest, the flag ending the guest's request.
    ASSERT_EQ(request(b, "clientupdate client_talk_request=1 client_talk_request_msg=please")->id(), "0");
    auto r = request(a, "channelclientaddperm cid=" + cid + " cldbid=" + bobDbid() +
                            " permsid=b_client_is_priority_speaker permvalue=1");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->id(), "0");
    // The administrator is told before the answer, the guest in its own stream.
    std::optional<ServerCommand> shown, toGuest;
    // The group change may send several client updates, so the one with the priority speaker field
    // is picked out. A plain search by name would stop at the first update.
    for (const ServerCommand &c : r->before)
        if (c.name == "notifyclientupdated" && c.has("client_is_priority_speaker"))
            shown = c;
    // The body is empty because the condition does the work: it reads Bob's updates until one has
    // the field. If the stream ends first, the optional is empty and the assertion below fails.
    while ((toGuest = nextNamed(b, "notifyclientupdated")) && !toGuest->has("client_is_priority_speaker")) {
    }
    for (const auto &u : {shown, toGuest}) {
        ASSERT_TRUE(u);
        EXPECT_EQ(u->get("clid"), bob());
        EXPECT_EQ(u->get("client_is_priority_speaker"), "1");
    }
    r = request(a, "clientedit clid=" + bob() + " client_is_talker=1");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->id(), "0");
    std::optional<ServerCommand> granted;
    for (const ServerCommand &c : r->before)
        if (c.name == "notifyclientupdated" && c.has("client_is_talker"))
            granted = c;
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->get("clid"), bob());
    EXPECT_EQ(granted->get("client_is_talker"), "1");
    // Bob asked to talk above. Granting the talker flag answers that, so the same update sets his
    // request back to 0.
    EXPECT_EQ(granted->get("client_talk_request"), "0");
    // The administrator may kick the guest.
    r = request(a, "clientkick reasonid=5 reasonmsg=bye clid=" + bob());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
}

TEST(GroupsEmptyLists, HeaderOnlyFormAsAKnob)
{
    ServerConfig cfg = groupsConfig();
    // An empty list is then answered with success and a notification holding just the header ids,
    // where the other tests get 1281.
    cfg.emptyListHeaderOnly = true;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port());
    ASSERT_FALSE(logIn(a, srv, "Alice").empty());
    const std::string db = std::to_string(srv.databaseIdOf(0));
    auto r = request(a, "clientpermlist cldbid=" + db);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    ASSERT_TRUE(r->named("notifyclientpermlist"));
    // The raw text is compared, so an added key such as an empty permid would be noticed.
    EXPECT_EQ(r->named("notifyclientpermlist")->raw, "notifyclientpermlist cldbid=" + db);
    r = request(a, "servergroupclientlist sgid=7");
    ASSERT_TRUE(r && r->named("notifyservergroupclientlist"));
    EXPECT_EQ(r->named("notifyservergroupclientlist")->raw, "notifyservergroupclientlist sgid=7");
}

TEST(GroupsOff, NoGroupFieldsAndPlainAnswers)
{
    ServerConfig cfg = groupsConfig();
    cfg.groups = false;
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port());
    // The login is written out here because it ends with the channel list; the shared helper reads
    // on until the client's own values arrive.
    ASSERT_TRUE(a.handshake(a.clientinitiv()));
    auto iv = a.receiveType(kCommand);
    ASSERT_TRUE(iv && a.agreeKeys(*iv));
    a.sendCommand("clientinit client_nickname=Alice");
    std::vector<ServerCommand> got;
    while (auto t = a.nextCommand()) {
        got.push_back(ServerCommand::parse(*t));
        if (got.back().name == "channellistfinished")
            break;
    }
    auto own = named(got, "notifycliententerview");
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->has("client_servergroups"));
    EXPECT_FALSE(named(got, "initserver")->has("virtualserver_default_server_group"));
    auto r = request(a, "servergrouplist");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // With groups off the request is still accepted with 0, but no list comes with it, so a client
    // must not wait for one.
    EXPECT_FALSE(r->named("notifyservergrouplist"));
}

TEST_F(Groups, HeldAnswerAndRefusedRemovalKnobs)
{
    const std::string talk = pid("i_client_talk_power");
    // The second permission request from now on is carried out, but its
    // answer waits for the test.
    srv.holdGroupPermissionAnswer(2);
    auto r = request(a, "servergroupaddperm sgid=7 permid=" + talk + " permvalue=3 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    // Holding starts with the second request, so the first one is answered at once and nothing is
    // kept back yet.
    EXPECT_FALSE(srv.answerHeld());
    // Sent without the request helper, which would wait for the very answer that is being held.
    // The fixed code "held1" cannot clash with the helper's numeric codes.
    a.sendCommand("servergroupaddperm sgid=7 permid=" + talk + " permvalue=4 permnegated=0 permskip=0 return_code=held1");
    // Waits up to 300 times 10 ms, about three seconds, for the server to reach the request. The
    // new value is then already 4 although no answer has been sent.
    for (int i = 0; i < 300 && !srv.answerHeld(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(srv.answerHeld());
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power"))->value, 4);
    ASSERT_TRUE(srv.releaseHeldAnswer());
    EXPECT_FALSE(srv.releaseHeldAnswer()) << "one answer is kept, once";
    std::optional<ServerCommand> answer;
    // Other errors may come first, so each is compared by its return code until the held one
    // appears.
    for (int i = 0; i < 20 && !answer; ++i)
        if (auto c = nextNamed(a, "error"); c && c->get("return_code") == "held1")
            answer = c;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get("id"), "0");
    // Later requests are answered at once again.
    r = request(a, "servergroupaddperm sgid=7 permid=" + talk + " permvalue=5 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");

    // Removals refused: nothing goes, until the knob is off again.
    srv.setRefuseGroupPermissionRemoval(0x0a08);
    r = request(a, "servergroupdelperm sgid=7 permid=" + talk);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "2568");
    // The refused removal must leave the value in place; the error code alone would not show that.
    EXPECT_TRUE(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power")).has_value());
    r = request(a, "servergroupaddperm sgid=7 permid=" + talk + " permvalue=6 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0") << "additions still go";
    srv.setRefuseGroupPermissionRemoval(0);
    r = request(a, "servergroupdelperm sgid=7 permid=" + talk);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    EXPECT_FALSE(srv.permission({PermTargetKind::ServerGroup, 7}, id("i_client_talk_power")).has_value());
}

TEST(GroupsOldBuild, GrantsCarryTheOldFlag)
{
    ServerConfig cfg = groupsConfig();
    // The version string decides how grants are numbered on this server, so it has to be set
    // before the server is built.
    cfg.serverVersion = "3.0.0 [Build: 13000]";
    LoopbackServer srv(cfg);
    srv.start();
    StandInClient a(srv.port());
    ASSERT_FALSE(logIn(a, srv, "Alice").empty());
    const uint32_t poke = srv.permissionId("i_client_poke_power");
    ASSERT_NE(poke, 0u);
    // The administrators hold every grant under the old flag.
    ASSERT_TRUE(srv.permission({PermTargetKind::ServerGroup, GroupStore::kServerAdminGroup}, poke | 0xFF00));
    // On an old build a grant has the whole upper byte set, on a new one just the top bit: for a
    // permission with id 20 (0x14) that is 0xFF14 instead of 0x8014.
    auto r = request(a, "servergroupaddperm sgid=7 permid=" + std::to_string(poke | 0xFF00) +
                            " permvalue=50 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), "0");
    EXPECT_EQ(srv.permission({PermTargetKind::ServerGroup, 7}, poke | 0xFF00)->value, 50);
    // The new flag names no permission on this server.
    r = request(a, "servergroupaddperm sgid=7 permid=" + std::to_string(poke | 0x8000) +
                       " permvalue=50 permnegated=0 permskip=0");
    ASSERT_TRUE(r);
    // The number with the new flag is treated like any unknown permission and refused with 2562,
    // so a client has to choose the flag by the server's version.
    EXPECT_EQ(r->id(), "2562");
}
