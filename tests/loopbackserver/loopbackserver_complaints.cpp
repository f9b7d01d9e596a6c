// The loopback server's complaints (banstore.h) and "banclient" (by client
// id, identity or database id): a rule, and a client online leaves banned.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

// The list is created on first use, here or in handleComplaints, so a null pointer simply means
// that no complaint was ever touched.
void LoopbackServer::addComplaint(const Complaint &complaint)
{
    std::lock_guard lk(m_mutex);
    if (!m_complaints)
        m_complaints = std::make_shared<std::vector<Complaint>>();
    m_complaints->push_back(complaint);
}

std::vector<Complaint> LoopbackServer::complaints() const
{
    std::lock_guard lk(m_mutex);
    return m_complaints ? *m_complaints : std::vector<Complaint>{};
}

// Returns false only for commands that are not handled here; a refused command still returns true.
// Like the database handler, it takes no lock itself while it changes the complaint list and the
// ban rules.
bool LoopbackServer::handleComplaints(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    if (n != "complainadd" && n != "complainlist" && n != "complaindel" && n != "complaindelall" &&
        n != "banclient")
        return false;
    if (!m_complaints)
        m_complaints = std::make_shared<std::vector<Complaint>>();
    auto &list = *m_complaints;
    // A missing tcldbid becomes 0. For complainlist that means no filter, while the delete
    // commands compare it literally and so match only complaints whose target is 0.
    const uint64_t target = cmd.getUnsigned("tcldbid").value_or(0);
    if (n == "banclient") {
        if (!m_bans)
            m_bans = std::make_shared<BanStore>();
        BanRule rule;
        // The number is taken before the client is looked up, so a ban refused below leaves a gap
        // in the rule IDs.
        rule.id = m_bans->nextId++;
        rule.created = serverSeconds();
        rule.duration = cmd.getUnsigned("time").value_or(0);
        rule.reason = cmd.get("banreason").value_or("");
        rule.creatorName = m_model->nickname(session);
        rule.creatorDbid = m_model->clientId(session);
        rule.creatorUid = m_model->uniqueId(session);
        // A client named by id, identity or database id is looked up; one
        // online leaves the server banned (reason 6). A database id nobody
        // online has only records the rule.
        std::optional<LiveModel::Known> victim;
        const std::string uid = cmd.get("uid").value_or("");
        const uint64_t clid = cmd.getUnsigned("clid").value_or(0);
        const uint64_t cldbid = cmd.getUnsigned("cldbid").value_or(0);
        std::string uidOfDbid;
        // Connected clients are known by identity and client ID, so a database ID is first
        // translated into an identity. It stays empty when no entry has that ID.
        if (cldbid != 0 && m_chat)
            for (const DatabaseClient &c : m_chat->database())
                if (c.dbid == cldbid)
                    uidOfDbid = c.uid;
        // The checks for empty and 0 keep a parameter that was not sent from matching anybody. The
        // loop does not stop at a hit, so the last match wins when parameters name different
        // clients.
        for (const LiveModel::Known &k : m_model->knownClients())
            if ((!uid.empty() && k.uid == uid) || (clid != 0 && k.clid == clid) ||
                (!uidOfDbid.empty() && k.uid == uidOfDbid))
                victim = k;
        if (cmd.has("cldbid"))
            rule.lastNickname = "cldbid " + cmd.get("cldbid").value_or("");
        // Even a ban by client ID is recorded under the identity, which outlasts the connection.
        if (victim) {
            rule.uid = victim->uid;
            rule.lastNickname = victim->nickname;
        } else if (!uid.empty()) {
            rule.uid = uid;
        } else if (clid != 0) {
            // Leaves before the rule is stored, since an unknown client ID gives no identity to
            // ban.
            answer(s, cmd, Refusal{0x0200, "invalid clientID", {}, std::nullopt});
            return true;
        }
        m_bans->rules.push_back(rule);
        // Answered before the leave, so a client that bans itself is still on the server when its
        // answer is made.
        answer(s, cmd, std::nullopt);
        if (victim) {
            // The leave takes 32 bits, so longer times are capped instead of truncated: 4294967296
            // becomes 4294967295, where a plain cast would give 0. The stored rule keeps the full
            // value.
            const uint32_t banTime = static_cast<uint32_t>(std::min<uint64_t>(rule.duration, 0xFFFFFFFFu));
            // A client with a session leaves through that session; a scripted member has none and
            // is removed by client ID.
            if (victim->session)
                deliver(m_model->leave(*victim->session, 6, rule.reason, banTime));
            else
                deliver(m_model->scriptLeave(victim->clid, 6, rule.reason, banTime));
            syncLogins();
        }
        return true;
    }
    if (n == "complainadd") {
        Complaint c;
        c.targetDbid = target;
        // The author and the target by their database entries, as a ban
        // of the author by database id names them.
        c.authorDbid = m_model->clientId(session);
        c.authorName = m_model->nickname(session);
        // Without a matching entry the author keeps the client ID set above and the target name
        // stays empty; the complaint is recorded either way.
        if (m_chat)
            for (const DatabaseClient &d : m_chat->database()) {
                if (d.uid == m_model->uniqueId(session))
                    c.authorDbid = d.dbid;
                if (d.dbid == target)
                    c.targetName = d.nickname;
            }
        c.message = cmd.get("message").value_or("");
        c.timestamp = serverSeconds();
        list.push_back(c);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (n == "complaindel" || n == "complaindelall") {
        const uint64_t author = cmd.getUnsigned("fcldbid").value_or(0);
        // Given complaints on target 5 by authors 2 and 3, complaindel with fcldbid 2 removes the
        // first, while complaindelall ignores the author and removes both. The remaining ones keep
        // their order.
        const auto gone = std::remove_if(list.begin(), list.end(), [&](const Complaint &c) {
            return c.targetDbid == target && (n == "complaindelall" || c.authorDbid == author);
        });
        // remove_if returns the end of the list when nothing matched, so the list is unchanged
        // here.
        if (gone == list.end()) {
            answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
            return true;
        }
        list.erase(gone, list.end());
        answer(s, cmd, std::nullopt);
        return true;
    }
    // Only complainlist gets this far.
    CommandText t("notifycomplainlist");
    bool any = false;
    for (const Complaint &c : list) {
        if (target != 0 && c.targetDbid != target)
            continue;
        if (any)
            t.nextRecord();
        any = true;
        t.add("tcldbid", (long long)c.targetDbid).add("tname", c.targetName).add("fcldbid", (long long)c.authorDbid);
        t.add("fname", c.authorName).add("message", c.message).add("timestamp", std::to_string(c.timestamp));
    }
    if (!any) {
        // Covers both an empty list and a target without complaints; the record started above is
        // dropped unsent.
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
