// The channel tree fed live: the real library logged in to the loopback
// server, its events reaching the model through the bridge's JumpPad the way
// the server view maps them, and seeded random sequences of changes made by
// the server (and the own client's moves), with the model re-sorted, reset
// and refilled in between as the server view does. After every step the model must equal the library's own tree
// (read through the public header) ordered by the tree's rules, and the
// library must equal what the server scripted. The model runs under
// QAbstractItemModelTester throughout.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "bridgetestserver.h"
#include "evtconverter.h"
#include "servercommand.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treelivewiring.h"
#include "treereference.h"
#include "treeseams.h"
#include "treetestsupport.h"
#include "treeview.h"

using namespace treetest;

namespace {

// The library's own tree, read through its public header, in the reference
// form: siblings follow the channel-order chain.
QString readLibraryTree(uint64 h, Reference* ref, std::map<uint64, QList<uint64>>* siblings)
{
    // The library allocates the list and ends it with id 0. Errors inside the loop break instead
    // of returning, so the list is still given back through vmxclient_freeMemory.
    uint64* channels = nullptr;
    if (vmxclient_getChannelList(h, &channels) != 0) return QStringLiteral("channel list not readable");
    // A channel's order is the id of the sibling it follows, 0 for the first one. Keyed that way,
    // the chain can be walked from 0 without sorting.
    std::map<uint64, std::map<uint64, uint64>> byOrder;  // parent -> (order -> channel)
    QString error;
    for (uint64* c = channels; *c != 0; ++c) {
        uint64 parent = 0, order = 0;
        if (vmxclient_getParentChannelOfChannel(h, *c, &parent) != 0 ||
            vmxclient_getChannelVariableAsUInt64(h, *c, channel_order, &order) != 0) {
            error = QStringLiteral("channel %1 not readable").arg(*c);
            break;
        }
        // Without this check the second channel would silently replace the first in the map, and
        // the mistake would show up only as a missing channel.
        if (byOrder[parent].count(order)) {
            error = QStringLiteral("channels %1 and %2 both follow %3").arg(byOrder[parent][order]).arg(*c).arg(order);
            break;
        }
        byOrder[parent][order] = *c;
        ref->channelParent[*c] = parent;
    }
    vmxclient_freeMemory(channels);
    if (!error.isEmpty()) return error;
    for (auto& [parent, orders] : byOrder) {
        QList<uint64>& list = ref->channelChildren[parent];
        // Starts at 0 and uses each channel found as the key for the next. With orders {0: 1, 1:
        // 3, 3: 7} the list becomes 1, 3, 7. The length check inside bounds the walk should a
        // chain run back into itself.
        for (uint64 previous = 0; orders.count(previous); previous = list.last()) {
            list.append(orders[previous]);
            if (list.size() > static_cast<qsizetype>(orders.size())) break;
        }
        // A gap leaves the list short: with {0: 1, 9: 3} and no channel 9 below this parent, only
        // 1 is reached, and one entry against two is reported.
        if (list.size() != static_cast<qsizetype>(orders.size()))
            return QStringLiteral("the order of the channels below %1 is no chain").arg(parent);
        (*siblings)[parent] = list;
    }
    anyID* clients = nullptr;
    if (vmxclient_getClientList(h, &clients) != 0) return QStringLiteral("client list not readable");
    for (anyID* c = clients; *c != 0; ++c) {
        RefClient rc{0, 0, false, {}};
        int talker = 0;
        char* nick = nullptr;
        // The reads stop at the first failure and leave the remaining values at their defaults.
        // Such a client is reported by id and not stored.
        const bool ok = vmxclient_getChannelOfClient(h, *c, &rc.channel) == 0 &&
                        vmxclient_getClientVariableAsInt(h, *c, client_talk_power, &rc.talkPower) == 0 &&
                        vmxclient_getClientVariableAsInt(h, *c, client_is_talker, &talker) == 0 &&
                        vmxclient_getClientVariableAsString(h, *c, client_nickname, &nick) == 0;
        rc.name = libString(nick);
        rc.talker = talker != 0;
        if (!ok) {
            error = QStringLiteral("client %1 not readable").arg(*c);
            break;
        }
        ref->clients[*c] = rc;
    }
    vmxclient_freeMemory(clients);
    return error;
}

// The server's side of the script: what it has told the client so far.
struct ServerScript {
    // Holds an entry for each channel but none for 0, the server, which appears only as a parent.
    // Walks up the tree therefore have to stop at 0 before looking it up.
    std::map<uint64, uint64> parent;
    // Siblings in display order, with no separate order stored: orderOf() derives it from the
    // position, so moving one channel also gives its neighbours the right order. A parent may keep
    // an empty list.
    std::map<uint64, QList<uint64>> children;
    std::map<anyID, RefClient> clients;  // fake clients in view
    // Fake clients in channels the client has not subscribed: the server
    // keeps them, the client must not know them.
    std::map<anyID, RefClient> hidden;
    std::map<anyID, int> types;  // client_type of every fake client
    std::set<uint64> subscribed;
    std::set<uint64> password;
    anyID own = 0;
    uint64 ownChannel = 1;

