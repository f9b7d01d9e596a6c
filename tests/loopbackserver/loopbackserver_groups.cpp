// The loopback server's groups: a fresh server's server and channel groups,
// the group properties of every client, its own values worked out from its
// memberships, and the commands that list and change groups, members and
// permission values. After every change each client hears what changed of
// what it sees: the group lists, a client's server groups and channel group,
// and its own values.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

namespace {

// Refusals shared by the handlers below: the error code, its text, an extra text and the id of the
// permission that failed. The last two stay empty here; refusals that name a permission are built
// where they occur.
const Refusal kInvalidClient{0x0200, "invalid clientID", {}, {}};
const Refusal kInvalidChannel{0x0300, "invalid channelID", {}, {}};
// Answers a list request that finds no records. A request to take a client out of a group it is
// not in gets kGroupEmptyResult instead, which carries a different code.
const Refusal kEmptyResult{0x0501, "database empty result set", {}, {}};
const Refusal kInvalidParameter{0x0602, "invalid parameter", {}, {}};
const Refusal kInvalidGroup{0x0a00, "invalid group ID", {}, {}};
const Refusal kDuplicate{0x0a01, "duplicate entry", {}, {}};
const Refusal kGroupEmptyResult{0x0a03, "empty result set", {}, {}};
const Refusal kDefaultGroup{0x0a04, "access to default group is forbidden", {}, {}};
const Refusal kGroupNotEmpty{0x0a07, "group is not empty", {}, {}};

// Group-list keys that come from a group's own permissions: a change of one
// of these sends the list again.
const char *const kListedPermissions[] = {"i_icon_id",
                                          "i_group_sort_id",
                                          "i_group_show_name_in_tree",
                                          "i_group_needed_modify_power",
                                          "i_group_needed_member_add_power",
                                          "i_group_needed_member_remove_power"};

// Reads the value of a key in record r as a strict decimal number. A missing or empty value, a
// lone "-", a leading "+" or space and trailing letters all give nothing, so "12x" is not read as
// 12.
std::optional<long long> numberOf(const ServerCommand &cmd, const char *key, size_t r = 0)
{
    std::optional<std::string> v = cmd.get(key, r);
    // Twenty characters are enough for the longest value that fits, -9223372036854775808 with its
    // sign.
    if (!v || v->empty() || v->size() > 20)
        return std::nullopt;
    size_t start = (*v)[0] == '-' ? 1 : 0;
    if (start == v->size() || v->find_first_not_of("0123456789", start) != std::string::npos)
        return std::nullopt;
    // A value can pass the length and digit checks and still be out of range, such as twenty
    // nines. stoll throws then, and the value counts as unreadable.
    try {
        return std::stoll(*v);
    } catch (...) {
        return std::nullopt;
    }
}

// Folds a missing, malformed, zero or negative id into 0, which callers treat as "no id". Lookups
// then fail with their own refusal, and optional ids such as the target of a copy count as not
// given.
uint64_t idOf(const ServerCommand &cmd, const char *key, size_t r = 0)
{
    std::optional<long long> n = numberOf(cmd, key, r);
    return n && *n > 0 ? uint64_t(*n) : 0;
}

// Any number other than 0 sets the flag, so "1" and "-1" both do. A missing key or a word such as
// "true" leaves it off.
bool flagOf(const ServerCommand &cmd, const char *key, size_t r = 0)
{
    std::optional<long long> n = numberOf(cmd, key, r);
    return n && *n != 0;
}

} // namespace

// Everything the group code keeps between calls. It is reached through m_groups, which is null
// until setUpGroups() has run, so the methods here test that pointer before they use it.
struct LoopbackServer::GroupState {
    explicit GroupState(GroupStore s) : store(std::move(s)) {}
    GroupStore store;
    // Set when the first connected client was put in the admin group, so that clients coming later
    // are not.
    bool adminGiven = false;
    // What each client was last told of a client it sees: by client id.
    struct Shown {
        std::string serverGroups;
        uint64_t channelGroup = 0;
        bool prioritySpeaker = false;
    };
    // Each reconcileGroups() replaces the whole map. A client that has left drops out, and counts
    // as new if its id turns up again.
    std::map<uint16_t, Shown> shown;
    // Own values each session was last told.
    std::map<size_t, std::map<uint32_t, int>> told;
    // Who the change in progress comes from (none: the server itself).
    std::optional<size_t> invoker;
    // Group permission requests still to come before the one whose answer
    // is kept (0: none is to be kept), and the kept answer.
    int holdCountdown = 0;
    // An answer put aside by handleGroups(). The whole command is copied because its return codes
    // are needed when the answer goes out, long after the request was handled. No refusal means
    // the answer is ok.
    struct HeldAnswer {
        size_t session = 0;
        ServerCommand cmd;
        std::optional<Refusal> refusal;
    };
    // There is one slot: an answer held while another still waits replaces it.
    std::optional<HeldAnswer> held;
    // Error code for every request that removes a permission from a group; 0 lets them through.
    uint32_t refuseRemoval = 0;
};

// Builds the store with its default groups and hooks it into the model's set-up. The store has to
// be in m_groups before the model calls the hook below, because the hook reads it from there at
// each call.
void LoopbackServer::setUpGroups(ModelSetup &setup)
{
    GroupStore store(m_cfg.permissionNames, [this](const std::string &name) { return permissionIdOf(name); });
    // This flag added to a permission id names the grant of that permission. handleGroups() uses
    // it to tell grants from plain values in an overview, and to find the grant that limits a
    // change.
    store.setGrantFlag(grantFlagForBuild());
    store.setUpDefaults();
    m_groups = std::make_shared<GroupState>(std::move(store));
    const GroupStore &g = m_groups->store;
    setup.serverProperties.emplace_back("virtualserver_default_server_group", std::to_string(g.defaultServerGroup));
    setup.serverProperties.emplace_back("virtualserver_default_channel_group", std::to_string(g.defaultChannelGroup));
    setup.serverProperties.emplace_back("virtualserver_default_channel_admin_group",
                                        std::to_string(g.defaultChannelAdminGroup));
    // The model asks as a client comes onto the server; the server's lock
    // is held then, as for every model call.
    setup.memberProperties = [this](const std::string &uid, const std::string &nickname, uint64_t channel,
                                    bool connected) {
        const uint64_t dbid = m_chat->addDatabaseClient(uid, nickname);
        GroupState &gs = *m_groups;
        // The membership is added before the group text is read further down, so the first client
        // already enters as an admin. An entry that is not connected does not use up the gift.
        if (connected && m_cfg.adminFirstClient && !gs.adminGiven) {
            gs.adminGiven = true;
            gs.store.addMember(GroupStore::kServerAdminGroup, dbid);
        }
        // The channel group belongs to the pair of channel and client, so it is read for the
        // channel being entered. The inherited channel id given below is that same channel.
        const uint64_t cgid = gs.store.channelGroupOf(channel, dbid);
        return Properties{{"client_database_id", std::to_string(dbid)},
                          {"client_servergroups", gs.store.serverGroupsText(dbid)},
                          {"client_channel_group_id", std::to_string(cgid)},
                          {"client_channel_group_inherited_channel_id", std::to_string(channel)}};
    };
}

