// The loopback server's privilege key commands (tokenstore.h), and using a
// key, which joins its group as the member commands do. Each is
// checked against the asker's rights when the session has any (0xA08 with
// the right's catalogue id); keys are made from the server's random source.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

// Copies the keys out under the lock, so the caller's list stays as it was while later commands
// change the store. While no store exists the result is an empty list.
std::vector<PrivilegeKey> LoopbackServer::privilegeKeys() const
{
    std::lock_guard lk(m_mutex);
    return m_tokens ? m_tokens->keys : std::vector<PrivilegeKey>{};
}

// Returns false only for a command that is none of the four, so that another handler can have it.
// Every other path returns true, refusals included, because the answer has then been queued here.
bool LoopbackServer::handleTokens(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    if (n != "tokenadd" && n != "tokenlist" && n != "tokendelete" && n != "tokenuse")
        return false;
    if (!m_tokens)
        m_tokens = std::make_shared<TokenStore>();
    const std::optional<std::map<std::string, int>> rights = rightsOf(session);
    // Answers the refusal itself, so a caller that gets true must return without answering again.
    // With no rights map nothing is refused. A right that is missing or 0 counts as lacking, while
    // any other value, even -1, grants it.
    auto lacks = [&](const std::string &right) -> bool {
        if (!rights)
            return false;
        auto it = rights->find(right);
        if (it != rights->end() && it->second != 0)
            return false;
        const uint32_t id = permissionIdOf(right);
        answer(s, cmd, Refusal{0x0a08, "insufficient client permissions", {},
                               id ? std::optional<uint32_t>(id) : std::nullopt});
        return true;
    };
    TokenStore &store = *m_tokens;

    if (n == "tokenadd") {
        if (lacks("b_virtualserver_token_add"))
            return true;
        PrivilegeKey key;
        // Absent or malformed numbers become 0 instead of refusing the command.
        key.type = static_cast<int>(cmd.getUnsigned("tokentype").value_or(0));
        key.id1 = cmd.getUnsigned("tokenid1").value_or(0);
        key.id2 = cmd.getUnsigned("tokenid2").value_or(0);
        key.description = cmd.get("tokendescription").value_or("");
        key.created = serverSeconds();
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Draws again until no stored key has the same text, because delete and use find a key by
        // its text alone. The alphabet array has 65 elements with its terminator, so "% 64" keeps
        // that terminator out of the key.
        do {
            key.token.clear();
            for (int i = 0; i < 40; ++i)
                key.token += kAlphabet[m_rng() % 64];
        } while (std::any_of(store.keys.begin(), store.keys.end(),
                             [&](const PrivilegeKey &k) { return k.token == key.token; }));
        ++store.made;
        store.keys.push_back(key);
        CommandText t("notifytokenadd");
        t.add("token", key.token);
        // Queued ahead of the answer, so the new key comes before the result that ends the
        // command.
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (n == "tokendelete") {
        if (lacks("b_virtualserver_token_delete"))
            return true;
        // A missing token reads as empty text, which matches no key made above, since those have
        // 40 characters.
        const std::string token = cmd.get("token").value_or("");
        auto it = std::find_if(store.keys.begin(), store.keys.end(),
                               [&](const PrivilegeKey &k) { return k.token == token; });
        if (it == store.keys.end()) {
            answer(s, cmd, Refusal{0x0f00, "invalid privilege key", {}, std::nullopt});
            return true;
        }
        store.keys.erase(it);
        answer(s, cmd, std::nullopt);
        return true;
    }
    if (n == "tokenuse") {
        if (lacks("b_virtualserver_token_use"))
            return true;
        // A key works once: an unknown or used one joins nothing.
        const std::string token = cmd.get("token").value_or("");
        auto it = std::find_if(store.keys.begin(), store.keys.end(),
                               [&](const PrivilegeKey &k) { return k.token == token; });
        if (token.empty() || it == store.keys.end()) {
            answer(s, cmd, Refusal{0x0f00, "invalid privilege key", {}, std::nullopt});
            return true;
        }
        // Copied so that the join does not work through an iterator into the list. The erase
        // further down searches by text again and relies on the key still being there.
        const PrivilegeKey key = *it;
        // A refused join returns before the erase, so the key stays in the store and can be tried
        // again.
        if (std::optional<Refusal> refused = joinByKey(session, key)) {
            answer(s, cmd, *refused);
            return true;
        }
        store.keys.erase(std::find_if(store.keys.begin(), store.keys.end(),
                                      [&](const PrivilegeKey &k) { return k.token == key.token; }));
        answer(s, cmd, std::nullopt);
        return true;
    }
    // Only "tokenlist" is left at this point.
    if (lacks("b_virtualserver_token_list"))
        return true;
    if (store.keys.empty()) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    CommandText t("notifytokenlist");
    bool first = true;
    for (const PrivilegeKey &k : store.keys) {
        // The separator goes between records only: two keys give "notifytokenlist token=...
        // ...|token=... ...", with no "|" straight after the name.
        if (!first)
            t.nextRecord();
        first = false;
        // An empty description goes out as the bare key "token_description", because the text form
        // of add leaves out "=" when the value is empty.
        t.add("token", k.token)
            .add("token_type", (long long)k.type)
            .add("token_id1", std::to_string(k.id1))
            .add("token_id2", std::to_string(k.id2))
            .add("token_created", std::to_string(k.created))
            .add("token_description", k.description);
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