    // With siblings 1, 2, 3 the order of 3 is 2 and that of 1 is 0. The channel must be in the
    // script, as at() throws for an unknown id.
    uint64 orderOf(uint64 id) const
    {
        const QList<uint64>& sib = children.at(parent.at(id));
        const qsizetype at = sib.indexOf(id);
        return at > 0 ? sib.at(at - 1) : 0;
    }
    // Inserts right behind the sibling named by after: into 1, 2 with after 1 it gives 1, id, 2.
    // It does not take the channel out of an earlier place, so a caller that moves one removes it
    // from its old list first.
    void place(uint64 id, uint64 p, uint64 after)
    {
        parent[id] = p;
        QList<uint64>& sib = children[p];
        sib.insert(after == 0 ? 0 : sib.indexOf(after) + 1, id);
    }
    // A channel counts as below itself, which lets moveChannel() refuse both the channel and its
    // descendants as a new parent with one call. The server, 0, is below nothing.
    bool below(uint64 candidate, uint64 ancestor) const
    {
        for (uint64 p = candidate; p != 0; p = parent.at(p))
            if (p == ancestor) return true;
        return false;
    }
    // Children first, so a channel is deleted after everything below it.
    void subtree(uint64 id, QList<uint64>* out) const
    {
        // A channel that never had children may have no entry, so this looks it up with find() and
        // adds only the channel itself.
        auto it = children.find(id);
        if (it != children.end())
            for (uint64 c : it->second) subtree(c, out);
        out->append(id);
    }
    bool hasHidden(uint64 channel) const
    {
        for (const auto& [id, c] : hidden)
            if (c.channel == channel) return true;
        return false;
    }
};

// Returns the first difference as text, empty when there is none. The parent maps are compared
// first, so the order check may go through the script's lists alone: a channel known only to the
// library has already been reported.
QString compareWithScript(uint64 h, const ServerScript& s, const Reference& lib,
                          const std::map<uint64, QList<uint64>>& sib)
{
    if (lib.channelParent != s.parent) return QStringLiteral("library channels or parents differ from the server's");
    for (const auto& [p, list] : s.children)
        if (!list.isEmpty() && (!sib.count(p) || sib.at(p) != list))
            return QStringLiteral("library order below %1 differs from the server's").arg(p);
    for (const auto& [id, p] : s.parent) {
        // Starting at -1 keeps a failed read from passing for a set flag.
        int password = -1, subscribed = -1;
        vmxclient_getChannelVariableAsInt(h, id, channel_flag_password, &password);
        vmxclient_getChannelVariableAsInt(h, id, channel_flag_are_subscribed, &subscribed);
        if ((password == 1) != (s.password.count(id) == 1))
            return QStringLiteral("library password flag of %1 differs from the server's").arg(id);
        if ((subscribed == 1) != (s.subscribed.count(id) == 1))
            return QStringLiteral("library subscription of %1 differs from the server's").arg(id);
    }
    // The one extra client is the own one, which the script keeps in own and ownChannel instead of
    // clients. Only its channel is compared, not its nickname.
    if (lib.clients.size() != s.clients.size() + 1) return QStringLiteral("library client count");
    if (!lib.clients.count(s.own) || lib.clients.at(s.own).channel != s.ownChannel)
        return QStringLiteral("own client");
    for (const auto& [id, c] : s.clients) {
        auto it = lib.clients.find(id);
        if (it == lib.clients.end()) return QStringLiteral("library lacks client %1").arg(id);
        const RefClient& l = it->second;
        if (l.channel != c.channel || l.name != c.name || l.talkPower != c.talkPower || l.talker != c.talker)
            return QStringLiteral("library client %1 differs from the server's").arg(id);
        // No scripted client has type -1, so a failed read is reported as a difference too.
        int type = -1;
        vmxclient_getClientVariableAsInt(h, id, client_type, &type);
        if (type != s.types.at(id)) return QStringLiteral("library type of client %1").arg(id);
    }
    return {};
}

// Samples the centre of the 16 x 16 icon, to be compared with colourOf() of the expected file.
// Icons are thus distinguished by that pixel alone, and a decoration without a picture gives 0.
QRgb iconColour(const QVariant& decoration)
{
    const QImage image = qvariant_cast<QIcon>(decoration).pixmap(16, 16).toImage();
    return image.isNull() ? 0 : image.pixel(8, 8);
}

// What the rows show of the library's state: the password and subscription
// icons of channels, the query icon of server-query clients.
QString compareRows(uint64 h, const TreeModel& model, const Reference& lib)
{
    // Items are used without a null check, so this may run only once compareTrees() has found the
    // model equal to the library, as difference() arranges.
    for (const auto& [id, p] : lib.channelParent) {
        TreeItem* item = model.getChannelItem(id);
        int password = 0, subscribed = 0, maxClients = -1;
        vmxclient_getChannelVariableAsInt(h, id, channel_flag_password, &password);
        vmxclient_getChannelVariableAsInt(h, id, channel_flag_are_subscribed, &subscribed);
        vmxclient_getChannelVariableAsInt(h, id, channel_maxclients, &maxClients);
        if (item->isPassword() != (password != 0)) return QStringLiteral("password flag of channel %1").arg(id);
        // A channel that admits no clients is red even if it also has a password; the password
        // decides only between yellow and green. A subscribed channel with a password and room for
        // clients thus expects 16x16_channel_yellow_subscribed.png. The limit starts at -1, so a
        // failed read does not ask for red.
        const QString base = maxClients == 0 ? QStringLiteral("16x16_channel_red")
                             : password      ? QStringLiteral("16x16_channel_yellow")
                                             : QStringLiteral("16x16_channel_green");
        const QString file = base + (subscribed ? QStringLiteral("_subscribed.png") : QStringLiteral(".png"));
        if (iconColour(model.data(model.indexOf(item), Qt::DecorationRole)) != colourOf(file))
            return QStringLiteral("icon of channel %1 is not %2").arg(id).arg(file);
    }
    for (const auto& [id, c] : lib.clients) {
        TreeItem* item = model.getClientItem(id);
        int type = 0;
        vmxclient_getClientVariableAsInt(h, id, client_type, &type);
        if (item->isQueryClient() != (type == 1)) return QStringLiteral("query flag of client %1").arg(id);
        const bool connectIcon =
            iconColour(model.data(model.indexOf(item), Qt::DecorationRole)) == colourOf(QStringLiteral("16x16_connect.png"));
        // Checked in both directions: a query client must show the connect icon, and an ordinary
        // client must not.
        if (connectIcon != (type == 1)) return QStringLiteral("query icon of client %1").arg(id);
    }
    return {};
}

// Names go into commands where blanks separate the fields and a bar separates the records, so a
// name such as "Afk | away" has to be escaped before it is put in.
std::string esc(const QString& text) { return vmx::loopback::escapeText(text.toStdString()); }
std::string num(quint64 n) { return std::to_string(n); }
// Starts with a blank so it can be appended directly behind the previous field.
const std::string kByServer = " invokerid=0 invokername=Server";
// A channel of the configured tree that needs a password to join.
constexpr uint64 kSecretChannel = 3;
const QString kSecretChannelName = QStringLiteral("Tresor \u00e9");
const char* const kSecret = "s\u00e9same ouvre-toi";

// One login with its model, view seam and wiring.
struct LiveTree {
    ServerViewSeam seam;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<TreeWiring> wiring;
    ServerScript script;

