// Loopback voice server for tests: the client's peer on 127.0.0.1.
//
// It answers the transport handshake with a real puzzle, agrees keys, carries
// commands both ways (acknowledged, resent, fragmented, compressed), answers
// pings, logs the client in at command level and records every datagram. All
// of its behaviour can be bent by the test: seeded fault injection per
// direction and packet type, refusals and silences at each handshake step,
// hostile packets of every kind.
//
// One thread serves the sockets; every public call is thread-safe. The server
// stops by itself once its run time is over.
#pragma once

#include "banstore.h"
#include "tokenstore.h"
#include "temppasswordstore.h"
#include "chatstore.h"
#include "groupstore.h"
#include "livemodel.h"
#include "servercommand.h"
#include "serverwire.h"

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vmx::loopback {

class ChannelFileStore;

enum class Direction { ToClient, FromClient };

// What happens to the datagrams of one packet type in one direction. The
// probabilities are drawn from the server's seeded generator, so a run is
// repeatable.
struct FaultRule {
    double drop = 0;
    double duplicate = 0;
    double reorder = 0;     // held back and sent after the next datagram
    uint32_t delayMs = 0;   // real-time delay of every datagram
};

struct Faults {
    uint64_t seed = 1;
    std::array<FaultRule, wire::kTypeCount> toClient{};
    std::array<FaultRule, wire::kTypeCount> fromClient{};
    // Bound on losses in a row per direction and type, so delivery always
    // converges however unlucky the draw.
    unsigned maxDropsInARow = 4;
    bool stopAcking = false;      // client commands are never acknowledged
    bool stopPongs = false;       // client pings are never answered
    bool badTags = false;         // every server datagram gets a flipped tag byte
    // Long commands are compressed whatever their size, also past the 1 MiB
    // a client expands a fragmented command to (it then drops them).
    bool compressPastClientLimit = false;

    // The same rule on every type of one direction.
    static std::array<FaultRule, wire::kTypeCount> all(FaultRule r)
    {
        std::array<FaultRule, wire::kTypeCount> a{};
        a.fill(r);
        return a;
    }
};

struct ServerConfig {
    uint16_t port = 0;                  // 0: any free port
    std::string address = "127.0.0.1"; // loopback only
    uint32_t runTimeMs = 120000;        // the server stops by itself after this
    uint32_t resendIntervalMs = 150;    // own commands until acknowledged

    // Handshake.
    int32_t puzzleLevel = 1000;
    std::optional<std::array<uint8_t, 64>> modulus; // replaces the random one (even/zero tests)
    int32_t maxCheckedLevel = 1 << 22;  // answers to deeper puzzles are not checked (never accepted)
    std::vector<int32_t> step5Levels;   // each accepted step 4 is answered with the next step 5
    int refuseAtStep = -1;              // 1, 3 or 5: an error report instead of that step
    uint32_t refuseStatus = 0x0405;
    int ignoreClientStep = -1;          // 0, 2 or 4: never answered
    // A step 0 whose client version field is below this gets an error report
    // (status 0x020a, client outdated) instead of step 1; 0 = any version.
    uint32_t minInitVersion = 0;
    bool answerRepeatedSteps = true;

    // Protection of the server's control packets (ACK, PONG, PING) and voice.
    bool plainControl = true;
    bool plainVoice = true;
    bool compressCommands = true;       // compress own commands longer than one packet
    // Client voice goes to the other clients in the speaker's channel (VOICE)
    // or to the whisper targets (VOICE_WHISPER), never back to the speaker.
    bool relayVoice = true;
    // Whisper routing (loopbackserver_whisper.cpp). A whisper list reaches
    // the clients it names and everyone standing in a channel it names. A
    // group whisper reaches, of the clients in the channels its mode picks
    // from the talker's channel (0 every channel, 1 the talker's own, 2 its
    // parent, 3 all its ancestors, 4 it and its sub-channels, 5 the whole
    // tree under its top-level ancestor, 6 only its sub-channels), those its
    // type picks (0 target id in client_servergroups, 1 target id =
    // client_channel_group_id, 2 client_is_channel_commander=1, 3 everyone).
    // A whisper that reaches nobody is answered "error id=1804" (0x070c), a
    // list naming more than whisperListLimit channels and clients together
    // "error id=1803" (0x070b); both without return code and at most once
    // per transmission: whisper packets of a session with no more than
    // whisperTransmissionGapMs between them (and no VOICE in between).
    size_t whisperListLimit = 0;            // 0: no limit
    uint32_t whisperTransmissionGapMs = 500;
    // "clientgetuidfromclid" answered from the model (notifyclientuidfromclid,
    // 0x0200 for an unknown id). Off by default: tests of lookups that must
    // stay pending (parked private messages) script their own answers.
    bool answerUidFromClid = false;

    // Command level.
    bool autoLogin = true;              // clientinit -> initserver, channels, clients, finished
    bool autoAnswer = true;             // "error id=0" for every return_code after initserver
    // Moves, kicks, text messages, pokes, own-client updates, channel
    // create/edit/move/delete, subscriptions and server edits change the
    // shared model and reach every client that sees them (livemodel.h).
    bool liveModel = true;
    std::optional<std::pair<uint32_t, std::string>> refuseLogin; // error id/msg at clientinit
    LoginRules loginRules;              // password, security level, build, nickname, default channel
    std::string serverName = "Loopback Server";
    // "virtualserver_unique_identifier" of "initserver" and
    // "servergetvariables". Empty: derived from the bound port
    // (defaultUniqueIdentifier), so that two servers never share the
    // client's per-server cache folders. A value for the same key in
    // extraServerProperties wins over both.
    std::string uniqueIdentifier;
    std::string serverVersion = "3.0.0 [Build: 1500000000]";
    // The permission catalogue "permissionlist" answers, names in order.
    // From build 1352201072 (the build in serverVersion) it goes in the
    // catalogue form: 26 "group_id_end" records spreading the names evenly
    // over the 26 categories, then "permname"/"permdesc" records numbered
    // 1..N by the client; below it in the numbered form, each "permid" its
    // category's code with a unique low byte. Empty: no catalogue (the
    // request gets the plain answer).
    std::vector<std::string> permissionNames;
    // The catalogue form's 26 "group_id_end" values as given (missing ones
    // repeat the last) instead of the names spread evenly: end IDs past the
    // list, or before it.
    std::vector<uint32_t> permissionGroupEnds;
    // The own permission values every client is told after login
    // ("notifyclientneededpermissions", IDs as the catalogue numbers the
    // names; names outside it are left out).
    std::vector<std::pair<std::string, int>> neededPermissions;
    // Server and channel groups (loopbackserver_groups.cpp, groupstore.h):
    // a fresh server's groups and defaults (also in "initserver"), the
    // group lists after login, every client's database ID, server groups
    // and channel group in its enter view, its own values worked out from
    // its memberships and told to it whenever they change, its channel
    // requests checked against them (setRights overrides), and the group,
    // member and permission commands. Off: none of this.
    bool groups = false;
    // The first client that logs in becomes a member of "Server Admin".
    bool adminFirstClient = false;
    // An empty permission or member list is answered with the list's
    // header alone and "ok" instead of 0x0501.
    bool emptyListHeaderOnly = false;
    // "permoverview" sends each source's grants before its permissions
    // (off: after them).
    bool overviewGrantsFirst = false;
    // A created channel's echo carries the server's value of every channel
    // key the request left out (codec 4, quality 5, unlimited clients,
    // inherited family limit, this delete delay), and an edit's echo only
    // the keys whose value changed; "channelgetdescription" is answered
    // with the description (off: the plain answer only).
    bool channelDefaults = false;
    uint32_t defaultDeleteDelay = 0;
    // More virtual-server keys of "initserver" after the usual ones, e.g.
    // the host message and its mode.
    std::vector<std::pair<std::string, std::string>> extraServerProperties;
    uint16_t protocolVersion = 6;
    int channelListPackets = 2;         // the channel list spread over this many commands
    // The reason id of the own client's enter view at login: 2, as it comes
    // into its view through its subscriptions (with the others of its
    // channel), or 0, as servers do that announce it as having just
    // connected, in a notification of its own before the others.
    int ownEnterReason = 2;
    std::vector<ChannelSpec> channels;  // empty: a small default tree
    std::vector<FakeClientSpec> otherClients;
    uint16_t firstClientId = 2;

    // A client that has sent nothing for longer than this is forgotten: its
    // visit ends as a time-out for the others and its address may start over
    // with a new handshake. The client itself gives up on a silent server
    // about 29 s after the last answer to its pings; the server waits a
    // little longer so that a client which is merely slow is never dropped.
    uint32_t clientSilenceMs = 30000;
    // A client that starts a new handshake (INIT1 step 0) from the address
    // of a session whose handshake had completed is a new connection: the
    // old session is forgotten as after a silence. Off: the old session
    // keeps the address until it falls silent.
    bool newSessionOnNewHandshake = false;

    // Answers about connections. "serverrequestconnectioninfo" is answered
    // from the session's own counters (datagrams and bytes both ways, the
    // connected time in seconds); these values replace counted ones or add
    // keys, e.g. connection_ping or connection_packetloss_total.
    Properties serverConnectionInfo;
    // "getconnectioninfo": every connection value of the asked-for client;
    // these replace the made-up ones, and the keys named in the set are
    // left out (as a server does for values the asker may not see).
    Properties connectionInfo;
    std::set<std::string> omitConnectionInfo;
    // "clientgetvariables": the month's transfer volumes of every client.
    uint64_t monthBytesUploaded = 0;
    uint64_t monthBytesDownloaded = 0;

    // Seconds since 1970 of stored offline messages (chatstore.h); default: the system clock.
    std::function<uint64_t()> wallClockSeconds;

    // Channel files: "ftgetfileinfo", "ftinitdownload" and "ftstop" are
    // answered from this store (channelfilestore.h); null: answered "ok".
    std::shared_ptr<ChannelFileStore> fileStore;

    Faults faults;
    // Time stamps of the datagram record and the silence rule; default: steady milliseconds since start.
    std::function<uint64_t()> clock;
};

// Seconds since 1970 by the configured clock, else the system clock.
uint64_t wallSeconds(const ServerConfig &cfg);

struct DatagramRecord {
    Direction dir = Direction::ToClient;
    uint64_t timeMs = 0;
    uint16_t localPort = 0;        // server socket that sent or received it
    uint16_t peerPort = 0;
    wire::Bytes bytes;             // as on the wire
    wire::Bytes plain;             // payload after opening (from client) / before sealing (to client)
    uint8_t type = 0xff;           // low 4 bits of the type byte, 0xff when too short
    uint8_t flags = 0;
    uint16_t packetId = 0;
    uint32_t generation = 0;
    bool opened = false;           // from client: tag verified (or plain with the right tag)
    bool dropped = false;          // removed by fault injection
};

// Where a hand-made server datagram comes from.
enum class Source { Main, OtherPort, OtherAddress };

enum class Protection {
    Derived,      // derived key (or the fixed key for COMMAND 0 of generation 0)
    FixedKey,     // the fixed key whatever the packet id
    Plain,        // unencrypted flag and the session's plain tag
    PlainBadTag,  // unencrypted flag and a wrong tag
    BadTag,       // derived key, then one tag byte flipped
};

class LoopbackServer {
public:
    explicit LoopbackServer(ServerConfig cfg = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Binds and starts the thread; throws std::runtime_error when binding fails.
    void start();
    void stop();
    bool running() const { return m_running.load(); }
    uint16_t port() const { return m_port; }
    // The identifier a server on this port sends when none is configured.
    static std::string defaultUniqueIdentifier(uint16_t port);
    // The identifier the server sends, as it stands (set once bound).
    std::string uniqueIdentifier() const;
    // Script control: the identifier that later logins and
    // "servergetvariables" report.
    void setUniqueIdentifier(const std::string &uid);

    // ---- script control (session = index in order of first contact) ----
    // A forgotten session keeps its index; a later contact from its address
    // is a new session.
    size_t sessionCount() const;
    bool sessionForgotten(size_t session) const;
    bool waitForSessions(size_t n, uint32_t timeoutMs = 10000) const;
    // Sends any command text to a client (COMMAND or COMMAND_LOW).
    bool sendCommand(const std::string &text, size_t session = 0, uint8_t type = wire::kCommand);
    // Every command received from the client, parsed, in delivery order.
    std::vector<ServerCommand> commands(size_t session = 0) const;
    // Waits until the n-th (1-based) command with this name arrived.
    std::optional<ServerCommand> awaitCommand(const std::string &name, size_t session = 0,
                                              size_t n = 1, uint32_t timeoutMs = 10000) const;
    // The next answer to a return-coded command is this error instead of id=0.
    void answerNextWith(uint32_t id, const std::string &msg, const std::string &extraMsg = {},
                        std::optional<uint32_t> failedPermId = std::nullopt);
    // The next command with this name is refused with this error (with its
    // last return code, if any) and changes nothing; queued per name.
    void failNext(const std::string &commandName, uint32_t id, const std::string &msg,
                  const std::string &extraMsg = {}, std::optional<uint32_t> failedPermId = std::nullopt);
    void setAutoAnswer(bool on);
    // The next n commands with this name are taken and never answered
    // (nor acted on): a server that leaves a request hanging.
    void leaveUnanswered(const std::string &commandName, int n = 1);
    // Script calls through the live model (see LiveModel::script...): the
    // notifications go to every session concerned. `command` is a command
    // text such as "channelcreate channel_name=x"; false when refused or
    // not applicable.
    bool scriptAs(uint16_t actor, const std::string &command);
    bool scriptJoin(const FakeClientSpec &client, const Properties &extra = {});
    bool scriptLeave(uint16_t clid, int reasonId, const std::string &reasonMsg, uint32_t banTime = 0);
    bool scriptUpdateClient(uint16_t clid, const Properties &changes);
    // The clients a session sees, itself included.
    std::vector<LiveModel::VisibleClient> visibleClients(size_t session) const;
    // Ends a logged-in client's visit the server's way: its own
    // notifyclientleftview (ctid=0) with the reason (3 time-out, 5 kick, 6 ban,
    // 11 server stop; invoker fields for 5 and 6, bantime for 6), also shown to
    // the others. False when the session is not logged in.
    bool removeClient(size_t session, int reasonId, const std::string &reasonMsg,
                      uint32_t banTime = 0);
    void setFaults(const Faults &f);

    // ---- chat and offline messages (chatstore.h) ----
    void setRefuseOfflineMessages(bool on);   // messageadd answered 0xA08
    void setRefuseDatabaseFind(bool on);      // clientdbfind answered 0xA08
    uint64_t addDatabaseClient(const std::string &uid, const std::string &nickname);
    // A database entry with every field as given (the ID is assigned);
    // the client database as the server holds it (loopbackserver_clientdb.cpp).
    uint64_t addDatabaseEntry(const DatabaseClient &entry);
    std::vector<DatabaseClient> databaseClients() const;
    // A message put into a client's inbox as is (bytes unchanged); the
    // owner, when logged in, hears its new unread count.
    uint64_t scriptOfflineMessage(const std::string &toUid, const std::string &fromUid,
                                  const std::string &subject, const std::string &body,
                                  uint64_t timestamp, bool read = false);
    std::vector<StoredOfflineMessage> offlineMessages(const std::string &uid) const;
    std::string uniqueIdOf(size_t session) const;
    // A text message whose text is exactly these bytes (escaped for the
    // wire only), as from the given client; to one session.
    bool scriptRawTextMessage(size_t session, int targetMode, uint16_t fromClid, const std::string &fromName,
                              const std::string &fromUid, const std::string &msg);

    // ---- permissions (loopbackserver_permissions.cpp) ----
    // Tells one logged-in session its own permission values anew, as a
    // change of its groups would; false when the session is not logged in.
    bool setNeededPermissions(size_t session, const std::vector<std::pair<std::string, int>> &values);

    // ---- groups and permission values (loopbackserver_groups.cpp) ----
    // A value as the server's own change would set it: stored, then the
    // group list where it shows there, and the new own values to every
    // client it touches. False without groups, for an unknown target or an
    // ID the catalogue does not list (grants: the ID with the build's grant flag).
    bool setPermission(const PermTarget &target, uint32_t id, int value, bool negated = false, bool skip = false);
    bool deletePermission(const PermTarget &target, uint32_t id);
    std::optional<PermValue> permission(const PermTarget &target, uint32_t id) const;
    // The catalogue's ID of a name for this server's build; 0 when unlisted.
    uint32_t permissionId(const std::string &name) const;
    // A logged-in session's client database ID (0 when not logged in).
    uint64_t databaseIdOf(size_t session) const;
    std::vector<uint64_t> serverGroupsOf(uint64_t dbid) const;
    uint64_t channelGroupOf(uint64_t cid, uint64_t dbid) const;
    // A membership the server makes itself, told to everyone as a change.
    bool addServerGroupMember(uint64_t sgid, uint64_t dbid);
    // (id, name, type) of every group of the kind.
    std::vector<std::tuple<uint64_t, std::string, int>> groupList(GroupKind kind) const;
    // The own values the server last told the session (ID -> value).
    std::map<uint32_t, int> toldPermissions(size_t session) const;
    // The n-th group permission addition or removal from now on (1: the
    // next one) is carried out at once, but its answer is kept until the
    // test releases it, so a client can be caught waiting; 0 disarms.
    void holdGroupPermissionAnswer(int n);
    // Sends the kept answer; false when none is kept.
    bool releaseHeldAnswer();
    bool answerHeld() const;
    // Every group permission removal is refused with this error and removes
    // nothing (0: removals are carried out again).
    void setRefuseGroupPermissionRemoval(uint32_t error);
    // A value under an ID the catalogue does not list, put into a group as
    // a faulty server would; listed with the group's values. False for an
    // unknown group.
    bool setUnlistedGroupPermission(GroupKind kind, uint64_t group, uint32_t id, int value);

    // ---- channel administration (loopbackserver_channeladmin.cpp) ----
    // The session's rights (catalogue name -> value), told to it as its own
    // permission values. From then on its channel commands are checked
    // against them: a missing right is refused with 0xA08 and the right's
    // catalogue ID as failed_permid, and nothing changes. A session without
    // a table is not checked. False when the session is not logged in.
    bool setRights(size_t session, const std::vector<std::pair<std::string, int>> &rights);
    // The server's clock of channel delete delays: moves it on by n seconds
    // and deletes every empty temporary channel whose delay has run out.
    // The times of bans, privilege keys, complaints and temporary passwords
    // move on with it (serverSeconds), so their expiry needs no real wait.
    void advanceSeconds(uint64_t n);
    // The right "channeladdperm" needs of a checked session ("" = none).
    void setChannelPermissionRight(const std::string &name);
    // Stored channel permissions of a channel: catalogue ID -> value.
    std::map<uint32_t, int> channelPermissions(uint64_t cid) const;

    // ---- bans (banstore.h) ----
    std::vector<BanRule> bans() const;
    // ---- privilege keys (tokenstore.h) ----
    std::vector<PrivilegeKey> privilegeKeys() const;
    std::vector<TemporaryPassword> temporaryPasswords() const;
    // ---- virtual-server log (loopbackserver_serverlog.cpp) ----
    // The log's lines, oldest first; "logview" sends pages of it newest first.
    void setServerLog(std::vector<std::string> lines);
    // Every "logview" is refused with this error (0x0a08, 0x0501); 0 answers.
    void setServerLogError(uint32_t error);
    // ---- complaints (banstore.h) ----
    void addComplaint(const Complaint &complaint);
    std::vector<Complaint> complaints() const;

    // ---- whispers (loopbackserver_whisper.cpp) ----
    // Every VOICE_WHISPER a session sent, as the server parsed it.
    struct WhisperRecord {
        uint64_t timeMs = 0;
        bool group = false;
        uint8_t groupType = 0, groupMode = 0;
        uint64_t groupTarget = 0;
        std::vector<uint64_t> channels;     // list whisper
        std::vector<uint16_t> clients;      // list whisper
        std::vector<uint16_t> reached;      // client ids it reached, fakes included, ascending
        uint32_t error = 0;                 // 0x070b/0x070c when refused, else 0
    };
    std::vector<WhisperRecord> whispers(size_t session) const;
    // Voice to one session as if client `talker` spoke it (a stand-in
    // member the session may not even see): `voice` is the voice id (2
    // bytes), the codec, the count byte when `countByte`, then the data.
    bool scriptVoice(size_t session, uint16_t talker, const wire::Bytes &voice, bool whisper,
                     bool countByte = false);
    // Every "clientgetids" is refused with this error (0x0a08, 0x0501, any
    // other) instead of answered; 0 answers again.
    void setClientIdsError(uint32_t error);

    // ---- hand-made datagrams ----
    // A server packet with the session's next packet id of that type (or the
    // given one) and the chosen protection; sent as-is, without resending.
    bool sendPacket(uint8_t typeByte, const wire::Bytes &payload, size_t session = 0,
                    Protection prot = Protection::Derived, std::optional<uint16_t> packetId = {},
                    std::optional<uint32_t> generation = {}, Source src = Source::Main);
    bool sendRaw(const wire::Bytes &datagram, size_t session = 0, Source src = Source::Main);
    // The packet id the next packet of this type gets (without using it), so a
    // packet the client must drop can borrow it without leaving a gap.
    uint16_t peekPacketId(uint8_t type, size_t session = 0) const;
    // A server ping (the client answers with a pong).
    bool sendPing(size_t session = 0);

    // ---- observation ----
    std::vector<DatagramRecord> records() const;
    // Datagrams that reached the server's sockets so far (before fault injection).
    uint64_t datagramsArrived() const { return m_arrived.load(); }
    // Datagrams the server handed to its sockets (those a fault dropped are not counted).
    uint64_t datagramsSent() const { return m_sentOut.load(); }
    size_t countSent(uint8_t type, size_t session = 0) const;     // to the client
    size_t countReceived(uint8_t type, size_t session = 0) const; // from the client (opened)
    int lastClientInitStep(size_t session = 0) const;             // -1 before any
    uint32_t clientVersion(size_t session = 0) const;
    bool cryptoReady(size_t session = 0) const;
    uint16_t clientId(size_t session = 0) const;
    std::string serverPublicKey() const;
    // Waits for any condition on the server's state; the predicate runs under
    // the server's lock with no arguments.
    bool waitUntil(const std::function<bool()> &pred, uint32_t timeoutMs = 10000) const;
    // Session keys, for tests that check the wire by hand.
    std::optional<wire::Seed> seed(size_t session = 0) const;
    std::vector<std::string> log() const;
    // The shared model: channels in list order, a session's channel and subscriptions.
    std::vector<ChannelSpec> channels() const;
    uint64_t channelOf(size_t session) const;
    std::set<uint64_t> subscriptions(size_t session) const;

private:
    struct Session;
    struct Held;

    void run();
    std::vector<Held> takeHeld(const std::function<bool(const Held &)> &due);
    size_t countRecords(Direction dir, uint8_t type, size_t session) const;
    void onDatagram(int sock, uint16_t localPort, const sockaddr_in &from, wire::Bytes data);
    void process(Session &s, wire::Bytes data, uint16_t localPort);
    void handleInit(Session &s, const wire::Bytes &data);
    void handleCommandPacket(Session &s, uint8_t type, uint16_t pid, uint32_t gen,
                             wire::Bytes packet);
    void deliverCommand(Session &s, std::string text);
    void onCommand(Session &s, const ServerCommand &cmd);
    void announceDeletedAvatars(Session &s, const ServerCommand &cmd);
    // The read-only requests about the server and connections; true when handled.
    bool answerQuery(Session &s, const ServerCommand &cmd);
    void startCrypto(Session &s);
    void answer(Session &s, const ServerCommand &cmd, const std::optional<Refusal> &refusal);
    void deliver(const std::vector<Outgoing> &out);
    void syncLogins();
    void relayVoice(Session &from, uint8_t type, const wire::Bytes &packet);
    void sendLogin(Session &s);
    void queueCommand(Session &s, const std::string &text, uint8_t type);
    void sendAnswer(Session &s, uint8_t type, uint16_t pid);
    wire::Bytes protect(Session &s, uint8_t typeByte, uint16_t pid, uint32_t gen,
                        const wire::Bytes &payload, Protection prot);
    void nextOutId(Session &s, uint8_t type, uint16_t &pid, uint32_t &gen);
    uint32_t incomingGeneration(Session &s, uint8_t type, uint16_t pid);
    void transmit(Session &s, wire::Bytes datagram, const wire::Bytes &plain, Source src,
                  bool faults = true);
    void sendNow(const sockaddr_in &to, const wire::Bytes &datagram, Source src);
    void timers();
    bool chance(double p);
    uint64_t now() const;
    void note(const std::string &line);
    Session *sessionAt(size_t i) const;
    Session &sessionFor(const sockaddr_in &from);
    void forgetSilentSessions();
    void forgetSession(Session &s, const std::string &why);

    ServerConfig m_cfg;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::vector<DatagramRecord> m_records;
    std::vector<std::string> m_log;
    std::vector<Held> m_held;
    std::mt19937_64 m_rng;
    std::map<std::pair<int, unsigned>, unsigned> m_dropsInARow;
    std::optional<Refusal> m_nextError;
    std::map<std::string, std::deque<Refusal>> m_failNext;
    std::map<std::string, int> m_unanswered;
    std::unique_ptr<LiveModel> m_model;
    std::unique_ptr<ChatStore> m_chat;
    bool handleChat(Session &s, const ServerCommand &cmd);
    // "banadd", "banlist", "bandel" (loopbackserver_bans.cpp); true when handled.
    bool handleBans(Session &s, size_t session, const ServerCommand &cmd);
    // 0x0d01 for a login that a rule in force matches (its count goes up).
    std::optional<Refusal> banRefusal(const std::string &omega, const std::string &nickname);
    std::shared_ptr<BanStore> m_bans;  // made on the first ban command
    // "clientsetserverquerylogin" (loopbackserver_querylogin.cpp); true when handled.
    bool handleServerQueryLogin(Session &s, const ServerCommand &cmd);
    std::shared_ptr<std::set<std::string>> m_queryLogins;  // login names given out
    // "verifyserverpassword", "verifychannelpassword" (loopbackserver_passwords.cpp).
    bool handlePasswordChecks(Session &s, const ServerCommand &cmd);
    // "clientdblist", "clientdbdelete", "clientgetnamefromdbid" (loopbackserver_clientdb.cpp).
    bool handleClientDatabase(Session &s, size_t session, const ServerCommand &cmd);
    // "logview" (loopbackserver_serverlog.cpp); true when handled.
    bool handleServerLog(Session &s, const ServerCommand &cmd);
    struct ServerLogState;
    std::shared_ptr<ServerLogState> m_serverLog;  // made on first use
    // "tokenadd", "tokenlist", "tokendelete" (loopbackserver_tokens.cpp).
    bool handleTokens(Session &s, size_t session, const ServerCommand &cmd);
    // Puts the session's client into the group a used key grants, told as
    // the member commands tell it (loopbackserver_groups.cpp); a refusal
    // when the key's group or channel is gone, nothing changed then.
    std::optional<Refusal> joinByKey(size_t session, const PrivilegeKey &key);
    std::shared_ptr<TokenStore> m_tokens;  // made on the first key command
    // "servertemppasswordadd", "…list", "…del" (loopbackserver_temppasswords.cpp).
    bool handleTempPasswords(Session &s, size_t session, const ServerCommand &cmd);
    // A clientinit that gives an unexpired temporary password is rewritten
    // to carry the server password and the password's target channel.
    void applyTemporaryPassword(ServerCommand &clientinit) const;
    std::shared_ptr<TemporaryPasswordStore> m_tempPasswords;  // made on the first command
    // Seconds since 1970 as the server's administration sees them: the
    // configured wall clock plus everything advanceSeconds added.
    uint64_t serverSeconds() const { return wallSeconds(m_cfg) + m_secondsAdvanced.load(); }
    std::atomic<uint64_t> m_secondsAdvanced{0};
    // complaints and "banclient cldbid=" (loopbackserver_complaints.cpp).
    bool handleComplaints(Session &s, size_t session, const ServerCommand &cmd);
    std::shared_ptr<std::vector<Complaint>> m_complaints;
    // "clientgetids" (loopbackserver_clientids.cpp); true when handled.
    bool handleClientIds(Session &s, const ServerCommand &cmd);
    std::atomic<uint32_t> m_clientIdsError{0};
    // "clientgetuidfromclid" (loopbackserver_whisper.cpp); true when handled.
    bool handleUidFromClid(Session &s, const ServerCommand &cmd);
    // The sessions a whisper from `from` reaches; empty after a refusal,
    // which it answers itself (loopbackserver_whisper.cpp).
    std::set<size_t> routeWhisper(Session &from, size_t fromIndex, uint16_t fromClid,
                                  WhisperRecord rec);
    // A VOICE packet of the session ends its whisper transmission.
    void noteTalking(size_t fromIndex);
    struct WhisperState;
    std::shared_ptr<WhisperState> m_whisper;
    // Rights, defaults, descriptions, full channels, delete delays and
    // channel permissions (loopbackserver_channeladmin.cpp); true when handled.
    bool handleChannelAdmin(Session &s, size_t session, const ServerCommand &cmd);
    // Starts the delete delay of temporary channels that became empty.
    void noteChannelOccupancy();
    struct ChannelAdmin;
    std::shared_ptr<ChannelAdmin> m_channelAdmin;
    // "permissionlist" (loopbackserver_permissions.cpp); true when handled.
    bool handlePermissions(Session &s, const ServerCommand &cmd);
    // Group, member and permission-value commands and "clientgetdbidfromuid"
    // (loopbackserver_groups.cpp); true when handled.
    bool handleGroups(Session &s, size_t session, const ServerCommand &cmd);
    // The group lists and own values a client gets after its login.
    void sendGroupsAfterLogin(Session &s, size_t session);
    std::vector<size_t> loggedInSessions() const;
    // Tells every client what changed of its groups and own values.
    void reconcileGroups();
    // The values a session's requests are checked against: its setRights
    // table, else (with groups) what its memberships give; none: unchecked.
    std::optional<std::map<std::string, int>> rightsOf(size_t session) const;
    // What a session's memberships give it, by name (none without groups).
    std::optional<std::map<std::string, int>> groupRights(size_t session) const;
    // The stored channel permissions (ID -> value) of a channel.
    std::map<uint32_t, int> &channelPermissionStore(uint64_t cid);
    // The same without making one: null while the channel has none.
    const std::map<uint32_t, int> *channelPermissionsIf(uint64_t cid) const;
    // The groups of a fresh server, the defaults in "initserver" and the
    // group properties of clients coming onto the server.
    void setUpGroups(ModelSetup &setup);
    // The grant flag this server's build numbers grants with
    // (loopbackserver_permissions.cpp).
    uint32_t grantFlagForBuild() const;
    struct GroupState;
    std::shared_ptr<GroupState> m_groups;
    // The catalogue's ID of a name for this server's build; 0 when unlisted.
    uint32_t permissionIdOf(const std::string &name) const;
    // "notifyclientneededpermissions" of these values ("" when none listed).
    std::string neededPermissionsText(const std::vector<std::pair<std::string, int>> &values) const;
    std::unique_ptr<wire::ServerKey> m_key;

    int m_sock = -1, m_sockOtherPort = -1, m_sockOtherAddr = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_arrived{0};
    std::atomic<uint64_t> m_sentOut{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    uint64_t m_startMs = 0;
};

} // namespace vmx::loopback