namespace {

// Groups and permission values hang on the database id, while the model knows its clients by
// unique id; this leads from one to the other. It returns 0 when the database has no such client.
uint64_t databaseIdOfUid(const ChatStore &chat, const std::string &uid)
{
    for (const DatabaseClient &c : chat.database())
        if (c.uid == uid)
            return c.dbid;
    return 0;
}

// The result points into the vector passed in, so the caller must keep that vector alive as long
// as it uses the pointer. Passing a temporary would leave it dangling.
const DatabaseClient *databaseClient(const std::vector<DatabaseClient> &all, uint64_t dbid)
{
    for (const DatabaseClient &c : all)
        if (c.dbid == dbid)
            return &c;
    return nullptr;
}

// Writes one record per value, so {5: 1, 9: 0} becomes two records. A 0 is written like any other
// value, which is how a withdrawn permission is told. With no values the text is empty, and
// callers then send nothing.
std::string neededText(const std::map<uint32_t, int> &values)
{
    CommandText t("notifyclientneededpermissions");
    bool first = true;
    for (const auto &[id, value] : values) {
        if (!first)
            t.nextRecord();
        first = false;
        t.add("permid", (long long)id).add("permvalue", (long long)value);
    }
    return first ? std::string() : t.str();
}

} // namespace

// The model can also know clients that have no session behind them. They are left out, since
// nothing can be sent to them.
std::vector<size_t> LoopbackServer::loggedInSessions() const
{
    std::vector<size_t> out;
    for (const LiveModel::Known &k : m_model->knownClients())
        if (k.session)
            out.push_back(*k.session);
    return out;
}

// Works out a session's effective values by permission name. No result at all, when there are no
// groups or the session is not logged in, differs from an empty map, which means the client holds
// nothing.
std::optional<std::map<std::string, int>> LoopbackServer::groupRights(size_t session) const
{
    if (!m_groups || !m_model->loggedIn(session))
        return std::nullopt;
    const uint64_t dbid = databaseIdOfUid(*m_chat, m_model->uniqueId(session));
    std::map<std::string, int> out;
    // The client's present channel goes into the result, through its channel group, the channel's
    // own values and the client's values there. The same client can therefore hold other rights
    // after a move.
    const uint64_t cid = m_model->channelOf(session);
    for (const auto &[id, value] : m_groups->store.effective(dbid, cid, channelPermissionsIf(cid)))
        if (std::string name = m_groups->store.nameOf(id); !name.empty())
            out[name] = value;
    return out;
}

// Sends a new session both group lists and its own values, and records those values in told. The
// record must exist before reconcileGroups() runs, because that skips sessions without one.
void LoopbackServer::sendGroupsAfterLogin(Session &s, size_t session)
{
    if (!m_groups)
        return;
    GroupState &gs = *m_groups;
    queueCommand(s, gs.store.groupListText(GroupKind::Server), wire::kCommand);
    queueCommand(s, gs.store.groupListText(GroupKind::Channel), wire::kCommand);
    // Values of 0 are left out, as a permission not told counts as 0. reconcileGroups() filters
    // the same way; if the two differed, it would report changes that never happened.
    std::map<uint32_t, int> values;
    if (auto rights = rightsOf(session))
        for (const auto &[name, value] : *rights)
            if (uint32_t id = permissionIdOf(name); id && value != 0)
                values[id] = value;
    // Stored even when it is empty: the entry itself marks the session as through its login.
    gs.told[session] = values;
    if (const std::string text = neededText(values); !text.empty())
        queueCommand(s, text, wire::kCommand);
    // From here on a change of the newcomer's groups is told as a change.
    reconcileGroups();
}

// Compares the store with what was last told and sends only the differences. The first half covers
// what clients see of each other, the second each session's own values. It is called after every
// change and needs no hint of what changed; a second call with nothing new in between sends
// nothing. The caller holds the server's lock.
void LoopbackServer::reconcileGroups()
{
    if (!m_groups)
        return;
    GroupState &gs = *m_groups;
    GroupStore &store = gs.store;
    // Assignments in channels that are gone go with them.
    std::set<uint64_t> channels;
    for (const ChannelSpec &c : m_model->channels())
        channels.insert(c.cid);
    // This runs before the comparison, so the values worked out below no longer draw on a channel
    // that has left the model.
    for (const auto &[cid, dbid, cgid] : store.channelGroupAssignments())
        if (!channels.count(cid))
            store.forgetChannel(cid);

    // Names who made the change. With no invoker set, or one that has logged out since, the change
    // is shown as coming from the server, with id 0.
    auto addInvoker = [&](CommandText &t) {
        if (gs.invoker && m_model->loggedIn(*gs.invoker))
            t.add("invokerid", (long long)m_model->clientId(*gs.invoker))
                .add("invokername", m_model->nickname(*gs.invoker))
                .add("invokeruid", m_model->uniqueId(*gs.invoker));
        else
            t.add("invokerid", 0LL).add("invokername", "Server");
    };

    // Collects the clients that are still there and takes the place of shown at the end. A client
    // skipped for want of a database id is not carried over, and counts as first seen when it gets
    // one.
    std::map<uint16_t, GroupState::Shown> stillShown;
    for (const LiveModel::Known &k : m_model->knownClients()) {
        const uint64_t dbid = databaseIdOfUid(*m_chat, k.uid);
        if (dbid == 0)
            continue;
        // Priority speaker is a permission value the server shows as a
        // client flag: set on the client, in its channel or by a group.
        const std::map<uint32_t, int> values = store.effective(dbid, k.channel, channelPermissionsIf(k.channel));
        const auto speaker = values.find(store.idOf("b_client_is_priority_speaker"));
        // The channel group is read for the channel the client is in now, so a move can count as a
        // change too: going from a channel where it holds group 5 to one where it holds group 8 is
        // announced below.
        GroupState::Shown now{store.serverGroupsText(dbid), store.channelGroupOf(k.channel, dbid),
                              speaker != values.end() && speaker->second != 0};
        auto it = gs.shown.find(k.clid);
        // A client seen for the first time entered with these values.
        if (it != gs.shown.end()) {
            // Server groups and priority speaker are plain client properties: the model takes the
            // new value and gives back the messages to deliver.
            if (it->second.serverGroups != now.serverGroups)
                deliver(m_model->scriptUpdateClient(k.clid, {{"client_servergroups", now.serverGroups}}));
            if (it->second.prioritySpeaker != now.prioritySpeaker)
                deliver(m_model->scriptUpdateClient(
                    k.clid, {{"client_is_priority_speaker", now.prioritySpeaker ? "1" : "0"}}));
            if (it->second.channelGroup != now.channelGroup) {
                // A changed channel group goes out as a message of its own and not as a property
                // update, so the model has to be brought up to date by hand. Without this it would
                // keep the old group.
                m_model->setClientProperty(k.clid, "client_channel_group_id", std::to_string(now.channelGroup));
                m_model->setClientProperty(k.clid, "client_channel_group_inherited_channel_id",
                                           std::to_string(k.channel));
                CommandText t("notifyclientchannelgroupchanged");
                addInvoker(t);
                t.add("cgid", (long long)now.channelGroup)
                    .add("cid", (long long)k.channel)
                    .add("clid", (long long)k.clid)
                    .add("cgi", (long long)k.channel);
                for (size_t to : m_model->sessionsSeeing(k.clid))
                    deliver({{to, t.str()}});
            }
        }
        // Also done for a client seen for the first time, so that its next change has something to
        // be compared with.
        stillShown[k.clid] = now;
    }
    gs.shown = std::move(stillShown);

    std::map<size_t, std::map<uint32_t, int>> stillTold;
    for (const size_t session : loggedInSessions()) {
        auto before = gs.told.find(session);
        if (before == gs.told.end())
            continue; // not through its login yet
        // If the session has no rights result, this stays empty, and everything it was told before
        // is withdrawn as 0 below.
        std::map<uint32_t, int> now;
        if (auto rights = rightsOf(session))
            for (const auto &[name, value] : *rights)
                if (uint32_t id = permissionIdOf(name); id && value != 0)
                    now[id] = value;
        // What changed, and a value that is gone as 0.
        std::map<uint32_t, int> changed;
        // For example, a session told {7: 1, 9: 50} that now holds {9: 75, 12: 1} is sent 9 as 75,
        // 12 as 1 and 7 as 0. An unchanged value is not repeated.
        for (const auto &[id, value] : now)
            if (auto was = before->second.find(id); was == before->second.end() || was->second != value)
                changed[id] = value;
        for (const auto &[id, value] : before->second)
            if (!now.count(id))
                changed[id] = 0;
        if (const std::string text = neededText(changed); !text.empty())
            deliver({{session, text}});
        stillTold[session] = std::move(now);
    }
    // Sessions that have logged out are not in the new map. One that reuses the number starts
    // afresh with sendGroupsAfterLogin().
    gs.told = std::move(stillTold);
}