    bool start(bridgetest::ConnectedHandler& handler)
    {
        // The third channel joins the configuration of the server before the login. Its place
        // behind the named channel is repeated in the script below, and the two must stay in step.
        handler.setConfigure([](vmx::loopback::ServerConfig& config) {
            vmx::loopback::ChannelSpec secret;
            secret.cid = kSecretChannel;
            secret.name = kSecretChannelName.toStdString();
            secret.order = bridgetest::kNamedChannel;
            secret.password = kSecret;
            config.channels.push_back(secret);
        });
        // The model is built where the JumpPad is handed over and wired as the last step, when the
        // server row already exists. The tester is attached before that row is added, so this
        // first insertion is checked as well.
        const bool up = handler.start([&](JumpPad* pad) {
            seam.m_scHandlerID = handler.id();
            model = std::make_unique<TreeModel>(&seam);
            tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
            model->addServer(QStringLiteral("Loopback Server"));
            wiring = std::make_unique<TreeWiring>(handler.id(), model.get());
            wiring->wire(pad);
        });
        if (!up || vmxclient_getClientID(handler.id(), &script.own) != 0) return false;
        seam.m_clientID = script.own;
        seam.m_connectStatus = 4;
        // Repeats by hand what the server is configured with: three channels in a chain, all
        // subscribed, the last with a password, and one fake client. If this differs from the
        // configuration, the comparison after login cannot come out empty.
        script.place(1, 0, 0);
        script.place(bridgetest::kNamedChannel, 0, 1);
        script.place(kSecretChannel, 0, bridgetest::kNamedChannel);
        script.subscribed = {1, bridgetest::kNamedChannel, kSecretChannel};
        script.password = {kSecretChannel};
        script.clients[bridgetest::kFakeClient] = {bridgetest::kNamedChannel, 0, false, bridgetest::kFakeNickname};
        script.types[bridgetest::kFakeClient] = 0;
        return true;
    }
    // The wiring and the tester both work on the raw model pointer, so they go before the model.
    // The seam the model was given is a plain member and outlives it.
    ~LiveTree()
    {
        wiring.reset();
        tester.reset();
        model.reset();
    }
    // Empty once the library holds what the server said and the model holds
    // the library's tree.
    QString difference(uint64 h) const
    {
        // Compares in the direction the data flows: script with library, library with model
        // structure, then the rows' flags and icons. Each stage runs only if the earlier ones
        // agree, so the text names the first layer that is wrong. Callers poll this until it is
        // empty.
        Reference lib;
        std::map<uint64, QList<uint64>> siblings;
        QString diff = readLibraryTree(h, &lib, &siblings);
        // Local steps switch the model between clients before and after channels, so the reference
        // takes over the order currently in force.
        lib.clientsAfter = model->sortClientsAfterChannels();
        if (diff.isEmpty()) diff = compareWithScript(h, script, lib, siblings);
        if (diff.isEmpty()) diff = compareTrees(*model, lib);
        if (diff.isEmpty()) diff = compareRows(h, *model, lib);
        return diff;
    }
};

// Changes drawn from the seed, most made by the server, the own client's
// requested moves made through the library; each returns what it did, or an
// empty text when the draw did not fit the tree.
class RandomServer {
public:
    // Keeps a reference to the LiveTree's script, so whatever is recorded here is what
    // difference() expects next. The generator is seeded once, which lets a failing seed be run
    // again.
    RandomServer(quint32 seed, ServerScript& s, vmx::loopback::LoopbackServer& server, uint64 handler)
        : m_rng(seed), m_s(s), m_server(server), m_handler(handler)
    {
    }

