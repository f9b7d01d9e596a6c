// The two channel pickers of the permission editor over a real server view
// logged in to the loopback server (with its groups) through the real
// library: the channel tree block of the channel tabs, and the clients
// window of a channel group with its additions, removals and search.
#include <QFont>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QtTest>

#include "liveviewfixture.h"
#include "permissions/channelselectiondialog.h"
#include "permissions/permchunks.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permseams.h"
#include "tree/treeitem.h"

using namespace liveview;

namespace {

class RealPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
};

std::vector<std::string> catalogue() {
    std::vector<std::string> names;
    for (const char* n : permissionnametable::kNames) names.emplace_back(n);
    return names;
}

// The server's channels: the search names of the clients window among
// them, "LOBBY" a sub-channel; Friend sits in "lobby", Stranger in "My Lobby".
constexpr uint64 kLobby = 2, kLobby2 = 3, kMyLobby = 4, kSubLobby = 5, kSpare = 6;
constexpr uint64 kOperator = 6;  // a regular channel group of the server

QList<uint64> treeIDs(QTreeWidget* tree) {
    QList<uint64> ids;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) ids << (*it)->data(0, Qt::UserRole).toULongLong();
    return ids;
}

QTreeWidgetItem* itemOf(QTreeWidget* tree, uint64 id) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toULongLong() == id) return *it;
    return nullptr;
}

bool holdsChannel(TreeItem* node, uint64 id) {
    if (node == nullptr) return false;
    for (TreeItem* child : node->children())
        if (child != nullptr && child->getType() == Channel && (child->getID() == id || holdsChannel(child, id)))
            return true;
    return false;
}

QList<uint64> rows(ChannelSelectionDialog* d) {
    QList<uint64> out;
    QStandardItemModel* model = d->clientsList()->model();
    for (int row = 0; row < model->rowCount(); ++row) out << model->item(row)->data(Qt::UserRole).toULongLong();
    return out;
}

QString rowText(ChannelSelectionDialog* d, uint64 dbid) {
    QStandardItemModel* model = d->clientsList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row)->data(Qt::UserRole).toULongLong() == dbid) return model->item(row)->text();
    return QStringLiteral("<no row>");
}

}  // namespace

class TestChannelPickersLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Process::get(); }
    void init();
    void cleanup();

    void blockFillsAndKeepsTheChannel();
    void blockSetCurrentChannel();

    void windowAsksPerChannel();
    void blockWithoutGroupOpensTheWindow();
    void windowAddsByIDAndUniqueID();
    void windowRemovesSelectedClients();
    void windowDuplicateStaysOnce();
    void windowSearch_data();
    void windowSearch();

private:
    bool open();
    ChannelSelectionDialog* openWindow();
    // setclientchannelgroup requests this view sent for a database ID.
    int setRequestsFor(uint64 dbid) const;
    // Waits until the window's list request after `before` list requests
    // has been answered (the server answers in order).
    bool listRequested(int before) const;

    std::unique_ptr<LiveView> m_lv;
    PermissionsManager* m_manager = nullptr;
    QPointer<ChannelSelectionDialog> m_window;
};

void TestChannelPickersLive::init() {
    m_lv = std::make_unique<LiveView>();
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    m_lv->config.permissionNames = catalogue();
    m_lv->config.groups = true;
    m_lv->config.adminFirstClient = true;
    ChannelSpec def{kDefault, 0, "Default Channel"};
    def.isDefault = true;
    ChannelSpec lobby{kLobby, 0, "lobby"};
    lobby.order = kDefault;
    ChannelSpec lobby2{kLobby2, 0, "Lobby 2"};
    lobby2.order = kLobby;
    ChannelSpec myLobby{kMyLobby, 0, "My Lobby"};
    myLobby.order = kLobby2;
    ChannelSpec sub{kSubLobby, kMyLobby, "LOBBY"};
    ChannelSpec spare{kSpare, 0, "Spare"};
    spare.order = kMyLobby;
    m_lv->config.channels = {def, lobby, lobby2, myLobby, sub, spare};
    m_lv->config.otherClients = {{kFriend, kLobby, "Friend"}, {kStranger, kMyLobby, "Stranger"}};
}

void TestChannelPickersLive::cleanup() {
    delete m_window.data();
    m_lv.reset();
}

bool TestChannelPickersLive::open() {
    if (!m_lv->connect()) return false;
    m_manager = qobject_cast<PermissionsManager*>(m_lv->view->permissionsManager());
    if (m_manager == nullptr) return false;
    return QTest::qWaitFor([this] { return m_manager->getDefaultChannelGroupID() != 0; }, 30000);
}