// Handles one command of a session. It returns true once the command has been answered or its
// answer put aside, whether it worked or was refused, and false when it leaves the command alone.
// Each branch makes its checks first, then changes the store, tells the clients and answers last.
bool LoopbackServer::handleGroups(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    // Turned on further down for a group permission request whose answer is to be kept. refuse()
    // and ok() see it by reference, so they follow it even though they are defined before that
    // point.
    bool holdAnswer = false;
    // Answers or holds the refusal and returns true, so that a check can end the handler in one
    // statement.
    auto refuse = [&](const Refusal &r) {
        if (holdAnswer)
            m_groups->held = GroupState::HeldAnswer{session, cmd, r};
        else
            answer(s, cmd, r);
        return true;
    };
    auto ok = [&]() {
        if (holdAnswer)
            m_groups->held = GroupState::HeldAnswer{session, cmd, std::nullopt};
        else
            answer(s, cmd, std::nullopt);
        return true;
    };

    if (n == "clientgetdbidfromuid") {
        // Without automatic answers the test answers by hand.
        if (!m_cfg.autoAnswer)
            return false;
        const std::string uid = cmd.get("cluid").value_or("");
        const uint64_t dbid = databaseIdOfUid(*m_chat, uid);
        if (dbid == 0)
            return refuse(kInvalidClient);
        CommandText t("notifyclientdbidfromuid");
        t.add("cluid", uid).add("cldbid", (long long)dbid);
        queueCommand(s, t.str(), wire::kCommand);
        return ok();
    }
    // Stands before the test for m_groups, so it also works on a server without groups;
    // reconcileGroups() does nothing there.
    if (n == "channeldelperm") {
        const uint64_t cid = idOf(cmd, "cid");
        const std::vector<ChannelSpec> all = m_model->channels();
        if (!std::any_of(all.begin(), all.end(), [cid](const ChannelSpec &c) { return c.cid == cid; }))
            return refuse(kInvalidChannel);
        std::map<uint32_t, int> &stored = channelPermissionStore(cid);
        // Each record names one permission. An id that is not stored is passed over, and the
        // answer is still ok.
        for (size_t r = 0; r < cmd.records.size(); ++r)
            stored.erase(uint32_t(idOf(cmd, "permid", r)));
        // The clients in the channel lose what the values gave them.
        reconcileGroups();
        return ok();
    }

    // The commands handled from here on. The last branch of the permission part takes whatever no
    // earlier branch took as a change of a client's values in a channel, so a name added here
    // needs a branch of its own before that.
    static const std::set<std::string> kCommands = {
        "servergrouplist",      "channelgrouplist",      "servergroupadd",        "channelgroupadd",
        "servergroupcopy",      "channelgroupcopy",      "servergroupdel",        "channelgroupdel",
        "servergrouprename",    "channelgrouprename",    "servergroupaddclient",  "servergroupdelclient",
        "servergroupsbyclientid", "servergroupclientlist", "servergroupaddperm",  "servergroupdelperm",
        "servergrouppermlist",  "channelgroupaddperm",   "channelgroupdelperm",   "channelgrouppermlist",
        "channelgroupclientlist", "setclientchannelgroup", "clientaddperm",       "clientdelperm",
        "clientpermlist",       "channelclientaddperm",  "channelclientdelperm",  "channelclientpermlist",
        "permoverview"};
    if (!m_groups || !kCommands.count(n))
        return false;
    if (!m_model->loggedIn(session))
        return false;
    GroupState &gs = *m_groups;
    GroupStore &store = gs.store;
    // No value here means the session is not checked at all. An empty map means it is checked and
    // holds nothing.
    const std::optional<std::map<std::string, int>> rights = rightsOf(session);
    // May only be called when rights has a value, which is why each use tests rights first. A
    // permission that is not held counts as 0.
    auto valueOf = [&](const std::string &right) {
        auto it = rights->find(right);
        return it == rights->end() ? 0 : it->second;
    };
    // Adds the id of the permission that was missing. A name without an id leaves that field out
    // instead of sending 0.
    auto refusedFor = [&](uint32_t code, const char *msg, const std::string &right) {
        const uint32_t id = permissionIdOf(right);
        return Refusal{code, msg, {}, id ? std::optional<uint32_t>(id) : std::nullopt};
    };
    // The first right the request lacks, or none (unchecked sessions lack none).
    auto lacks = [&](const std::string &right) -> std::optional<Refusal> {
        if (rights && valueOf(right) == 0)
            return refusedFor(0x0a08, "insufficient client permissions", right);
        return std::nullopt;
    };
    // The power must reach the needed value: 75 against 75 passes, 74 is refused. Where 0 is
    // needed, a session without the power passes too.
    auto below = [&](const std::string &power, int needed, uint32_t code, const char *msg) -> std::optional<Refusal> {
        if (rights && valueOf(power) < needed)
            return refusedFor(code, msg, power);
        return std::nullopt;
    };
    // Kept as a local for the whole call, since the pointers from databaseClient() point into it.
    const auto database = m_chat->database();
    const std::vector<ChannelSpec> channels = m_model->channels();
    auto channelExists = [&](uint64_t cid) {
        return std::any_of(channels.begin(), channels.end(), [cid](const ChannelSpec &c) { return c.cid == cid; });
    };
    auto toEveryone = [&](const std::string &text) {
        for (const size_t to : loggedInSessions())
            deliver({{to, text}});
    };
    // The invoker is set only while the change is being told, so the messages name this session. A
    // later change made by the test is then shown as coming from the server again.
    auto changed = [&]() {
        gs.invoker = session;
        reconcileGroups();
        gs.invoker.reset();
    };
    // Most commands exist for both kinds and share their code through these three values. The
    // commands on clients and setclientchannelgroup count as Channel here but do not use the kind.
    const bool server = n.rfind("servergroup", 0) == 0;
    const GroupKind kind = server ? GroupKind::Server : GroupKind::Channel;
    const char *idKey = server ? "sgid" : "cgid";

    // ---- lists ----
    if (n == "servergrouplist" || n == "channelgrouplist") {
        if (auto r = lacks(server ? "b_virtualserver_servergroup_list" : "b_virtualserver_channelgroup_list"))
            return refuse(*r);
        queueCommand(s, store.groupListText(kind), wire::kCommand);
        return ok();
    }

    // A permission list: the header keys, then one record per value.
    auto sendPermList = [&](const char *right, const std::string &header, const PermTable *values) {
        // Callers look up the group or client first, so an unknown id is refused as invalid even
        // when the session lacks the right as well.
        if (auto r = lacks(right))
            return refuse(*r);
        // No table and an empty table are treated alike. The configuration chooses between a
        // refusal and a list made of the header only.
        if (!values || values->empty()) {
            if (!m_cfg.emptyListHeaderOnly)
                return refuse(kEmptyResult);
            queueCommand(s, header, wire::kCommand);
            return ok();
        }
        std::string text = header;
        bool first = true;
        for (const auto &[id, v] : *values) {
            CommandText rec("");
            rec.add("permid", (long long)id)
                .add("permvalue", (long long)v.value)
                .add("permnegated", v.negated ? 1LL : 0LL)
                .add("permskip", v.skip ? 1LL : 0LL);
            // The first record joins the header's with a space, and later ones start with a bar,
            // as in "sgid=6 permid=1 ...|permid=2 ...". The header keys therefore stand in the
            // first record only.
            text += (first ? " " : "|") + rec.str();
            first = false;
        }
        queueCommand(s, text, wire::kCommand);
        return ok();
    };
    if (n == "servergrouppermlist" || n == "channelgrouppermlist") {
        const uint64_t gid = idOf(cmd, idKey);
        GroupRecord *g = store.group(kind, gid);
        if (!g)
            return refuse(kInvalidGroup);
        CommandText h(server ? "notifyservergrouppermlist" : "notifychannelgrouppermlist");
        h.add(idKey, (long long)gid);
        return sendPermList(server ? "b_virtualserver_servergroup_permission_list"
                                   : "b_virtualserver_channelgroup_permission_list",
                            h.str(), &g->perms);
    }
    if (n == "clientpermlist") {
        const uint64_t dbid = idOf(cmd, "cldbid");
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        CommandText h("notifyclientpermlist");
        h.add("cldbid", (long long)dbid);
        // The lookups ending in If give a null pointer for a client without values, which
        // sendPermList() takes as an empty list.
        return sendPermList("b_virtualserver_client_permission_list", h.str(), store.clientPermsIf(dbid));
    }
    if (n == "channelclientpermlist") {
        const uint64_t cid = idOf(cmd, "cid"), dbid = idOf(cmd, "cldbid");
        if (!channelExists(cid))
            return refuse(kInvalidChannel);
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        CommandText h("notifychannelclientpermlist");
        h.add("cid", (long long)cid).add("cldbid", (long long)dbid);
        return sendPermList("b_virtualserver_channelclient_permission_list", h.str(),
                            store.channelClientPermsIf(cid, dbid));
    }

    // The overview of a client in a channel: the raw values of every source
    // (each server group, the client, the channel, its channel group there,
    // the client in that channel), grants included; the client works out the
    // effective values itself.
    if (n == "permoverview") {
        const uint64_t dbid = idOf(cmd, "cldbid"), cid = idOf(cmd, "cid");
        if (!channelExists(cid))
            return refuse(kInvalidChannel);
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        // A client may view its own overview with either of the two rights, and that of others
        // only with the general one. When its own is refused, the answer names the smaller right
        // as the one missing.
        const bool own = dbid == databaseIdOfUid(*m_chat, m_model->uniqueId(session));
        if (rights && valueOf("b_client_permissionoverview_view") == 0 &&
            !(own && valueOf("b_client_permissionoverview_own") != 0))
            return refuse(refusedFor(0x0a08, "insufficient client permissions",
                                     own ? "b_client_permissionoverview_own" : "b_client_permissionoverview_view"));
        CommandText h("notifypermoverview");
        h.add("cldbid", (long long)dbid).add("cid", (long long)cid);
        // The request's return code is repeated inside the overview, besides the final answer, so
        // the data itself can be matched to its request.
        if (const std::optional<std::string> code = cmd.get("return_code"))
            h.add("return_code", *code);
        std::vector<std::string> records;
        // t tells the source and what the two ids mean: 0 is a server group, 1 the client, 2 the
        // channel, 3 the channel group with channel and group id, 4 the client in the channel with
        // channel and database id.
        auto entry = [&](int type, uint64_t id1, uint64_t id2, uint32_t permid, const PermValue &v) {
            CommandText rec("");
            rec.add("t", (long long)type)
                .add("id1", (long long)id1)
                .add("id2", (long long)id2)
                .add("p", (long long)permid)
                .add("v", (long long)v.value)
                .add("n", v.negated ? 1LL : 0LL)
                .add("s", v.skip ? 1LL : 0LL);
            records.push_back(rec.str());
        };
        // Grants go after their permissions unless the test asks otherwise.
        auto source = [&](int type, uint64_t id1, uint64_t id2, const PermTable *t) {
            if (!t)
                return;
            // Goes through the table twice to split it by the grant flag. By default the first
            // pass takes the plain values and the second the grants; with overviewGrantsFirst it
            // is the other way round. Within a pass the table's order is kept.
            for (int pass = 0; pass < 2; ++pass)
                for (const auto &[id, v] : *t)
                    if (((id & store.grantFlag()) == store.grantFlag()) ==
                        (m_cfg.overviewGrantsFirst ? pass == 0 : pass == 1))
                        entry(type, id1, id2, id, v);
        };
        for (const uint64_t sgid : store.serverGroupsOf(dbid))
            if (const GroupRecord *g = store.group(GroupKind::Server, sgid))
                source(0, sgid, 0, &g->perms);
        source(1, dbid, 0, store.clientPermsIf(dbid));
        // Channel values are stored as bare numbers, so they are wrapped with both flags off to go
        // through the same path as the others.
        PermTable channel;
        for (const auto &[id, value] : channelPermissionStore(cid))
            channel[id] = PermValue{value, false, false};
        source(2, cid, 0, &channel);
        // Taken for the channel asked about, which need not be the one the client is in.
        const uint64_t cgid = store.channelGroupOf(cid, dbid);
        if (const GroupRecord *g = store.group(GroupKind::Channel, cgid))
            source(3, cid, cgid, &g->perms);
        source(4, cid, dbid, store.channelClientPermsIf(cid, dbid));
        std::string text = h.str();
        // Without any record the header goes out alone; unlike the lists, an empty overview is not
        // refused.
        for (size_t i = 0; i < records.size(); ++i)
            text += (i == 0 ? " " : "|") + records[i];
        queueCommand(s, text, wire::kCommand);
        return ok();
    }

    // ---- groups ----
    if (n == "servergroupadd" || n == "channelgroupadd" || n == "servergroupcopy" || n == "channelgroupcopy") {
        // Adding and copying share this branch. An add is a creation without a source. A copy with
        // target 0 creates a new group, and one with a target overwrites that group.
        const bool copy = n.find("copy") != std::string::npos;
        const std::string name = cmd.get("name").value_or("");
        // A missing type counts as 1, but one that is given and cannot be read is refused, as is
        // anything outside 0 to 2. Types 0 and 2 each need a further right below.
        const std::optional<long long> type = cmd.has("type") ? numberOf(cmd, "type") : std::optional<long long>(1);
        const uint64_t source = copy ? idOf(cmd, server ? "ssgid" : "scgid") : 0;
        const uint64_t target = copy ? idOf(cmd, server ? "tsgid" : "tcgid") : 0;
        if (!type || *type < 0 || *type > 2)
            return refuse(kInvalidParameter);
        const GroupRecord *from = copy ? store.group(kind, source) : nullptr;
        if (copy && !from)
            return refuse(kInvalidGroup);
        if (target == 0) {
            if (auto r = lacks(server ? "b_virtualserver_servergroup_create" : "b_virtualserver_channelgroup_create"))
                return refuse(*r);
            if (*type == 0)
                if (auto r = lacks("b_serverinstance_modify_templates"))
                    return refuse(*r);
            if (*type == 2)
                if (auto r = lacks("b_serverinstance_modify_querygroup"))
                    return refuse(*r);
            if (name.empty())
                return refuse(kInvalidParameter);
            if (store.nameTaken(kind, name, int(*type)))
                return refuse(kDuplicate);
            // Copied before addGroup(), so that the new group's values do not depend on the source
            // pointer still holding once the store has grown.
            const PermTable perms = from ? from->perms : PermTable{};
            store.group(kind, store.addGroup(kind, name, int(*type)))->perms = perms;
        } else {
            GroupRecord *to = store.group(kind, target);
            if (!to)
                return refuse(kInvalidGroup);
            // The power is measured against the group being overwritten, not the source. As the
            // copy replaces all its values, the source's needed powers apply to it from then on.
            if (auto r = below("i_group_modify_power", store.groupValue(*to, "i_group_needed_modify_power"), 0x0a09,
                               "insufficient group modify power"))
                return refuse(*r);
            // Copying over a group replaces its permissions; it keeps its name.
            to->perms = from->perms;
        }
        // Sent after an overwrite too, since the icon, sort order and needed powers in the list
        // come from the permissions just replaced. changed() then tells the members their new
        // values.
        toEveryone(store.groupListText(kind));
        changed();
        return ok();
    }
    if (n == "servergrouprename" || n == "channelgrouprename") {
        GroupRecord *g = store.group(kind, idOf(cmd, idKey));
        if (!g)
            return refuse(kInvalidGroup);
        if (auto r = below("i_group_modify_power", store.groupValue(*g, "i_group_needed_modify_power"), 0x0a09,
                           "insufficient group modify power"))
            return refuse(*r);
        const std::string name = cmd.get("name").value_or("");
        if (name.empty())
            return refuse(kInvalidParameter);
        if (store.nameTaken(kind, name, g->type, g->id))
            return refuse(kDuplicate);
        // A new name alters neither memberships nor values, so the list is enough and changed() is
        // not called.
        g->name = name;
        toEveryone(store.groupListText(kind));
        return ok();
    }
    if (n == "servergroupdel" || n == "channelgroupdel") {
        const uint64_t gid = idOf(cmd, idKey);
        // Here the right is checked before the group is looked up, so a session without it gets
        // the same refusal for every id.
        if (auto r = lacks(server ? "b_virtualserver_servergroup_delete" : "b_virtualserver_channelgroup_delete"))
            return refuse(*r);
        if (!store.group(kind, gid))
            return refuse(kInvalidGroup);
        // Default groups stay even with force, which only gets past the check for members below.
        // On the channel side there are two of them.
        const bool isDefault = server ? gid == store.defaultServerGroup
                                      : gid == store.defaultChannelGroup || gid == store.defaultChannelAdminGroup;
        if (isDefault)
            return refuse(kDefaultGroup);
        bool hasMembers = false;
        if (server)
            hasMembers = !store.membersOf(gid).empty();
        else
            for (const auto &[cid, dbid, cgid] : store.channelGroupAssignments())
                hasMembers = hasMembers || cgid == gid;
        // Channel groups have members through their assignments, server groups through their
        // member list; either kind needs force to be deleted while in use.
        if (hasMembers && !flagOf(cmd, "force"))
            return refuse(kGroupNotEmpty);
        store.removeGroup(kind, gid);
        toEveryone(store.groupListText(kind));
        changed();
        return ok();
    }

    // ---- members ----
    if (n == "servergroupaddclient" || n == "servergroupdelclient") {
        const bool add = n == "servergroupaddclient";
        const uint64_t sgid = idOf(cmd, "sgid"), dbid = idOf(cmd, "cldbid");
        GroupRecord *g = store.group(kind, sgid);
        if (!g)
            return refuse(kInvalidGroup);
        const DatabaseClient *c = databaseClient(database, dbid);
        if (!c)
            return refuse(kInvalidClient);
        if (sgid == store.defaultServerGroup)
            return refuse(kDefaultGroup);
        // Only memberships given by name count here. The default server group has been refused
        // already, so it can be neither joined nor left with these commands.
        const std::set<uint64_t> in = store.explicitServerGroups(dbid);
        if (add && in.count(sgid))
            return refuse(kDuplicate);
        if (!add && !in.count(sgid))
            return refuse(kGroupEmptyResult);
        // Adding and removing are governed by separate powers, each checked against the group's
        // own needed value before the store is touched.
        if (add) {
            if (auto r = below("i_group_member_add_power", store.groupValue(*g, "i_group_needed_member_add_power"),
                               0x0a08, "insufficient client permissions"))
                return refuse(*r);
            store.addMember(sgid, dbid);
        } else {
            if (auto r = below("i_group_member_remove_power",
                               store.groupValue(*g, "i_group_needed_member_remove_power"), 0x0a08,
                               "insufficient client permissions"))
                return refuse(*r);
            store.removeMember(sgid, dbid);
        }
        // Everyone who sees the client hears of it, when it is online.
        for (const LiveModel::Known &k : m_model->knownClients()) {
            // Membership belongs to the database client, who may be online more than once. Each
            // connection gets its own message, sent to the sessions that see that one.
            if (k.uid != c->uid)
                continue;
            CommandText t(add ? "notifyservergroupclientadded" : "notifyservergroupclientdeleted");
            t.add("invokerid", (long long)m_model->clientId(session))
                .add("invokername", m_model->nickname(session))
                .add("invokeruid", m_model->uniqueId(session));
            t.add("sgid", (long long)sgid).add("clid", (long long)k.clid).add("name", k.nickname).add("cluid", k.uid);
            for (size_t to : m_model->sessionsSeeing(k.clid))
                deliver({{to, t.str()}});
        }
        // Follows the messages above with the new list of server groups as a client property, and
        // with the values the member gained or lost.
        changed();
        return ok();
    }
    if (n == "servergroupsbyclientid") {
        const uint64_t dbid = idOf(cmd, "cldbid");
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        CommandText t("notifyservergroupsbyclientid");
        bool first = true;
        for (uint64_t sgid : store.serverGroupsOf(dbid)) {
            // An id without a group record is passed over, so the list can turn out empty even for
            // a known client.
            const GroupRecord *g = store.group(kind, sgid);
            if (!g)
                continue;
            if (!first)
                t.nextRecord();
            first = false;
            t.add("name", g->name).add("sgid", (long long)sgid).add("cldbid", (long long)dbid);
        }
        if (first)
            return refuse(kEmptyResult);
        queueCommand(s, t.str(), wire::kCommand);
        return ok();
    }
    if (n == "servergroupclientlist") {
        const uint64_t sgid = idOf(cmd, "sgid");
        if (auto r = lacks("b_virtualserver_servergroup_client_list"))
            return refuse(*r);
        if (!store.group(kind, sgid))
            return refuse(kInvalidGroup);
        const bool names = cmd.has("-names");
        CommandText t("notifyservergroupclientlist");
        t.add("sgid", (long long)sgid);
        std::string text = t.str();
        bool first = true;
        for (uint64_t dbid : store.membersOf(sgid)) {
            const DatabaseClient *c = databaseClient(database, dbid);
            CommandText rec("");
            rec.add("cldbid", (long long)dbid);
            // Names are added only on request, and only for members the database knows; any other
            // member is listed by its id alone.
            if (names && c)
                rec.add("client_nickname", c->nickname).add("client_unique_identifier", c->uid);
            text += (first ? " " : "|") + rec.str();
            first = false;
        }
        if (first && !m_cfg.emptyListHeaderOnly)
            return refuse(kEmptyResult);
        queueCommand(s, text, wire::kCommand);
        return ok();
    }
    if (n == "channelgroupclientlist") {
        if (auto r = lacks("b_virtualserver_channelgroup_client_list"))
            return refuse(*r);
        const uint64_t cid = idOf(cmd, "cid"), cgid = idOf(cmd, "cgid"), dbid = idOf(cmd, "cldbid");
        CommandText t("notifychannelgroupclientlist");
        bool first = true;
        for (const auto &[c, d, g] : store.channelGroupAssignments()) {
            // Each id given narrows the list, and one that is missing or 0 does not filter. With
            // cid 3 alone, all assignments in channel 3 are listed, whatever the group or client.
            if ((cid && c != cid) || (cgid && g != cgid) || (dbid && d != dbid))
                continue;
            if (!first)
                t.nextRecord();
            first = false;
            t.add("cid", (long long)c).add("cldbid", (long long)d).add("cgid", (long long)g);
        }
        if (first)
            return refuse(kEmptyResult);
        queueCommand(s, t.str(), wire::kCommand);
        return ok();
    }
    if (n == "setclientchannelgroup") {
        // All records are checked before any is applied, so a bad third record leaves the first
        // two undone as well.
        std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> sets;
        for (size_t r = 0; r < cmd.records.size(); ++r) {
            const uint64_t cgid = idOf(cmd, "cgid", r), cid = idOf(cmd, "cid", r), dbid = idOf(cmd, "cldbid", r);
            GroupRecord *g = store.group(GroupKind::Channel, cgid);
            if (!g)
                return refuse(kInvalidGroup);
            if (!channelExists(cid))
                return refuse(kInvalidChannel);
            if (!databaseClient(database, dbid))
                return refuse(kInvalidClient);
            if (auto e = below("i_group_member_add_power", store.groupValue(*g, "i_group_needed_member_add_power"),
                               0x0a08, "insufficient client permissions"))
                return refuse(*e);
            // The order is channel, client, group, as setChannelGroup() takes them. All three have
            // the same type, so the compiler would not notice a swap.
            sets.emplace_back(cid, dbid, cgid);
        }
        for (const auto &[cid, dbid, cgid] : sets)
            store.setChannelGroup(cid, dbid, cgid);
        changed();
        return ok();
    }

    // ---- permission values ----
    // Where the values go, and the power the request needs first.
    PermTable *table = nullptr;
    // Stays null for values on clients, and so also tells the end of this handler that no group
    // list needs sending.
    GroupRecord *group = nullptr;
    if (n == "servergroupaddperm" || n == "servergroupdelperm" || n == "channelgroupaddperm" ||
        n == "channelgroupdelperm") {
        // Counts before any check, so refused requests count as well and a refusal can be held.
        // Set to 2, the first request brings it to 1 and is answered at once; the second brings it
        // to 0 and is held. Only the answer waits: the change is made and told straight away.
        if (m_groups->holdCountdown > 0 && --m_groups->holdCountdown == 0)
            holdAnswer = true;
        if (m_groups->refuseRemoval != 0 && n.find("delperm") != std::string::npos)
            return refuse(Refusal{m_groups->refuseRemoval, "removal refused", {}, {}});
        group = store.group(kind, idOf(cmd, idKey));
        if (!group)
            return refuse(kInvalidGroup);
        // Read before anything is written, so a request that raises this very value is judged by
        // the old one.
        if (auto r = below("i_group_modify_power", store.groupValue(*group, "i_group_needed_modify_power"), 0x0a09,
                           "insufficient group modify power"))
            return refuse(*r);
        table = &group->perms;
    } else if (n == "clientaddperm" || n == "clientdelperm") {
        const uint64_t dbid = idOf(cmd, "cldbid");
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        // Any power of 1 or more is enough; it is not compared with a value of the client being
        // changed.
        if (auto r = below("i_client_permission_modify_power", 1, 0x0a08, "insufficient client permissions"))
            return refuse(*r);
        table = &store.clientPerms(dbid);
    } else {
        const uint64_t cid = idOf(cmd, "cid"), dbid = idOf(cmd, "cldbid");
        if (!channelExists(cid))
            return refuse(kInvalidChannel);
        if (!databaseClient(database, dbid))
            return refuse(kInvalidClient);
        // A value on a client needs a power over clients' values at all.
        if (auto r = below("i_client_permission_modify_power", 1, 0x0a08, "insufficient client permissions"))
            return refuse(*r);
        table = &store.channelClientPerms(cid, dbid);
    }
    const bool remove = n.find("delperm") != std::string::npos;
    const bool continueOnError = cmd.has("continueonerror");
    std::optional<Refusal> firstFailure;
    std::vector<std::pair<uint32_t, PermValue>> apply;
    bool listChanged = false;
    // Kept by id besides the rights by name, because a grant is looked up by the permission's id
    // with the grant flag added.
    const std::map<uint32_t, int> ownValues =
        store.effective(databaseIdOfUid(*m_chat, m_model->uniqueId(session)), m_model->channelOf(session));
    for (size_t r = 0; r < cmd.records.size(); ++r) {
        // A numeric id wins; the name is read only when that id is missing or unusable.
        uint32_t id = uint32_t(idOf(cmd, "permid", r));
        if (id == 0)
            if (auto name = cmd.get("permsid", r))
                id = store.idOf(*name);
        std::optional<Refusal> failure;
        // A removal carries no value, so 0 stands in for it to get through the range check below.
        std::optional<long long> value = remove ? std::optional<long long>(0) : numberOf(cmd, "permvalue", r);
        if (!store.validId(id))
            failure = Refusal{0x0a02, "invalid permission ID", {}, id ? std::optional<uint32_t>(id) : std::nullopt};
        else if (!value || *value < INT32_MIN || *value > INT32_MAX)
            failure = kInvalidParameter;
        else if (rights && valueOf("b_permission_modify_power_ignore") == 0) {
            // A permission whose grant the asker holds above its own
            // permission modify power is out of its reach.
            auto grant = ownValues.find(id | store.grantFlag());
            // With a grant of 75, a modify power of 75 passes and 74 is refused. If the asker
            // holds no grant for the permission, this check does not stop the change.
            if (grant != ownValues.end() && valueOf("i_permission_modify_power") < grant->second)
                failure = Refusal{0x0a0a, "insufficient permission modify power", {}, id};
        }
        // Without continueonerror the first failure ends the request before anything is written,
        // so it is all or nothing. With it, the bad records are skipped and the good ones are
        // still applied.
        if (failure) {
            if (!firstFailure)
                firstFailure = failure;
            if (!continueOnError)
                return refuse(*firstFailure);
            continue;
        }
        apply.emplace_back(id, PermValue{int(*value), flagOf(cmd, "permnegated", r), flagOf(cmd, "permskip", r)});
        for (const char *listed : kListedPermissions)
            listChanged = listChanged || store.idOf(listed) == id;
    }
    // Applied in the order of the request, so when a permission is named twice the later record
    // decides.
    for (const auto &[id, v] : apply)
        if (remove)
            table->erase(id);
        else
            (*table)[id] = v;
    if (group && listChanged)
        toEveryone(store.groupListText(kind));
    changed();
    // With continueonerror the answer is the first failure, even though other records were applied
    // and have been told.
    if (firstFailure)
        return refuse(*firstFailure);
    return ok();
}