    QString step()
    {
        // The thresholds are cumulative: 0 to 12 creates a channel, 13 to 22 less one edits one,
        // and so on up to 93 to 99, which unsubscribes. A draw of 50 falls between 48 and 57 and
        // moves a client.
        const int op = static_cast<int>(m_rng.bounded(100));
        if (op < 13) return createChannel();
        if (op < 22) return editChannel();
        if (op < 30) return moveChannel();
        if (op < 35) return deleteChannel();
        if (op < 48) return joinClient();
        if (op < 58) return moveClient();
        if (op < 67) return updateClient();
        if (op < 74) return leaveClient();
        if (op < 80) return ownMovedByServer();
        if (op < 87) return ownMoveRequest();
        if (op < 93) return subscribe();
        return unsubscribe();
    }
    // Tells about the last command tried. A step that returned an empty text may not have touched
    // it, so the caller looks at the text first.
    bool sent() const { return m_sent; }
    QString joinClient()
    {
        const anyID id = m_nextClient++;
        // The members in braces are evaluated from left to right, which fixes the order of the
        // draws for a seed. The talk power comes out as 0, 25 or 50. There is a channel to pick
        // from because channel 1 is neither unsubscribed nor deleted.
        const RefClient c{pick(subscribedChannels()), static_cast<int>(m_rng.bounded(3)) * 25, m_rng.bounded(3) == 0,
                          nickname()};
        const int type = m_rng.bounded(4) == 0 ? 1 : 0;
        m_s.clients[id] = c;
        // Must be stored before the command is put together, since enterRecord() looks the type up
        // by id.
        m_s.types[id] = type;
        return send("notifycliententerview cfid=0 ctid=" + num(c.channel) + " reasonid=0 " + enterRecord(id, c),
                    QStringLiteral("%1 %2 joins %3").arg(type ? "query" : "client").arg(id).arg(c.channel));
    }

private:
    template <typename T>
    T pick(const QList<T>& list)
    {
        // The list must not be empty; callers that build a list of candidates return early when
        // nothing is in it.
        return list.at(static_cast<qsizetype>(m_rng.bounded(static_cast<quint32>(list.size()))));
    }
    QList<uint64> channels(bool withServer) const
    {
        QList<uint64> ids;
        // Here 0 stands for the top level, which is a valid parent for a channel but cannot itself
        // be edited, moved or deleted.
        if (withServer) ids << 0;
        for (const auto& [id, p] : m_s.parent) ids << id;
        return ids;
    }
    QList<uint64> subscribedChannels() const { return QList<uint64>(m_s.subscribed.begin(), m_s.subscribed.end()); }
    std::string enterRecord(anyID id, const RefClient& c) const
    {
        // Only the fields of one client, without command name or channel, so that revealHidden()
        // can string several of them together in a single command.
        return "clid=" + num(id) + " client_unique_identifier=uid" + num(id) + " client_nickname=" + esc(c.name) +
               " client_type=" + num(m_s.types.at(id)) + " client_talk_power=" + num(c.talkPower) +
               " client_is_talker=" + num(c.talker ? 1 : 0);
    }
    uint64 orderBelow(uint64 parent, uint64 except)
    {
        // Draws the sibling to follow, with 0 for the first place. Among 1, 2, 3 with 2 excepted
        // the choices are 0, 1 and 3, so a channel is never told to follow itself. Passing 0 as
        // the exception leaves nobody out.
        QList<uint64> options{0};
        for (uint64 c : m_s.children[parent])
            if (c != except) options << c;
        return pick(options);
    }
    QString channelName(uint64 id)
    {
        // The stems bring blanks, letters outside ASCII and the record separator into the names;
        // the id at the end keeps two channels from sharing one.
        static const QStringList stems{QStringLiteral("Lounge"), QStringLiteral("K\u00fcche"),
                                       QStringLiteral("\u96ea room"), QStringLiteral("Afk | away")};
        return QStringLiteral("%1 %2").arg(pick(stems)).arg(id);
    }
    QString nickname()
    {
        static const QStringList stems{QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("bob"),
                                       QStringLiteral("Bob"), QStringLiteral("\u00e9mile"), QStringLiteral("Zo\u00eb"),
                                       QStringLiteral("dave")};
        // Seven stems with five digits give 35 names, some differing only in case, and the loop
        // draws until it finds a free one. Names of hidden clients count as taken, since those
        // clients can come back into view. It ends only while fewer than 35 names are in use.
        for (;;) {
            const QString n = pick(stems) + QString::number(m_rng.bounded(5));
            bool used = n == QStringLiteral("Bridge Tester");
            for (const auto& [id, c] : m_s.clients) used |= c.name == n;
            for (const auto& [id, c] : m_s.hidden) used |= c.name == n;
            if (!used) return n;
        }
    }
    QList<anyID> clientIds() const
    {
        QList<anyID> ids;
        for (const auto& [id, c] : m_s.clients) ids << id;
        return ids;
    }
    QString send(const std::string& text, const QString& what)
    {
        // The result is kept aside and the description returned either way, so a command that
        // could not be sent is reported together with the step it belonged to.
        m_sent = m_server.sendCommand(text);
        return what;
    }
    // What the server sends when the client comes to see a channel's clients.
    bool revealHidden(uint64 channel)
    {
        // All hidden clients of the channel go out in one command: the first record carries the
        // command name, the others follow behind a bar. For clients 104 and 107 that is the
        // header, "clid=104 ...", then "|clid=107 ...". With nobody hidden nothing is sent, and
        // that counts as success.
        std::string text;
        for (auto it = m_s.hidden.begin(); it != m_s.hidden.end();) {
            if (it->second.channel != channel) {
                ++it;
                continue;
            }
            text += text.empty() ? "notifycliententerview cfid=0 ctid=" + num(channel) + " reasonid=2 " : "|";
            text += enterRecord(it->first, it->second);
            m_s.clients[it->first] = it->second;
            it = m_s.hidden.erase(it);
        }
        return text.empty() || m_server.sendCommand(text);
    }

