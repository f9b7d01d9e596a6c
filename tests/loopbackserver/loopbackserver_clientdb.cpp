// The loopback server's client database commands on the chat store's
// database: pages of entries, deleting an entry and the name of a database
// ID. Searching stays with the chat store (clientdbfind). Each command is
// checked against the asker's rights when the session has any (0xA08 with
// the right's catalogue id).
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

namespace {

// A page request without a length gets as many entries as a real server
// gives by default.
constexpr uint64_t kDefaultPageLength = 25;

// Shared by the paths that find nothing: an unknown or missing database ID, and a page that starts
// past the end or has length zero.
const Refusal kEmptyResult{0x0501, "database empty result set", {}, {}};

} // namespace

// The store assigns the database ID, so the dbid in the passed entry is ignored and callers must
// use the returned one. The store takes only identity and nickname when adding; the other fields
// are filled in afterwards, under the same lock.
uint64_t LoopbackServer::addDatabaseEntry(const DatabaseClient &entry)
{
    std::lock_guard lk(m_mutex);
    const uint64_t dbid = m_chat->addDatabaseClient(entry.uid, entry.nickname);
    if (DatabaseClient *c = m_chat->databaseEntry(dbid)) {
        c->created = entry.created;
        c->lastConnected = entry.lastConnected;
        c->totalConnections = entry.totalConnections;
        c->description = entry.description;
        c->lastIp = entry.lastIp;
    }
    return dbid;
}

std::vector<DatabaseClient> LoopbackServer::databaseClients() const
{
    std::lock_guard lk(m_mutex);
    return m_chat->database();
}

// True means the command was dealt with, refusals included; false means the name is not one of
// these three and nothing was answered. The function takes no lock of its own, although it reads
// and changes the chat store.
bool LoopbackServer::handleClientDatabase(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    if (n != "clientdblist" && n != "clientdbdelete" && n != "clientgetnamefromdbid")
        return false;
    const std::optional<std::map<std::string, int>> rights = rightsOf(session);
    // Sends the refusal itself, so a caller that gets true must return without answering again. A
    // right that is absent and one with value 0 both count as lacking; a session without a rights
    // map passes every check.
    auto lacks = [&](const std::string &right) -> bool {
        if (!rights)
            return false;
        auto it = rights->find(right);
        if (it != rights->end() && it->second != 0)
            return false;
        // An ID of 0 means the right has no number to report, and the refusal then goes out
        // without one.
        const uint32_t id = permissionIdOf(right);
        answer(s, cmd, Refusal{0x0a08, "insufficient client permissions", {},
                               id ? std::optional<uint32_t>(id) : std::nullopt});
        return true;
    };
    // A local copy, so iterators into it stay valid when the store's own entry is removed below.
    // Its order also decides what the page positions of clientdblist refer to.
    const std::vector<DatabaseClient> all = m_chat->database();

    if (n == "clientgetnamefromdbid") {
        const std::optional<uint64_t> dbid = cmd.getUnsigned("cldbid");
        // The test on dbid makes a missing cldbid match no entry, which leads to the empty result.
        auto it = std::find_if(all.begin(), all.end(), [&](const DatabaseClient &c) { return dbid && c.dbid == *dbid; });
        if (it == all.end()) {
            answer(s, cmd, kEmptyResult);
            return true;
        }
        CommandText t("notifyclientnamefromdbid");
        t.add("cluid", it->uid).add("cldbid", std::to_string(it->dbid)).add("name", it->nickname);
        // The data is queued ahead of the answer, because the answer ends the command for the
        // asker.
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }

    if (n == "clientdbdelete") {
        if (lacks("b_client_delete_dbproperties"))
            return true;
        const std::optional<uint64_t> dbid = cmd.getUnsigned("cldbid");
        auto it = std::find_if(all.begin(), all.end(), [&](const DatabaseClient &c) { return dbid && c.dbid == *dbid; });
        if (it == all.end()) {
            answer(s, cmd, kEmptyResult);
            return true;
        }
        // A client on the server (a session or a scripted member) keeps its
        // entry.
        const std::vector<LiveModel::Known> members = m_model->knownClients();
        // Members are compared by identity, the key that both the live model and the database
        // entries carry.
        if (std::any_of(members.begin(), members.end(), [&](const LiveModel::Known &k) { return k.uid == it->uid; })) {
            answer(s, cmd, Refusal{0x020b, "client is online", {}, std::nullopt});
            return true;
        }
        m_chat->removeDatabaseClient(it->dbid);
        answer(s, cmd, std::nullopt);
        return true;
    }

    if (lacks("b_virtualserver_client_dblist"))
        return true;
    // start is a position in the list, not a database ID, so deleting an entry shifts the ones
    // behind it.
    const uint64_t start = cmd.getUnsigned("start").value_or(0);
    const uint64_t length = cmd.getUnsigned("duration").value_or(kDefaultPageLength);
    if (start >= all.size() || length == 0) {
        answer(s, cmd, kEmptyResult);
        return true;
    }
    // The length is capped at the list size before the addition, so a huge duration cannot wrap
    // around. With 30 entries, start 25 and duration 25, the sum is 50 and end becomes 30, giving
    // five records. The largest 64-bit duration is cut to 30 first and gives the same page.
    const uint64_t end = std::min<uint64_t>(all.size(), start + std::min<uint64_t>(length, all.size()));
    CommandText t("notifyclientdblist");
    for (uint64_t i = start; i < end; ++i) {
        const DatabaseClient &c = all[i];
        // The separator goes before every record but the first, so the list does not end in an
        // empty record.
        if (i != start)
            t.nextRecord();
        t.add("cldbid", std::to_string(c.dbid))
            .add("client_unique_identifier", c.uid)
            .add("client_nickname", c.nickname)
            .add("client_created", std::to_string(c.created))
            .add("client_lastconnected", std::to_string(c.lastConnected))
            .add("client_totalconnections", std::to_string(c.totalConnections))
            .add("client_description", c.description)
            .add("client_lastip", c.lastIp);
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