ChannelSelectionDialog* TestChannelPickersLive::openWindow() {
    m_window = ChannelSelectionDialog::showDialog(m_lv->view, kOperator, QStringLiteral("Operator"), nullptr);
    return m_window.data();
}

int TestChannelPickersLive::setRequestsFor(uint64 dbid) const {
    int n = 0;
    for (const auto& c : m_lv->commands("setclientchannelgroup"))
        if (c.getUnsigned("cldbid") == dbid) ++n;
    return n;
}

bool TestChannelPickersLive::listRequested(int before) const {
    return m_lv->waitCommand("channelgroupclientlist", before + 1).has_value();
}

// ---- the channel tree block ----

void TestChannelPickersLive::blockFillsAndKeepsTheChannel() {
    QVERIFY(open());
    PermChunkChannels block;
    QSignalSpy changed(&block, &PermChunkChannels::channelChanged);
    block.setChannels(m_lv->view->getServerItem());
    QTreeWidget* tree = block.channelsTreeWidget();
    // Channels only, nested and in tree order; the clients never appear.
    QCOMPARE(treeIDs(tree), (QList<uint64>{kDefault, kLobby, kLobby2, kMyLobby, kSubLobby, kSpare}));
    QCOMPARE(tree->topLevelItemCount(), 5);
    QCOMPARE(itemOf(tree, kSubLobby)->parent(), itemOf(tree, kMyLobby));
    QVERIFY(itemOf(tree, kSubLobby)->isExpanded() || itemOf(tree, kMyLobby)->isExpanded());
    // A first fill makes the first channel current and says so once.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toULongLong(), kDefault);
    QCOMPARE(block.currentChannelID(), kDefault);
    QCOMPARE(itemOf(tree, kDefault)->font(0).weight(), QFont::Bold);

    // The user picks another channel: bold moves with it.
    tree->setCurrentItem(itemOf(tree, kSpare));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toULongLong(), kSpare);
    QCOMPARE(itemOf(tree, kSpare)->font(0).weight(), QFont::Bold);
    QCOMPARE(itemOf(tree, kDefault)->font(0).weight(), QFont::Normal);

    // A refill while the channel exists keeps it and says so again.
    block.setChannels(m_lv->view->getServerItem());
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.at(2).at(0).toULongLong(), kSpare);
    QCOMPARE(block.currentChannelID(), kSpare);

    // The server deletes it: the refill falls back to the first channel.
    QVERIFY(m_lv->server->scriptAs(kFriend, "channeldelete cid=6 force=1"));
    QTRY_VERIFY_WITH_TIMEOUT(!holdsChannel(m_lv->view->getServerItem(), kSpare), 30000);
    block.setChannels(m_lv->view->getServerItem());
    QCOMPARE(changed.size(), 4);
    QCOMPARE(changed.at(3).at(0).toULongLong(), kDefault);
    QCOMPARE(block.currentChannelID(), kDefault);
    QVERIFY(!treeIDs(tree).contains(kSpare));

    // Nothing to fill from: nothing changes, nothing is said.
    block.setChannels(nullptr);
    QCOMPARE(changed.size(), 4);
    QCOMPARE(tree->topLevelItemCount(), 4);
}

void TestChannelPickersLive::blockSetCurrentChannel() {
    QVERIFY(open());
    PermChunkChannels block;
    block.setChannels(m_lv->view->getServerItem());
    QSignalSpy changed(&block, &PermChunkChannels::channelChanged);
    block.setCurrentChannel(kSubLobby);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toULongLong(), kSubLobby);
    // The current channel set again is said again.
    block.setCurrentChannel(kSubLobby);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toULongLong(), kSubLobby);
    // A channel the tree does not hold: nothing is said, but the next fill
    // looks for it (and falls back to the first channel without it).
    block.setCurrentChannel(999);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(block.currentChannelID(), uint64(999));
    QCOMPARE(block.channelsTreeWidget()->currentItem(), itemOf(block.channelsTreeWidget(), kSubLobby));
    block.clear();
    QCOMPARE(block.currentChannelID(), uint64(999));
    block.fillChannels(m_lv->view->getServerItem(), nullptr);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.at(2).at(0).toULongLong(), kDefault);
}

// ---- the clients window of a channel group ----

// The channel group block with no group current (nothing listed yet) opens
// the window for group 0, which asks per channel like any other.
void TestChannelPickersLive::blockWithoutGroupOpensTheWindow() {
    QVERIFY(open());
    PermChunkGroups block;
    block.init(false, m_lv->view, m_manager);
    QVERIFY(ChannelSelectionDialog::dialogOf(m_lv->view->getServerConnectionHandlerID(), 0) == nullptr);
    const int lists = static_cast<int>(m_lv->commands("channelgroupclientlist").size());
    block.onDisplayClientsInChannelGroup();
    m_window = ChannelSelectionDialog::dialogOf(m_lv->view->getServerConnectionHandlerID(), 0);
    QVERIFY(m_window != nullptr);
    auto first = m_lv->waitCommand("channelgroupclientlist", lists + 1);
    QVERIFY(first.has_value());
    QCOMPARE(first->getUnsigned("cgid"), std::optional<uint64_t>(0));
}

