/*
 * Answers chat, offline-message and client-database commands from state held in memory. apply
 * picks the handler by command name and returns an Answer with a refusal, notifications for the
 * asker or messages for other sessions; known stays false for a name it does not handle.
 * syncClients copies the model's clients into the database, which messageadd and both look-ups
 * read, so a client must be synced or added by hand before it can be found. Inboxes hang on the
 * unique identifier, not the session, and so outlast a login. Each change to an inbox is followed
 * by a new unread count for its owner's sessions.
 */
#include "chatstore.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace vmx::loopback {

namespace {

const Refusal kInvalidClient{0x0200, "invalid clientID", {}, {}};
const Refusal kEmptyResult{0x0501, "database empty result set", {}, {}};
const Refusal kInvalidParameter{0x0602, "invalid parameter", {}, {}};
// The permission ids a server names with its refusals.
const Refusal kNoOfflineMessageRight{0x0a08, "insufficient client permissions", {}, 0xb1};
const Refusal kNoDatabaseSearchRight{0x0a08, "insufficient client permissions", {}, 0x6a};

// Missing, empty, signed or mixed text such as "12a" gives no value, so callers can tell a
// malformed id from 0.
std::optional<uint64_t> number(const std::optional<std::string> &v)
{
    if (!v || v->empty() || !std::all_of(v->begin(), v->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(*v);
}

char lower(char c)
{
    // The step through unsigned char is needed because tolower is undefined for the negative
    // values a plain char can have with UTF-8 bytes.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

bool likeMatch(const std::string &pattern, const std::string &text)
{
    // Iterative wildcard match with one backtrack point: linear enough for
    // any pattern a test sends.
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            // The wildcard first stands for an empty run; its place is remembered so that it can
            // grow later. Testing for it before the literal comparison keeps a "%" in the text
            // from using it up.
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '_' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // On a mismatch the last "%" takes in one more character and matching restarts behind
            // it. For "%ab" and "aab", the "b" fails at text position 1, the wildcard swallows the
            // first "a", and the rest matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Wildcards left at the end match nothing, so "abc%" accepts "abc". An empty pattern accepts
    // only empty text.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

ChatStore::ChatStore(std::function<uint64_t()> clockSeconds)
    : m_clock(std::move(clockSeconds))
{
}

uint64_t ChatStore::now() const
{
    // Without a clock function the system time is used.
    return m_clock ? m_clock() : static_cast<uint64_t>(std::time(nullptr));
}

// The pointer leads into the vector and is good only until an entry is added or removed.
DatabaseClient *ChatStore::byUid(const std::string &uid)
{
    for (DatabaseClient &c : m_database)
        if (c.uid == uid)
            return &c;
    return nullptr;
}

// A known identifier keeps its database id, times and counts; only the nickname is refreshed.
uint64_t ChatStore::addDatabaseClient(const std::string &uid, const std::string &nickname)
{
    if (DatabaseClient *c = byUid(uid)) {
        c->nickname = nickname;
        return c->dbid;
    }
    m_database.push_back({m_nextDbid++, uid, nickname, now(), 1, now(), {}, {}});
    return m_database.back().dbid;
}

DatabaseClient *ChatStore::databaseEntry(uint64_t dbid)
{
    for (DatabaseClient &c : m_database)
        if (c.dbid == dbid)
            return &c;
    return nullptr;
}

// The inbox of that identifier stays, and the id is not given out again because m_nextDbid only
// grows.
bool ChatStore::removeDatabaseClient(uint64_t dbid)
{
    auto it = std::find_if(m_database.begin(), m_database.end(), [&](const DatabaseClient &c) { return c.dbid == dbid; });
    if (it == m_database.end())
        return false;
    m_database.erase(it);
    return true;
}

std::vector<Outgoing> ChatStore::syncClients(const LiveModel &model)
{
    std::vector<Outgoing> out;
    // Clients without a session enter the database as well; the login steps below are skipped for
    // them.
    for (const LiveModel::Known &k : model.knownClients()) {
        DatabaseClient *c = byUid(k.uid);
        if (!c)
            addDatabaseClient(k.uid, k.nickname);
        else if (c->nickname != k.nickname)
            c->nickname = k.nickname;
        // The map's default of false makes a new session count as not seen, so this block runs
        // once per login and not on every sync.
        if (k.session && !m_sessionSeen[*k.session]) {
            m_sessionSeen[*k.session] = true;
            // c was looked up before the entry was added, so it is null for a new client. That
            // entry already starts with one connection and must not be counted again.
            if (c)
                ++c->totalConnections;
            // Every session of this server comes over the loopback interface.
            if (DatabaseClient *seen = byUid(k.uid))
                seen->lastIp = "127.0.0.1";
            // Nothing is said at login when the count is 0, while a change to the inbox reports 0
            // too.
            if (unreadCount(k.uid) > 0)
                tellUnread(k.uid, model, out);
        }
    }
    // Forgetting a session that logged out lets a later login under the same number count as a new
    // one.
    for (auto &[session, seen] : m_sessionSeen)
        if (seen && !model.loggedIn(session))
            seen = false;
    return out;
}

long long ChatStore::unreadCount(const std::string &uid) const
{
    auto it = m_inboxes.find(uid);
    if (it == m_inboxes.end())
        return 0;
    return std::count_if(it->second.begin(), it->second.end(), [](const StoredOfflineMessage &m) { return !m.read; });
}

// Every session of the owner is told, so an identifier logged in twice hears it on both; without a
// session nothing is queued.
void ChatStore::tellUnread(const std::string &uid, const LiveModel &model, std::vector<Outgoing> &out) const
{
    const long long unread = unreadCount(uid);
    for (const LiveModel::Known &k : model.knownClients()) {
        if (k.uid != uid || !k.session)
            continue;
        CommandText t("notifyclientupdated");
        t.add("clid", (long long)k.clid).add("client_unread_messages", unread);
        out.push_back({*k.session, t.str()});
    }
}

// Does not check that the recipient is in the database; messageAdd does that before calling. The
// notification is appended to out, so entries already there are kept.
uint64_t ChatStore::addOfflineMessage(const std::string &toUid, const std::string &fromUid,
                                      const std::string &subject, const std::string &body, uint64_t timestamp,
                                      bool read, const LiveModel &model, std::vector<Outgoing> &out)
{
    const uint64_t id = m_nextMessageId++;
    m_inboxes[toUid].push_back({id, fromUid, subject, body, timestamp, read});
    tellUnread(toUid, model, out);
    return id;
}

std::vector<StoredOfflineMessage> ChatStore::inbox(const std::string &uid) const
{
    auto it = m_inboxes.find(uid);
    return it == m_inboxes.end() ? std::vector<StoredOfflineMessage>{} : it->second;
}

// Searches the given owner's inbox alone, so an id from someone else's inbox is not found. The
// pointer is good until that inbox changes.
StoredOfflineMessage *ChatStore::findMessage(const std::string &uid, const ServerCommand &cmd)
{
    auto id = number(cmd.get("msgid"));
    auto it = m_inboxes.find(uid);
    if (!id || it == m_inboxes.end())
        return nullptr;
    for (StoredOfflineMessage &m : it->second)
        if (m.id == *id)
            return &m;
    return nullptr;
}

ChatStore::Answer ChatStore::apply(size_t session, const ServerCommand &cmd, const LiveModel &model)
{
    const std::string &n = cmd.name;
    if (n == "clientchatcomposing")
        return chatNote(session, cmd, model, "notifyclientchatcomposing");
    if (n == "clientchatclosed")
        return chatNote(session, cmd, model, "notifyclientchatclosed");
    if (n == "messageadd")
        return messageAdd(session, cmd, model);
    if (n == "clientdbfind")
        return databaseFind(cmd);
    if (n == "clientgetnamefromuid")
        return nameFromUid(cmd);

    // The remaining commands work on the asker's own inbox; the owner comes from the session,
    // never from the command.
    const std::string own = model.uniqueId(session);
    Answer a{true, {}, {}, {}};
    if (n == "messagelist") {
        auto it = m_inboxes.find(own);
        // An inbox emptied by deletes still has its map entry, so both cases are tested and get
        // the same refusal.
        if (it == m_inboxes.end() || it->second.empty()) {
            a.refusal = kEmptyResult;
            return a;
        }
        CommandText t("notifymessagelist");
        bool first = true;
        // The list leaves out the body, which is sent by "messageget".
        for (const StoredOfflineMessage &m : it->second) {
            if (!first)
                t.nextRecord();
            first = false;
            t.add("msgid", (long long)m.id)
                .add("cluid", m.fromUid)
                .add("subject", m.subject)
                .add("timestamp", (long long)m.timestamp)
                .add("flag_read", m.read ? 1LL : 0LL);
        }
        a.toAsker.push_back(t.str());
        return a;
    }
    if (n == "messageget" || n == "messageupdateflag" || n == "messagedel") {
        StoredOfflineMessage *m = findMessage(own, cmd);
        if (!m) {
            a.refusal = kEmptyResult;
            return a;
        }
        // Fetching a message does not mark it as read; that takes "messageupdateflag".
        if (n == "messageget") {
            CommandText t("notifymessage");
            t.add("msgid", (long long)m->id)
                .add("cluid", m->fromUid)
                .add("subject", m->subject)
                .add("message", m->body)
                .add("timestamp", (long long)m->timestamp);
            a.toAsker.push_back(t.str());
            return a;
        }
        if (n == "messageupdateflag") {
            auto flag = number(cmd.get("flag"));
            // Only 0 and 1 are accepted, and 0 makes a read message unread again.
            if (!flag || *flag > 1) {
                a.refusal = kInvalidParameter;
                return a;
            }
            m->read = *flag == 1;
        } else {
            auto &box = m_inboxes[own];
            // The id is copied first because m points into this box, and remove_if moves later
            // messages over that place.
            const uint64_t id = m->id;
            box.erase(std::remove_if(box.begin(), box.end(), [id](const auto &x) { return x.id == id; }), box.end());
        }
        tellUnread(own, model, a.out);
        return a;
    }
    return Answer{};
}

// The command's "clid" names the receiver; the note that goes out carries the sender's id and
// identifier instead.
ChatStore::Answer ChatStore::chatNote(size_t session, const ServerCommand &cmd, const LiveModel &model,
                                      const char *notification)
{
    Answer a{true, {}, {}, {}};
    auto clid = number(cmd.get("clid"));
    if (!clid || !model.hasClient(uint16_t(*clid))) {
        a.refusal = kInvalidClient;
        return a;
    }
    CommandText t(notification);
    t.add("clid", (long long)model.clientId(session)).add("cluid", model.uniqueId(session));
    // A matching client without a session gets no note, yet the command still succeeds.
    for (const LiveModel::Known &k : model.knownClients())
        if (k.clid == *clid && k.session)
            a.out.push_back({*k.session, t.str()});
    return a;
}

ChatStore::Answer ChatStore::messageAdd(size_t session, const ServerCommand &cmd, const LiveModel &model)
{
    Answer a{true, {}, {}, {}};
    // The switch is tested before the recipient, so this refusal comes for an unknown recipient as
    // well.
    if (refuseMessageAdd) {
        a.refusal = kNoOfflineMessageRight;
        return a;
    }
    const std::string to = cmd.get("cluid").value_or("");
    // The recipient has to be in the database but need not be online.
    if (to.empty() || !byUid(to)) {
        a.refusal = kInvalidClient;
        return a;
    }
    // The time is this store's clock, and the message starts unread. An online recipient's new
    // count travels back in a.out.
    addOfflineMessage(to, model.uniqueId(session), cmd.get("subject").value_or(""), cmd.get("message").value_or(""),
                      now(), false, model, a.out);
    return a;
}

ChatStore::Answer ChatStore::databaseFind(const ServerCommand &cmd)
{
    Answer a{true, {}, {}, {}};
    if (refuseDatabaseFind) {
        a.refusal = kNoDatabaseSearchRight;
        return a;
    }
    const std::string pattern = cmd.get("pattern").value_or("");
    // The flag decides which text the pattern is matched against, the identifier or the nickname.
    const bool byUidFlag = cmd.has("-uid");
    const bool details = cmd.has("-details");
    CommandText t("notifyclientdbfind");
    bool any = false;
    for (const DatabaseClient &c : m_database) {
        if (!likeMatch(pattern, byUidFlag ? c.uid : c.nickname))
            continue;
        if (any)
            t.nextRecord();
        any = true;
        t.add("cldbid", (long long)c.dbid)
            .add("client_unique_identifier", c.uid)
            .add("client_nickname", c.nickname)
            .add("client_created", (long long)c.lastConnected)
            .add("client_lastconnected", (long long)c.lastConnected)
            .add("client_totalconnections", (long long)c.totalConnections);
        if (details)
            t.add("client_description", "").add("client_lastip", "127.0.0.1");
    }
    // No match is answered as a refusal, not as an empty notification.
    if (!any) {
        a.refusal = kEmptyResult;
        return a;
    }
    a.toAsker.push_back(t.str());
    return a;
}

ChatStore::Answer ChatStore::nameFromUid(const ServerCommand &cmd)
{
    Answer a{true, {}, {}, {}};
    const DatabaseClient *c = byUid(cmd.get("cluid").value_or(""));
    // An unknown identifier gets the empty result set here, while "messageadd" answers the same
    // case with an invalid client.
    if (!c) {
        a.refusal = kEmptyResult;
        return a;
    }
    CommandText t("notifyclientnamefromuid");
    t.add("cluid", c->uid).add("cldbid", (long long)c->dbid).add("name", c->nickname);
    a.toAsker.push_back(t.str());
    return a;
}

} // namespace vmx::loopback
