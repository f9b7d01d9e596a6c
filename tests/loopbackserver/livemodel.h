// The loopback server's view of its virtual server: channels, clients, the
// subscriptions of every connected client and the login rules. It turns a
// client's command into the notifications each connected client must get,
// so that every client's picture of the server stays one the client's model
// accepts: a client only hears of clients it can see, channel lists come
// parents first with orders that name siblings already sent, and a refused
// request changes nothing.
//
// It knows nothing of sockets: sessions are the server's session numbers.
// Not thread-safe; the server calls it under its own lock.
#pragma once

#include "servercommand.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vmx::loopback {

using Properties = std::vector<std::pair<std::string, std::string>>; // key, unescaped value

struct ChannelSpec {
    uint64_t cid = 0;
    uint64_t cpid = 0; // 0 = top level
    std::string name;
    bool isDefault = false;
    int codec = 4;
    int codecQuality = 6;
    bool unencryptedVoice = true;
    int neededTalkPower = 0;
    // channel_order: the sibling it follows. In the configured tree a value
    // that names no earlier sibling keeps the configured order.
    uint64_t order = 0;
    bool permanent = true;     // a default channel must be permanent
    std::string password{};    // plain; not empty: joining needs it
    Properties properties{};   // further channel properties, sent as given
};

// Another client that is already on the server when someone logs in.
struct FakeClientSpec {
    uint16_t clid = 0;
    uint64_t cid = 0;
    std::string nickname;
};

enum class NicknameClash { Refuse, Rename };

// Checks of "clientinit", in the order they run; each refusal is the error
// answer a real server gives, without return code, instead of "initserver".
struct LoginRules {
    // Plain text; the client must send its SHA-1 in base64. 0x0404.
    std::optional<std::string> serverPassword;
    // Leading zero bits of SHA-1(omega text + decimal client_key_offset).
    // 0x0207 with the needed level as extra_msg.
    int minSecurityLevel = 0;
    // Build number in client_version ("x.y.z [Build: N]"); none counts as 0. 0x020a.
    uint64_t minClientBuild = 0;
    // A nickname another client holds: 0x0201, or the next free "name1", "name2"...
    NicknameClash nicknameClash = NicknameClash::Refuse;
    // A default channel path that names no channel: 0x0300, or the server's default.
    bool refuseUnknownDefaultChannel = false;
    // A default channel with a password the client did not give: 0x030d.
    bool checkDefaultChannelPassword = true;
    // Default channels that count as full at login: 0x0309 (0x030a for a
    // full family), unless it is the server's default channel.
    std::set<uint64_t> fullChannels;
    bool fullFamily = false;
    // Every channel is subscribed at login (else only the client's own).
    bool subscribeAll = true;
};

struct Refusal {
    uint32_t id = 0;
    std::string msg;
    std::string extra;
    std::optional<uint32_t> failedPermId;
};

struct Outgoing {
    size_t session = 0;
    std::string text;
};

struct ModelSetup {
    std::vector<ChannelSpec> channels; // empty: a small default tree
    std::vector<FakeClientSpec> otherClients;
    uint16_t firstClientId = 2;
    LoginRules rules;
    Properties serverProperties;       // virtual-server keys of "initserver", in order
    uint16_t protocolVersion = 6;
    int channelListPackets = 2;
    int ownEnterReason = 2;  // of the own client's enter view at login
    // Further properties of a client as it comes onto the server (a login,
    // a fake client, a scripted join): uid, nickname, channel, connected.
    std::function<Properties(const std::string &, const std::string &, uint64_t, bool)> memberProperties;
};

class LiveModel {
public:
    explicit LiveModel(ModelSetup setup);

    struct Login {
        std::optional<Refusal> refusal;
        uint16_t clid = 0;
        std::string nickname;
        std::vector<std::string> toNewcomer; // initserver ... channellistfinished
        std::vector<Outgoing> toOthers;
    };
    // "clientinit" of a session; omega is the client's public key text.
    Login login(size_t session, const ServerCommand &clientinit, const std::string &omega);

    struct Answer {
        bool known = false; // a command the model handles
        std::optional<Refusal> refusal;
        std::vector<Outgoing> out;
    };
    Answer apply(size_t session, const ServerCommand &cmd);

    // The client leaves the server: its own leave (ctid=0) to it and to every
    // client that sees it. Reason 5 and 6 carry the invoker, 6 the ban time.
    std::vector<Outgoing> leave(size_t session, int reasonId, const std::string &reasonMsg,
                                uint32_t banTime = 0);

    // ---- script calls: changes made on the server's side ----
    // A command as if client `actor` had sent it (0: the server itself,
    // named "Server"), checked by the same rules as a client's request. A
    // fake client or the server may act; clientmove may name any client.
    Answer script(uint16_t actor, const ServerCommand &cmd);
    // Another client joins (reason 0) into f.cid with these extra
    // properties; empty out when the id or channel is taken or unknown.
    std::vector<Outgoing> scriptJoin(const FakeClientSpec &f, const Properties &extra = {});
    // A fake client leaves: reason 8 left, 3 time-out, 5 kicked, 6 banned
    // (5 and 6 by the server).
    std::vector<Outgoing> scriptLeave(uint16_t clid, int reasonId, const std::string &reasonMsg,
                                      uint32_t banTime = 0);
    // Any properties of any client, told to everyone who sees it.
    std::vector<Outgoing> scriptUpdateClient(uint16_t clid, const Properties &changes);