void TestChannelPickersLive::windowAsksPerChannel() {
    QVERIFY(open());
    const uint64 a = m_lv->server->addDatabaseClient("uidA=", "Anna");
    const uint64 b = m_lv->server->addDatabaseClient("uidB=", "Ben");
    const int lists = static_cast<int>(m_lv->commands("channelgroupclientlist").size());
    ChannelSelectionDialog* w = openWindow();
    QVERIFY(w != nullptr);
    QCOMPARE(w->windowTitle(), QStringLiteral("Channel Group: Operator"));
    QCOMPARE(treeIDs(w->channelsTree()), (QList<uint64>{kDefault, kLobby, kLobby2, kMyLobby, kSubLobby, kSpare}));
    // The first channel's clients of the group are asked for at once.
    auto first = m_lv->waitCommand("channelgroupclientlist", lists + 1);
    QVERIFY(first.has_value());
    QCOMPARE(first->getUnsigned("cid"), std::optional<uint64_t>(kDefault));
    QCOMPARE(first->getUnsigned("cgid"), std::optional<uint64_t>(kOperator));
    QCOMPARE(first->getUnsigned("cldbid"), std::optional<uint64_t>(0));
    // A second request for the same group raises the same window.
    QCOMPARE(ChannelSelectionDialog::showDialog(m_lv->view, kOperator, QStringLiteral("Ops"), nullptr), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Channel Group: Ops"));

    // Anna in the first channel, Ben in "lobby".
    w->onClientEntered(QString::number(a));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{a}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(w, a), QStringLiteral("Anna"), 30000);
    w->channelsTree()->setCurrentItem(itemOf(w->channelsTree(), kLobby));
    QCOMPARE(w->currentChannelID(), kLobby);
    QVERIFY(rows(w).isEmpty());
    w->onClientEntered(QString::number(b));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{b}, 30000);
    QCOMPARE(m_lv->server->channelGroupOf(kLobby, b), kOperator);
    QCOMPARE(m_lv->server->channelGroupOf(kDefault, a), kOperator);

    // Entries for another channel or group, arriving late, are not listed.
    w->onChannelGroupClientList(kDefault, a, kOperator);
    w->onChannelGroupClientList(kLobby, a, kOperator + 1);
    QCOMPARE(rows(w), QList<uint64>{b});
    // Back to the first channel: Anna again, from the server.
    w->channelsTree()->setCurrentItem(itemOf(w->channelsTree(), kDefault));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{a}, 30000);
    // A channel without such clients: the empty answer is no error line.
    const int before = static_cast<int>(m_lv->commands("channelgroupclientlist").size());
    w->channelsTree()->setCurrentItem(itemOf(w->channelsTree(), kSpare));
    QVERIFY(listRequested(before));
    QVERIFY(rows(w).isEmpty());
}

void TestChannelPickersLive::windowAddsByIDAndUniqueID() {
    QVERIFY(open());
    const uint64 a = m_lv->server->addDatabaseClient("uidA=", "Anna");
    const uint64 b = m_lv->server->addDatabaseClient("uidB=", "Ben");
    ChannelSelectionDialog* w = openWindow();
    QVERIFY(w != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentChannelID(), kDefault, 30000);
    // The same unique ID twice before the server said whose it is: added once.
    w->onClientEntered(QStringLiteral("uidB="));
    w->onClientEntered(QStringLiteral("uidB="));
    QCOMPARE(w->pendingUniqueIDs(), QSet<QString>{QStringLiteral("uidB=")});
    QCOMPARE(setRequestsFor(b), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{b}, 30000);
    QVERIFY(w->pendingUniqueIDs().isEmpty());
    // A later request by number goes out after any second add for Ben would.
    w->onClientEntered(QString::number(a));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w).size(), 2, 30000);
    QCOMPARE(setRequestsFor(b), 1);
    QCOMPARE(setRequestsFor(a), 1);
    // Dropped clients: Ben, whose ID the manager knows now, is sent at once;
    // Anna's ID is asked for first.
    w->onAddDroppedClients({QStringLiteral("uidB="), QStringLiteral("uidA=")});
    // Anna waits for the server's answer, which no event has delivered yet
    // (read later, her lookup may have come back already).
    QCOMPARE(w->pendingUniqueIDs(), QSet<QString>{QStringLiteral("uidA=")});
    // Ben's request is sent at once, but it reaches the server's log a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(setRequestsFor(b), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(setRequestsFor(a), 2, 30000);
    QVERIFY(w->pendingUniqueIDs().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(rows(w).size(), 2, 30000);
}

