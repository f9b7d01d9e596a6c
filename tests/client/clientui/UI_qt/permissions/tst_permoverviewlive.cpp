// The permission overview through the real library and a real server view,
// logged in to the loopback server with its groups: the server's
// "permoverview" answer reaches the window with every source (two server
// groups, the client, the channel, the channel group, the client in the
// channel) and their grants, the two "All" lists follow the precedence
// rules, the overview right is checked by the server (0xA08), and hostile
// names and entries sent by the server are shown as text, read nothing and
// leave the window usable.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "foundation/clienthelpers.h"
#include "liveviewfixture.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permoverviewdialog.h"
#include "serverview/pendinglistreturncodes.h"

using namespace liveview;
using vmx::loopback::GroupKind;
using vmx::loopback::PermTarget;
using vmx::loopback::PermTargetKind;

namespace {

// The overview seams as the program fills them.
class OverviewPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
    QObject* permissionOverviewDialog(QWidget* view, uint64 clientDatabaseID, anyID clientID,
                                      uint64 channelID) override {
        PermOverviewDialog* dialog =
            PermOverviewDialog::getDialog(qobject_cast<ServerView*>(view), clientDatabaseID, clientID, channelID);
        if (dialog != nullptr) dialog->show();
        return dialog;
    }
    void addPermissionOverviewEntry(QObject* window, int overviewType, uint64 overviewID1, uint64 overviewID2,
                                    unsigned int permissionID, int value, int negated, int skip) override {
        if (auto* dialog = qobject_cast<PermOverviewDialog*>(window))
            dialog->onPermissionOverview(overviewType, overviewID1, overviewID2, permissionID, value, negated, skip);
    }
    void permissionOverviewFinished(QObject* window) override {
        if (auto* dialog = qobject_cast<PermOverviewDialog*>(window)) dialog->onPermissionOverviewFinished();
    }
};

std::vector<std::string> catalogue() {
    std::vector<std::string> names;
    for (const char* n : permissionnametable::kNames) names.emplace_back(n);
    return names;
}

// The row of a permission under a group item (nullptr: none).
QTreeWidgetItem* rowOf(QTreeWidgetItem* group, unsigned int id, bool grantOnly = false) {
    if (group == nullptr) return nullptr;
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* row = group->child(i);
        if (row->data(0, PermOverviewDialog::ROLE_OVERVIEW_PERMISSION_ID).toUInt() == id &&
            row->data(0, PermOverviewDialog::ROLE_OVERVIEW_GRANT_ONLY).toBool() == grantOnly)
            return row;
    }
    return nullptr;
}

QString valueOf(QTreeWidgetItem* group, unsigned int id, int column = 1) {
    QTreeWidgetItem* row = rowOf(group, id);
    return row == nullptr ? QStringLiteral("<none>") : row->text(column);
}

// The group item of a section whose text is the given one.
QTreeWidgetItem* childNamed(QTreeWidgetItem* section, const QString& text) {
    for (int i = 0; section != nullptr && i < section->childCount(); ++i)
        if (section->child(i)->text(0) == text) return section->child(i);
    return nullptr;
}

}  // namespace

class TestPermOverviewLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Process::get(); }
    void init();
    void cleanup();
    void everySourceAndBothAllLists();
    void grantsBeforeTheirPermissions();
    void overviewRightChecked();
    void hostileNamesAndEntries();
    void hostileNicknameAndChannelInTheHeader();
    void secondOverviewNamesTheClientAsItIsNow_data();
    void secondOverviewNamesTheClientAsItIsNow();

private:
    bool open();
    // Asks for the overview of a client in a channel as the view does; the
    // return code, or empty when the library refused to send.
    QString request(uint64 databaseID, uint64 channelID);
    unsigned int id(const char* name) const { return m_lv->server->permissionId(name); }
    uint64 handler() const { return m_lv->view->getServerConnectionHandlerID(); }
    // The window of a client of this server (keyed as the dialog keys it).
    PermOverviewDialog* overview(uint64 databaseID) const {
        return PermOverviewDialog::dialogOf(getServerVariableAsQString(handler(), 0), databaseID);
    }

    std::unique_ptr<LiveView> m_lv;
    PermissionsManager* m_manager = nullptr;
    uint64 m_ownDbid = 0;
};