// ---- script control ----

bool LoopbackServer::setPermission(const PermTarget &target, uint32_t id, int value, bool negated, bool skip)
{
    std::lock_guard lk(m_mutex);
    // The test's way to set a value: no rights are checked, but the id must be valid and a group
    // must exist. A refused call changes nothing and tells nobody.
    if (!m_groups || !m_groups->store.validId(id))
        return false;
    GroupStore &store = m_groups->store;
    const PermValue v{value, negated, skip};
    switch (target.kind) {
    case PermTargetKind::ServerGroup:
    case PermTargetKind::ChannelGroup: {
        const GroupKind kind = target.kind == PermTargetKind::ServerGroup ? GroupKind::Server : GroupKind::Channel;
        GroupRecord *g = store.group(kind, target.id);
        if (!g)
            return false;
        g->perms[id] = v;
        // These keys are part of the group list itself, which reconcileGroups() does not send, so
        // a change of one has to send it here.
        for (const char *listed : kListedPermissions)
            if (store.idOf(listed) == id)
                for (const size_t to : loggedInSessions())
                    deliver({{to, store.groupListText(kind)}});
        break;
    }
    case PermTargetKind::Channel:
        // Channels store only the number, so negated and skip are dropped for this target.
        channelPermissionStore(target.id)[id] = value;
        break;
    case PermTargetKind::Client:
        store.clientPerms(target.id)[id] = v;
        break;
    case PermTargetKind::ChannelClient:
        store.channelClientPerms(target.id, target.id2)[id] = v;
        break;
    }
    // No invoker is set here, so a channel group change that follows is told as coming from the
    // server.
    reconcileGroups();
    m_changed.notify_all();
    return true;
}