void TestChannelPickersLive::windowRemovesSelectedClients() {
    QVERIFY(open());
    const QList<uint64> members = {m_lv->server->addDatabaseClient("uidA=", "Anna"),
                                   m_lv->server->addDatabaseClient("uidB=", "Ben"),
                                   m_lv->server->addDatabaseClient("uidC=", "Cleo")};
    ChannelSelectionDialog* w = openWindow();
    QVERIFY(w != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentChannelID(), kDefault, 30000);
    for (uint64 m : members) w->onClientEntered(QString::number(m));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w).size(), 3, 30000);
    const uint64 defaultGroup = m_manager->getDefaultChannelGroupID();
    QVERIFY(defaultGroup != kOperator);

    // Nothing selected: a beep would be all; no request.
    const int before = static_cast<int>(m_lv->commands("setclientchannelgroup").size());
    w->clientsList()->view()->clearSelection();
    w->onRemoveClientAction();
    // Every row selected, removed with the Delete key.
    w->clientsList()->view()->selectAll();
    QTest::keyClick(w->clientsList()->view(), Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(rows(w).isEmpty(), 30000);
    const auto sent = m_lv->commands("setclientchannelgroup");
    QCOMPARE(static_cast<int>(sent.size()), before + 3);
    for (int i = before; i < before + 3; ++i) {
        QCOMPARE(sent.at(i).getUnsigned("cgid"), std::optional<uint64_t>(defaultGroup));
        QCOMPARE(sent.at(i).getUnsigned("cid"), std::optional<uint64_t>(kDefault));
    }
    for (uint64 m : members) QCOMPARE(m_lv->server->channelGroupOf(kDefault, m), defaultGroup);
}

void TestChannelPickersLive::windowDuplicateStaysOnce() {
    QVERIFY(open());
    const uint64 a = m_lv->server->addDatabaseClient("uidA=", "Anna");
    ChannelSelectionDialog* w = openWindow();
    QVERIFY(w != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentChannelID(), kDefault, 30000);
    w->onClientEntered(QString::number(a));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{a}, 30000);
    // Added again, the server answering "duplicate entry": listed once.
    m_lv->server->failNext("setclientchannelgroup", 0x0a01, "duplicate entry");
    const int lists = static_cast<int>(m_lv->commands("channelgroupclientlist").size());
    w->onClientEntered(QString::number(a));
    QVERIFY(listRequested(lists));
    QTRY_COMPARE_WITH_TIMEOUT(rows(w), QList<uint64>{a}, 30000);
    QCOMPARE(setRequestsFor(a), 2);
}

void TestChannelPickersLive::windowSearch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QList<uint64>>("steps");  // current channel after each search; empty: not found
    QTest::newRow("prefix, any case, wraps") << QStringLiteral("Lobby") << false << false
                                             << QList<uint64>{kLobby, kLobby2, kSubLobby, kLobby};
    QTest::newRow("backward wraps to the last") << QStringLiteral("Lobby") << false << true
                                                << QList<uint64>{kLobby, kSubLobby, kLobby2, kLobby};
    QTest::newRow("match case") << QStringLiteral("Lobby") << true << false << QList<uint64>{kLobby2, kLobby2};
    QTest::newRow("no channel starts so") << QStringLiteral("Lobby 2x") << false << false << QList<uint64>{};
}

void TestChannelPickersLive::windowSearch() {
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, backward);
    QFETCH(QList<uint64>, steps);
    QVERIFY(open());
    ChannelSelectionDialog* w = openWindow();
    QVERIFY(w != nullptr);
    QTextDocument::FindFlags flags;
    if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
    if (backward) flags |= QTextDocument::FindBackward;
    bool found = false;
    w->onFindText(text, flags, false, false, found);
    QCOMPARE(found, !steps.isEmpty());
    if (steps.isEmpty()) {
        QCOMPARE(w->currentChannelID(), kDefault);
        return;
    }
    QCOMPARE(w->currentChannelID(), steps.first());
    for (int i = 1; i < steps.size(); ++i) {
        w->onFindText(text, flags, true, false, found);
        QVERIFY(found);
        QCOMPARE(w->currentChannelID(), steps.at(i));
    }
    // The channel found is asked for like a chosen one.
    QVERIFY(m_lv->waitCommand("channelgroupclientlist", 2).has_value());
}

QTEST_MAIN(TestChannelPickersLive)
#include "tst_channelpickerslive.moc"