    // ---- queries ----
    struct VisibleClient {
        uint16_t clid = 0;
        uint64_t channel = 0;
        std::string nickname;
        int talkPower = 0;
        bool talker = false;
    };
    bool hasClient(uint16_t clid) const;
    // The clients the session sees, itself included, by client id.
    std::vector<VisibleClient> visibleClients(size_t session) const;
    bool loggedIn(size_t session) const;
    uint16_t clientId(size_t session) const;
    uint64_t channelOf(size_t session) const;
    std::string nickname(size_t session) const;
    std::optional<size_t> sessionOf(uint16_t clid) const;
    std::set<uint64_t> subscriptions(size_t session) const;
    // Channels in list order (parents first, siblings in order) with their
    // current properties; order is the sibling each follows.
    std::vector<ChannelSpec> channels() const;
    std::string uniqueId(size_t session) const;
    // Every client on the server, fakes included, in join order.
    struct Known {
        uint16_t clid = 0;
        std::string uid;
        std::string nickname;
        std::optional<size_t> session;
        uint64_t channel = 0;
    };
    std::vector<Known> knownClients() const;
    // Sets a client property without telling anyone (the caller sends the
    // notification that goes with it); false for an unknown client.
    bool setClientProperty(uint16_t clid, const std::string &key, const std::string &value);
    // The sessions that see this client, its own included.
    std::vector<size_t> sessionsSeeing(uint16_t clid) const;
    // The virtual server's properties as they stand, edits included.
    const Properties &serverProperties() const { return m_setup.serverProperties; }
    // Replaces a property in place, or adds it at the end.
    void setServerProperty(const std::string &key, const std::string &value);
    uint64_t defaultChannel() const;
    // The channel's password as clients send it (hashed); empty without one
    // or for an unknown channel.
    std::string channelPasswordWire(uint64_t cid) const;
    // Clients in the channel itself (fakes included), sub-channels not counted.
    size_t clientsIn(uint64_t cid) const;
    // Whisper receivers, the talker never among them, ascending client ids
    // (livemodel_whisper.cpp; the rule is the server's, loopbackserver.h).
    std::vector<uint16_t> listWhisperTargets(uint16_t talker, const std::vector<uint64_t> &channels,
                                             const std::vector<uint16_t> &clients) const;
    std::vector<uint16_t> groupWhisperTargets(uint16_t talker, uint8_t type, uint8_t mode,
                                              uint64_t targetId) const;

    // Helpers shared with the tests.
    static int securityLevel(const std::string &omega, uint64_t keyOffset);
    static std::string passwordWire(const std::string &plain); // base64(SHA-1), "" for ""

private:
    struct Channel {
        uint64_t cid = 0, cpid = 0;
        Properties props;
        std::string passwordWire;
    };
    struct Member {
        uint16_t clid = 0;
        uint64_t channel = 0;
        std::optional<size_t> session;
        std::string uid;
        Properties props; // client properties as the others see them
        std::set<uint64_t> subscribed;
    };

    Member *bySession(size_t session);
    const Member *bySession(size_t session) const;
    Member *byClid(uint16_t clid);
    Channel *channel(uint64_t cid);
    const Channel *channel(uint64_t cid) const;
    uint64_t orderOf(uint64_t cid) const;
    bool isDescendant(uint64_t cid, uint64_t ofCid) const;
    std::vector<uint64_t> treeOrder() const;
    std::vector<uint64_t> subtree(uint64_t cid) const; // children first, cid last
    bool nameTaken(uint64_t parent, const std::string &name, uint64_t except) const;
    void insertChild(uint64_t parent, uint64_t cid, std::optional<uint64_t> after);
    void removeChild(uint64_t parent, uint64_t cid);
    static bool sees(const Member &viewer, const Member &m);
    std::string enterRecord(const Member &m) const;
    void addInvoker(CommandText &t, const Member &invoker) const;
    // Moves a member and tells every session what it now sees of it.
    void move(Member &m, uint64_t to, int reasonId, const Member *invoker,
              const std::string &reasonMsg, std::vector<Outgoing> &out);
    // The clients of a channel the viewer has just come to see (reason 2).
    void subscriptionView(const Member &viewer, uint64_t cid, std::vector<Outgoing> &out) const;
    std::vector<std::string> channelListCommands(const Member &viewer) const;
    std::optional<uint64_t> resolvePath(const std::string &path) const;

    Answer clientMove(Member &me, const ServerCommand &cmd);
    Answer textMessage(Member &me, const ServerCommand &cmd);
    Answer clientPoke(Member &me, const ServerCommand &cmd);
    Answer clientUpdate(Member &me, const ServerCommand &cmd);
    Answer clientKick(Member &me, const ServerCommand &cmd);
    Answer channelCreate(Member &me, const ServerCommand &cmd);
    Answer channelEdit(Member &me, const ServerCommand &cmd);
    Answer channelMove(Member &me, const ServerCommand &cmd);
    Answer channelDelete(Member &me, const ServerCommand &cmd);
    Answer subscribe(Member &me, std::vector<uint64_t> cids, bool on);
    Answer serverEdit(Member &me, const ServerCommand &cmd);

    ModelSetup m_setup;
    std::vector<Channel> m_channels;
    std::map<uint64_t, std::vector<uint64_t>> m_children; // parent -> children in order
    std::vector<Member> m_members;                         // fakes and logged-in sessions
    std::string m_serverPasswordWire;                      // "" = none
};

} // namespace vmx::loopback