void LoopbackServer::holdGroupPermissionAnswer(int n)
{
    std::lock_guard lk(m_mutex);
    // 1 holds the answer to the next group permission request. 0 or a negative number stops the
    // count, but an answer already held stays until it is released.
    if (m_groups)
        m_groups->holdCountdown = std::max(n, 0);
}

bool LoopbackServer::releaseHeldAnswer()
{
    std::lock_guard lk(m_mutex);
    if (!m_groups || !m_groups->held)
        return false;
    // Moving the content out does not empty the optional, so the reset after it is needed. Without
    // it answerHeld() would go on reporting an answer and the next release would send one again.
    const GroupState::HeldAnswer held = std::move(*m_groups->held);
    m_groups->held.reset();
    // The answer as it would have gone at once (see answer()).
    std::optional<std::string> code;
    // A return code can stand in any record and more than once; the last one found is used.
    for (size_t r = 0; r < held.cmd.records.size(); ++r)
        for (const std::string &c : held.cmd.getAll("return_code", r))
            code = c;
    // An ok without a return code sends nothing, so the call can return true without any message
    // going out.
    if (held.refusal || code) {
        CommandText t("error");
        if (held.refusal)
            t.add("id", (long long)held.refusal->id).add("msg", held.refusal->msg);
        else
            t.add("id", 0LL).add("msg", "ok");
        if (code)
            t.add("return_code", *code);
        if (held.refusal && !held.refusal->extra.empty())
            t.add("extra_msg", held.refusal->extra);
        if (held.refusal && held.refusal->failedPermId)
            t.add("failed_permid", (long long)*held.refusal->failedPermId);
        deliver({{held.session, t.str()}});
    }
    m_changed.notify_all();
    return true;
}