void TestPermOverviewLive::init() {
    m_lv = std::make_unique<LiveView>();
    ServerViewSeams::current().permissions = std::make_shared<OverviewPermissions>();
    m_lv->config.permissionNames = catalogue();
    m_lv->config.groups = true;
    m_lv->config.adminFirstClient = true;
}

void TestPermOverviewLive::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PermOverviewDialog*>(w) != nullptr) delete w;
    m_lv.reset();
    m_ownDbid = 0;
}

bool TestPermOverviewLive::open() {
    if (!m_lv->connect()) return false;
    m_manager = qobject_cast<PermissionsManager*>(m_lv->view->permissionsManager());
    if (m_manager == nullptr) return false;
    if (!QTest::qWaitFor([this] { return m_manager->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0; },
                         30000))
        return false;
    m_ownDbid = m_lv->server->databaseIdOf(0);
    // The window names the server groups from the manager's list.
    return m_ownDbid != 0 && QTest::qWaitFor([this] { return !m_manager->getServerGroupName(6).isEmpty(); }, 30000);
}

QString TestPermOverviewLive::request(uint64 databaseID, uint64 channelID) {
    static int n = 0;
    const QString code = QStringLiteral("overview-%1").arg(++n);
    PendingListReturnCodes::add(code);
    if (vmxclient_requestPermissionOverview(handler(), databaseID, channelID, code.toUtf8().constData()) != 0)
        return QString();
    return code;
}

void TestPermOverviewLive::everySourceAndBothAllLists() {
    QVERIFY(open());
    LoopbackServer& server = *m_lv->server;
    QVERIFY(server.addServerGroupMember(7, m_ownDbid));
    const unsigned int talk = id("i_client_talk_power"), join = id("i_channel_join_power"),
                       poke = id("i_client_poke_power"), kick = id("i_client_kick_from_channel_power"),
                       move = id("i_client_move_power");
    QVERIFY(talk && join && poke && kick && move);
    const uint64 cgid = server.channelGroupOf(kDefault, m_ownDbid);
    QVERIFY(cgid != 0);
    // talk: the higher server group wins the merge, the channel then the effective list.
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, 6, 0}, talk, 50));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, talk, 80));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Channel, kDefault, 0}, talk, 10));
    // join: a skip flag on the server group keeps the channel's value out.
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, 6, 0}, join, 70, false, true));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Channel, kDefault, 0}, join, 5));
    // poke from the channel group, move from the client, kick from the client in the channel.
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ChannelGroup, cgid, 0}, poke, 33));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Client, m_ownDbid, 0}, move, 44));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ChannelClient, kDefault, m_ownDbid}, kick, 11));

    const QString code = request(m_ownDbid, kDefault);
    QVERIFY(!code.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(m_ownDbid) != nullptr, 30000);
    PermOverviewDialog* dialog = overview(m_ownDbid);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), 30000);
    const auto cmd = server.awaitCommand("permoverview");
    QVERIFY(cmd.has_value());
    QCOMPARE(cmd->get("cldbid").value_or(""), std::to_string(m_ownDbid));
    QCOMPARE(cmd->get("cid").value_or(""), std::to_string(kDefault));

    QTreeWidget* tree = dialog->treeWidget();
    QTreeWidgetItem* sgSection = dialog->serverGroupsSection();
    QTreeWidgetItem* admin = childNamed(sgSection, m_manager->getServerGroupName(6));
    QTreeWidgetItem* normal = childNamed(sgSection, m_manager->getServerGroupName(7));
    QVERIFY(admin != nullptr && normal != nullptr);
    // Sort IDs 100 and 200: the administrators first, "All" after both.
    QVERIFY(sgSection->indexOfChild(admin) < sgSection->indexOfChild(normal));
    QCOMPARE(sgSection->child(sgSection->childCount() - 1), dialog->serverGroupsAllItem());
    QCOMPARE(valueOf(admin, talk), QStringLiteral("50"));
    // The grant the server sent after the value completes its row.
    QCOMPARE(valueOf(admin, talk, 4), QStringLiteral("75"));
    QCOMPARE(valueOf(admin, join, 2), QStringLiteral("1"));
    QCOMPARE(valueOf(normal, talk), QStringLiteral("80"));
    // One item under each of the other sections.
    for (int section = 1; section <= 4; ++section)
        QCOMPARE(tree->topLevelItem(section)->childCount(), 1);
    QCOMPARE(valueOf(tree->topLevelItem(1)->child(0), move), QStringLiteral("44"));
    QCOMPARE(valueOf(tree->topLevelItem(2)->child(0), talk), QStringLiteral("10"));
    QCOMPARE(valueOf(tree->topLevelItem(3)->child(0), poke), QStringLiteral("33"));
    QCOMPARE(valueOf(tree->topLevelItem(4)->child(0), kick), QStringLiteral("11"));

    QTreeWidgetItem* sgAll = dialog->serverGroupsAllItem();
    QCOMPARE(valueOf(sgAll, talk), QStringLiteral("80"));
    QTreeWidgetItem* all = dialog->allItem();
    QCOMPARE(tree->indexOfTopLevelItem(all), tree->topLevelItemCount() - 1);
    QCOMPARE(valueOf(all, talk), QStringLiteral("10"));
    QCOMPARE(valueOf(all, join), QStringLiteral("70"));
    QCOMPARE(valueOf(all, poke), QStringLiteral("33"));
    QCOMPARE(valueOf(all, move), QStringLiteral("44"));
    QCOMPARE(valueOf(all, kick), QStringLiteral("11"));
    // The export carries what the window shows.
    const QString text = dialog->exportText();
    QVERIFY(text.contains(m_manager->getServerGroupName(7)));

    // Reload asks again and rebuilds from the server's new state.
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ChannelClient, kDefault, m_ownDbid}, kick, 12));
    dialog->on_reloadButton_clicked();
    QVERIFY(server.awaitCommand("permoverview", 0, 2).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished() && valueOf(dialog->allItem(), kick) == QStringLiteral("12"), 30000);
}

