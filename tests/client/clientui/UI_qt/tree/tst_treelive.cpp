// The channel tree fed live: the real library logged in to the loopback
// server, its events reaching the model through the bridge's JumpPad the way
// the server view maps them, and seeded random sequences of changes made by
// the server. After every step the model must equal the library's own tree
// (read through the public header) ordered by the tree's rules, and the
// library must equal what the server scripted. The model runs under
// QAbstractItemModelTester throughout.

#include <QAbstractItemModelTester>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bridgetestserver.h"
#include "evtconverter.h"
#include "servercommand.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treereference.h"
#include "treeseams.h"
#include "treetestsupport.h"
#include "treeview.h"

using namespace treetest;

namespace {

QString libString(char* text)
{
    const QString s = QString::fromUtf8(text ? text : "");
    if (text) vmxclient_freeMemory(text);
    return s;
}

// What the server view does with the tree for each event, reduced to the
// model calls.
class TreeWiring : public QObject {
public:
    TreeWiring(uint64 handler, TreeModel* model) : m_handler(handler), m_model(model) {}

    void wire(JumpPad* pad)
    {
        const auto q = Qt::QueuedConnection;
        connect(pad, &JumpPad::onNewChannel, this,
                [this](uint64 id, uint64 parent, const QString& name) { newChannel(id, parent, name); }, q);
        connect(pad, &JumpPad::onNewChannelCreated, this,
                [this](uint64 id, uint64 parent, anyID, const QString&, const QString&, const QString& name) {
                    newChannel(id, parent, name);
                },
                q);
        connect(pad, &JumpPad::onDelChannel, this,
                [this](uint64 id, anyID, const QString&, const QString&) {
                    m_model->removeClientsOfChannel(id);
                    m_model->delChannel(id);
                },
                q);
        connect(pad, &JumpPad::onChannelMove, this,
                [this](uint64 id, uint64 parent, anyID, const QString&, const QString&) {
                    m_model->moveTreeItem(id, parent, Channel);
                },
                q);
        connect(pad, &JumpPad::onUpdateChannelEdited, this,
                [this](uint64 id, anyID, const QString&, const QString&, const QString& name) { channelEdited(id, name); },
                q);
        connect(pad, &JumpPad::onUpdateClient, this,
                [this](anyID id, anyID, const QString&, const QString&) { updateClient(id); }, q);
        connect(pad, &JumpPad::onClientMove, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString&, const QString& name, int type,
                       const QString& uid, int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveSubscription, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString& name, int type, const QString& uid,
                       int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveTimeout, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString&, const QString& name, int type,
                       const QString& uid, int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveMoved, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
        connect(pad, &JumpPad::onClientKickFromChannel, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
        connect(pad, &JumpPad::onClientKickFromServer, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
    }

private:
    void newChannel(uint64 id, uint64 parent, const QString& name)
    {
        m_model->addItem(parent, new TreeItem(id, Channel, name, QString(), false));
        m_model->refreshChannelByID(id);
    }
    void channelEdited(uint64 id, const QString& name)
    {
        TreeItem* item = m_model->getChannelItem(id);
        if (!item) return;
        item->setName(name);
        m_model->refreshChannelByID(id);
        uint64 order = 0;
        if (vmxclient_getChannelVariableAsUInt64(m_handler, id, channel_order, &order) != 0) return;
        // Re-sorted unless the row already matches the order.
        bool resort = false;
        if (order == 0) {
            resort = item->row() >= 1;
        } else if (TreeItem* above = m_model->getChannelItem(order)) {
            resort = item->row() != above->row() + 1;
        }
        if (resort) m_model->resortChannel(item, item->getParent());
    }
    void clientMove(anyID c, uint64, uint64 to, int visibility, const QString& name, int type, const QString& uid,
                    int talkPower)
    {
        if (visibility == 0) {
            int talker = 0;
            if (vmxclient_getClientVariableAsInt(m_handler, c, client_is_talker, &talker) != 0) talker = 0;
            TreeItem* item = m_model->getClientItem(c);
            const bool created = item == nullptr;
            if (created) item = new TreeItem(c, Client, name, uid, type == 1);
            item->setTalkPower(talkPower);
            item->setTalker(talker != 0);
            if (created) m_model->addItem(to, item);
            updateClient(c);
        } else if (visibility == 1) {
            m_model->moveTreeItem(c, to, Client);
        } else {
            m_model->removeClient(c);
        }
    }
    void updateClient(anyID c)
    {
        TreeItem* item = m_model->getClientItem(c);
        if (!item) return;
        char* nick = nullptr;
        int talkPower = 0, talker = 0;
        const bool ok = vmxclient_getClientVariableAsString(m_handler, c, client_nickname, &nick) == 0;
        const QString name = libString(nick);
        if (!ok) return;
        vmxclient_getClientVariableAsInt(m_handler, c, client_talk_power, &talkPower);
        vmxclient_getClientVariableAsInt(m_handler, c, client_is_talker, &talker);
        const bool renamed = !item->getName().isEmpty() && item->getName() != name;
        const bool talkPowerChanged = item->getTalkPower() != talkPower;
        const bool talkerChanged = item->isTalker() != (talker != 0);
        item->setName(name);
        item->setTalkPower(talkPower);
        item->setTalker(talker != 0);
        m_model->refreshClient(item);
        if (renamed || talkPowerChanged || talkerChanged) m_model->resortItem(item, item->getParent());
    }

    uint64 m_handler;
    TreeModel* m_model;
};

// The library's own tree, read through its public header, in the reference
// form: siblings follow the channel-order chain.
QString readLibraryTree(uint64 h, Reference* ref, std::map<uint64, QList<uint64>>* siblings)
{
    uint64* channels = nullptr;
    if (vmxclient_getChannelList(h, &channels) != 0) return QStringLiteral("channel list not readable");
    std::map<uint64, std::map<uint64, uint64>> byOrder;  // parent -> (order -> channel)
    QString error;
    for (uint64* c = channels; *c != 0; ++c) {
        uint64 parent = 0, order = 0;
        if (vmxclient_getParentChannelOfChannel(h, *c, &parent) != 0 ||
            vmxclient_getChannelVariableAsUInt64(h, *c, channel_order, &order) != 0) {
            error = QStringLiteral("channel %1 not readable").arg(*c);
            break;
        }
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
        for (uint64 previous = 0; orders.count(previous); previous = list.last()) {
            list.append(orders[previous]);
            if (list.size() > static_cast<qsizetype>(orders.size())) break;
        }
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
    std::map<uint64, uint64> parent;
    std::map<uint64, QList<uint64>> children;
    std::map<anyID, RefClient> clients;  // fake clients only
    anyID own = 0;
    uint64 ownChannel = 1;

    uint64 orderOf(uint64 id) const
    {
        const QList<uint64>& sib = children.at(parent.at(id));
        const qsizetype at = sib.indexOf(id);
        return at > 0 ? sib.at(at - 1) : 0;
    }
    void place(uint64 id, uint64 p, uint64 after)
    {
        parent[id] = p;
        QList<uint64>& sib = children[p];
        sib.insert(after == 0 ? 0 : sib.indexOf(after) + 1, id);
    }
    bool below(uint64 candidate, uint64 ancestor) const
    {
        for (uint64 p = candidate; p != 0; p = parent.at(p))
            if (p == ancestor) return true;
        return false;
    }
    // Children first, so a channel is deleted after everything below it.
    void subtree(uint64 id, QList<uint64>* out) const
    {
        auto it = children.find(id);
        if (it != children.end())
            for (uint64 c : it->second) subtree(c, out);
        out->append(id);
    }
};

QString compareWithScript(const ServerScript& s, const Reference& lib, const std::map<uint64, QList<uint64>>& sib)
{
    if (lib.channelParent != s.parent) return QStringLiteral("library channels or parents differ from the server's");
    for (const auto& [p, list] : s.children)
        if (!list.isEmpty() && (!sib.count(p) || sib.at(p) != list))
            return QStringLiteral("library order below %1 differs from the server's").arg(p);
    if (lib.clients.size() != s.clients.size() + 1) return QStringLiteral("library client count");
    if (!lib.clients.count(s.own) || lib.clients.at(s.own).channel != s.ownChannel)
        return QStringLiteral("own client");
    for (const auto& [id, c] : s.clients) {
        auto it = lib.clients.find(id);
        if (it == lib.clients.end()) return QStringLiteral("library lacks client %1").arg(id);
        const RefClient& l = it->second;
        if (l.channel != c.channel || l.name != c.name || l.talkPower != c.talkPower || l.talker != c.talker)
            return QStringLiteral("library client %1 differs from the server's").arg(id);
    }
    return {};
}

std::string esc(const QString& text) { return vmx::loopback::escapeText(text.toStdString()); }
std::string num(quint64 n) { return std::to_string(n); }
const std::string kByServer = " invokerid=0 invokername=Server";

// One login with its model, view seam and wiring.
struct LiveTree {
    ServerViewSeam seam;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<TreeWiring> wiring;
    ServerScript script;

    bool start(bridgetest::ConnectedHandler& handler)
    {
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
        script.place(1, 0, 0);
        script.place(bridgetest::kNamedChannel, 0, 1);
        script.clients[bridgetest::kFakeClient] = {bridgetest::kNamedChannel, 0, false, bridgetest::kFakeNickname};
        return true;
    }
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
        Reference lib;
        std::map<uint64, QList<uint64>> siblings;
        QString diff = readLibraryTree(h, &lib, &siblings);
        if (diff.isEmpty()) diff = compareWithScript(script, lib, siblings);
        if (diff.isEmpty()) diff = compareTrees(*model, lib);
        return diff;
    }
};

// Server-made changes drawn from the seed; each returns what it did, or an
// empty text when the draw did not fit the tree.
class RandomServer {
public:
    RandomServer(quint32 seed, ServerScript& s, vmx::loopback::LoopbackServer& server)
        : m_rng(seed), m_s(s), m_server(server)
    {
    }

    QString step()
    {
        const int op = static_cast<int>(m_rng.bounded(100));
        if (op < 16) return createChannel();
        if (op < 28) return editChannel();
        if (op < 38) return moveChannel();
        if (op < 44) return deleteChannel();
        if (op < 60) return joinClient();
        if (op < 74) return moveClient();
        if (op < 88) return updateClient();
        return leaveClient();
    }
    bool sent() const { return m_sent; }
    QString joinClient()
    {
        const anyID id = m_nextClient++;
        const RefClient c{pick(channels(false)), static_cast<int>(m_rng.bounded(3)) * 25, m_rng.bounded(3) == 0,
                          nickname()};
        m_s.clients[id] = c;
        return send("notifycliententerview cfid=0 ctid=" + num(c.channel) + " reasonid=0 clid=" + num(id) +
                        " client_unique_identifier=uid" + num(id) + " client_nickname=" + esc(c.name) +
                        " client_type=0 client_talk_power=" + num(c.talkPower) +
                        " client_is_talker=" + num(c.talker ? 1 : 0),
                    QStringLiteral("client %1 joins %2").arg(id).arg(c.channel));
    }

private:
    template <typename T>
    T pick(const QList<T>& list)
    {
        return list.at(static_cast<qsizetype>(m_rng.bounded(static_cast<quint32>(list.size()))));
    }
    QList<uint64> channels(bool withServer) const
    {
        QList<uint64> ids;
        if (withServer) ids << 0;
        for (const auto& [id, p] : m_s.parent) ids << id;
        return ids;
    }
    uint64 orderBelow(uint64 parent, uint64 except)
    {
        QList<uint64> options{0};
        for (uint64 c : m_s.children[parent])
            if (c != except) options << c;
        return pick(options);
    }
    QString channelName(uint64 id)
    {
        static const QStringList stems{QStringLiteral("Lounge"), QStringLiteral("K\u00fcche"),
                                       QStringLiteral("\u96ea room"), QStringLiteral("Afk | away")};
        return QStringLiteral("%1 %2").arg(pick(stems)).arg(id);
    }
    QString nickname()
    {
        static const QStringList stems{QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("bob"),
                                       QStringLiteral("Bob"), QStringLiteral("\u00e9mile"), QStringLiteral("Zo\u00eb"),
                                       QStringLiteral("dave")};
        for (;;) {
            const QString n = pick(stems) + QString::number(m_rng.bounded(5));
            bool used = n == QStringLiteral("Bridge Tester");
            for (const auto& [id, c] : m_s.clients) used |= c.name == n;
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
        m_sent = m_server.sendCommand(text);
        return what;
    }

    QString createChannel()
    {
        const uint64 parent = pick(channels(true));
        const uint64 order = orderBelow(parent, 0);
        const uint64 id = m_nextChannel++;
        const QString name = channelName(id);
        m_s.place(id, parent, order);
        return send("notifychannelcreated cid=" + num(id) + " cpid=" + num(parent) + " channel_order=" + num(order) +
                        " channel_name=" + esc(name) + " channel_flag_permanent=1" + kByServer,
                    QStringLiteral("create channel %1 below %2 after %3").arg(id).arg(parent).arg(order));
    }
    QString editChannel()
    {
        const uint64 id = pick(channels(false));
        std::string text = "notifychanneledited cid=" + num(id) + " reasonid=10" + kByServer;
        const bool rename = m_rng.bounded(2) == 0;
        if (rename) text += " channel_name=" + esc(channelName(id));
        const uint64 order = orderBelow(m_s.parent[id], id);
        const bool reorder = !rename || m_rng.bounded(2) == 0;
        if (reorder && order != m_s.orderOf(id)) {
            m_s.children[m_s.parent[id]].removeAll(id);
            m_s.place(id, m_s.parent[id], order);
            text += " channel_order=" + num(order);
        } else if (!rename) {
            return {};
        }
        return send(text, QStringLiteral("edit channel %1%2").arg(id).arg(reorder ? QStringLiteral(" after %1").arg(order)
                                                                                   : QString()));
    }
    QString moveChannel()
    {
        const uint64 id = pick(channels(false));
        const uint64 parent = pick(channels(true));
        if (m_s.below(parent, id)) return {};
        const uint64 order = orderBelow(parent, id);
        if (parent == m_s.parent[id] && order == m_s.orderOf(id)) return {};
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
        if (doomed.contains(m_s.ownChannel) || doomed.contains(uint64(1))) return {};
        // The clients inside are put out into the default channel first.
        for (auto& [clid, c] : m_s.clients) {
            if (!doomed.contains(c.channel)) continue;
            c.channel = 1;
            m_sent = m_server.sendCommand("notifyclientmoved ctid=1 reasonid=4" + kByServer +
                                          " reasonmsg=deleted clid=" + num(clid));
            if (!m_sent) return QStringLiteral("move out of deleted channel");
        }
        std::string text = "notifychanneldeleted" + kByServer;
        bool first = true;
        for (uint64 d : doomed) {
            text += (first ? " cid=" : "|cid=") + num(d);
            first = false;
            m_s.children[m_s.parent[d]].removeAll(d);
            m_s.children.erase(d);
            m_s.parent.erase(d);
        }
        return send(text, QStringLiteral("delete channel %1 (%2 channels)").arg(id).arg(doomed.size()));
    }
    QString moveClient()
    {
        if (m_s.clients.empty()) return {};
        const anyID id = pick(clientIds());
        const uint64 to = pick(channels(false));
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
            c.name = nickname();
            text += " client_nickname=" + esc(c.name);
        }
        c.talkPower = static_cast<int>(m_rng.bounded(3)) * 25;
        c.talker = m_rng.bounded(2) == 0;
        text += " client_talk_power=" + num(c.talkPower) + " client_is_talker=" + num(c.talker ? 1 : 0);
        return send(text, QStringLiteral("client %1 updated").arg(id));
    }
    QString leaveClient()
    {
        if (m_s.clients.empty()) return {};
        const anyID id = pick(clientIds());
        const uint64 from = m_s.clients[id].channel;
        m_s.clients.erase(id);
        return send("notifyclientleftview cfid=" + num(from) + " ctid=0 reasonid=8 reasonmsg=bye clid=" + num(id),
                    QStringLiteral("client %1 leaves").arg(id));
    }

    QRandomGenerator m_rng;
    ServerScript& m_s;
    vmx::loopback::LoopbackServer& m_server;
    uint64 m_nextChannel = 10;
    anyID m_nextClient = 100;
    bool m_sent = false;
};

constexpr int kWaitMs = 30000;

}  // namespace

class TestTreeLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        bridgetest::createBridge(m_logs.path());
    }
    void cleanupTestCase()
    {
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
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree->difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(diff));
        QCOMPARE(tree->model->getChannelCount(), 2);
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