// True from the moment a request's answer was put aside until releaseHeldAnswer(). The permission
// change itself may have reached the clients by then.
bool LoopbackServer::answerHeld() const
{
    std::lock_guard lk(m_mutex);
    return m_groups && m_groups->held.has_value();
}

// Writes a group value without checking the id and without telling anyone. The clients' own values
// catch up when some later change runs reconcileGroups(); until then store and clients differ.
bool LoopbackServer::setUnlistedGroupPermission(GroupKind kind, uint64_t group, uint32_t id, int value)
{
    std::lock_guard lk(m_mutex);
    GroupRecord *g = m_groups ? m_groups->store.group(kind, group) : nullptr;
    if (!g)
        return false;
    g->perms[id] = PermValue{value, false, false};
    return true;
}

// Affects only removals requested by clients, which are then answered with this code.
// deletePermission() still works, and 0 ends the refusals.
void LoopbackServer::setRefuseGroupPermissionRemoval(uint32_t error)
{
    std::lock_guard lk(m_mutex);
    if (m_groups)
        m_groups->refuseRemoval = error;
}

bool LoopbackServer::deletePermission(const PermTarget &target, uint32_t id)
{
    std::lock_guard lk(m_mutex);
    if (!m_groups)
        return false;
    GroupStore &store = m_groups->store;
    bool erased = false;
    switch (target.kind) {
    case PermTargetKind::ServerGroup:
    case PermTargetKind::ChannelGroup: {
        const GroupKind kind = target.kind == PermTargetKind::ServerGroup ? GroupKind::Server : GroupKind::Channel;
        GroupRecord *g = store.group(kind, target.id);
        // False both for a missing group and for a value that was not set. The list is sent again
        // only if something was really erased.
        erased = g && g->perms.erase(id);
        if (erased)
            for (const char *listed : kListedPermissions)
                if (store.idOf(listed) == id)
                    for (const size_t to : loggedInSessions())
                        deliver({{to, store.groupListText(kind)}});
        break;
    }
    case PermTargetKind::Channel:
        erased = channelPermissionStore(target.id).erase(id) > 0;
        break;
    case PermTargetKind::Client:
        erased = store.clientPerms(target.id).erase(id) > 0;
        break;
    case PermTargetKind::ChannelClient:
        erased = store.channelClientPerms(target.id, target.id2).erase(id) > 0;
        break;
    }
    // Runs even when nothing was erased; with no difference to tell it sends nothing. The return
    // value alone says whether the value had been there.
    reconcileGroups();
    m_changed.notify_all();
    return erased;
}

