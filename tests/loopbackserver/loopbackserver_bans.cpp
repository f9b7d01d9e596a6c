// The loopback server's ban commands (banstore.h), each checked against
// the asker's rights.
#include "loopbackserver.h"

#include <algorithm>
#include <regex>

namespace vmx::loopback {

// Takes the lock and hands back a copy, so the caller can read the list while later commands
// change the store. No store yet reads as no bans.
std::vector<BanRule> LoopbackServer::bans() const
{
    std::lock_guard lk(m_mutex);
    return m_bans ? m_bans->rules : std::vector<BanRule>{};
}

// False means the name is not one of the three and nothing was touched. True means the command got
// its answer here, whether refused or done.
bool LoopbackServer::handleBans(Session &s, size_t session, const ServerCommand &cmd)
{
    if (cmd.name != "banadd" && cmd.name != "banlist" && cmd.name != "bandel")
        return false;
    if (!m_bans)
        m_bans = std::make_shared<BanStore>();
    // Checked against the asker's rights when the session has any (0xA08
    // with the right's catalogue id).
    const std::optional<std::map<std::string, int>> rights = rightsOf(session);
    // A session without a table passes every check. With a table, a missing right and one set to 0
    // both count as lacking.
    auto has = [&](const std::string &right) {
        if (!rights)
            return true;
        auto it = rights->find(right);
        return it != rights->end() && it->second != 0;
    };
    auto refuse = [&](const std::string &right) {
        const uint32_t id = permissionIdOf(right);
        answer(s, cmd, Refusal{0x0a08, "insufficient client permissions", {},
                               id ? std::optional<uint32_t>(id) : std::nullopt});
        return true;
    };
    // "bandel" is not checked here, because the right it needs depends on who made the rule, and
    // that takes the lookup first.
    if (cmd.name == "banadd" && !has("b_client_ban_create"))
        return refuse("b_client_ban_create");
    if (cmd.name == "banlist" && !has("b_client_ban_list"))
        return refuse("b_client_ban_list");
    if (cmd.name == "banadd") {
        BanRule rule;
        // Ids come from a running counter and not from the position in the list, so deleting a
        // rule neither renumbers the others nor frees its id.
        rule.id = m_bans->nextId++;
        rule.ip = cmd.get("ip").value_or("");
        rule.name = cmd.get("name").value_or("");
        rule.uid = cmd.get("uid").value_or("");
        // Without a time the duration is 0, which banRefusal takes as a ban that does not expire.
        rule.duration = cmd.getUnsigned("time").value_or(0);
        rule.reason = cmd.get("banreason").value_or("");
        rule.created = serverSeconds();
        rule.creatorName = m_model->nickname(session);
        rule.creatorDbid = m_model->clientId(session);
        rule.creatorUid = m_model->uniqueId(session);
        m_bans->rules.push_back(rule);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (cmd.name == "bandel") {
        const uint64_t id = cmd.getUnsigned("banid").value_or(0);
        auto it = std::find_if(m_bans->rules.begin(), m_bans->rules.end(),
                               [id](const BanRule &r) { return r.id == id; });
        // The lookup comes before the rights check, so an unknown id gets this refusal even when
        // the asker has no delete right.
        if (it == m_bans->rules.end()) {
            answer(s, cmd, Refusal{0x0d00, "invalid ban id", {}, std::nullopt});
            return true;
        }
        // Any rule with the delete right; one's own rules also with the
        // right to delete those.
        const bool own = !it->creatorUid.empty() && it->creatorUid == m_model->uniqueId(session);
        if (!has("b_client_ban_delete") && !(own && has("b_client_ban_delete_own")))
            return refuse("b_client_ban_delete");
        m_bans->rules.erase(it);
        answer(s, cmd, std::nullopt);
        return true;
    }
    // Only "banlist" gets this far.
    if (m_bans->rules.empty()) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    CommandText t("notifybanlist");
    bool first = true;
    for (const BanRule &r : m_bans->rules) {
        if (!first)
            t.nextRecord();
        first = false;
        t.add("banid", (long long)r.id).add("ip", r.ip).add("name", r.name).add("uid", r.uid);
        t.add("lastnickname", r.lastNickname).add("created", (long long)r.created);
        // A rule without an end is listed without the key, not with a duration of 0.
        if (r.duration != 0)
            t.add("duration", std::to_string(r.duration));
        t.add("invokername", r.creatorName).add("invokercldbid", (long long)r.creatorDbid);
        t.add("invokeruid", r.creatorUid).add("reason", r.reason).add("enforcements", (long long)r.enforcements);
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback

namespace vmx::loopback {

// Finds the first rule, in the order they were added, that hits the client. A rule's uid is
// compared with the base64 text of the SHA-1 of omega, so it has to be stored in that form.
std::optional<Refusal> LoopbackServer::banRefusal(const std::string &omega, const std::string &nickname)
{
    if (!m_bans)
        return std::nullopt;
    const auto digest = wire::sha1(wire::ByteView(reinterpret_cast<const uint8_t *>(omega.data()), omega.size()));
    const std::string uid = wire::base64(digest);
    const uint64_t now = serverSeconds();
    for (BanRule &rule : m_bans->rules) {
        // A rule created at 1000 with duration 60 still holds at 1059 and is skipped from 1060 on.
        // It stays in the store and in the list.
        if (rule.duration != 0 && now >= rule.created + rule.duration)
            continue; // expired
        bool match = !rule.uid.empty() && rule.uid == uid;
        if (!match && !rule.name.empty()) {
            // A rule's pattern is a client's text: one that is no valid
            // expression matches nobody.
            try {
                // The search looks for the pattern anywhere in the nickname: "bob" also hits
                // "xbob1", while "^bob$" hits only the exact name.
                match = std::regex_search(nickname, std::regex(rule.name, std::regex::ECMAScript));
            } catch (const std::regex_error &) {
                match = false;
            }
        }
        if (!match)
            continue;
        // Only the rule that refuses is counted, which is why the loop takes the rules by
        // non-const reference. "banlist" reports the count.
        ++rule.enforcements;
        return Refusal{0x0d01, "connection failed, you are banned", {}, std::nullopt};
    }
    return std::nullopt;
}

} // namespace vmx::loopback