    QString createChannel()
    {
        const uint64 parent = pick(channels(true));
        const uint64 order = orderBelow(parent, 0);
        const uint64 id = m_nextChannel++;
        const QString name = channelName(id);
        const bool password = m_rng.bounded(4) == 0;
        // Only the new channel's own order is sent. With siblings 1, 2 and a new channel 10 behind
        // 1, the script now expects 2 to follow 10, so the library has to relink that neighbour by
        // itself.
        m_s.place(id, parent, order);
        if (password) m_s.password.insert(id);
        m_sent = m_server.sendCommand("notifychannelcreated cid=" + num(id) + " cpid=" + num(parent) +
                                      " channel_order=" + num(order) + " channel_name=" + esc(name) +
                                      " channel_flag_permanent=1" + (password ? " channel_flag_password=1" : "") +
                                      kByServer);
        // A server that subscribes its clients to everything says so at once.
        const bool subscribed = m_rng.bounded(2) == 0;
        if (m_sent && subscribed) {
            m_s.subscribed.insert(id);
            m_sent = m_server.sendCommand("notifychannelsubscribed cid=" + num(id));
        }
        return QStringLiteral("create channel %1 below %2 after %3%4%5")
            .arg(id)
            .arg(parent)
            .arg(order)
            .arg(password ? ", password" : "", subscribed ? ", subscribed" : "");
    }
    QString editChannel()
    {
        const uint64 id = pick(channels(false));
        std::string text = "notifychanneledited cid=" + num(id) + " reasonid=10" + kByServer;
        const bool rename = m_rng.bounded(2) == 0;
        if (rename) text += " channel_name=" + esc(channelName(id));
        // The default channel takes no password.
        const bool password = m_rng.bounded(4) == 0 && id != 1;
        if (password) {
            const bool on = m_s.password.count(id) == 0;
            if (on) m_s.password.insert(id);
            else m_s.password.erase(id);
            text += on ? " channel_flag_password=1" : " channel_flag_password=0";
        }
        // Drawn even if it ends up unused. When neither name nor password changes, a new order is
        // the only edit left, and if the draw matches the present place the step is given up.
        const uint64 order = orderBelow(m_s.parent[id], id);
        const bool reorder = !(rename || password) || m_rng.bounded(2) == 0;
        if (reorder && order != m_s.orderOf(id)) {
            // Taken out before place() puts it in again, otherwise it would be listed twice.
            // Moving 2 behind 3 turns 1, 2, 3 into 1, 3 and then into 1, 3, 2.
            m_s.children[m_s.parent[id]].removeAll(id);
            m_s.place(id, m_s.parent[id], order);
            text += " channel_order=" + num(order);
        } else if (!(rename || password)) {
            return {};
        }
        return send(text, QStringLiteral("edit channel %1%2%3")
                              .arg(id)
                              .arg(reorder ? QStringLiteral(" after %1").arg(order) : QString())
                              .arg(password ? QStringLiteral(", password switched") : QString()));
    }
    QString moveChannel()
    {
        const uint64 id = pick(channels(false));
        const uint64 parent = pick(channels(true));
        // Also true when the drawn parent is the channel itself, so no cycle can enter the script,
        // where below() would never reach 0.
        if (m_s.below(parent, id)) return {};
        const uint64 order = orderBelow(parent, id);
        // A move keeps away from the channel's own parent: the order among
        // siblings changes through an edit, and the client refuses such a move.
        if (parent == m_s.parent[id]) return {};
        m_s.children[m_s.parent[id]].removeAll(id);
        m_s.place(id, parent, order);
        return send("notifychannelmoved cid=" + num(id) + " cpid=" + num(parent) + " order=" + num(order) +
                        " reasonid=1" + kByServer,
                    QStringLiteral("move channel %1 below %2 after %3").arg(id).arg(parent).arg(order));
    }
    QString deleteChannel()
    {
        const uint64 id = pick(channels(false));
        QList<uint64> doomed;
        m_s.subtree(id, &doomed);
        // The own client must not lose its channel, and channel 1 has to remain as the place the
        // others are moved to.
        if (doomed.contains(m_s.ownChannel) || doomed.contains(uint64(1))) return {};
        // The loop below moves only clients in view, so a channel that still holds hidden ones is
        // left alone.
        for (uint64 d : doomed)
            if (m_s.hasHidden(d)) return {};
        // The clients inside are put out into the default channel first.
        for (auto& [clid, c] : m_s.clients) {
            if (!doomed.contains(c.channel)) continue;
            c.channel = 1;
            // One command for each client, all before the deletion, so the channels are empty by
            // the time they are reported as gone. A failed send still returns a text, because an
            // empty one would pass for a skipped step.
            m_sent = m_server.sendCommand("notifyclientmoved ctid=1 reasonid=4" + kByServer +
                                          " reasonmsg=deleted clid=" + num(clid));
            if (!m_sent) return QStringLiteral("move out of deleted channel");
        }
        std::string text = "notifychanneldeleted" + kByServer;
        bool first = true;
        // The list runs from the children up. If 12 lies below 11, the command reads
        // "cid=12|cid=11", and the script forgets 12 while the entry of 11 is still there.
        for (uint64 d : doomed) {
            text += (first ? " cid=" : "|cid=") + num(d);
            first = false;
            // The parent has to be looked up before the entry for the channel is erased two lines
            // further on.
            m_s.children[m_s.parent[d]].removeAll(d);
            m_s.children.erase(d);
            m_s.parent.erase(d);
            m_s.subscribed.erase(d);
            m_s.password.erase(d);
        }
        return send(text, QStringLiteral("delete channel %1 (%2 channels)").arg(id).arg(doomed.size()));
    }
    QString moveClient()
    {
        if (m_s.clients.empty()) return {};
        const anyID id = pick(clientIds());
        // Only subscribed channels are offered, so the client stays in view and the step remains a
        // plain move.
        const uint64 to = pick(subscribedChannels());
        if (to == m_s.clients[id].channel) return {};
        m_s.clients[id].channel = to;
        return send("notifyclientmoved ctid=" + num(to) + " reasonid=0 clid=" + num(id),
                    QStringLiteral("client %1 moves to %2").arg(id).arg(to));
    }
    QString updateClient()
    {
        if (m_s.clients.empty()) return {};
        const anyID id = pick(clientIds());
        RefClient& c = m_s.clients[id];
        std::string text = "notifyclientupdated clid=" + num(id);
        if (m_rng.bounded(2)) {
            // The present name counts as taken, so a drawn rename really changes the name and with
            // it possibly the client's place among its siblings.
            c.name = nickname();
            text += " client_nickname=" + esc(c.name);
        }
        // Talk power and talker flag are always sent, even when the draw repeats the old values,
        // so updates that change nothing occur as well.
        c.talkPower = static_cast<int>(m_rng.bounded(3)) * 25;
        c.talker = m_rng.bounded(2) == 0;
        text += " client_talk_power=" + num(c.talkPower) + " client_is_talker=" + num(c.talker ? 1 : 0);
        return send(text, QStringLiteral("client %1 updated").arg(id));
    }
    QString leaveClient()
    {
        if (m_s.clients.empty()) return {};
        const anyID id = pick(clientIds());
        // Read before the erase, as the command has to name the channel the client left. The entry
        // in types stays behind without effect, because client ids are not used twice.
        const uint64 from = m_s.clients[id].channel;
        m_s.clients.erase(id);
        return send("notifyclientleftview cfid=" + num(from) + " ctid=0 reasonid=8 reasonmsg=bye clid=" + num(id),
                    QStringLiteral("client %1 leaves").arg(id));
    }
    // The server moves the own client; a channel it had not subscribed
    // becomes subscribed and its clients come into view.
    QString ownMovedByServer()
    {
        const uint64 to = pick(channels(false));
        if (to == m_s.ownChannel) return {};
        m_s.ownChannel = to;
        m_s.subscribed.insert(to);
        // The move is sent first and the clients of the channel after it. If the channel was
        // already subscribed, nobody in it is hidden and revealHidden() sends nothing.
        m_sent = m_server.sendCommand("notifyclientmoved ctid=" + num(to) + " reasonid=1" + kByServer +
                                      " reasonmsg=over\\sthere clid=" + num(m_s.own));
        if (m_sent) m_sent = revealHidden(to);
        return QStringLiteral("own client moved to %1 by the server").arg(to);
    }
    // The own client asks to join a channel of the configured tree; the
    // password channel with the right or a wrong password.
    QString ownMoveRequest()
    {
        QList<uint64> targets;
        // Script and server are both asked where the own client stands, and a channel either of
        // them names is no target. Configured channels may have been deleted by an earlier step,
        // hence the lookup in the script, and channels with hidden clients are left to the other
        // steps.
        const uint64 serverSide = m_server.channelOf(0);
        for (uint64 c : {uint64(1), bridgetest::kNamedChannel, kSecretChannel})
            if (m_s.parent.count(c) && c != m_s.ownChannel && c != serverSide && !m_s.hasHidden(c)) targets << c;
        if (targets.isEmpty()) return {};
        const uint64 to = pick(targets);
        // Only the password channel can be refused, and one draw in three for it uses the wrong
        // password.
        const bool wrong = to == kSecretChannel && m_rng.bounded(3) == 0;
        const char* password = to == kSecretChannel ? (wrong ? "wrong" : kSecret) : "";
        // Earlier requests stay in the server's list, so the one made here is recognised as number
        // asked + 1. Counting has to happen before the request goes out.
        size_t asked = 0;
        for (const auto& c : m_server.commands()) asked += c.name == "clientmove";
        m_sent = vmxclient_requestClientMove(m_handler, m_s.own, to, password, "") == 0;
        if (!wrong) {
            // With the right password the script changes at once, and the comparison after the
            // step waits until the library has followed. After a wrong one the script stays as it
            // is.
            m_s.ownChannel = to;
            m_s.subscribed.insert(to);
        } else if (m_sent) {
            // Nothing may change: once the server has the request, a move it
            // wrongly granted would show in the next comparisons.
            const auto request = m_server.awaitCommand("clientmove", 0, asked + 1, 10000);
            m_sent = request && request->get("cpw") == vmx::loopback::LiveModel::passwordWire("wrong");
        }
        return QStringLiteral("own client asks to join %1%2").arg(to).arg(wrong ? " with a wrong password" : "");
    }
    QString subscribe()
    {
        QList<uint64> candidates;
        for (uint64 c : channels(false))
            if (!m_s.subscribed.count(c)) candidates << c;
        if (candidates.isEmpty()) return {};
        const uint64 id = pick(candidates);
        // Recorded before anything is sent. The subscription goes out first and the clients of the
        // channel only afterwards.
        m_s.subscribed.insert(id);
        m_sent = m_server.sendCommand("notifychannelsubscribed cid=" + num(id));
        if (m_sent) m_sent = revealHidden(id);
        return QStringLiteral("subscribe %1").arg(id);
    }
    // The own channel and the default channel stay subscribed.
    QString unsubscribe()
    {
        QList<uint64> candidates;
        for (uint64 c : m_s.subscribed)
            if (c != m_s.ownChannel && c != 1) candidates << c;
        if (candidates.isEmpty()) return {};
        const uint64 id = pick(candidates);
        m_s.subscribed.erase(id);
        for (auto it = m_s.clients.begin(); it != m_s.clients.end();) {
            if (it->second.channel != id) {
                ++it;
                continue;
            }
            // The clients are put aside, not dropped: the library must forget them now, and a
            // later subscription or a move of the own client into the channel shows them again
            // with the same names and flags.
            m_s.hidden[it->first] = it->second;
            it = m_s.clients.erase(it);
        }
        return send("notifychannelunsubscribed cid=" + num(id), QStringLiteral("unsubscribe %1").arg(id));
    }