std::optional<PermValue> LoopbackServer::permission(const PermTarget &target, uint32_t id) const
{
    std::lock_guard lk(m_mutex);
    if (!m_groups)
        return std::nullopt;
    // The method is const, but the state behind m_groups is not, as a shared pointer does not pass
    // its constness on. Only lookups are made through it here.
    GroupStore &store = m_groups->store;
    const PermTable *table = nullptr;
    switch (target.kind) {
    case PermTargetKind::ServerGroup:
    case PermTargetKind::ChannelGroup: {
        const GroupKind kind = target.kind == PermTargetKind::ServerGroup ? GroupKind::Server : GroupKind::Channel;
        if (const GroupRecord *g = store.group(kind, target.id))
            table = &g->perms;
        break;
    }
    case PermTargetKind::Channel: {
        // channelPermissionStore() is not const, hence the cast. The auto without a reference
        // makes a copy, so the iterator is good only inside this block. Channel values come back
        // with both flags off.
        auto all = const_cast<LoopbackServer *>(this)->channelPermissionStore(target.id);
        auto it = all.find(id);
        return it == all.end() ? std::nullopt : std::optional<PermValue>(PermValue{it->second, false, false});
    }
    case PermTargetKind::Client:
        table = store.clientPermsIf(target.id);
        break;
    case PermTargetKind::ChannelClient:
        table = store.channelClientPermsIf(target.id, target.id2);
        break;
    }
    if (!table)
        return std::nullopt;
    auto it = table->find(id);
    return it == table->end() ? std::nullopt : std::optional<PermValue>(it->second);
}

