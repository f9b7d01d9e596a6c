// The loopback server's chat side and its client database: typing and
// chat-closed notes between clients, the offline messages kept per unique
// identifier, and the look-ups by nickname or identifier.
//
// Every client that ever logged in (and every fake client) is in the client
// database, so an offline message can be left for a client that has gone.
// Not thread-safe; the server calls it under its own lock.
#pragma once

#include "livemodel.h"
#include "servercommand.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vmx::loopback {

struct StoredOfflineMessage {
    uint64_t id = 0;
    std::string fromUid;
    std::string subject;
    std::string body; // bytes as received or scripted, never re-encoded
    uint64_t timestamp = 0;
    bool read = false;
};

struct DatabaseClient {
    uint64_t dbid = 0;
    std::string uid;
    std::string nickname;
    uint64_t lastConnected = 0;
    uint64_t totalConnections = 0;
    uint64_t created = 0;
    std::string description;
    std::string lastIp;
};

class ChatStore {
public:
    // Seconds since 1970 for stored messages and last-connected times.
    explicit ChatStore(std::function<uint64_t()> clockSeconds = {});

    struct Answer {
        bool known = false;            // a command of this store
        std::optional<Refusal> refusal;
        std::vector<std::string> toAsker; // notifications before the answer
        std::vector<Outgoing> out;        // to other sessions
    };
    Answer apply(size_t session, const ServerCommand &cmd, const LiveModel &model);

    // Called after every change of the logins: newly seen clients enter the
    // database, and a client that has just logged in hears its unread count.
    std::vector<Outgoing> syncClients(const LiveModel &model);

    // ---- switches and scripts ----
    bool refuseMessageAdd = false;  // 0xA08: no right to leave offline messages
    bool refuseDatabaseFind = false; // 0xA08: no right to search the database
    // A client the database knows without a visit (e.g. one that left long ago).
    uint64_t addDatabaseClient(const std::string &uid, const std::string &nickname);
    // A message put straight into a client's inbox; the body is kept byte for
    // byte, so hostile or invalid UTF-8 bytes reach the client unchanged.
    uint64_t addOfflineMessage(const std::string &toUid, const std::string &fromUid, const std::string &subject,
                               const std::string &body, uint64_t timestamp, bool read,
                               const LiveModel &model, std::vector<Outgoing> &out);
    std::vector<StoredOfflineMessage> inbox(const std::string &uid) const;
    std::vector<DatabaseClient> database() const { return m_database; }
    // The entry of a database ID for scripted rows; null when unknown.
    DatabaseClient *databaseEntry(uint64_t dbid);
    // Forgets the entry; false when there is none.
    bool removeDatabaseClient(uint64_t dbid);

private:
    Answer chatNote(size_t session, const ServerCommand &cmd, const LiveModel &model, const char *notification);
    Answer messageAdd(size_t session, const ServerCommand &cmd, const LiveModel &model);
    Answer databaseFind(const ServerCommand &cmd);
    Answer nameFromUid(const ServerCommand &cmd);
    StoredOfflineMessage *findMessage(const std::string &uid, const ServerCommand &cmd);
    DatabaseClient *byUid(const std::string &uid);
    // The owner's count of unread messages, told to the owner when online.
    void tellUnread(const std::string &uid, const LiveModel &model, std::vector<Outgoing> &out) const;
    long long unreadCount(const std::string &uid) const;
    uint64_t now() const;

    std::function<uint64_t()> m_clock;
    std::map<std::string, std::vector<StoredOfflineMessage>> m_inboxes; // by owner uid
    std::vector<DatabaseClient> m_database;
    std::map<size_t, bool> m_sessionSeen; // session -> logged in at the last sync
    uint64_t m_nextMessageId = 1;
    uint64_t m_nextDbid = 2;
};

// SQL LIKE matching as a server's client database does it: "%" any run,
// "_" one character, case-insensitive for ASCII letters.
bool likeMatch(const std::string &pattern, const std::string &text);

} // namespace vmx::loopback
