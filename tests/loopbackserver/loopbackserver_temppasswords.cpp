// The loopback server's temporary server passwords (temppasswordstore.h).
// With rights on the session, "b_virtualserver_modify_temporary_passwords"
// covers every password and its "_own" form the asker's own ones (0xA08
// with the full right's catalogue id otherwise). Expired passwords are
// dropped before every command and login, against the server's clock.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

namespace {

constexpr char kAllRight[] = "b_virtualserver_modify_temporary_passwords";
constexpr char kOwnRight[] = "b_virtualserver_modify_temporary_passwords_own";

// The end second itself no longer counts: a password ending at 1000 is dropped when the clock
// reads 1000.
void dropExpired(TemporaryPasswordStore &store, uint64_t now)
{
    auto &list = store.passwords;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const TemporaryPassword &p) { return p.end <= now; }),
               list.end());
}

// Works on the first record only, creating it if the command has none. An existing key is
// overwritten in place, so a value the client sent cannot remain beside the new one.
void setParam(ServerCommand &cmd, const std::string &key, const std::string &value)
{
    if (cmd.records.empty())
        cmd.records.emplace_back();
    for (ServerCommand::Param &p : cmd.records[0])
        if (p.key == key) {
            p.value = value;
            return;
        }
    cmd.records[0].push_back(ServerCommand::Param{key, value});
}

} // namespace

// Returns a copy taken under the lock. Nothing is dropped here, so passwords that expired since
// the last command or login can still be listed.
std::vector<TemporaryPassword> LoopbackServer::temporaryPasswords() const
{
    std::lock_guard lk(m_mutex);
    return m_tempPasswords ? m_tempPasswords->passwords : std::vector<TemporaryPassword>{};
}

// Rewrites a login made with a temporary password into one made with the server password, so it
// has to run before the login's password is checked. A login that matches no entry keeps its
// parameters as sent.
void LoopbackServer::applyTemporaryPassword(ServerCommand &clientinit) const
{
    if (!m_tempPasswords)
        return;
    dropExpired(*m_tempPasswords, serverSeconds());
    const std::string sent = clientinit.get("client_server_password").value_or("");
    if (sent.empty())
        return;
    for (const TemporaryPassword &p : m_tempPasswords->passwords) {
        // The store keeps plain text while the login carries the wire form, so each entry is
        // converted before comparing.
        if (LiveModel::passwordWire(p.password) != sent)
            continue;
        setParam(clientinit, "client_server_password",
                 LiveModel::passwordWire(m_cfg.loginRules.serverPassword.value_or("")));
        // Channel 0 means no target. Otherwise the target replaces whatever default channel the
        // client asked for; channel 42 is written as "/42".
        if (p.targetChannel != 0) {
            setParam(clientinit, "client_default_channel", "/" + std::to_string(p.targetChannel));
            setParam(clientinit, "client_default_channel_password", LiveModel::passwordWire(p.targetChannelPassword));
        }
        return;
    }
}

bool LoopbackServer::handleTempPasswords(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    if (n != "servertemppasswordadd" && n != "servertemppasswordlist" && n != "servertemppassworddel")
        return false;
    // The store is created by the first of these commands; until then applyTemporaryPassword has
    // nothing to look through.
    if (!m_tempPasswords)
        m_tempPasswords = std::make_shared<TemporaryPasswordStore>();
    TemporaryPasswordStore &store = *m_tempPasswords;
    const uint64_t now = serverSeconds();
    dropExpired(store, now);

    const std::optional<std::map<std::string, int>> rights = rightsOf(session);
    // A session without a rights map may do everything. With a map, a right that is absent or has
    // the value 0 is not held.
    auto has = [&](const char *right) {
        if (!rights)
            return true;
        auto it = rights->find(right);
        return it != rights->end() && it->second != 0;
    };
    const bool all = has(kAllRight);
    // The full right includes the own one. Lacking both ends any of the three commands here;
    // further down, only "all" opens entries made by others.
    const bool own = all || has(kOwnRight);
    const std::string uid = m_model->uniqueId(session);
    auto refuse = [&] {
        // An id of 0 means the catalogue lacks the name, and the refusal then carries no
        // permission id.
        const uint32_t id = permissionIdOf(kAllRight);
        answer(s, cmd, Refusal{0x0a08, "insufficient client permissions", {},
                               id ? std::optional<uint32_t>(id) : std::nullopt});
    };
    if (!own) {
        refuse();
        return true;
    }

    if (n == "servertemppasswordadd") {
        TemporaryPassword p;
        p.password = cmd.get("pw").value_or("");
        if (p.password.empty()) {
            answer(s, cmd, Refusal{0x0602, "invalid parameter", {}, std::nullopt});
            return true;
        }
        p.description = cmd.get("desc").value_or("");
        p.creatorName = m_model->nickname(session);
        p.creatorUid = uid;
        p.start = now;
        const uint64_t duration = cmd.getUnsigned("duration").value_or(0);
        // Capped because a wrapped sum would land in the past and the entry would be dropped at
        // once. At 1000 a duration of 60 ends at 1060; a missing duration ends at 1000 and is gone
        // by the next check.
        p.end = duration > UINT64_MAX - now ? UINT64_MAX : now + duration;
        p.targetChannel = cmd.getUnsigned("tcid").value_or(0);
        p.targetChannelPassword = cmd.get("tcpw").value_or("");
        // The same password again replaces the earlier one.
        std::erase_if(store.passwords, [&](const TemporaryPassword &o) { return o.password == p.password; });
        // With the earlier entry removed, each password occurs once, so the first match found at
        // login or on deletion is the only one.
        store.passwords.push_back(p);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (n == "servertemppassworddel") {
        const std::string pw = cmd.get("pw").value_or("");
        auto it = std::find_if(store.passwords.begin(), store.passwords.end(),
                               [&](const TemporaryPassword &p) { return p.password == pw; });
        if (it == store.passwords.end()) {
            answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
            return true;
        }
        // Ownership is tested after the lookup, so an unknown password gives 0x0501 and another
        // user's gives 0x0a08. Owners are compared by unique id, not by nickname.
        if (!all && it->creatorUid != uid) {
            refuse();
            return true;
        }
        store.passwords.erase(it);
        answer(s, cmd, std::nullopt);
        return true;
    }
    CommandText t("notifyservertemppasswordlist");
    bool any = false;
    for (const TemporaryPassword &p : store.passwords) {
        if (!all && p.creatorUid != uid)
            continue;
        // Entries of others may be skipped first, so the separator depends on whether a record was
        // already written.
        if (any)
            t.nextRecord();
        any = true;
        t.add("nickname", p.creatorName)
            .add("uid", p.creatorUid)
            .add("desc", p.description)
            .add("pw_clear", p.password)
            .add("start", std::to_string(p.start))
            .add("end", std::to_string(p.end))
            .add("tcid", std::to_string(p.targetChannel))
            .add("tcpw", p.targetChannelPassword);
    }
    // An asker with only the own right gets this result too when every stored password belongs to
    // others.
    if (!any) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    // The list is queued ahead of the answer that completes the command.
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
