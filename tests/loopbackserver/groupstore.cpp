/*
 * Keeps a server's groups, who belongs to them and the permissions set for groups and clients, and
 * merges these into the values a client has in a channel. The constructor fills the two-way table
 * of permission names and ids, which everything else depends on, so the default groups can only be
 * set up after it. Permission tables are keyed by id, and id 0 stands for an unknown name
 * throughout. Memberships and channel group assignments are stored only where they were made
 * explicitly; a client without one falls back to the default group when it is looked up. Removing
 * a group or channel also removes the entries that point to it.
 */
#include "groupstore.h"

#include "servercommand.h"

#include <algorithm>

namespace vmx::loopback {

namespace {

// Limits of a fresh server's administrators where "75" would not mean much:
// -1 is "no limit" for the maximum ones.
const std::pair<const char *, int> kAdminLimits[] = {
    {"i_client_ban_max_bantime", -1},
    {"i_channel_create_modify_with_codec_maxquality", 10},
    {"i_channel_create_modify_temp_delete_delay", 3600},
    {"i_ft_quota_mb_download_per_client", -1},
    {"i_ft_quota_mb_upload_per_client", -1},
    {"i_client_max_avatar_filesize", -1},
    {"i_client_max_channel_subscriptions", -1},
    {"i_client_max_clones_uid", 0},
    {"i_client_max_idletime", 0},
    {"i_max_icon_filesize", -1},
    {"i_channel_min_depth", 0},
    {"i_channel_max_depth", -1},
};

// What every connected user may do on a fresh server.
const char *const kUserRights[] = {
    "b_virtualserver_info_view",        "b_virtualserver_connectioninfo_view", "b_virtualserver_channel_list",
    "b_virtualserver_channel_search",   "b_virtualserver_client_list",         "b_virtualserver_client_search",
    "b_virtualserver_servergroup_list", "b_virtualserver_channelgroup_list",   "b_virtualserver_token_use",
    "b_channel_info_view",              "b_channel_join_permanent",            "b_channel_join_semi_permanent",
    "b_channel_join_temporary",         "b_client_info_view",                  "b_client_permissionoverview_own",
    "b_client_server_textmessage_send", "b_client_channel_textmessage_send",   "b_client_offline_textmessage_send",
    "b_client_modify_own_description",  "b_client_request_talker",             "b_client_complain_delete_own",
};
// ...and what a registered user may do beyond that.
const char *const kNormalRights[] = {
    "b_channel_create_temporary",      "b_channel_create_with_topic",
    "b_channel_create_with_description", "b_channel_create_with_password",
    "b_channel_create_modify_with_codec_speex8", "b_channel_create_modify_with_codec_speex16",
    "b_channel_create_modify_with_codec_speex32", "b_channel_create_modify_with_codec_celtmono48",
    "b_channel_create_modify_with_codec_opusvoice", "b_channel_create_modify_with_codec_opusmusic",
};
// For guests and normal users only; administrators keep their own higher values.
const std::pair<const char *, int> kUserPowers[] = {
    {"i_channel_join_power", 1},
    {"i_channel_subscribe_power", 1},
    {"i_channel_description_view_power", 1},
    {"i_client_private_textmessage_power", 1},
    {"i_client_poke_power", 1},
    {"i_client_whisper_power", 1},
    {"i_client_complain_power", 1},
    {"i_ft_file_browse_power", 1},
    {"i_ft_file_download_power", 1},
    {"i_client_max_channel_subscriptions", -1},
    {"i_channel_create_modify_with_codec_maxquality", 7},
};
// Channel groups: what the owner of a channel and its helpers may do there.
const char *const kChannelAdminRights[] = {
    "b_channel_create_child",       "b_channel_modify_name",     "b_channel_modify_topic",
    "b_channel_modify_description", "b_channel_modify_password", "b_channel_modify_codec",
    "b_channel_modify_codec_quality", "b_channel_modify_maxclients", "b_channel_modify_needed_talk_power",
    "b_channel_delete_temporary",   "b_client_set_flag_talker",
};
const std::pair<const char *, int> kChannelAdminPowers[] = {
    {"i_channel_modify_power", 75},          {"i_channel_delete_power", 75}, {"i_client_kick_from_channel_power", 50},
    {"i_channel_permission_modify_power", 75}, {"i_client_talk_power", 50},  {"i_ft_file_upload_power", 50},
    {"i_group_member_add_power", 50},        {"i_group_member_remove_power", 50},
};

// With a start position of 0, rfind can match only at the beginning, so the rest of the string is
// not searched.
bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

GroupStore::GroupStore(const std::vector<std::string> &catalogue,
                       const std::function<uint32_t(const std::string &)> &idOf)
{
    // Here idOf is the constructor's parameter, not the method of the same name. Names it maps to
    // 0 are left out, which keeps 0 free to mean "unknown".
    for (const std::string &name : catalogue)
        if (uint32_t id = idOf(name)) {
            m_ids[name] = id;
            m_names[id] = name;
        }
}

// A name the catalogue lacks is passed over silently, so the same default lists work with
// catalogues that know fewer permissions. An existing entry is replaced together with its negated
// and skip flags.
void GroupStore::put(PermTable &t, const std::string &name, int value)
{
    if (uint32_t id = idOf(name))
        t[id] = PermValue{value, false, false};
}

// Rebuilds only the two group maps; memberships, channel group assignments and client permissions
// stay as they are. Grant ids are formed with the m_grantFlag of this moment, so the flag must
// have its final value before the call.
void GroupStore::setUpDefaults()
{
    m_server.clear();
    m_channel.clear();
    // The references returned stay valid while more groups are added, because std::map does not
    // move its elements. That is what lets all the groups below be held at once.
    auto make = [](std::map<uint64_t, GroupRecord> &into, uint64_t id, const char *name, int type) -> GroupRecord & {
        GroupRecord &g = into[id];
        g.id = id;
        g.name = name;
        g.type = type;
        return g;
    };
    // Groups that only server-query logins use, then the templates new
    // virtual servers start from, then this server's own groups.
    GroupRecord &queryGuest = make(m_server, 1, "Guest Server Query", 2);
    GroupRecord &queryAdmin = make(m_server, 2, "Admin Server Query", 2);
    GroupRecord &tplAdmin = make(m_server, 3, "Server Admin", 0);
    GroupRecord &tplNormal = make(m_server, 4, "Normal", 0);
    GroupRecord &tplGuest = make(m_server, 5, "Guest", 0);
    GroupRecord &admin = make(m_server, kServerAdminGroup, "Server Admin", 1);
    GroupRecord &normal = make(m_server, 7, "Normal", 1);
    GroupRecord &guest = make(m_server, 8, "Guest", 1);

    // The administrators: every right, every power at 75 (some limits have
    // a value of their own), and the grant of every permission at 75 so
    // that they can change them all. The rights that are restrictions (a
    // forced channel password, forced push-to-talk, ...) are left out.
    for (const auto &[name, id] : m_ids) {
        if (startsWith(name, "b_")) {
            if (name != "b_client_skip_channelgroup_permissions" && name != "b_client_is_sticky" &&
                name != "b_permission_modify_power_ignore" &&
                name != "b_client_force_push_to_talk" && name != "b_channel_group_inheritance_end" &&
                name != "b_channel_create_modify_with_force_password")
                admin.perms[id] = {1, false, false};
        } else if (name.find("_needed_") == std::string::npos && name.find("_power") != std::string::npos) {
            // Names with "_needed_" are thresholds that others must reach, not powers the group
            // holds, so they get no value here: i_client_poke_power becomes 75,
            // i_client_needed_poke_power does not.
            admin.perms[id] = {75, false, false};
        }
        // A grant is stored in the same table under the permission's id with the flag bits set.
        // This stands outside the checks above, so the restrictions left out there still get their
        // grant.
        admin.perms[id | m_grantFlag] = {75, false, false};
    }
    // None of these names contains "_power", so the loop above gave them a grant but no value.
    for (const auto &[name, value] : kAdminLimits)
        put(admin.perms, name, value);
    for (GroupRecord *g : {&guest, &normal, &admin}) {
        for (const char *right : kUserRights)
            put(g->perms, right, 1);
        // Administrators are passed over because these values would lower theirs: a join power of
        // 75 would become 1 and the codec quality limit would go from 10 to 7.
        for (const auto &[name, value] : kUserPowers)
            if (g != &admin)
                put(g->perms, name, value);
    }
    for (GroupRecord *g : {&normal, &admin})
        for (const char *right : kNormalRights)
            put(g->perms, right, 1);
    put(normal.perms, "i_client_talk_power", 20);
    put(normal.perms, "i_group_member_add_power", 0);
    // Who may change a group or its members, and where its name shows.
    for (GroupRecord *g : {&admin, &normal, &guest, &queryAdmin, &queryGuest}) {
        put(g->perms, "i_group_needed_modify_power", 75);
        put(g->perms, "i_group_needed_member_add_power", 75);
        put(g->perms, "i_group_needed_member_remove_power", 75);
    }
    put(admin.perms, "i_group_show_name_in_tree", 1);
    put(admin.perms, "i_group_sort_id", 100);
    put(normal.perms, "i_group_sort_id", 200);
    put(guest.perms, "i_group_sort_id", 300);
    // These are copies, so the order matters: whatever is put into admin, normal or guest above
    // reaches the templates and query groups, and whatever follows does not. That is how the query
    // groups stay without the mark set next.
    tplAdmin.perms = admin.perms;
    tplNormal.perms = normal.perms;
    tplGuest.perms = guest.perms;
    queryAdmin.perms = admin.perms;
    queryGuest.perms = guest.perms;
    // The kind of each default group and of its template, as servers mark
    // them so that later versions can update their permissions; clients
    // recognise the groups' templates by it. The query groups have none.
    for (GroupRecord *g : {&admin, &tplAdmin})
        put(g->perms, "i_group_auto_update_type", 45);
    for (GroupRecord *g : {&normal, &tplNormal})
        put(g->perms, "i_group_auto_update_type", 30);
    for (GroupRecord *g : {&guest, &tplGuest})
        put(g->perms, "i_group_auto_update_type", 15);

    GroupRecord &cTplAdmin = make(m_channel, 1, "Channel Admin", 0);
    GroupRecord &cTplOperator = make(m_channel, 2, "Operator", 0);
    GroupRecord &cTplVoice = make(m_channel, 3, "Voice", 0);
    GroupRecord &cTplGuest = make(m_channel, 4, "Guest", 0);
    GroupRecord &cAdmin = make(m_channel, 5, "Channel Admin", 1);
    GroupRecord &cOperator = make(m_channel, 6, "Operator", 1);
    GroupRecord &cVoice = make(m_channel, 7, "Voice", 1);
    GroupRecord &cGuest = make(m_channel, 8, "Guest", 1);
    for (const char *right : kChannelAdminRights)
        put(cAdmin.perms, right, 1);
    for (const auto &[name, value] : kChannelAdminPowers)
        put(cAdmin.perms, name, value);
    put(cOperator.perms, "b_channel_modify_topic", 1);
    put(cOperator.perms, "i_client_talk_power", 35);
    put(cVoice.perms, "i_client_talk_power", 25);
    for (GroupRecord *g : {&cAdmin, &cOperator, &cVoice, &cGuest}) {
        put(g->perms, "i_group_needed_modify_power", 75);
        // The guest group asks for no power to add or remove members. The other three ask for 50,
        // which is just what kChannelAdminPowers gives a channel admin.
        put(g->perms, "i_group_needed_member_add_power", g == &cGuest ? 0 : 50);
        put(g->perms, "i_group_needed_member_remove_power", g == &cGuest ? 0 : 50);
    }
    // Unlike with the server groups, the marks are set before the copies below, so the templates
    // receive them without a second step.
    put(cAdmin.perms, "i_group_auto_update_type", 40);
    put(cOperator.perms, "i_group_auto_update_type", 35);
    put(cVoice.perms, "i_group_auto_update_type", 25);
    put(cGuest.perms, "i_group_auto_update_type", 10);
    put(cAdmin.perms, "i_group_show_name_in_tree", 2);
    cTplAdmin.perms = cAdmin.perms;
    cTplOperator.perms = cOperator.perms;
    cTplVoice.perms = cVoice.perms;
    cTplGuest.perms = cGuest.perms;
}

// Null for an unknown id. The pointer leads into the map itself and is dead once the group is
// removed or the defaults are set up again.
GroupRecord *GroupStore::group(GroupKind k, uint64_t id)
{
    auto &all = groups(k);
    auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

// Names need to be unique only within a type, since the defaults themselves hold a "Normal"
// template beside a "Normal" group. Passing a group's own id as except lets it keep its name.
bool GroupStore::nameTaken(GroupKind k, const std::string &name, int type, uint64_t except) const
{
    for (const auto &[id, g] : groups(k))
        if (id != except && g.type == type && g.name == name)
            return true;
    return false;
}

uint64_t GroupStore::addGroup(GroupKind k, const std::string &name, int type)
{
    auto &all = groups(k);
    // One past the highest id in use: with groups 1 to 8 the next is 9, also when 4 was removed.
    // If 9 is removed, the next group gets 9 again, so stale references must not survive
    // removeGroup().
    const uint64_t id = all.empty() ? 1 : all.rbegin()->first + 1;
    GroupRecord &g = all[id];
    g.id = id;
    g.name = name;
    g.type = type;
    return id;
}

void GroupStore::removeGroup(GroupKind k, uint64_t id)
{
    groups(k).erase(id);
    if (k == GroupKind::Server) {
        // Otherwise a later group with the same id would inherit these members. Clients left
        // without a group lose their entry and count as members of the default group again.
        for (auto &[dbid, sgids] : m_members)
            sgids.erase(id);
        std::erase_if(m_members, [](const auto &e) { return e.second.empty(); });
    } else {
        std::erase_if(m_channelGroups, [id](const auto &e) { return e.second == id; });
    }
}

// Reads 0 both for a permission that is not set and for a name that is unknown, as put() stores
// nothing under id 0.
int GroupStore::groupValue(const GroupRecord &g, const std::string &name) const
{
    auto it = g.perms.find(idOf(name));
    return it == g.perms.end() ? 0 : it->second.value;
}

std::string GroupStore::groupListText(GroupKind k) const
{
    CommandText t(k == GroupKind::Server ? "notifyservergrouplist" : "notifychannelgrouplist");
    bool first = true;
    for (const auto &[id, g] : groups(k)) {
        // The separator goes between records, so it is left out before the first one.
        if (!first)
            t.nextRecord();
        first = false;
        t.add(k == GroupKind::Server ? "sgid" : "cgid", (long long)id).add("name", g.name);
        t.add("type", (long long)g.type)
            .add("iconid", (long long)groupValue(g, "i_icon_id"))
            .add("savedb", (long long)g.saveDb)
            .add("sortid", (long long)groupValue(g, "i_group_sort_id"))
            .add("namemode", (long long)groupValue(g, "i_group_show_name_in_tree"))
            .add("n_modifyp", (long long)groupValue(g, "i_group_needed_modify_power"))
            .add("n_member_addp", (long long)groupValue(g, "i_group_needed_member_add_power"))
            .add("n_member_removep", (long long)groupValue(g, "i_group_needed_member_remove_power"));
    }
    return t.str();
}

std::set<uint64_t> GroupStore::explicitServerGroups(uint64_t dbid) const
{
    auto it = m_members.find(dbid);
    return it == m_members.end() ? std::set<uint64_t>{} : it->second;
}

// The default group applies only while there is no explicit one. With a default of 8, a client
// added to 7 has {7}, not {7, 8}. The result is never empty and is in ascending order.
std::vector<uint64_t> GroupStore::serverGroupsOf(uint64_t dbid) const
{
    std::set<uint64_t> s = explicitServerGroups(dbid);
    if (s.empty())
        s.insert(defaultServerGroup);
    return {s.begin(), s.end()};
}

std::string GroupStore::serverGroupsText(uint64_t dbid) const
{
    std::string text;
    for (uint64_t id : serverGroupsOf(dbid))
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// False if the client was in the group already. The group is not checked for existence;
// effective() passes over ids that have no group.
bool GroupStore::addMember(uint64_t sgid, uint64_t dbid) { return m_members[dbid].insert(sgid).second; }

bool GroupStore::removeMember(uint64_t sgid, uint64_t dbid)
{
    auto it = m_members.find(dbid);
    if (it == m_members.end() || !it->second.erase(sgid))
        return false;
    // Dropping the empty set keeps to the same rule as removeGroup(): a client with an entry has
    // at least one group.
    if (it->second.empty())
        m_members.erase(it);
    return true;
}

// Lists explicit members only; clients that are in the default group for want of another do not
// appear.
std::vector<uint64_t> GroupStore::membersOf(uint64_t sgid) const
{
    std::vector<uint64_t> out;
    for (const auto &[dbid, sgids] : m_members)
        if (sgids.count(sgid))
            out.push_back(dbid);
    return out;
}

uint64_t GroupStore::channelGroupOf(uint64_t cid, uint64_t dbid) const
{
    auto it = m_channelGroups.find({cid, dbid});
    return it == m_channelGroups.end() ? defaultChannelGroup : it->second;
}

void GroupStore::setChannelGroup(uint64_t cid, uint64_t dbid, uint64_t cgid)
{
    // The default group is what a client has without an assignment.
    if (cgid == defaultChannelGroup)
        m_channelGroups.erase({cid, dbid});
    else
        m_channelGroups[{cid, dbid}] = cgid;
}

// Each tuple is channel, client, channel group. Clients without an assignment are missing, so an
// empty list does not mean that there are no clients.
std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> GroupStore::channelGroupAssignments() const
{
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> out;
    for (const auto &[key, cgid] : m_channelGroups)
        out.emplace_back(key.first, key.second, cgid);
    return out;
}

// Clears both tables keyed by channel and client, so that a channel that later gets the same id
// starts without old assignments or permissions.
void GroupStore::forgetChannel(uint64_t cid)
{
    std::erase_if(m_channelGroups, [cid](const auto &e) { return e.first.first == cid; });
    std::erase_if(m_channelClient, [cid](const auto &e) { return e.first.first == cid; });
}

// Null when nothing was set for the client; looking does not create an empty table.
const PermTable *GroupStore::clientPermsIf(uint64_t dbid) const
{
    auto it = m_client.find(dbid);
    return it == m_client.end() ? nullptr : &it->second;
}

const PermTable *GroupStore::channelClientPermsIf(uint64_t cid, uint64_t dbid) const
{
    auto it = m_channelClient.find({cid, dbid});
    return it == m_channelClient.end() ? nullptr : &it->second;
}

// Applies five layers, each replacing what came before: server groups, the client's own
// permissions, the channel's values, the channel group, and the client's permissions in this
// channel. A talk power of 20 from a server group and 25 from the channel group gives 25, or 20 if
// the server group's entry has skip set.
std::map<uint32_t, int> GroupStore::effective(uint64_t dbid, uint64_t cid,
                                              const std::map<uint32_t, int> *channelValues) const
{
    // Server groups first: the highest value wins, except that negated
    // values, where any are set, give the lowest of them.
    std::map<uint32_t, PermValue> base;
    // Remembers for each permission whether a negated value was met. Plain values 75 and 50 give
    // 75. With 75 plain, then 50 and 60 negated, the first negated value replaces 75 and the lower
    // one, 50, stays; plain values after that are ignored.
    std::map<uint32_t, bool> anyNegated;
    for (uint64_t sgid : serverGroupsOf(dbid)) {
        auto g = m_server.find(sgid);
        if (g == m_server.end())
            continue;
        for (const auto &[id, v] : g->second.perms) {
            auto it = base.find(id);
            if (it == base.end()) {
                base[id] = v;
                anyNegated[id] = v.negated;
                continue;
            }
            PermValue &have = it->second;
            // One group with skip set is enough, even if its value is not the one that wins.
            const bool skip = have.skip || v.skip;
            if (v.negated && !anyNegated[id])
                have.value = v.value;
            else if (v.negated == anyNegated[id])
                have.value = v.negated ? std::min(have.value, v.value) : std::max(have.value, v.value);
            anyNegated[id] = anyNegated[id] || v.negated;
            have.skip = skip;
        }
    }
    // The client's own entry replaces the merged one whether it is higher or lower, so 10 here
    // beats 75 from a group. Its skip flag replaces the groups' flag too.
    if (const PermTable *own = clientPermsIf(dbid))
        for (const auto &[id, v] : *own)
            base[id] = v;
    // Decided before any channel layer is applied, so only server groups and the client's own
    // permissions can switch it on. If the catalogue lacks the name, the id is 0 and nothing is
    // skipped.
    const uint32_t skipGroups = idOf("b_client_skip_channelgroup_permissions");
    const bool skipAll = skipGroups && base.count(skipGroups) && base[skipGroups].value != 0;
    if (channelValues && !skipAll)
        for (const auto &[id, value] : *channelValues) {
            auto it = base.find(id);
            if (it == base.end() || !it->second.skip)
                base[id] = PermValue{value, false, false};
        }
    // The channel's values were entered without skip, so the channel group overrides them; only a
    // skip from the server groups or the client's own entry holds it back.
    if (auto g = m_channel.find(channelGroupOf(cid, dbid)); g != m_channel.end() && !skipAll)
        for (const auto &[id, v] : g->second.perms) {
            auto it = base.find(id);
            if (it == base.end() || !it->second.skip)
                base[id] = v;
        }
    // The last layer ignores both kinds of skip: what is set for this client in this channel
    // always applies.
    if (const PermTable *here = channelClientPermsIf(cid, dbid))
        for (const auto &[id, v] : *here)
            base[id] = v;
    // Zero values are dropped, so callers see a permission set to 0 and one not set at all as the
    // same thing. Negative values such as -1 for "no limit" are kept.
    std::map<uint32_t, int> out;
    for (const auto &[id, v] : base)
        if (v.value != 0)
            out[id] = v.value;
    return out;
}

uint32_t GroupStore::idOf(const std::string &name) const
{
    auto it = m_ids.find(name);
    return it == m_ids.end() ? 0 : it->second;
}

std::string GroupStore::nameOf(uint32_t id) const
{
    auto it = m_names.find(id);
    return it == m_names.end() ? std::string() : it->second;
}

// Accepts the id of a known permission or the grant id of one.
bool GroupStore::validId(uint32_t id) const
{
    if (id == 0)
        return false;
    if (m_names.count(id))
        return true;
    // Every bit of the flag has to be set for a grant id. With a flag of 0x8000, say, 0x8005 is
    // valid if 5 is a known permission, found by masking the flag off again.
    if ((id & m_grantFlag) != m_grantFlag)
        return false;
    if (m_grantFlag == kGrantFlag)
        return m_names.count(id & ~kGrantFlag) != 0;
    // The old flag keeps only the low byte: any permission with it will do.
    for (const auto &[known, name] : m_names)
        if ((known | m_grantFlag) == id)
            return true;
    return false;
}

} // namespace vmx::loopback