    QRandomGenerator m_rng;
    ServerScript& m_s;
    vmx::loopback::LoopbackServer& m_server;
    uint64 m_handler;
    // Both counters only go up, so the id of a deleted channel or departed client is not given to
    // a new one within a sequence.
    uint64 m_nextChannel = 10;
    anyID m_nextClient = 100;
    bool m_sent = false;
};

// An upper limit for each wait; a comparison that succeeds sooner ends its wait at once.
constexpr int kWaitMs = 30000;

}  // namespace

class TestTreeLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        QVERIFY(m_icons.isValid());
        writeIconPack(m_icons.path(), iconNames());
        bridgetest::createBridge(m_logs.path());
    }
    void cleanupTestCase()
    {
        // The trees hold wirings made for the handlers' connections, so they go first. No event
        // loop follows this slot, so objects left to deleteLater() are removed by delivering those
        // events by hand.
        m_trees.clear();
        m_handlers.clear();
        EvtConverter::destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loginTreeEqualsLibrary()
    {
        LiveTree* tree = login();
        QVERIFY(tree);
        QString diff;
        // The condition stores each result in diff, so when the time runs out the message shows
        // the last difference instead of a bare failure.
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(diff));
        QCOMPARE(tree->model->getChannelCount(), 3);
        QVERIFY(tree->model->getClientItem(bridgetest::kFakeClient));
    }

    void serverMadeSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 12; ++seed) QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void serverMadeSequences()
    {
        QFETCH(quint32, seed);
        LiveTree* tree = login();
        QVERIFY(tree);
        runSequence(seed, 80, *tree);
    }

    // The tree reads a channel's order from the library when it handles the
    // event, and the library may be ahead by then: a channel created below
    // channel 1 and moved to the top level at once is reported as new below
    // channel 1 with an order naming a top-level channel. The tree must
    // still place it below channel 1 (and then move it), not lose it.
    void orderNamingAnotherParentsChannel()
    {
        LiveTree* tree = login();
        QVERIFY(tree);
        QString diff;
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(diff));
        const uint64 h = handler();
        vmx::loopback::LoopbackServer& server = m_handlers.back()->server();
        constexpr uint64 kStray = 40;
        QVERIFY(server.sendCommand("notifychannelcreated cid=" + num(kStray) +
                                   " cpid=1 channel_order=0 channel_name=Stray channel_flag_permanent=1" + kByServer));
        QVERIFY(server.sendCommand("notifychannelmoved cid=" + num(kStray) + " cpid=0 order=" + num(kSecretChannel) +
                                   " reasonid=1" + kByServer));
        // Replays both commands on the script: first below channel 1, then out of that list and
        // behind the password channel at the top level. Only the end state is compared.
        tree->script.place(kStray, 1, 0);
        tree->script.children[1].removeAll(kStray);
        tree->script.place(kStray, 0, kSecretChannel);
        // No event is handled until the library has taken both: the UI
        // thread waits without running its event loop.
        const auto libraryMoved = [&] {
            uint64 parent = 1;
            return vmxclient_getParentChannelOfChannel(h, kStray, &parent) == 0 && parent == 0;
        };
        // Sleeping blocks this thread without delivering events, so both notifications are still
        // waiting when the library has already moved on. Only the wait further down lets the model
        // handle them.
        for (int waited = 0; !libraryMoved() && waited < kWaitMs; waited += 10) QThread::msleep(10);
        QVERIFY(libraryMoved());
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(h)).isEmpty(); }, kWaitMs), qPrintable(diff));
        TreeItem* stray = tree->model->getChannelItem(kStray);
        QVERIFY(stray);
        QCOMPARE(stray->getParent(), tree->model->getChannelItem(0));
        // The script put the channel directly behind the password channel, so its row must be
        // exactly one further.
        QCOMPARE(stray->row(), tree->model->getChannelItem(kSecretChannel)->row() + 1);
    }

    // Names typed into the tree's editor go out through the library as the
    // server's edit commands and come back as its notifications.
    void renameReachesServer()
    {
        LiveTree* tree = login();
        QVERIFY(tree);
        QString diff;
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(diff));
        TreeView view(tree->model.get(), &tree->seam);
        // The view only announces a finished edit; without this connection nothing would carry the
        // text on to the library.
        connect(&view, &TreeView::editing, tree->model.get(), &TreeModel::onEditing);
        view.resize(400, 300);
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        vmx::loopback::LoopbackServer& server = m_handlers.back()->server();
        const auto sentSoFar = [&](const char* name) {
            size_t n = 0;
            for (const auto& c : server.commands()) n += c.name == name;
            return n;
        };

        // A name of blanks only goes nowhere: the next edit the server gets
        // is the one after it. A channel name pasted with a line break loses
        // the break.
        const size_t edits = sentSoFar("channeledit");
        QLineEdit* editor = openEditor(view, tree->model->getIndex(bridgetest::kNamedChannel));
        QVERIFY(editor);
        editor->setText(QStringLiteral("      "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!view.isEditing());
        editor = openEditor(view, tree->model->getIndex(bridgetest::kNamedChannel));
        QVERIFY(editor);
        QGuiApplication::clipboard()->setText(QStringLiteral("Neuer\nK\u00e4se \u96ea"));
        editor->selectAll();
        editor->paste();
        const QString channelName = QStringLiteral("NeuerK\u00e4se \u96ea");
        QCOMPARE(editor->text(), channelName);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!view.isEditing());
        const auto edit = server.awaitCommand("channeledit", 0, edits + 1, kWaitMs);
        QVERIFY(edit);
        QCOMPARE(edit->get("cid").value_or(""), num(bridgetest::kNamedChannel));
        QCOMPARE(QString::fromStdString(edit->get("channel_name").value_or("")), channelName);
        TreeItem* channel = tree->model->getChannelItem(bridgetest::kNamedChannel);
        // The library's answer travels through the server, so the item's name is waited for. The
        // row is then read once more through the model, as a view would.
        QTRY_COMPARE_WITH_TIMEOUT(channel->getName(), channelName, kWaitMs);
        QCOMPARE(tree->model->data(tree->model->indexOf(channel), Qt::DisplayRole).toString(), channelName);

        // The own nickname: 2 characters do not commit, a 31st is refused.
        const size_t updates = sentSoFar("clientupdate");
        editor = openEditor(view, tree->model->indexOf(tree->model->getClientItem(tree->script.own)));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Bridge Tester"));
        editor->clear();
        type(editor, QStringLiteral("\u00c5s"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(view.isEditing());
        // The two characters typed before plus 28 make 30, the limit, and the x would be the 31st.
        // Most of them take three bytes in UTF-8, so the text has 87 bytes: the limit counts
        // characters, not bytes.
        type(editor, QString(28, QChar(0x96ea)));
        type(editor, QStringLiteral("x"));
        const QString nickname = QStringLiteral("\u00c5s") + QString(28, QChar(0x96ea));
        QCOMPARE(editor->text(), nickname);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!view.isEditing());
        const auto update = server.awaitCommand("clientupdate", 0, updates + 1, kWaitMs);
        QVERIFY(update);
        QCOMPARE(QString::fromStdString(update->get("client_nickname").value_or("")), nickname);
        TreeItem* own = tree->model->getClientItem(tree->script.own);
        QTRY_COMPARE_WITH_TIMEOUT(own->getName(), nickname, kWaitMs);
        QCOMPARE(tree->model->data(tree->model->indexOf(own), Qt::DisplayRole).toString(), nickname);
    }

    // A contact's automatic mute reaches the library; a changed setting is
    // requested only while the library's client_is_muted disagrees with it.
    void contactMuteFollowsLibrary()
    {
        LiveTree* tree = login();
        QVERIFY(tree);
        QString diff;
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(diff));
        const uint64 h = handler();
        vmx::loopback::LoopbackServer& server = m_handlers.back()->server();
        char* text = nullptr;
        FakeContacts contacts;
        QCOMPARE(vmxclient_getServerVariableAsString(h, virtualserver_unique_identifier, &text), 0u);
        contacts.serverUid = libString(text);
        QCOMPARE(vmxclient_getClientVariableAsString(h, bridgetest::kFakeClient, client_unique_identifier, &text), 0u);
        auto* contact = new Contact;
        contact->info.uniqueIds = {libString(text)};
        contact->info.automute = true;
        contacts.list << contact;
        // From here on the model may use a local object, so the guard below takes down wiring,
        // tester and model while contacts still exists. As a guard it also runs when a failing
        // check leaves the slot early.
        treeseams::setContacts(&contacts);
        const auto restore = qScopeGuard([tree] {
            tree->wiring.reset();
            tree->tester.reset();
            tree->model.reset();
            treeseams::setContacts(nullptr);
        });
        const auto muted = [&] {
            int value = -1;
            return vmxclient_getClientVariableAsInt(h, bridgetest::kFakeClient, client_is_muted, &value) == 0 ? value
                                                                                                           : -1;
        };
        const auto sentSoFar = [&](const char* name) {
            size_t n = 0;
            for (const auto& c : server.commands()) n += c.name == name;
            return n;
        };
        TreeItem* item = tree->model->getClientItem(bridgetest::kFakeClient);
        const QModelIndex row = tree->model->indexOf(item);
        const QRgb localMute = colourOf(QStringLiteral("16x16_input_muted_local.png"));

        tree->model->onFriendFoeAdded(FakeContacts::ptr(contact));
        QVERIFY(item->getContactEntry());
        // Read without waiting: the library's own flag has to change with the request itself, not
        // with an answer from the server.
        QCOMPARE(muted(), 1);
        const auto mute = server.awaitCommand("clientmute", 0, 1, kWaitMs);
        QVERIFY(mute);
        QCOMPARE(mute->get("clid").value_or(""), num(bridgetest::kFakeClient));
        QCOMPARE(iconColour(tree->model->data(row, Qt::DecorationRole)), localMute);

        // The library's own update of the row is delivered before counting.
        QCoreApplication::processEvents();
        QSignalSpy changed(tree->model.get(), &QAbstractItemModel::dataChanged);
        // The contact still asks for the mute and the library already has it, so the model must
        // neither request anything nor touch the row.
        tree->model->onFriendFoePropertyChanged(2, FakeContacts::ptr(contact));
        QCOMPARE(changed.count(), 0);

        // Now setting and library disagree, 0 wanted against 1 held, which must lead to exactly
        // one unmute and a repainted row.
        contact->info.automute = false;
        tree->model->onFriendFoePropertyChanged(2, FakeContacts::ptr(contact));
        QCOMPARE(muted(), 0);
        QVERIFY(changed.count() >= 1);
        const auto unmute = server.awaitCommand("clientunmute", 0, 1, kWaitMs);
        QVERIFY(unmute);
        QCOMPARE(unmute->get("clid").value_or(""), num(bridgetest::kFakeClient));
        QVERIFY(iconColour(tree->model->data(row, Qt::DecorationRole)) != localMute);

        // Late updates of the row are delivered and cleared first, so the second count shows only
        // what the repeated notice causes. The single clientunmute at the end confirms that no
        // further request went out.
        QCoreApplication::processEvents();
        changed.clear();
        tree->model->onFriendFoePropertyChanged(2, FakeContacts::ptr(contact));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(muted(), 0);
        QCOMPARE(sentSoFar("clientunmute"), size_t(1));
    }

    // The loopback server's tree after a sequence, drawn by the real view.
    void screenshot()
    {
        LiveTree* tree = login();
        QVERIFY(tree);
        runSequence(11, 45, *tree, 6);
        // A failed check inside runSequence() returns from that helper only, so the slot has to
        // look for itself before it draws a picture.
        if (QTest::currentTestFailed()) return;
        TreeView view(tree->model.get(), &tree->seam);
        view.resize(420, 560);
        view.show();
        view.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(view.grab().save(folder + QStringLiteral("/loopback-tree.png")));
    }

