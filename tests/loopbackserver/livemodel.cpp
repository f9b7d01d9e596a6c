/*
 * Keeps the loopback server's channel tree, its clients and its server properties, and turns
 * requests into changes to that state plus the command lines for each session. Login runs its
 * checks, then adds a member and builds both the newcomer's opening commands and the news for the
 * others. Later requests enter through apply, or through script for clients without a session, and
 * share handlers that check a request before they touch the state. Who hears about a client
 * follows from the subscriptions, tested in sees. Channels live in m_channels but their order
 * among siblings only in m_children, so the two have to change together.
 */
#include "livemodel.h"

#include "serverwire.h"

#include <algorithm>
#include <functional>

namespace vmx::loopback {

namespace {
// Error answers of the server, with the texts of the error table.
const Refusal kInvalidClient{0x0200, "invalid clientID", {}, {}};
const Refusal kNicknameInUse{0x0201, "nickname is already in use", {}, {}};
const Refusal kIdentity{0x0207, "could not validate client identity", {}, {}};
const Refusal kOutdated{0x020a, "client version outdated, please update", {}, {}};
const Refusal kInvalidChannel{0x0300, "invalid channelID", {}, {}};
const Refusal kAlreadyMember{0x0302, "already member of channel", {}, {}};
const Refusal kChannelNameInUse{0x0303, "channel name is already in use", {}, {}};
const Refusal kChannelNotEmpty{0x0304, "channel not empty", {}, {}};
const Refusal kChannelFull{0x0309, "channel maxclient reached", {}, {}};
const Refusal kChannelFamilyFull{0x030a, "channel maxfamily reached", {}, {}};
const Refusal kDeleteDefault{0x0305, "can not delete default channel", {}, {}};
const Refusal kDefaultPermanent{0x0306, "default channel requires permanent", {}, {}};
const Refusal kChannelFlags{0x0307, "invalid channel flags", {}, {}};
const Refusal kPermanentChild{0x0308, "permanent channel can not be child of non permanent channel", {}, {}};
const Refusal kChannelOrder{0x030b, "invalid channel order", {}, {}};
const Refusal kChannelPassword{0x030d, "invalid channel password", {}, {}};
const Refusal kInvalidServer{0x0400, "invalid serverID", {}, {}};
const Refusal kServerPassword{0x0404, "invalid server password", {}, {}};
const Refusal kInvalidParameter{0x0602, "invalid parameter", {}, {}};

// Client keys a client may not set for the others to see: login-only values,
// secrets, and keys the client's model refuses in an update.
const std::set<std::string> kPrivateClientKeys = {
    "return_code", "hwid", "client_default_channel", "client_default_channel_password",
    "client_server_password", "client_key_offset", "client_type", "client_unique_identifier",
    "client_last_var_request", "client_version_sign", "client_security_hash",
    "client_default_token", "client_login_name", "client_login_password"};

// Channel keys that the server keeps apart from the properties it sends.
const std::set<std::string> kChannelRequestKeys = {"return_code", "cid", "cpid", "channel_order",
                                                   "channel_password"};

// An absent key gives nullopt, which is not the same as a key that holds an empty value.
// clientUpdate relies on the difference: setting an absent key to "" counts as a change there.
std::optional<std::string> getProp(const Properties &p, const std::string &key)
{
    for (const auto &[k, v] : p)
        if (k == key)
            return v;
    return std::nullopt;
}

// Overwrites the value in place or appends the key. The order of the list is the order in which
// the properties are sent, so a changed value keeps its position, and a key added through here is
// not sent twice.
void setProp(Properties &p, const std::string &key, const std::string &value)
{
    for (auto &[k, v] : p)
        if (k == key) {
            v = value;
            return;
        }
    p.emplace_back(key, value);
}

// An absent key, an empty value and exactly "0" are false; any other text is true, even "00".
bool flag(const Properties &p, const std::string &key)
{
    auto v = getProp(p, key);
    return v && !v->empty() && *v != "0";
}

std::optional<uint64_t> toNumber(const std::optional<std::string> &v)
{
    // Only plain decimal digits pass, so a sign, a space or a missing value gives nullopt instead
    // of an exception. The largest number of 19 digits still fits into 64 bits; 20 digits could
    // overflow and make stoull throw.
    if (!v || v->empty() || v->size() > 19 || v->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(*v);
}

// A missing or malformed value looks the same as 0 here. Where the two mean different things, as
// with channel_order, the callers use toNumber directly.
uint64_t numberOr0(const ServerCommand &cmd, const char *key, size_t r = 0)
{
    return toNumber(cmd.get(key, r)).value_or(0);
}

// Every parameter of every record except the keys given, in wire order.
Properties paramsOf(const ServerCommand &cmd, const std::set<std::string> &skip)
{
    // The records are flattened into one list, and a key that comes again replaces the earlier
    // value: "a=1 b=2|a=3" gives a=3, b=2. A key without a value becomes an empty string.
    Properties out;
    for (const ServerCommand::Record &r : cmd.records)
        for (const ServerCommand::Param &p : r)
            if (!skip.count(p.key))
                setProp(out, p.key, p.value.value_or(""));
    return out;
}

std::string sha1Base64(const std::string &text)
{
    // The digest of 20 bytes gives a text of 28 characters.
    auto d = wire::sha1(wire::ByteView(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    return wire::base64(d);
}

// client_version "x.y.z [Build: N]" -> N.
std::optional<uint64_t> buildOf(const std::string &version)
{
    size_t at = version.find("[Build: ");
    if (at == std::string::npos)
        return std::nullopt;
    // The marker is 8 characters long, so b is the first digit. In "1.2.3 [Build: 450]" the marker
    // is found at 6, b is 14, the loop stops with e at 17, and the result is 450. The limit of 19
    // digits keeps stoull from overflowing.
    size_t b = at + 8, e = b;
    while (e < version.size() && e - b < 19 && version[e] >= '0' && version[e] <= '9')
        ++e;
    if (e == b)
        return std::nullopt;
    return std::stoull(version.substr(b, e - b));
}
} // namespace

// Counts the zero bits at the start of the digest over the identity text and the key offset. A
// digest that begins 00 00 04 has two zero bytes (16) and two zero bits below the set bit of 0x04,
// which makes level 18.
int LiveModel::securityLevel(const std::string &omega, uint64_t keyOffset)
{
    // The offset is appended as decimal text, not as bytes: "AB" with offset 12 hashes "AB12".
    // login passes the offset the client sent, so both ends have to build the same text to reach
    // the same level.
    std::string text = omega + std::to_string(keyOffset);
    auto d = wire::sha1(wire::ByteView(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    int level = 0;
    for (uint8_t byte : d) {
        if (byte == 0) {
            level += 8;
            continue;
        }
        // The client counts the first non-zero byte's zero bits from bit 0
        // upwards (a byte 0x80 adds 7, 0x01 adds 0); a server counting from
        // the top would refuse identities the client has improved enough.
        for (int bit = 0; bit < 8 && !(byte & (1 << bit)); ++bit)
            ++level;
        // Only the first non-zero byte counts; zero bits after it say nothing about the level.
        break;
    }
    return level;
}

std::string LiveModel::passwordWire(const std::string &plain)
{
    // An empty password stays empty instead of being hashed, because the checks in login and
    // clientMove read an empty wire form as "no password set".
    return plain.empty() ? std::string() : sha1Base64(plain);
}

LiveModel::LiveModel(ModelSetup setup) : m_setup(std::move(setup))
{
    // Without configured channels a small tree is made: 1 and 2 at the top, 2 sorted after 1, and
    // 3 inside 2. treeOrder then gives 1, 2, 3.
    if (m_setup.channels.empty()) {
        ChannelSpec def;
        def.cid = 1;
        def.name = "Default Channel";
        def.isDefault = true;
        ChannelSpec lobby;
        lobby.cid = 2;
        lobby.name = "Lobby";
        lobby.order = 1;
        ChannelSpec side;
        side.cid = 3;
        side.cpid = 2;
        side.name = "Side Room";
        m_setup.channels = {def, lobby, side};
    }
    for (const ChannelSpec &c : m_setup.channels) {
        Channel ch;
        ch.cid = c.cid;
        ch.cpid = c.cpid;
        ch.props = {{"channel_name", c.name},
                    {"channel_flag_default", c.isDefault ? "1" : "0"},
                    {"channel_flag_permanent", c.permanent ? "1" : "0"},
                    {"channel_flag_password", c.password.empty() ? "0" : "1"},
                    {"channel_codec", std::to_string(c.codec)},
                    {"channel_codec_quality", std::to_string(c.codecQuality)},
                    {"channel_codec_is_unencrypted", c.unencryptedVoice ? "1" : "0"},
                    {"channel_needed_talk_power", std::to_string(c.neededTalkPower)}};
        // The properties given in the setup are applied last, so they replace the derived values
        // above. The password that is checked comes from the password field alone.
        for (const auto &[k, v] : c.properties)
            setProp(ch.props, k, v);
        ch.passwordWire = passwordWire(c.password);
        m_channels.push_back(std::move(ch));
        // A channel goes behind the sibling named by its order only if that sibling was already
        // listed; otherwise it is appended. Order 0 also appends here, whereas insertChild takes 0
        // as the first place, so the setup's own sequence counts.
        auto &sib = m_children[c.cpid];
        if (c.order != 0 && std::count(sib.begin(), sib.end(), c.order))
            insertChild(c.cpid, c.cid, c.order);
        else
            sib.push_back(c.cid);
    }
    for (const FakeClientSpec &f : m_setup.otherClients) {
        Member m;
        m.clid = f.clid;
        m.channel = f.cid;
        // The unique ID is derived from the client ID alone, so the same fake client gets the same
        // identity in each run, and again when scriptJoin brings it back.
        m.uid = sha1Base64("fake client " + std::to_string(f.clid));
        m.props = {{"client_nickname", f.nickname}, {"client_type", "0"},
                   {"client_input_hardware", "1"}, {"client_output_hardware", "1"}};
        // The callback's values are applied after the basic ones and win over them. Its last
        // argument is false for fake clients and true for the client that logs in.
        if (m_setup.memberProperties)
            for (const auto &[k, v] : m_setup.memberProperties(m.uid, f.nickname, m.channel, false))
                setProp(m.props, k, v);
        m_members.push_back(std::move(m));
    }
    // Without a password in the rules the wire form stays empty, and login skips the check.
    if (m_setup.rules.serverPassword)
        m_serverPasswordWire = passwordWire(*m_setup.rules.serverPassword);
}

// ---------------------------------------------------------------- lookups

LiveModel::Member *LiveModel::bySession(size_t session)
{
    // A member without a session holds an empty optional, which equals no number, so fake clients
    // are not found here. The pointer goes into m_members and is good only until a member is added
    // or removed.
    for (Member &m : m_members)
        if (m.session == session)
            return &m;
    return nullptr;
}

const LiveModel::Member *LiveModel::bySession(size_t session) const
{
    // Shares the search of the non-const overload, which changes nothing itself; the result is
    // const again for the caller.
    return const_cast<LiveModel *>(this)->bySession(session);
}

LiveModel::Member *LiveModel::byClid(uint16_t clid)
{
    for (Member &m : m_members)
        if (m.clid == clid)
            return &m;
    return nullptr;
}

LiveModel::Channel *LiveModel::channel(uint64_t cid)
{
    for (Channel &c : m_channels)
        if (c.cid == cid)
            return &c;
    return nullptr;
}

const LiveModel::Channel *LiveModel::channel(uint64_t cid) const
{
    return const_cast<LiveModel *>(this)->channel(cid);
}

// The order of a channel is the ID of the sibling before it, read from m_children instead of being
// stored. With siblings 4, 7, 9 the order of 9 is 7 and that of 4 is 0. An unknown channel also
// gives 0.
uint64_t LiveModel::orderOf(uint64_t cid) const
{
    const Channel *c = channel(cid);
    if (!c)
        return 0;
    auto it = m_children.find(c->cpid);
    if (it == m_children.end())
        return 0;
    auto pos = std::find(it->second.begin(), it->second.end(), cid);
    return pos == it->second.begin() || pos == it->second.end() ? 0 : *(pos - 1);
}

bool LiveModel::isDescendant(uint64_t cid, uint64_t ofCid) const
{
    // Climbs from cid through the parents until no channel is found, and counts a channel as its
    // own descendant. channelMove needs both: moving a channel into itself or below itself would
    // make a ring, and this loop would not end on one.
    for (const Channel *c = channel(cid); c; c = channel(c->cpid))
        if (c->cid == ofCid)
            return true;
    return false;
}

// Lists a parent before its children and siblings in their order, beginning with the children of
// 0, the top level. channelListCommands and channels() build their output in this sequence.
std::vector<uint64_t> LiveModel::treeOrder() const
{
    std::vector<uint64_t> out;
    std::function<void(uint64_t)> walk = [&](uint64_t parent) {
        auto it = m_children.find(parent);
        if (it == m_children.end())
            return;
        for (uint64_t c : it->second) {
            out.push_back(c);
            walk(c);
        }
    };
    walk(0);
    return out;
}

// Lists the children before their parent and cid itself last, the reverse of treeOrder.
// channelDelete works through the list in this order, so a channel is removed only after
// everything inside it.
std::vector<uint64_t> LiveModel::subtree(uint64_t cid) const
{
    std::vector<uint64_t> out;
    std::function<void(uint64_t)> walk = [&](uint64_t c) {
        auto it = m_children.find(c);
        if (it != m_children.end())
            for (uint64_t k : it->second)
                walk(k);
        out.push_back(c);
    };
    walk(cid);
    return out;
}

// Compares siblings only; the same name may occur under another parent. An edit or a move passes
// its own channel as except so that it does not clash with itself, and a create passes 0.
// resolvePath depends on names being distinct within one level.
bool LiveModel::nameTaken(uint64_t parent, const std::string &name, uint64_t except) const
{
    auto it = m_children.find(parent);
    if (it == m_children.end())
        return false;
    for (uint64_t c : it->second)
        if (c != except && getProp(channel(c)->props, "channel_name") == name)
            return true;
    return false;
}

// No value appends, 0 puts the channel first, and another value puts it behind that sibling. With
// siblings 4, 7, 9, inserting 5 after 4 gives 4, 5, 7, 9. The channel must not be in the list yet,
// or it would appear twice.
void LiveModel::insertChild(uint64_t parent, uint64_t cid, std::optional<uint64_t> after)
{
    auto &sib = m_children[parent];
    if (!after) {
        sib.push_back(cid);
    } else if (*after == 0) {
        sib.insert(sib.begin(), cid);
    } else {
        auto pos = std::find(sib.begin(), sib.end(), *after);
        // An unknown sibling means the end. The test is needed because stepping one past end() is
        // not allowed.
        sib.insert(pos == sib.end() ? pos : pos + 1, cid);
    }
}

void LiveModel::removeChild(uint64_t parent, uint64_t cid)
{
    auto &sib = m_children[parent];
    std::erase(sib, cid);
}

// A client sees itself whatever it has subscribed to, and others through a subscription to their
// channel. "Itself" is decided by address, so both arguments have to be the entries of m_members
// and not copies.
bool LiveModel::sees(const Member &viewer, const Member &m)
{
    return &viewer == &m || viewer.subscribed.count(m.channel) > 0;
}

size_t LiveModel::clientsIn(uint64_t cid) const
{
    return size_t(
        std::count_if(m_members.begin(), m_members.end(), [&](const Member &m) { return m.channel == cid; }));
}

std::string LiveModel::channelPasswordWire(uint64_t cid) const
{
    const Channel *c = channel(cid);
    return c != nullptr ? c->passwordWire : std::string();
}

uint64_t LiveModel::defaultChannel() const
{
    // Falls back to the first channel when none is flagged, and to 0 when there are none. Create
    // and edit clear the flag everywhere before they set it, so at most one channel is left
    // flagged by them.
    for (const Channel &c : m_channels)
        if (flag(c.props, "channel_flag_default"))
            return c.cid;
    return m_channels.empty() ? 0 : m_channels.front().cid;
}

std::string LiveModel::enterRecord(const Member &m) const
{
    // The command has no name, because the callers write the head once and then join one or
    // several of these records to it with a space or "|".
    CommandText t("");
    t.add("clid", (long long)m.clid).add("client_unique_identifier", m.uid);
    for (const auto &[k, v] : m.props)
        t.add(k, v);
    return t.str();
}

void LiveModel::addInvoker(CommandText &t, const Member &invoker) const
{
    t.add("invokerid", (long long)invoker.clid)
        .add("invokername", getProp(invoker.props, "client_nickname").value_or(""))
        .add("invokeruid", invoker.uid);
}

// ---------------------------------------------------------------- login

std::optional<uint64_t> LiveModel::resolvePath(const std::string &path) const
{
    // Accepts three forms: an empty path is the default channel, "/7" is the channel with ID 7,
    // and anything else is a path of names from the top level down. A slash followed by something
    // that is not an existing ID gives nullopt without being tried as a name.
    if (path.empty())
        return defaultChannel();
    if (path[0] == '/' && path.size() > 1) {
        if (auto id = toNumber(path.substr(1)); id && channel(*id))
            return id;
        return std::nullopt;
    }
    // Each name was escaped before the names were joined with "/".
    std::vector<std::string> names(1);
    for (size_t i = 0; i < path.size(); ++i) {
        // A backslash and the character after it are copied together, so an escaped slash does not
        // split: "a\/b/c" gives the two parts "a\/b" and "c". Unescaping has to wait until the
        // split is done.
        if (path[i] == '\\' && i + 1 < path.size()) {
            names.back() += path.substr(i, 2);
            ++i;
        } else if (path[i] == '/') {
            names.emplace_back();
        } else {
            names.back() += path[i];
        }
    }
    // Each name is looked up only among the children of the channel found before it, and one
    // missing level fails the whole path.
    uint64_t parent = 0;
    for (const std::string &escaped : names) {
        std::string name = unescapeText(escaped);
        uint64_t found = 0;
        auto it = m_children.find(parent);
        if (it != m_children.end())
            for (uint64_t c : it->second)
                if (getProp(channel(c)->props, "channel_name") == name)
                    found = c;
        if (!found)
            return std::nullopt;
        parent = found;
    }
    return parent;
}

std::vector<std::string> LiveModel::channelListCommands(const Member &viewer) const
{
    std::vector<uint64_t> order = treeOrder();
    std::vector<std::string> out;
    size_t packets = size_t(std::max(1, m_setup.channelListPackets));
    // Rounds up, so the channels fit into the wanted number of commands or fewer. 7 channels in 3
    // commands go as 3, 3, 1; 5 channels in 4 commands have 2 each and need only 3. The lower
    // bound of 1 keeps the step of the loop from being 0.
    size_t per = std::max<size_t>(1, (order.size() + packets - 1) / packets);
    for (size_t i = 0; i < order.size(); i += per) {
        CommandText t("channellist");
        for (size_t j = i; j < std::min(order.size(), i + per); ++j) {
            const Channel &c = *channel(order[j]);
            if (j > i)
                t.nextRecord();
            // The order is computed from m_children for this list and not taken from the
            // properties, so it matches the tree as it is now.
            t.add("cid", (long long)c.cid)
                .add("cpid", (long long)c.cpid)
                .add("channel_order", (long long)orderOf(c.cid));
            for (const auto &[k, v] : c.props)
                t.add(k, v);
            t.add("channel_flag_are_subscribed", viewer.subscribed.count(c.cid) ? 1LL : 0LL);
        }
        out.push_back(t.str());
    }
    return out;
}

// The checks run in a fixed order and the first that fails decides the answer. Nothing in the
// model changes before the new member is added to m_members, so a refused login leaves no trace.
LiveModel::Login LiveModel::login(size_t session, const ServerCommand &ci, const std::string &omega)
{
    Login r;
    // A session can hold only one member; a second one would never be reached, since bySession
    // returns the first match.
    if (bySession(session)) {
        r.refusal = kInvalidParameter;
        return r;
    }
    const LoginRules &rules = m_setup.rules;
    if (!m_serverPasswordWire.empty() &&
        ci.get("client_server_password").value_or("") != m_serverPasswordWire) {
        r.refusal = kServerPassword;
        return r;
    }
    // The rule is inclusive: with a minimum of 8 a level of 8 passes and 7 is refused. The refusal
    // carries the needed level, so the client can learn how far to improve its identity.
    if (rules.minSecurityLevel > 0 &&
        securityLevel(omega, numberOr0(ci, "client_key_offset")) < rules.minSecurityLevel) {
        r.refusal = kIdentity;
        r.refusal->extra = std::to_string(rules.minSecurityLevel);
        return r;
    }
    // A version text without a build number counts as build 0 and is refused as soon as a minimum
    // is set.
    if (rules.minClientBuild > 0 &&
        buildOf(ci.get("client_version").value_or("")).value_or(0) < rules.minClientBuild) {
        r.refusal = kOutdated;
        return r;
    }
    std::string nick = ci.get("client_nickname").value_or("");
    if (nick.empty())
        nick = "client";
    auto taken = [&](const std::string &n) {
        return std::any_of(m_members.begin(), m_members.end(), [&](const Member &m) {
            return getProp(m.props, "client_nickname") == n;
        });
    };
    if (taken(nick)) {
        if (rules.nicknameClash == NicknameClash::Refuse) {
            r.refusal = kNicknameInUse;
            return r;
        }
        // The number is added to the original name each time, so with "Ann" and "Ann1" present the
        // newcomer becomes "Ann2", not "Ann11". The result goes back to the client as acn.
        std::string base = nick;
        for (int i = 1; taken(nick); ++i)
            nick = base + std::to_string(i);
    }
    auto target = resolvePath(ci.get("client_default_channel").value_or(""));
    if (!target) {
        if (rules.refuseUnknownDefaultChannel) {
            r.refusal = kInvalidChannel;
            return r;
        }
        target = defaultChannel();
    }
    // The password is compared with that of the channel finally chosen, which may be the default
    // channel after an unknown path.
    const Channel *tc = channel(*target);
    if (rules.checkDefaultChannelPassword && tc && !tc->passwordWire.empty() &&
        ci.get("client_default_channel_password").value_or("") != tc->passwordWire) {
        r.refusal = kChannelPassword;
        return r;
    }
    // The default channel is exempt even when it is listed as full, so a login without a wish for
    // a channel is not refused here.
    if (rules.fullChannels.count(*target) && *target != defaultChannel()) {
        r.refusal = rules.fullFamily ? kChannelFamilyFull : kChannelFull;
        return r;
    }

    // Takes the first free ID from the configured start, with 0 read as 1. With a start of 5 and
    // clients 5 and 6 present the newcomer gets 7. ID 0 is not handed out as a start because
    // clientMove reads clid 0 as the sender.
    std::set<uint16_t> used;
    for (const Member &m : m_members)
        used.insert(m.clid);
    uint16_t id = m_setup.firstClientId ? m_setup.firstClientId : 1;
    while (used.count(id))
        ++id;

    Member me;
    me.clid = id;
    me.channel = *target;
    me.session = session;
    me.uid = sha1Base64(omega);
    me.props = {{"client_nickname", nick}, {"client_type", "0"},
                {"client_input_hardware", "1"}, {"client_output_hardware", "1"}};
    // Only "client_" keys outside the private list become visible properties. The nickname is left
    // out because nick may have been numbered above, and copying the client's own text would bring
    // the clash back.
    for (const ServerCommand::Param &p : ci.records[0])
        if (!kPrivateClientKeys.count(p.key) && p.key != "client_nickname" &&
            p.key.rfind("client_", 0) == 0)
            setProp(me.props, p.key, p.value.value_or(""));
    // Applied after the client's own values, so what the server sets for a member wins over what
    // the client claimed.
    if (m_setup.memberProperties)
        for (const auto &[k, v] : m_setup.memberProperties(me.uid, nick, me.channel, true))
            setProp(me.props, k, v);
    // The subscriptions are completed before the member is added, because the enter views below
    // are chosen by sees. The own channel is included under either rule.
    if (rules.subscribeAll)
        for (const Channel &c : m_channels)
            me.subscribed.insert(c.cid);
    me.subscribed.insert(me.channel);
    m_members.push_back(me);
    // The reference stays valid because nothing below adds or removes a member. It has to be the
    // stored entry, as sees and the loops compare addresses.
    const Member &self = m_members.back();
    r.clid = id;
    r.nickname = nick;

    CommandText init("initserver");
    for (const auto &[k, v] : m_setup.serverProperties)
        init.add(k, v);
    init.add("acn", nick)
        .add("aclid", (long long)id)
        .add("pv", (long long)m_setup.protocolVersion)
        .add("client_talk_power", 0LL);
    r.toNewcomer.push_back(init.str());
    for (std::string &c : channelListCommands(self))
        r.toNewcomer.push_back(std::move(c));
    // One enter view per channel: cfid, ctid and reasonid apply to all records.
    // What the newcomer finds at login comes into its view through its
    // subscriptions (reason 2), the own client included: nobody connected
    // just now but the newcomer itself, which the others hear of below.
    // Set up so, the own client comes first on its own with another reason.
    const bool ownApart = m_setup.ownEnterReason != 2;
    if (ownApart) {
        CommandText t("notifycliententerview");
        t.add("cfid", 0LL).add("ctid", (long long)self.channel).add("reasonid", (long long)m_setup.ownEnterReason);
        r.toNewcomer.push_back(t.str() + " " + enterRecord(self));
    }
    // Groups the visible members by channel. The newcomer is left out if it was already announced
    // apart, so that it does not enter twice.
    std::map<uint64_t, std::vector<const Member *>> byChannel;
    for (const Member &m : m_members)
        if (sees(self, m) && !(ownApart && &m == &self))
            byChannel[m.channel].push_back(&m);
    // Walks the tree instead of the map, so the views follow the order of the channel list and not
    // that of the IDs. Channels without a visible client send nothing.
    for (uint64_t cid : treeOrder()) {
        auto it = byChannel.find(cid);
        if (it == byChannel.end())
            continue;
        CommandText t("notifycliententerview");
        t.add("cfid", 0LL).add("ctid", (long long)cid).add("reasonid", 2LL);
        std::string text = t.str();
        bool first = true;
        for (const Member *m : it->second) {
            text += first ? " " : "|";
            first = false;
            text += enterRecord(*m);
        }
        r.toNewcomer.push_back(text);
    }
    r.toNewcomer.push_back("channellistfinished");

    // Clients that are subscribed to the newcomer's channel hear of it with reason 0, a fresh
    // connection, while the newcomer's own views use reason 2 for clients that were there before.
    for (const Member &o : m_members) {
        if (!o.session || &o == &self || !sees(o, self))
            continue;
        CommandText t("notifycliententerview");
        t.add("cfid", 0LL).add("ctid", (long long)self.channel).add("reasonid", 0LL);
        r.toOthers.push_back({*o.session, t.str() + " " + enterRecord(self)});
    }
    return r;
}

// Tells everyone who sees the client, then removes it. A session that is not logged in gives no
// output, so a repeated call does nothing. The leaving client is told too, since it sees itself.
std::vector<Outgoing> LiveModel::leave(size_t session, int reasonId, const std::string &reasonMsg,
                                       uint32_t banTime)
{
    std::vector<Outgoing> out;
    Member *me = bySession(session);
    if (!me)
        return out;
    CommandText t("notifyclientleftview");
    t.add("cfid", (long long)me->channel).add("ctid", 0LL).add("reasonid", (long long)reasonId);
    if (reasonId == 5 || reasonId == 6)
        t.add("invokerid", 0LL).add("invokername", "Server");
    // Every reason but the plain ones carries a message; an empty one is
    // the bare key (a client's parser fails on a missing one).
    if (reasonId != 0 && reasonId != 1 && reasonId != 2) {
        if (reasonMsg.empty())
            t.addKey("reasonmsg");
        else
            t.add("reasonmsg", reasonMsg);
    }
    if (reasonId == 6)
        t.add("bantime", (long long)banTime);
    t.add("clid", (long long)me->clid);
    for (const Member &o : m_members)
        if (o.session && sees(o, *me))
            out.push_back({*o.session, t.str()});
    // The removal comes last: sees needs the stored entry, and me is no longer valid afterwards.
    std::erase_if(m_members, [&](const Member &m) { return m.session == session; });
    return out;
}

// ---------------------------------------------------------------- moves

void LiveModel::move(Member &m, uint64_t to, int reasonId, const Member *invoker,
                     const std::string &reasonMsg, std::vector<Outgoing> &out)
{
    // What each session saw is recorded before the channel changes, since sees reads the current
    // channel and the old answer could not be found again afterwards.
    uint64_t from = m.channel;
    std::vector<std::pair<Member *, bool>> before;
    for (Member &o : m_members)
        if (o.session)
            before.emplace_back(&o, sees(o, m));
    m.channel = to;
    // A client with a session is subscribed to the channel it enters, which keeps the rule that
    // its own channel is subscribed. second is true only if it was not before; a fake client has
    // no subscriptions to keep.
    bool newlySubscribed = m.session && m.subscribed.insert(to).second;
    bool withInvoker = reasonId == 1 || reasonId == 4 || reasonId == 5 || reasonId == 6;
    bool withMsg = reasonId != 0 && reasonId != 1 && reasonId != 2;
    auto fields = [&](CommandText &t) {
        t.add("reasonid", (long long)reasonId);
        if (withInvoker && invoker)
            addInvoker(t, *invoker);
        if (withMsg)
            t.add("reasonmsg", reasonMsg);
    };
    // Each session gets one of three notices or none. If it saw the client before and after, the
    // client moved; if only before, it left the view; if only after, it entered. The moved client
    // sees itself both times and so gets the first.
    for (auto &[o, saw] : before) {
        bool seesNow = sees(*o, m);
        if (saw && seesNow) {
            CommandText t("notifyclientmoved");
            t.add("ctid", (long long)to);
            fields(t);
            t.add("clid", (long long)m.clid);
            out.push_back({*o->session, t.str()});
        } else if (saw) {
            CommandText t("notifyclientleftview");
            t.add("cfid", (long long)from).add("ctid", (long long)to);
            fields(t);
            t.add("clid", (long long)m.clid);
            out.push_back({*o->session, t.str()});
        } else if (seesNow) {
            CommandText t("notifycliententerview");
            t.add("cfid", (long long)from).add("ctid", (long long)to);
            fields(t);
            out.push_back({*o->session, t.str() + " " + enterRecord(m)});
        }
    }
    // A client that joins a channel it did not see sees its clients from now on.
    if (newlySubscribed)
        subscriptionView(m, to, out);
}

// Sends the clients already in a channel to one viewer as a single command, with records joined by
// "|". The viewer is left out because it knows itself already, and an empty channel sends nothing
// at all.
void LiveModel::subscriptionView(const Member &viewer, uint64_t cid, std::vector<Outgoing> &out) const
{
    std::string text;
    for (const Member &o : m_members) {
        if (&o == &viewer || o.channel != cid)
            continue;
        text += text.empty() ? "notifycliententerview cfid=0 ctid=" + std::to_string(cid) + " reasonid=2 " : "|";
        text += enterRecord(o);
    }
    if (!text.empty() && viewer.session)
        out.push_back({*viewer.session, text});
}

// A clid of 0 means the sender. The checks name an unknown client before an unknown channel, and
// the password is compared in its wire form, as the client sends it.
LiveModel::Answer LiveModel::clientMove(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint16_t clid = uint16_t(numberOr0(cmd, "clid"));
    Member *who = clid == 0 ? &me : byClid(clid);
    uint64_t cid = numberOr0(cmd, "cid");
    const Channel *c = channel(cid);
    if (!who) {
        a.refusal = kInvalidClient;
    } else if (!c) {
        a.refusal = kInvalidChannel;
    } else if (who->channel == cid) {
        a.refusal = kAlreadyMember;
    } else if (!c->passwordWire.empty() && cmd.get("cpw").value_or("") != c->passwordWire) {
        a.refusal = kChannelPassword;
    } else {
        // Moving oneself has reason 0. Being moved by another has reason 1, for which move adds
        // the invoker but no message.
        move(*who, cid, who == &me ? 0 : 1, &me, {}, a.out);
    }
    return a;
}

LiveModel::Answer LiveModel::clientKick(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    Member *who = byClid(uint16_t(numberOr0(cmd, "clid")));
    uint64_t reason = numberOr0(cmd, "reasonid");
    std::string msg = cmd.get("reasonmsg").value_or("");
    if (!who) {
        a.refusal = kInvalidClient;
    } else if (reason == 4) {
        // Reason 4 puts the client into the default channel. A client already there has nowhere to
        // go and the request is refused. Reason 5 removes it from the server, and any other reason
        // is invalid.
        if (who->channel == defaultChannel())
            a.refusal = kAlreadyMember;
        else
            move(*who, defaultChannel(), 4, &me, msg, a.out);
    } else if (reason == 5) {
        CommandText t("notifyclientleftview");
        t.add("cfid", (long long)who->channel).add("ctid", 0LL).add("reasonid", 5LL);
        addInvoker(t, me);
        t.add("reasonmsg", msg).add("clid", (long long)who->clid);
        // The kicked client is still in the list, so it receives the notice as well; only then is
        // it removed.
        for (const Member &o : m_members)
            if (o.session && sees(o, *who))
                a.out.push_back({*o.session, t.str()});
        // The ID is copied because who points into the vector that erase_if rearranges. Neither
        // who nor me may be used after it.
        uint16_t gone = who->clid;
        std::erase_if(m_members, [&](const Member &m) { return m.clid == gone; });
    } else {
        a.refusal = kInvalidParameter;
    }
    return a;
}

// ---------------------------------------------------------------- client news

LiveModel::Answer LiveModel::textMessage(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint64_t mode = numberOr0(cmd, "targetmode");
    uint16_t target = uint16_t(numberOr0(cmd, "target"));
    // Mode 1 goes to one client, 2 to the sender's channel and 3 to everyone with a session. The
    // target is looked up, and written into the notice, in mode 1 only.
    if (mode < 1 || mode > 3) {
        a.refusal = kInvalidParameter;
        return a;
    }
    if (mode == 1 && !byClid(target)) {
        a.refusal = kInvalidClient;
        return a;
    }
    CommandText t("notifytextmessage");
    t.add("targetmode", (long long)mode).add("msg", cmd.get("msg").value_or(""));
    if (mode == 1)
        t.add("target", (long long)target);
    addInvoker(t, me);
    for (const Member &o : m_members) {
        if (!o.session)
            continue;
        // The sender gets its own message back in each mode, in mode 1 together with the target.
        // Mode 2 goes by the channel the client is in and not by subscriptions.
        bool gets = mode == 3 || (mode == 2 && o.channel == me.channel) ||
                    (mode == 1 && (o.clid == target || &o == &me));
        if (gets)
            a.out.push_back({*o.session, t.str()});
    }
    return a;
}

LiveModel::Answer LiveModel::clientPoke(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    Member *to = byClid(uint16_t(numberOr0(cmd, "clid")));
    if (!to) {
        a.refusal = kInvalidClient;
        return a;
    }
    CommandText t("notifyclientpoke");
    addInvoker(t, me);
    t.add("msg", cmd.get("msg").value_or(""));
    // A poke to a fake client succeeds without output, since there is no session to deliver it to.
    if (to->session)
        a.out.push_back({*to->session, t.str()});
    return a;
}

// The changes are collected and checked first and stored only when all have passed, so a refused
// nickname leaves the other values of the same request unapplied too.
LiveModel::Answer LiveModel::clientUpdate(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    Properties changes;
    // Keys without the "client_" prefix are dropped without an error. That also removes the clid
    // of a clientedit, which comes through here with the edited client as me.
    for (const auto &[k, v] : paramsOf(cmd, kPrivateClientKeys)) {
        if (k.rfind("client_", 0) != 0 || getProp(me.props, k) == v)
            continue; // the unchanged nickname of a repeated update is no change
        if (k == "client_nickname") {
            if (v.empty()) {
                a.refusal = kInvalidParameter;
                return a;
            }
            // The client itself is skipped, and the comparison is exact, so names that differ only
            // in case do not clash.
            for (const Member &o : m_members)
                if (&o != &me && getProp(o.props, "client_nickname") == v) {
                    a.refusal = kNicknameInUse;
                    return a;
                }
        }
        setProp(changes, k, v);
    }
    // An update that changes nothing succeeds silently and nobody is told.
    if (changes.empty())
        return a;
    for (const auto &[k, v] : changes)
        setProp(me.props, k, v);
    CommandText t("notifyclientupdated");
    t.add("clid", (long long)me.clid);
    for (const auto &[k, v] : changes)
        t.add(k, v);
    for (const Member &o : m_members)
        if (o.session && sees(o, me))
            a.out.push_back({*o.session, t.str()});
    return a;
}

// ---------------------------------------------------------------- channels

LiveModel::Answer LiveModel::channelCreate(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint64_t cpid = numberOr0(cmd, "cpid");
    Properties props = paramsOf(cmd, kChannelRequestKeys);
    // A missing order and an order of 0 mean different things here: missing puts the channel
    // behind its siblings, 0 puts it first. numberOr0 would lose the difference.
    std::optional<uint64_t> order = toNumber(cmd.get("channel_order"));
    std::string name = getProp(props, "channel_name").value_or("");
    const Channel *parent = cpid ? channel(cpid) : nullptr;
    bool permanent = flag(props, "channel_flag_permanent");
    if (cpid && !parent) {
        a.refusal = kInvalidChannel;
    } else if (name.empty()) {
        a.refusal = kInvalidParameter;
    } else if (nameTaken(cpid, name, 0)) {
        a.refusal = kChannelNameInUse;
    } else if (order && *order != 0 &&
               (!channel(*order) || channel(*order)->cpid != cpid)) {
        a.refusal = kChannelOrder;
    } else if (flag(props, "channel_flag_default") && !permanent) {
        a.refusal = kDefaultPermanent;
    } else if (parent && permanent && !flag(parent->props, "channel_flag_permanent")) {
        a.refusal = kPermanentChild;
    }
    if (a.refusal)
        return a;
    // One more than the highest ID in use: with 1, 2 and 5 the new channel is 6. After the highest
    // channel is deleted its ID comes up again, which is why channelDelete also removes it from
    // the subscriptions.
    uint64_t cid = 1;
    for (const Channel &c : m_channels)
        cid = std::max(cid, c.cid + 1);
    // The old default loses its flag before the new channel is added. Doing it afterwards would
    // clear the flag on the new one as well.
    if (flag(props, "channel_flag_default"))
        for (Channel &c : m_channels)
            setProp(c.props, "channel_flag_default", "0");
    Channel c;
    c.cid = cid;
    c.cpid = cpid;
    c.props = props;
    c.passwordWire = cmd.get("channel_password").value_or("");
    if (!c.passwordWire.empty())
        setProp(c.props, "channel_flag_password", "1");
    m_channels.push_back(c);
    insertChild(cpid, cid, order);
    // Nobody is subscribed to the new channel yet, also with every channel
    // subscribed at login: a client that wants it asks (a client that
    // subscribes to all does at once), and is told. Marking it here would
    // leave the client unaware, and its request would find nothing to do.
    CommandText t("notifychannelcreated");
    // The order is read back after the insertion, because a request without one still ends up
    // behind a certain sibling, and the clients need that sibling's ID.
    t.add("cid", (long long)cid).add("cpid", (long long)cpid).add("channel_order", (long long)orderOf(cid));
    for (const auto &[k, v] : c.props)
        t.add(k, v);
    addInvoker(t, me);
    for (const Member &o : m_members)
        if (o.session)
            a.out.push_back({*o.session, t.str()});
    return a;
}

LiveModel::Answer LiveModel::channelEdit(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint64_t cid = numberOr0(cmd, "cid");
    Channel *c = channel(cid);
    if (!c) {
        a.refusal = kInvalidChannel;
        return a;
    }
    Properties changes = paramsOf(cmd, kChannelRequestKeys);
    std::optional<std::string> password = cmd.get("channel_password");
    // The password itself is kept out of the changes that are broadcast; the clients learn only
    // whether one is set. An empty password removes it, and a missing one leaves the old.
    if (password)
        setProp(changes, "channel_flag_password", password->empty() ? "0" : "1");
    // The rules are tested on the properties as they would be after the edit, so a request that
    // sets the default and permanent flags together passes. changes alone holds what the clients
    // are told.
    Properties merged = c->props;
    for (const auto &[k, v] : changes)
        setProp(merged, k, v);
    auto name = getProp(changes, "channel_name");
    bool wasDefault = flag(c->props, "channel_flag_default");
    std::optional<uint64_t> order = toNumber(cmd.get("channel_order"));
    // Naming the present place again is no reordering, so the order is dropped and neither applied
    // nor announced.
    if (order && *order == orderOf(cid))
        order.reset();
    if (order && *order != 0 && (*order == cid || !channel(*order) || channel(*order)->cpid != c->cpid)) {
        a.refusal = kChannelOrder;
    } else if (name && name->empty()) {
        a.refusal = kInvalidParameter;
    } else if (name && nameTaken(c->cpid, *name, cid)) {
        a.refusal = kChannelNameInUse;
    } else if (wasDefault && !flag(merged, "channel_flag_default")) {
        a.refusal = kChannelFlags;
    } else if (flag(merged, "channel_flag_default") && !flag(merged, "channel_flag_permanent")) {
        a.refusal = kDefaultPermanent;
    }
    if (a.refusal)
        return a;
    // Clears the flag on all channels, this one included. merged was copied before, so storing it
    // next sets the flag again here and leaves exactly this one.
    if (!wasDefault && flag(merged, "channel_flag_default"))
        for (Channel &o : m_channels)
            setProp(o.props, "channel_flag_default", "0");
    c->props = merged;
    if (password)
        c->passwordWire = *password;
    if (order) {
        // The channel is taken out before it is put in again, otherwise it would stand in the list
        // twice. The target sibling cannot be the channel itself, as checked above.
        removeChild(c->cpid, cid);
        insertChild(c->cpid, cid, *order);
        // The order goes into the notice but not into the stored properties. channelListCommands
        // adds its own channel_order, and a stored copy would be sent beside it and grow stale
        // when siblings move.
        setProp(changes, "channel_order", std::to_string(*order));
    }
    CommandText t("notifychanneledited");
    t.add("cid", (long long)cid).add("reasonid", 10LL);
    addInvoker(t, me);
    for (const auto &[k, v] : changes)
        t.add(k, v);
    for (const Member &o : m_members)
        if (o.session)
            a.out.push_back({*o.session, t.str()});
    return a;
}

LiveModel::Answer LiveModel::channelMove(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint64_t cid = numberOr0(cmd, "cid"), cpid = numberOr0(cmd, "cpid"), order = numberOr0(cmd, "order");
    Channel *c = channel(cid);
    const Channel *parent = cpid ? channel(cpid) : nullptr;
    // The parent may be neither the channel itself nor one inside it; isDescendant covers both. A
    // cpid of 0 means the top level and needs no channel of its own.
    if (!c || (cpid && !parent) || (cpid && isDescendant(cpid, cid))) {
        a.refusal = kInvalidChannel;
    } else if (c->cpid == cpid) {
        // As the system's server: a move never reorders within the parent
        // (channel_order is edited for that); the client refuses it too.
        a.refusal = kAlreadyMember;
    } else if (order != 0 && (order == cid || !channel(order) || channel(order)->cpid != cpid)) {
        a.refusal = kChannelOrder;
    } else if (c->cpid != cpid && nameTaken(cpid, getProp(c->props, "channel_name").value_or(""), cid)) {
        a.refusal = kChannelNameInUse;
    } else if (parent && flag(c->props, "channel_flag_permanent") &&
               !flag(parent->props, "channel_flag_permanent")) {
        a.refusal = kPermanentChild;
    }
    if (a.refusal)
        return a;
    // The old parent has to be read before it is overwritten, or the channel would stay in the old
    // list. Its own children need no change, because their lists hang on its ID.
    removeChild(c->cpid, cid);
    c->cpid = cpid;
    insertChild(cpid, cid, order);
    CommandText t("notifychannelmoved");
    // The requested order can be sent as it is: 0 puts the channel first, and any other value was
    // checked to be a sibling under the new parent.
    t.add("cid", (long long)cid).add("cpid", (long long)cpid).add("order", (long long)order);
    addInvoker(t, me);
    for (const Member &o : m_members)
        if (o.session)
            a.out.push_back({*o.session, t.str()});
    return a;
}

LiveModel::Answer LiveModel::channelDelete(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    uint64_t cid = numberOr0(cmd, "cid");
    bool force = numberOr0(cmd, "force") != 0;
    if (!channel(cid)) {
        a.refusal = kInvalidChannel;
        return a;
    }
    std::vector<uint64_t> doomed = subtree(cid);
    auto inDoomed = [&](uint64_t c) { return std::count(doomed.begin(), doomed.end(), c) > 0; };
    // The default channel may not lie anywhere in the subtree, since it is where the clients
    // inside are moved to below.
    if (inDoomed(defaultChannel())) {
        a.refusal = kDeleteDefault;
        return a;
    }
    bool occupied = std::any_of(m_members.begin(), m_members.end(),
                                [&](const Member &m) { return inDoomed(m.channel); });
    // Without force, both a client anywhere in the subtree and a channel inside the one named
    // refuse the request. subtree contains the channel itself, so a size above 1 means there are
    // children.
    if (!force && (occupied || doomed.size() > 1)) {
        a.refusal = kChannelNotEmpty;
        return a;
    }
    // The clients inside are put out into the default channel first: a client
    // deletes only empty channels.
    for (Member &m : m_members)
        if (inDoomed(m.channel))
            move(m, defaultChannel(), 4, &me, "channel deleted", a.out);
    CommandText t("notifychanneldeleted");
    addInvoker(t, me);
    std::string text = t.str();
    bool first = true;
    // The invoker stands in the first record only, and each channel adds a record: deleting 2 with
    // 3 inside ends in "cid=3|cid=2".
    for (uint64_t d : doomed) {
        text += first ? " " : "|";
        first = false;
        text += "cid=" + std::to_string(d);
    }
    for (const Member &o : m_members)
        if (o.session)
            a.out.push_back({*o.session, text});
    // Children go first. If a parent went first, removeChild for its child would index m_children
    // by the parent's ID and create the erased entry again. The parent's ID is read while the
    // channel still exists.
    for (uint64_t d : doomed) {
        removeChild(channel(d)->cpid, d);
        m_children.erase(d);
        std::erase_if(m_channels, [&](const Channel &c) { return c.cid == d; });
        for (Member &m : m_members)
            m.subscribed.erase(d);
    }
    return a;
}

LiveModel::Answer LiveModel::subscribe(Member &me, std::vector<uint64_t> cids, bool on)
{
    Answer a{true, {}, {}};
    // All IDs are checked before any subscription changes, so one unknown channel refuses the
    // whole request.
    for (uint64_t cid : cids)
        if (!channel(cid)) {
            a.refusal = kInvalidChannel;
            return a;
        }
    std::vector<uint64_t> done;
    for (uint64_t cid : cids) {
        // The own channel stays subscribed: the client would drop itself.
        if (!on && cid == me.channel)
            continue;
        // The test makes the change as well and skips channels whose state stays the same. An ID
        // given twice therefore appears once in the answer.
        if (on ? !me.subscribed.insert(cid).second : me.subscribed.erase(cid) == 0)
            continue;
        done.push_back(cid);
    }
    if (done.empty())
        return a;
    std::string text = on ? "notifychannelsubscribed" : "notifychannelunsubscribed";
    for (size_t i = 0; i < done.size(); ++i)
        text += (i ? "|cid=" : " cid=") + std::to_string(done[i]);
    // Reads the session without a test, so me must have one. apply ensures that by finding the
    // member through its session, and script does not offer subscriptions.
    a.out.push_back({*me.session, text});
    // The clients in the channels are sent after the confirmation, one view for each channel that
    // is newly subscribed and not empty.
    if (on)
        for (uint64_t cid : done)
            subscriptionView(me, cid, a.out);
    return a;
}

void LiveModel::setServerProperty(const std::string &key, const std::string &value)
{
    // Changes the stored value without telling anyone; a client that logs in later gets it with
    // initserver.
    setProp(m_setup.serverProperties, key, value);
}

LiveModel::Answer LiveModel::serverEdit(Member &me, const ServerCommand &cmd)
{
    Answer a{true, {}, {}};
    // The server ID is compared as text, with "1" assumed when the properties have none, so "01"
    // does not match "1".
    auto sid = getProp(m_setup.serverProperties, "virtualserver_id").value_or("1");
    if (cmd.get("sid").value_or("") != sid) {
        a.refusal = kInvalidServer;
        return a;
    }
    Properties changes = paramsOf(cmd, {"return_code", "sid", "virtualserver_password"});
    // The password arrives in its wire form (twice when it is sent unchanged)
    // and is never shown to the clients; they learn only whether one is set.
    if (auto pw = cmd.get("virtualserver_password")) {
        // Takes effect at the next login, which compares this form with the one the client sends.
        // An empty value lifts the password; clients already logged in are not affected.
        m_serverPasswordWire = *pw;
        setProp(changes, "virtualserver_flag_password", pw->empty() ? "0" : "1");
    }
    for (const auto &[k, v] : changes)
        setProp(m_setup.serverProperties, k, v);
    CommandText t("notifyserveredited");
    addInvoker(t, me);
    t.add("reasonid", 10LL);
    for (const auto &[k, v] : changes)
        t.add(k, v);
    for (const Member &o : m_members)
        if (o.session)
            a.out.push_back({*o.session, t.str()});
    return a;
}

// Finds the member by its session and hands the command to its handler. A session that is not
// logged in and a command not listed here both give a default Answer, whereas the handlers start
// theirs with true.
LiveModel::Answer LiveModel::apply(size_t session, const ServerCommand &cmd)
{
    Member *me = bySession(session);
    if (!me)
        return {};
    const std::string &n = cmd.name;
    auto cidList = [&] {
        std::vector<uint64_t> cids;
        // Collects one ID for each record and passes over records without a readable cid. If none
        // is left, subscribe succeeds without output.
        for (size_t r = 0; r < cmd.records.size(); ++r)
            if (auto v = toNumber(cmd.get("cid", r)))
                cids.push_back(*v);
        return cids;
    };
    auto all = [&] {
        std::vector<uint64_t> cids;
        for (uint64_t c : treeOrder())
            cids.push_back(c);
        return cids;
    };
    if (n == "clientmove")
        return clientMove(*me, cmd);
    if (n == "clientkick")
        return clientKick(*me, cmd);
    if (n == "sendtextmessage")
        return textMessage(*me, cmd);
    if (n == "clientpoke")
        return clientPoke(*me, cmd);
    if (n == "clientupdate")
        return clientUpdate(*me, cmd);
    if (n == "clientedit") {
        // Another client's talker flag or description, told like its own
        // update; granted talk power answers its pending request.
        Member *target = byClid(uint16_t(numberOr0(cmd, "clid")));
        if (!target)
            return Answer{true, kInvalidClient, {}};
        // Works on a copy because the request is const. paramsOf keeps the last value of a key, so
        // the appended entries win over any talk request values in the command itself.
        ServerCommand edit = cmd;
        if (cmd.get("client_is_talker") == std::optional<std::string>("1") &&
            getProp(target->props, "client_talk_request") == std::optional<std::string>("1"))
            for (auto &record : edit.records) {
                record.push_back({"client_talk_request", std::string("0")});
                record.push_back({"client_talk_request_msg", std::string()});
            }
        return clientUpdate(*target, edit);
    }
    if (n == "channelcreate")
        return channelCreate(*me, cmd);
    if (n == "channeledit")
        return channelEdit(*me, cmd);
    if (n == "channelmove")
        return channelMove(*me, cmd);
    if (n == "channeldelete")
        return channelDelete(*me, cmd);
    if (n == "channelsubscribe")
        return subscribe(*me, cidList(), true);
    if (n == "channelunsubscribe")
        return subscribe(*me, cidList(), false);
    if (n == "channelsubscribeall")
        return subscribe(*me, all(), true);
    if (n == "channelunsubscribeall")
        return subscribe(*me, all(), false);
    if (n == "serveredit")
        return serverEdit(*me, cmd);
    return {};
}

// ---------------------------------------------------------------- script calls

LiveModel::Answer LiveModel::script(uint16_t actor, const ServerCommand &cmd)
{
    // Actor 0 acts as the server through a temporary member that exists only for this call and is
    // not in m_members. It supplies the invoker name "Server" to the notices.
    Member server;
    server.props = {{"client_nickname", "Server"}};
    Member *me = actor == 0 ? &server : byClid(actor);
    // Only clients without a session can be driven by a script; one that belongs to a real
    // connection gives the default Answer.
    if (!me || me->session)
        return {};
    const std::string &n = cmd.name;
    if (n == "clientmove")
        return clientMove(*me, cmd);
    if (n == "clientupdate")
        return clientUpdate(*me, cmd);
    if (n == "clientkick")
        return clientKick(*me, cmd);
    if (n == "channelcreate")
        return channelCreate(*me, cmd);
    if (n == "channeledit")
        return channelEdit(*me, cmd);
    if (n == "channelmove")
        return channelMove(*me, cmd);
    if (n == "channeldelete")
        return channelDelete(*me, cmd);
    if (n == "serveredit")
        return serverEdit(*me, cmd);
    return {};
}

std::vector<Outgoing> LiveModel::scriptJoin(const FakeClientSpec &f, const Properties &extra)
{
    std::vector<Outgoing> out;
    // A client ID of 0, one already in use or an unknown channel adds nothing and gives an empty
    // list, so the caller cannot tell it from a join that nobody saw.
    if (f.clid == 0 || byClid(f.clid) || !channel(f.cid))
        return out;
    Member m;
    m.clid = f.clid;
    m.channel = f.cid;
    m.uid = sha1Base64("fake client " + std::to_string(f.clid));
    m.props = {{"client_nickname", f.nickname}, {"client_type", "0"},
               {"client_input_hardware", "1"}, {"client_output_hardware", "1"}};
    if (m_setup.memberProperties)
        for (const auto &[k, v] : m_setup.memberProperties(m.uid, f.nickname, m.channel, false))
            setProp(m.props, k, v);
    // The extra values come last and win over both the basic ones and those of the callback. The
    // unique ID is a field of its own and is kept out of the properties, since enterRecord writes
    // it separately.
    for (const auto &[k, v] : extra) {
        // A second session of a known identity: the same unique id.
        if (k == "client_unique_identifier") {
            m.uid = v;
            continue;
        }
        setProp(m.props, k, v);
    }
    m_members.push_back(std::move(m));
    const Member &joined = m_members.back();
    CommandText t("notifycliententerview");
    t.add("cfid", 0LL).add("ctid", (long long)f.cid).add("reasonid", 0LL);
    for (const Member &o : m_members)
        if (o.session && sees(o, joined))
            out.push_back({*o.session, t.str() + " " + enterRecord(joined)});
    return out;
}

std::vector<Outgoing> LiveModel::scriptLeave(uint16_t clid, int reasonId, const std::string &reasonMsg,
                                             uint32_t banTime)
{
    std::vector<Outgoing> out;
    Member *m = byClid(clid);
    // Only fake clients leave this way; for a client with a session the call does nothing, and
    // leave has to be used.
    if (!m || m->session)
        return out;
    CommandText t("notifyclientleftview");
    t.add("cfid", (long long)m->channel).add("ctid", 0LL).add("reasonid", (long long)reasonId);
    if (reasonId == 5 || reasonId == 6)
        t.add("invokerid", 0LL).add("invokername", "Server");
    // Every reason but the plain ones carries a message; an empty one is
    // the bare key (a client's parser fails on a missing one).
    if (reasonId != 0 && reasonId != 1 && reasonId != 2) {
        if (reasonMsg.empty())
            t.addKey("reasonmsg");
        else
            t.add("reasonmsg", reasonMsg);
    }
    if (reasonId == 6)
        t.add("bantime", (long long)banTime);
    t.add("clid", (long long)clid);
    for (const Member &o : m_members)
        if (o.session && sees(o, *m))
            out.push_back({*o.session, t.str()});
    // The client is removed after the notices are built, since m points into this list and the
    // visibility test needs the entry.
    std::erase_if(m_members, [&](const Member &x) { return x.clid == clid && !x.session; });
    return out;
}

// Stores and announces the values as they are given, without the private keys, the nickname check
// or the comparison that clientUpdate makes. It works for clients with and without a session.
std::vector<Outgoing> LiveModel::scriptUpdateClient(uint16_t clid, const Properties &changes)
{
    std::vector<Outgoing> out;
    Member *m = byClid(clid);
    if (!m || changes.empty())
        return out;
    CommandText t("notifyclientupdated");
    t.add("clid", (long long)clid);
    for (const auto &[k, v] : changes) {
        setProp(m->props, k, v);
        t.add(k, v);
    }
    for (const Member &o : m_members)
        if (o.session && sees(o, *m))
            out.push_back({*o.session, t.str()});
    return out;
}

bool LiveModel::hasClient(uint16_t clid) const
{
    for (const Member &m : m_members)
        if (m.clid == clid)
            return true;
    return false;
}

// Uses the same test as the notices, so it gives what the session should know by now, itself
// included. The result is sorted by client ID, so it does not depend on the order of joining.
std::vector<LiveModel::VisibleClient> LiveModel::visibleClients(size_t session) const
{
    std::vector<VisibleClient> out;
    const Member *viewer = bySession(session);
    if (!viewer)
        return out;
    for (const Member &m : m_members) {
        if (!sees(*viewer, m))
            continue;
        VisibleClient c;
        c.clid = m.clid;
        c.channel = m.channel;
        c.nickname = getProp(m.props, "client_nickname").value_or("");
        // A missing talk power counts as 0, and atoi also gives 0 for text that does not begin
        // with a number.
        c.talkPower = std::atoi(getProp(m.props, "client_talk_power").value_or("0").c_str());
        c.talker = flag(m.props, "client_is_talker");
        out.push_back(c);
    }
    std::sort(out.begin(), out.end(), [](const VisibleClient &a, const VisibleClient &b) { return a.clid < b.clid; });
    return out;
}

// ---------------------------------------------------------------- queries

bool LiveModel::loggedIn(size_t session) const { return bySession(session) != nullptr; }

uint16_t LiveModel::clientId(size_t session) const
{
    const Member *m = bySession(session);
    return m ? m->clid : 0;
}

uint64_t LiveModel::channelOf(size_t session) const
{
    const Member *m = bySession(session);
    return m ? m->channel : 0;
}

std::string LiveModel::nickname(size_t session) const
{
    const Member *m = bySession(session);
    return m ? getProp(m->props, "client_nickname").value_or("") : std::string();
}

std::optional<size_t> LiveModel::sessionOf(uint16_t clid) const
{
    for (const Member &m : m_members)
        if (m.clid == clid)
            return m.session;
    // An unknown client and a fake client both give nullopt; hasClient tells them apart.
    return std::nullopt;
}

std::set<uint64_t> LiveModel::subscriptions(size_t session) const
{
    const Member *m = bySession(session);
    return m ? m->subscribed : std::set<uint64_t>{};
}

std::vector<LiveModel::Known> LiveModel::knownClients() const
{
    std::vector<Known> all;
    for (const Member &m : m_members)
        all.push_back({m.clid, m.uid, getProp(m.props, "client_nickname").value_or(""), m.session, m.channel});
    return all;
}

// Stores the value without a notice to anyone and returns false for an unknown client.
// scriptUpdateClient does the same with a notice.
bool LiveModel::setClientProperty(uint16_t clid, const std::string &key, const std::string &value)
{
    Member *m = byClid(clid);
    if (!m)
        return false;
    setProp(m->props, key, value);
    return true;
}

std::vector<size_t> LiveModel::sessionsSeeing(uint16_t clid) const
{
    std::vector<size_t> out;
    auto it = std::find_if(m_members.begin(), m_members.end(), [clid](const Member &m) { return m.clid == clid; });
    if (it == m_members.end())
        return out;
    // Includes the client's own session if it has one, because a client sees itself.
    for (const Member &o : m_members)
        if (o.session && sees(o, *it))
            out.push_back(*o.session);
    return out;
}

std::string LiveModel::uniqueId(size_t session) const
{
    const Member *m = bySession(session);
    return m ? m->uid : std::string();
}

// Describes the channels as they are now. Parents and earlier siblings come first and order names
// the sibling before, so the constructor would build the same tree from this list. The password
// field is not filled, as only its wire form is kept.
std::vector<ChannelSpec> LiveModel::channels() const
{
    std::vector<ChannelSpec> out;
    for (uint64_t cid : treeOrder()) {
        const Channel &c = *channel(cid);
        ChannelSpec s;
        s.cid = c.cid;
        s.cpid = c.cpid;
        s.order = orderOf(cid);
        s.name = getProp(c.props, "channel_name").value_or("");
        s.isDefault = flag(c.props, "channel_flag_default");
        s.permanent = flag(c.props, "channel_flag_permanent");
        s.properties = c.props;
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace vmx::loopback