    // The loopback server's tree after a sequence, drawn by the real view.
    void screenshot()
    {
        QTemporaryDir icons;
        QVERIFY(icons.isValid());
        writeIconPack(icons.path(), iconNames());
        LiveTree* tree = login();
        QVERIFY(tree);
        runSequence(11, 45, *tree, 6);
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
        m_handlers.push_back(std::make_unique<bridgetest::ConnectedHandler>());
        m_trees.push_back(std::make_unique<LiveTree>());
        if (!m_trees.back()->start(*m_handlers.back())) return nullptr;
        return m_trees.back().get();
    }
    uint64 handler() const { return m_handlers.back()->id(); }

    // A few joins at the end give the picture its clients.
    void runSequence(quint32 seed, int steps, LiveTree& tree, int finalJoins = 0)
    {
        RandomServer server(seed, tree.script, m_handlers.back()->server());
        QString diff;
        QVERIFY2(QTest::qWaitFor([&] { return (diff = tree.difference(handler())).isEmpty(); }, kWaitMs),
                 qPrintable(QStringLiteral("seed %1 after login: %2").arg(seed).arg(diff)));
        for (int step = 0; step < steps + finalJoins; ++step) {
            const QString what = step < steps ? server.step() : server.joinClient();
            if (what.isEmpty()) continue;
            QVERIFY2(server.sent(), qPrintable(QStringLiteral("seed %1 step %2 (%3): not sent").arg(seed).arg(step).arg(what)));
            const bool equal =
                QTest::qWaitFor([&] { return (diff = tree.difference(handler())).isEmpty(); }, kWaitMs);
            QVERIFY2(equal, qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(what, diff)));
        }
    }

    QTemporaryDir m_logs;
    std::vector<std::unique_ptr<bridgetest::ConnectedHandler>> m_handlers;
    std::vector<std::unique_ptr<LiveTree>> m_trees;
};

QTEST_MAIN(TestTreeLive)
#include "tst_treelive.moc"