private:
    // Handlers stay alive to the end: their status lambdas may still be queued.
    LiveTree* login()
    {
        // Both lists grow together and handler() means the latest login, so a slot should log in
        // once and use that pair. The returned pointer stays valid when the lists grow, as they
        // own the trees through unique_ptr. A failed start gives null.
        m_handlers.push_back(std::make_unique<bridgetest::ConnectedHandler>());
        m_trees.push_back(std::make_unique<LiveTree>());
        if (!m_trees.back()->start(*m_handlers.back())) return nullptr;
        return m_trees.back().get();
    }
    uint64 handler() const { return m_handlers.back()->id(); }
    // Typed as a keyboard would, also for characters no key names.
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            // The characters travel as the event's text with no key code, which is enough for a
            // line edit to insert them and still passes its length limit.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        }
    }
    static QLineEdit* openEditor(TreeView& view, const QModelIndex& index)
    {
        // An editor closed earlier may still be waiting for its deferred deletion as a child of
        // the viewport. Removing it first makes sure the search below finds the new one. Null
        // means the view opened no editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.setCurrentIndex(index);
        view.edit(index);
        return view.isEditing() ? view.viewport()->findChild<QLineEdit*>() : nullptr;
    }

    // What the server view does to the model by itself: a re-sort of a row
    // in place, a reset into the other client order, a clear and refill.
    static QString localStep(QRandomGenerator& rng, LiveTree& tree)
    {
        // Out of 100 draws 8 re-sort a client, 4 reset into the other order and 2 refill; the
        // other 86 do nothing and return an empty text, which spares the caller a comparison. The
        // client list is not empty, since the own client is in it.
        const int op = static_cast<int>(rng.bounded(100));
        TreeModel& model = *tree.model;
        if (op < 8) {
            const QList<anyID> ids = model.getClientIDs();
            TreeItem* item = model.getClientItem(ids.at(static_cast<qsizetype>(rng.bounded(quint32(ids.size())))));
            model.resortItem(item, item->getParent());
            return QStringLiteral("re-sort client %1").arg(item->getID());
        }
        if (op < 12) {
            model.resetModel(!model.sortClientsAfterChannels());
            return QStringLiteral("reset with clients %1").arg(model.sortClientsAfterChannels() ? "after" : "first");
        }
        if (op < 14) {
            tree.wiring->refill();
            return QStringLiteral("clear and refill");
        }
        return {};
    }

    // A few joins at the end give the picture its clients.
    void runSequence(quint32 seed, int steps, LiveTree& tree, int finalJoins = 0)
    {
        RandomServer server(seed, tree.script, m_handlers.back()->server(), handler());
        // Local steps draw from a generator of their own, so they do not shift the draws of the
        // server's changes for the same seed.
        QRandomGenerator local(seed ^ 0x5eedu);
        QString diff;
        // The first step may start only from a tree equal to the script; otherwise a fault in the
        // login would be blamed on that step.
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree.difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(QStringLiteral("seed %1 after login: %2").arg(seed).arg(diff)));
        for (int step = 0; step < steps + finalJoins; ++step) {
            const QString what = step < steps ? server.step() : server.joinClient();
            // The draw did not fit the tree, so nothing was sent and nothing needs comparing. It
            // still uses up one of the steps.
            if (what.isEmpty()) continue;
            QVERIFY2(server.sent(), qPrintable(QStringLiteral("seed %1 step %2 (%3): not sent").arg(seed).arg(step).arg(what)));
            const bool equal =
                QTest::qWaitFor([&] { return (diff = tree.difference(handler())).isEmpty(); }, kWaitMs);
            QVERIFY2(equal, qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(what, diff)));
            const QString done = localStep(local, tree);
            if (done.isEmpty()) continue;
            // Compared once, without waiting: a local step runs entirely on this thread, so the
            // model must be right as soon as it returns.
            diff = tree.difference(handler());
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(done, diff)));
        }
    }

    QTemporaryDir m_logs;
    QTemporaryDir m_icons;
    // Declared before the trees, so that on destruction the trees go first here as well.
    std::vector<std::unique_ptr<bridgetest::ConnectedHandler>> m_handlers;
    std::vector<std::unique_ptr<LiveTree>> m_trees;
};

QTEST_MAIN(TestTreeLive)
#include "tst_treelive.moc"
