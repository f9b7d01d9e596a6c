// The loopback server's groups and permission values: server and channel
// groups with their permissions, the server-group memberships of client
// database IDs, the channel group of a client in a channel, and the values
// set on a client and on a client in one channel. From these it works out
// a client's own values in its channel (what the server tells it as its
// needed permissions and checks its requests against).
//
// Permissions are kept by the IDs this server's catalogue gives them, grants
// (the needed modify power of a permission) as the permission's ID with
// the grant flag set (0x8000; 0xFF00 for an old build). Not thread-safe; the server calls it under its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vmx::loopback {

struct PermValue {
    int value = 0;
    bool negated = false;
    bool skip = false;
    bool operator==(const PermValue &) const = default;
};
using PermTable = std::map<uint32_t, PermValue>;

// The grant of a permission: its ID with this bit set.
inline constexpr uint32_t kGrantFlag = 0x8000;

enum class GroupKind { Server, Channel };

struct GroupRecord {
    uint64_t id = 0;
    std::string name;
    int type = 1; // 0 template, 1 regular, 2 server query
    int saveDb = 1;
    PermTable perms;
};

// Which permission list a value belongs to.
enum class PermTargetKind { ServerGroup, ChannelGroup, Channel, Client, ChannelClient };
struct PermTarget {
    PermTargetKind kind = PermTargetKind::ServerGroup;
    uint64_t id = 0;  // group ID, channel ID or client database ID
    uint64_t id2 = 0; // ChannelClient: the client database ID (id is the channel)
};

class GroupStore {
public:
    // The catalogue's names and the ID this server gives a name (0: unlisted).
    GroupStore(const std::vector<std::string> &catalogue, const std::function<uint32_t(const std::string &)> &idOf);

    // The groups a fresh server has, with their defaults.
    void setUpDefaults();
    // The bits that make a permission's ID the ID of its grant: 0x8000, or
    // 0xFF00 on a server too old to number its permissions by groups (its
    // grants then share IDs across categories). Set before setUpDefaults.
    void setGrantFlag(uint32_t flag) { m_grantFlag = flag; }
    uint32_t grantFlag() const { return m_grantFlag; }

    uint64_t defaultServerGroup = 8;
    uint64_t defaultChannelGroup = 8;
    uint64_t defaultChannelAdminGroup = 5;
    static constexpr uint64_t kServerAdminGroup = 6;

    std::map<uint64_t, GroupRecord> &groups(GroupKind k) { return k == GroupKind::Server ? m_server : m_channel; }
    const std::map<uint64_t, GroupRecord> &groups(GroupKind k) const
    {
        return k == GroupKind::Server ? m_server : m_channel;
    }
    GroupRecord *group(GroupKind k, uint64_t id);
    bool nameTaken(GroupKind k, const std::string &name, int type, uint64_t except = 0) const;
    uint64_t addGroup(GroupKind k, const std::string &name, int type);
    // Removes the group and everything that names it.
    void removeGroup(GroupKind k, uint64_t id);

    // The value a group's own permission gives one of its list keys
    // ("n_modifyp" and the others come from the group's permissions).
    int groupValue(const GroupRecord &g, const std::string &name) const;
    // "notifyservergrouplist" / "notifychannelgrouplist" of every group.
    std::string groupListText(GroupKind k) const;

    // ---- memberships (by client database ID) ----
    // Explicit server-group memberships; none means the default group.
    std::set<uint64_t> explicitServerGroups(uint64_t dbid) const;
    std::vector<uint64_t> serverGroupsOf(uint64_t dbid) const;
    // The comma-separated "client_servergroups" text.
    std::string serverGroupsText(uint64_t dbid) const;
    bool addMember(uint64_t sgid, uint64_t dbid);    // false when already one
    bool removeMember(uint64_t sgid, uint64_t dbid); // false when none
    std::vector<uint64_t> membersOf(uint64_t sgid) const;
    uint64_t channelGroupOf(uint64_t cid, uint64_t dbid) const;
    void setChannelGroup(uint64_t cid, uint64_t dbid, uint64_t cgid);
    // (channel, database ID, channel group) of every assignment made.
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> channelGroupAssignments() const;
    void forgetChannel(uint64_t cid);

    // ---- values of clients ----
    PermTable &clientPerms(uint64_t dbid) { return m_client[dbid]; }
    PermTable &channelClientPerms(uint64_t cid, uint64_t dbid) { return m_channelClient[{cid, dbid}]; }
    const PermTable *clientPermsIf(uint64_t dbid) const;
    const PermTable *channelClientPermsIf(uint64_t cid, uint64_t dbid) const;

    // A client's own values in a channel: its server groups (the highest
    // value, or the lowest of the negated ones), then its own values, then
    // its channel group unless a skip flag or
    // "b_client_skip_channelgroup_permissions" keeps them out, then its
    // values in that channel. Grants included; zero values left out. The
    // channel's own values (kept by the channel administration), when given,
    // count like the channel group's and before it.
    std::map<uint32_t, int> effective(uint64_t dbid, uint64_t cid,
                                      const std::map<uint32_t, int> *channelValues = nullptr) const;

    // ---- the catalogue ----
    uint32_t idOf(const std::string &name) const;
    std::string nameOf(uint32_t id) const; // "" when unknown; grants have no name here
    // A permission this server lists, or the grant of one.
    bool validId(uint32_t id) const;

private:
    void put(PermTable &t, const std::string &name, int value);

    std::map<uint64_t, GroupRecord> m_server, m_channel;
    std::map<uint64_t, std::set<uint64_t>> m_members;                      // dbid -> explicit sgids
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> m_channelGroups;     // (cid, dbid) -> cgid
    std::map<uint64_t, PermTable> m_client;                                // dbid
    std::map<std::pair<uint64_t, uint64_t>, PermTable> m_channelClient;    // (cid, dbid)
    std::map<std::string, uint32_t> m_ids;
    std::map<uint32_t, std::string> m_names;
    uint32_t m_grantFlag = kGrantFlag;
};

} // namespace vmx::loopback