void TestPermOverviewLive::grantsBeforeTheirPermissions() {
    m_lv->config.overviewGrantsFirst = true;
    QVERIFY(open());
    LoopbackServer& server = *m_lv->server;
    const unsigned int talk = id("i_client_talk_power");
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Client, m_ownDbid, 0}, talk, 30));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Client, m_ownDbid, 0}, talk | 0x8000, 66));
    QVERIFY(!request(m_ownDbid, kDefault).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(m_ownDbid) != nullptr, 30000);
    PermOverviewDialog* dialog = overview(m_ownDbid);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), 30000);
    QTreeWidgetItem* client = dialog->treeWidget()->topLevelItem(1)->child(0);
    QVERIFY(client != nullptr);
    // A grant before its value is a grant-only row; the value's own row follows without it.
    QTreeWidgetItem* grantOnly = rowOf(client, talk, true);
    QVERIFY(grantOnly != nullptr);
    QCOMPARE(grantOnly->text(4), QStringLiteral("66"));
    QCOMPARE(grantOnly->text(1), QString());
    QCOMPARE(grantOnly->foreground(0).color(), QColor(Qt::darkGray));
    QCOMPARE(valueOf(client, talk), QStringLiteral("30"));
    QCOMPARE(valueOf(client, talk, 4), QString());
    // The effective value stays the client's 30 and gains the grant.
    QCOMPARE(valueOf(dialog->allItem(), talk), QStringLiteral("30"));
}

void TestPermOverviewLive::overviewRightChecked() {
    QVERIFY(open());
    LoopbackServer& server = *m_lv->server;
    uint64 friendDbid = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        vmxclient_getClientVariableAsUInt64(handler(), kFriend, client_database_id, &friendDbid) == ERROR_ok &&
            friendDbid != 0,
        30000);
    QVERIFY(friendDbid != m_ownDbid);
    // Only the own overview: another client's is refused with the right it
    // lacks; the own one asked after it comes (answers keep their order).
    QVERIFY(server.setRights(0, {{"b_client_permissionoverview_own", 1}}));
    QVERIFY(!request(friendDbid, kParent).isEmpty());
    QVERIFY(!request(m_ownDbid, kDefault).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(m_ownDbid) != nullptr && overview(m_ownDbid)->finished(), 30000);
    QVERIFY(overview(friendDbid) == nullptr);
    delete overview(m_ownDbid);
    // Without either right the own overview is refused too; with the view
    // right another client's overview asked after it comes.
    QVERIFY(server.setRights(0, {{"b_client_info_view", 1}}));
    QVERIFY(!request(m_ownDbid, kDefault).isEmpty());
    QVERIFY(server.awaitCommand("permoverview", 0, 3).has_value());
    QVERIFY(server.setRights(0, {{"b_client_permissionoverview_view", 1}}));
    QVERIFY(!request(friendDbid, kParent).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(friendDbid) != nullptr && overview(friendDbid)->finished(), 30000);
    QVERIFY(overview(m_ownDbid) == nullptr);
    QCOMPARE(server.awaitCommand("permoverview", 0, 4)->get("cldbid").value_or(""), std::to_string(friendDbid));
}