// For the test, which does not hold the server's lock. Code inside this class that already holds
// it calls permissionIdOf() directly.
uint32_t LoopbackServer::permissionId(const std::string &name) const
{
    std::lock_guard lk(m_mutex);
    return permissionIdOf(name);
}

uint64_t LoopbackServer::databaseIdOf(size_t session) const
{
    std::lock_guard lk(m_mutex);
    if (!m_model->loggedIn(session))
        return 0;
    return databaseIdOfUid(*m_chat, m_model->uniqueId(session));
}

std::vector<uint64_t> LoopbackServer::serverGroupsOf(uint64_t dbid) const
{
    std::lock_guard lk(m_mutex);
    return m_groups ? m_groups->store.serverGroupsOf(dbid) : std::vector<uint64_t>{};
}

uint64_t LoopbackServer::channelGroupOf(uint64_t cid, uint64_t dbid) const
{
    std::lock_guard lk(m_mutex);
    return m_groups ? m_groups->store.channelGroupOf(cid, dbid) : 0;
}

// Returns false when the group does not exist or the client could not be added. Unlike the client
// command it sends no message about the membership; clients learn of it from the changed property
// and values.
bool LoopbackServer::addServerGroupMember(uint64_t sgid, uint64_t dbid)
{
    std::lock_guard lk(m_mutex);
    if (!m_groups || !m_groups->store.group(GroupKind::Server, sgid) || !m_groups->store.addMember(sgid, dbid))
        return false;
    reconcileGroups();
    m_changed.notify_all();
    return true;
}

std::vector<std::tuple<uint64_t, std::string, int>> LoopbackServer::groupList(GroupKind kind) const
{
    std::lock_guard lk(m_mutex);
    std::vector<std::tuple<uint64_t, std::string, int>> out;
    if (m_groups)
        for (const auto &[id, g] : m_groups->store.groups(kind))
            out.emplace_back(id, g.name, g.type);
    return out;
}

// What the session was last told, not what it holds now. An unknown session and one without values
// both give an empty map.
std::map<uint32_t, int> LoopbackServer::toldPermissions(size_t session) const
{
    std::lock_guard lk(m_mutex);
    if (!m_groups)
        return {};
    auto it = m_groups->told.find(session);
    return it == m_groups->told.end() ? std::map<uint32_t, int>{} : it->second;
}

// Gives the session the group its privilege key stands for, and returns nothing on success. Unlike
// the methods above it takes no lock, so the caller must hold it. Every refusal is returned before
// anything has changed.
std::optional<Refusal> LoopbackServer::joinByKey(size_t session, const PrivilegeKey &key)
{
    if (!m_groups || !m_model->loggedIn(session))
        return kInvalidGroup;
    GroupState &gs = *m_groups;
    GroupStore &store = gs.store;
    const uint64_t dbid = databaseIdOfUid(*m_chat, m_model->uniqueId(session));
    if (dbid == 0)
        return kInvalidClient;
    if (key.type == 0) {
        // Keys of type 0 give a server group, and id1 is its id. Only groups of type 1 can be
        // given this way; the other types are treated as unknown.
        const GroupRecord *g = store.group(GroupKind::Server, key.id1);
        if (!g || g->type != 1)
            return kInvalidGroup;
        // A key for a group the client already holds (or the default group,
        // which everybody holds) is used up without a change.
        if (key.id1 != store.defaultServerGroup && store.addMember(key.id1, dbid)) {
            // The client brought the key itself, so it appears in the message both as the invoker
            // and as the new member.
            const uint16_t clid = m_model->clientId(session);
            CommandText t("notifyservergroupclientadded");
            t.add("invokerid", (long long)clid)
                .add("invokername", m_model->nickname(session))
                .add("invokeruid", m_model->uniqueId(session));
            t.add("sgid", (long long)key.id1)
                .add("clid", (long long)clid)
                .add("name", m_model->nickname(session))
                .add("cluid", m_model->uniqueId(session));
            for (size_t to : m_model->sessionsSeeing(clid))
                deliver({{to, t.str()}});
        }
    } else if (key.type == 1) {
        const GroupRecord *g = store.group(GroupKind::Channel, key.id1);
        if (!g || g->type != 1)
            return kInvalidGroup;
        // For a channel group id2 names the channel, which must exist. The next reconcileGroups()
        // would drop an assignment in any other channel.
        const std::vector<ChannelSpec> channels = m_model->channels();
        if (!std::any_of(channels.begin(), channels.end(), [&](const ChannelSpec &c) { return c.cid == key.id2; }))
            return kInvalidChannel;
        // No message is sent here: reconcileGroups() announces the new group if the client is in
        // that channel now. Otherwise nobody is told until it goes there.
        store.setChannelGroup(key.id2, dbid, key.id1);
    } else {
        return Refusal{0x0f00, "invalid privilege key", {}, std::nullopt};
    }
    gs.invoker = session;
    reconcileGroups();
    gs.invoker.reset();
    return std::nullopt;
}

} // namespace vmx::loopback