void TestPermOverviewLive::hostileNamesAndEntries() {
    QVERIFY(open());
    LoopbackServer& server = *m_lv->server;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.png")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Server group names as a hostile server gives them.
    const std::string img = "<img src=\"" + fifo.toStdString() + "\">";
    const std::string names[] = {img + "Admin", "<b>Normal</b>\u202Eevil", "two\nlines", std::string(200, 'x'), ""};
    const uint64 groups[] = {6, 7, 8, 4, 5};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(vmxclient_requestServerGroupRename(handler(), groups[i], names[i].c_str(), nullptr), 0u);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->getServerGroupName(6).startsWith(QStringLiteral("<img")), 30000);
    QVERIFY(server.addServerGroupMember(7, m_ownDbid));

    const QString code = request(m_ownDbid, kDefault);
    QTRY_VERIFY_WITH_TIMEOUT(overview(m_ownDbid) != nullptr, 30000);
    PermOverviewDialog* dialog = overview(m_ownDbid);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), 30000);
    QTreeWidgetItem* sgSection = dialog->serverGroupsSection();
    QVERIFY(childNamed(sgSection, QString::fromStdString(img + "Admin")) != nullptr);
    QVERIFY(childNamed(sgSection, QString::fromStdString(names[1])) != nullptr);
    // Nothing opened the FIFO: a writer finds no reader.
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    QCOMPARE(fd, -1);
    QCOMPARE(errno, ENXIO);
    QVERIFY(dialog->exportText().contains(QString::fromStdString(img)));

    // Hostile entries as the answer: a type outside 0 to 4, unknown group
    // and permission IDs, then 20,000 entries over 30 unknown groups.
    std::string text = "notifypermoverview cldbid=" + std::to_string(m_ownDbid) + " cid=" + std::to_string(kDefault) +
                       " return_code=" + code.toStdString() + " t=7 id1=6 id2=0 p=1 v=1 n=0 s=0";
    text += "|t=0 id1=999 id2=0 p=30000 v=5 n=0 s=0";
    for (int i = 0; i < 20000; ++i)
        text += "|t=0 id1=" + std::to_string(100 + i % 30) + " id2=0 p=" + std::to_string(1 + i % 200) + " v=1 n=0 s=0";
    PendingListReturnCodes::add(code);
    QVERIFY(server.sendCommand(text, 0));
    // The window is reset for the new answer and ends it.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished() && dialog->serverGroupsSection()->childCount() == 32, 120000);
    sgSection = dialog->serverGroupsSection();
    QTreeWidgetItem* unknown = nullptr;
    for (int i = 0; i < dialog->serverGroupsSection()->childCount(); ++i)
        if (rowOf(dialog->serverGroupsSection()->child(i), 30000) != nullptr) unknown = dialog->serverGroupsSection()->child(i);
    QVERIFY(unknown != nullptr);
    QCOMPARE(rowOf(unknown, 30000)->data(0, PermOverviewDialog::ROLE_OVERVIEW_NAME).toString(), PermissionsManager::invalidPermissionName(30000));
    // Type 7 made no item: the client section stays empty.
    QCOMPARE(dialog->treeWidget()->topLevelItem(1)->childCount(), 0);
    QCOMPARE(dialog->serverGroupsAllItem()->childCount(), 201);
    // The window keeps answering: the filter works over the rows it has.
    dialog->filterLineEdit()->setText(QStringLiteral("talk"));
    QCOMPARE(dialog->filterLineEdit()->text(), QStringLiteral("talk"));
    dialog->filterLineEdit()->clear();
    QVERIFY(dialog->isVisible());
}

// Another client's nickname and his channel's name as a hostile server
// gives them: the header and the client's item show them as typed, nothing
// reads the FIFO their markup names, and the export carries them.
void TestPermOverviewLive::hostileNicknameAndChannelInTheHeader() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("nick.png")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const std::string nickname = "<img src=\"" + fifo.toStdString() + "\">Friend\u202E";
    const std::string channel = "<b>Parent</b>";
    for (auto& c : m_lv->config.otherClients)
        if (c.clid == kFriend) c.nickname = nickname;
    for (auto& c : m_lv->config.channels)
        if (c.cid == kParent) c.name = channel;
    QVERIFY(open());
    // The friend's entry may come a moment after the own one.
    uint64 friendDbid = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        vmxclient_getClientVariableAsUInt64(handler(), kFriend, client_database_id, &friendDbid) == ERROR_ok &&
            friendDbid != 0,
        30000);
    QVERIFY(m_lv->server->setPermission(PermTarget{PermTargetKind::Client, friendDbid, 0}, id("i_client_talk_power"), 5));
    QVERIFY(!request(friendDbid, kParent).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(friendDbid) != nullptr && overview(friendDbid)->finished(), 30000);
    PermOverviewDialog* dialog = overview(friendDbid);
    const QString shownNickname = QString::fromStdString(nickname);
    QCOMPARE(dialog->headerLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->headerLabel()->text(),
             shownNickname + QStringLiteral(" in channel \"") + QString::fromStdString(channel) + QLatin1Char('"'));
    QTreeWidgetItem* clientSection = dialog->treeWidget()->topLevelItem(1);
    QVERIFY(clientSection != nullptr && clientSection->childCount() == 1);
    QCOMPARE(clientSection->child(0)->text(0), shownNickname);
    QVERIFY(dialog->treeWidget()->topLevelItem(2)->childCount() <= 1);
    // Nothing opened the FIFO: a writer finds no reader.
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    QCOMPARE(fd, -1);
    QCOMPARE(errno, ENXIO);
    QVERIFY(dialog->exportText().contains(QStringLiteral("\t") + shownNickname + QLatin1Char('\n')));
    QVERIFY(dialog->isVisible());
}

void TestPermOverviewLive::secondOverviewNamesTheClientAsItIsNow_data() {
    // Between two overviews of the friend the friend moved to another
    // channel, or left and came back under a new client ID. The window of
    // the first is reused; its header must name the second's client and
    // channel, and its Reload must reload the friend where it is now.
    QTest::addColumn<bool>("cameBack");
    QTest::newRow("moved to another channel") << false;
    QTest::newRow("left and came back") << true;
}

void TestPermOverviewLive::secondOverviewNamesTheClientAsItIsNow() {
    QFETCH(bool, cameBack);
    constexpr anyID kFriendAgain = 12;
    QVERIFY(open());
    uint64 friendDbid = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        vmxclient_getClientVariableAsUInt64(handler(), kFriend, client_database_id, &friendDbid) == ERROR_ok &&
            friendDbid != 0,
        30000);
    QVERIFY(!request(friendDbid, kParent).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overview(friendDbid) != nullptr && overview(friendDbid)->finished(), 30000);
    QPointer<PermOverviewDialog> dialog = overview(friendDbid);
    QCOMPARE(dialog->headerLabel()->text(), QStringLiteral("Friend in channel \"Parent\""));

    anyID now = kFriend;
    if (cameBack) {
        const QString uid = getClientVariableAsQString(handler(), kFriend, client_unique_identifier);
        QVERIFY(!uid.isEmpty());
        QVERIFY(m_lv->server->scriptLeave(kFriend, 8, "gone"));
        QVERIFY(m_lv->server->scriptJoin({kFriendAgain, kOther, "Friend"},
                                         {{"client_unique_identifier", uid.toStdString()},
                                          {"client_database_id", std::to_string(friendDbid)}}));
        now = kFriendAgain;
    } else {
        QVERIFY(m_lv->server->scriptAs(kFriend, "clientmove clid=" + std::to_string(kFriend) +
                                                    " cid=" + std::to_string(kOther)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            uint64 channel = 0;
            return vmxclient_getChannelOfClient(handler(), now, &channel) == ERROR_ok && channel == kOther;
        }(),
        30000);
    // The second overview's first entry resets the reused window.
    QSignalSpy reset(dialog->treeWidget()->model(), &QAbstractItemModel::modelReset);
    QVERIFY(!request(friendDbid, kOther).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!reset.isEmpty() && dialog->finished(), 30000);
    QCOMPARE(overview(friendDbid), dialog.data());
    const QString header = QStringLiteral("Friend in channel \"Other\"");
    QCOMPARE(dialog->headerLabel()->text(), header);
    // Reload asks the library where the client stands: the friend as it is.
    dialog->on_reloadButton_clicked();
    QCOMPARE(dialog->headerLabel()->text(), header);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), 30000);
}

QTEST_MAIN(TestPermOverviewLive)
#include "tst_permoverviewlive.moc"
