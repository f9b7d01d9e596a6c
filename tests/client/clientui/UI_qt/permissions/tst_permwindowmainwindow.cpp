// The permissions window through the real main window: two stored
// identities (Alice, the server's first client and so its administrator,
// and Bob, a normal user) in two tabs on one loopback server with groups,
// the program's install functions and the real library. The window's
// Permissions entries open the tabs of the current connection, and a value
// Alice changes on Bob's group in her window reaches Bob live: his needed
// permissions and his Permissions menu follow. Alice's group actions and the
// server's refusals reach Bob's list of groups; a member she adds shows in
// her list and in Bob's groups; the window closes when its connection goes.
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "mainwindowsession.h"
#include "permissions/permoverviewdialog.h"
#include "serverview/pendinglistreturncodes.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupcopydialog.h"
#include "permissions/permseams.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionswidget.h"

using namespace mainwindowsession;

namespace {

QAction* actionNamed(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// Shows the Permissions menu the user's way: the entries are brought up to
// date when it is about to show.
void aboutToShow(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
}

constexpr uint64 kGuest = 8;

int rowOf(PermChunkGroups* block, uint64 groupID) {
    for (int row = 0; row < block->model()->rowCount(); ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == groupID) return row;
    return -1;
}

bool selectGroup(PermChunkGroups* block, uint64 groupID) {
    const int row = rowOf(block, groupID);
    if (row < 0) return false;
    block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
    return block->currentGroupID() == groupID;
}

uint64 groupID(const vmx::loopback::LoopbackServer& server, const QString& name) {
    for (const auto& [id, n, type] : server.groupList(vmx::loopback::GroupKind::Server))
        if (QString::fromStdString(n) == name) return id;
    return 0;
}

bool hasGroup(const vmx::loopback::LoopbackServer& server, uint64 groupID) {
    for (const auto& [id, n, type] : server.groupList(vmx::loopback::GroupKind::Server))
        if (id == groupID) return true;
    return false;
}

int groupCount(const vmx::loopback::LoopbackServer& server, const QString& name) {
    int count = 0;
    for (const auto& [id, n, type] : server.groupList(vmx::loopback::GroupKind::Server))
        count += QString::fromStdString(n) == name;
    return count;
}

}  // namespace

class TestPermWindowMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesOpenTheTabs_data();
    void entriesOpenTheTabs();
    void changeReachesTheOtherUserLive();
    void groupActionsReachTheOtherUser();
    void memberAddedByDatabaseID();
    void overviewOfTheOtherUser();
    void windowClosesOnDisconnect();
    void cleanupTestCase();

private:
    PermServerGroupWidget* aliceServerTab();
    // Every answer Alice's connection owes has arrived: answers come in the
    // order of the requests, so one more request's answer is the sign.
    bool aliceAnswered();

    Session m_session;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
};

void TestPermWindowMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    // The whole catalogue: the groups' values and the editor need its names.
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    PermissionsManager::setAdvancedPermissions(true);
    auto* aliceRights = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(aliceRights != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(aliceRights->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, kWaitMs);
}

void TestPermWindowMainWindow::entriesOpenTheTabs_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::newRow("server groups") << "&Server Groups" << 0;
    QTest::newRow("client") << "&Client Permissions" << 1;
    QTest::newRow("channel") << "&Channel Permissions" << 2;
    QTest::newRow("channel groups") << "&Channel Groups" << 3;
    QTest::newRow("channel client") << "&Channel Client Permissions" << 4;
}

void TestPermWindowMainWindow::entriesOpenTheTabs() {
    QFETCH(QString, entry);
    QFETCH(int, page);
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* action = actionNamed(m_session.window, entry);
    QVERIFY(action != nullptr);
    aboutToShow(action);
    QTRY_VERIFY_WITH_TIMEOUT(action->isEnabled(), kWaitMs);
    action->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QWidget* pages[] = {window->serverGroupWidget(), window->clientWidget(), window->channelWidget(),
                        window->channelGroupWidget(), window->channelClientWidget()};
    QCOMPARE(window->tabWidget()->currentWidget(), pages[page]);
    // One window per connection: Bob's tab has none.
    QVERIFY(PermissionsWidget::windowOf(m_bob->getServerConnectionHandlerID()) == nullptr);
}

void TestPermWindowMainWindow::changeReachesTheOtherUserLive() {
    auto* bobRights = qobject_cast<PermissionsManager*>(m_bob->permissionsManager());
    QVERIFY(bobRights != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(bobRights->getNeededPermission(QStringLiteral("b_virtualserver_token_use")) >= 0,
                             kWaitMs);
    const QString right = QStringLiteral("b_virtualserver_client_permission_list");
    QCOMPARE(bobRights->getNeededPermission(right), 0);
    m_session.tabs()->setCurrentWidget(m_bob);
    QAction* clientEntry = actionNamed(m_session.window, QStringLiteral("&Client Permissions"));
    QVERIFY(clientEntry != nullptr);
    aboutToShow(clientEntry);
    QVERIFY(!clientEntry->isEnabled());

    // Alice gives Bob's group (the default, Guest) the right in her window.
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* serverGroups = actionNamed(m_session.window, QStringLiteral("&Server Groups"));
    QVERIFY(serverGroups != nullptr);
    serverGroups->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(window != nullptr);
    PermServerGroupWidget* tab = window->serverGroupWidget();
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->model()->rowCount() >= 3, kWaitMs);
    const uint64 guest = kGuest;
    QSignalSpy done(tab, &PermWidget::permEditDone);
    auto* aliceRights = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    unsigned int ids[] = {aliceRights->getPermissionIDByName(right)};
    QVERIFY(ids[0] != 0);
    int values[] = {1}, negated[] = {0}, skip[] = {0};
    emit tab->tree()->permissionAdded(guest, ids, values, negated, skip, 1);
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.at(0).at(1).toBool(), false);

    // Bob's own values follow, and so does his Permissions menu.
    QTRY_COMPARE_WITH_TIMEOUT(bobRights->getNeededPermission(right), 1, kWaitMs);
    m_session.tabs()->setCurrentWidget(m_bob);
    aboutToShow(clientEntry);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(clientEntry), clientEntry->isEnabled()), kWaitMs);
    clientEntry->trigger();
    PermissionsWidget* bobWindow = PermissionsWidget::windowOf(m_bob->getServerConnectionHandlerID());
    QVERIFY(bobWindow != nullptr);
    QCOMPARE(bobWindow->tabWidget()->currentWidget(), bobWindow->clientWidget());

    // Taken away again, the entry goes off again.
    emit tab->tree()->permissionRemoved(guest, ids, 1);
    QTRY_COMPARE_WITH_TIMEOUT(bobRights->getNeededPermission(right), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(clientEntry), !clientEntry->isEnabled()), kWaitMs);
}

PermServerGroupWidget* TestPermWindowMainWindow::aliceServerTab() {
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* entry = actionNamed(m_session.window, QStringLiteral("&Server Groups"));
    if (entry == nullptr) return nullptr;
    entry->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    if (window == nullptr) return nullptr;
    PermServerGroupWidget* tab = window->serverGroupWidget();
    if (!QTest::qWaitFor([tab] { return tab->groupsBlock()->model()->rowCount() >= 3; }, kWaitMs)) return nullptr;
    return tab;
}

bool TestPermWindowMainWindow::aliceAnswered() {
    bool arrived = false;
    const QString rc =
        m_alice->errorCallbackList()->add([&arrived](const ECBData& d) { arrived = true, d.errorMessage.clear(); },
                                          true, this);
    if (vmxclient_requestServerGroupList(m_alice->getServerConnectionHandlerID(), rc.toUtf8().constData()) != 0)
        return false;
    return QTest::qWaitFor([&arrived] { return arrived; }, kWaitMs);
}

void TestPermWindowMainWindow::groupActionsReachTheOtherUser() {
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermChunkGroups* block = tab->groupsBlock();
    auto* bob = qobject_cast<PermissionsManager*>(m_bob->permissionsManager());
    QVERIFY(bob != nullptr);
    const std::optional<size_t> aliceSession = m_session.sessionOf(m_alice);
    QVERIFY(aliceSession.has_value());

    // Added by type: the new list selects it in Alice's window and names it
    // in Bob's tab.
    block->onGroupAddDialogAccepted(QStringLiteral("Testers"), 1, -1);
    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_session.server, QStringLiteral("Testers")) != 0, kWaitMs);
    const uint64 testers = groupID(*m_session.server, QStringLiteral("Testers"));
    QTRY_COMPARE_WITH_TIMEOUT(block->currentGroupID(), testers, kWaitMs);
    QCOMPARE(m_session.commands(*aliceSession, "servergroupadd").back().get("type").value_or(""), std::string("1"));
    QTRY_COMPARE_WITH_TIMEOUT(bob->getServerGroupName(testers), QStringLiteral("Testers"), kWaitMs);

    // A taken name is refused (0x0a01): the old name shows again.
    QVERIFY(selectGroup(block, testers));
    const int normals = groupCount(*m_session.server, QStringLiteral("Normal"));
    block->model()->item(rowOf(block, testers))->setText(QStringLiteral("Normal"));
    QVERIFY(aliceAnswered());
    QTRY_COMPARE_WITH_TIMEOUT(block->model()->item(rowOf(block, testers))->text(),
                              QStringLiteral("Testers (%1)").arg(testers), kWaitMs);
    QCOMPARE(groupCount(*m_session.server, QStringLiteral("Normal")), normals);
    QCOMPARE(bob->getServerGroupName(testers), QStringLiteral("Testers"));
    block->model()->item(rowOf(block, testers))->setText(QStringLiteral("Reviewers"));
    QTRY_COMPARE_WITH_TIMEOUT(bob->getServerGroupName(testers), QStringLiteral("Reviewers"), kWaitMs);

    // Copied to a new group.
    PermGroupCopyDialogResult result{QStringLiteral("Reviewers (Copy)"), testers, 0, 1};
    block->onPermGroupCopyDialogAccepted(&result);
    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_session.server, QStringLiteral("Reviewers (Copy)")) != 0, kWaitMs);
    const uint64 copy = groupID(*m_session.server, QStringLiteral("Reviewers (Copy)"));
    QTRY_COMPARE_WITH_TIMEOUT(bob->getServerGroupName(copy), QStringLiteral("Reviewers (Copy)"), kWaitMs);

    // The default group is not deleted (0x0a04); a group with a member only
    // with force (0x0a07).
    tab->onPermConfirmDeleteGroupAccepeted(kGuest, true);
    QVERIFY(aliceAnswered());
    QVERIFY(hasGroup(*m_session.server, kGuest));
    QVERIFY(rowOf(block, kGuest) >= 0);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    QVERIFY(m_session.server->addServerGroupMember(copy, m_session.server->databaseIdOf(*bobSession)));
    tab->onPermConfirmDeleteGroupAccepeted(copy, false);
    QVERIFY(aliceAnswered());
    QVERIFY(hasGroup(*m_session.server, copy));
    QVERIFY(rowOf(block, copy) >= 0);
    tab->onPermConfirmDeleteGroupAccepeted(copy, true);
    QTRY_COMPARE_WITH_TIMEOUT(groupID(*m_session.server, QStringLiteral("Reviewers (Copy)")), uint64(0), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(block, copy) < 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bob->getServerGroupInfo(copy) == nullptr, kWaitMs);
}

// Alice enters Bob's database ID in the Normal group: he shows in her list
// and the server counts him a member.
void TestPermWindowMainWindow::memberAddedByDatabaseID() {
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    const uint64 normal = 7;
    QVERIFY(selectGroup(tab->groupsBlock(), normal));
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 bobDbid = m_session.server->databaseIdOf(*bobSession);
    PermClientsList* list = tab->clientsList();
    const int before = list->model()->rowCount();
    tab->onClientEntered(QString::number(bobDbid));
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), before + 1, kWaitMs);
    QVERIFY(!list->model()->findItems(QStringLiteral("Bob")).isEmpty());
    const std::vector<uint64_t> groups = m_session.server->serverGroupsOf(bobDbid);
    QVERIFY(std::find(groups.begin(), groups.end(), normal) != groups.end());
    // Again: the server's 0x0a01 adds no row.
    tab->onClientEntered(QString::number(bobDbid));
    QVERIFY(aliceAnswered());
    QCOMPARE(list->model()->rowCount(), before + 1);
}

// Alice asks for Bob's overview in his channel: the window shows his own
// value under the client section and in the effective "All" list, and the
// export carries it.
void TestPermWindowMainWindow::overviewOfTheOtherUser() {
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(alice != nullptr);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 bobDbid = m_session.server->databaseIdOf(*bobSession);
    const uint64 channel = m_session.server->channelOf(*bobSession);
    const unsigned int move = alice->getPermissionIDByName(QStringLiteral("i_client_move_power"));
    QVERIFY(move != 0);
    QVERIFY(m_session.server->setPermission(vmx::loopback::PermTarget{vmx::loopback::PermTargetKind::Client, bobDbid, 0},
                                            move, 44));
    const uint64 h = m_alice->getServerConnectionHandlerID();
    const QString code = QStringLiteral("overview-bob");
    PendingListReturnCodes::add(code);
    QCOMPARE(vmxclient_requestPermissionOverview(h, bobDbid, channel, code.toUtf8().constData()), 0u);
    const QString serverUID = getServerVariableAsQString(h, 0);
    QTRY_VERIFY_WITH_TIMEOUT(PermOverviewDialog::dialogOf(serverUID, bobDbid) != nullptr, kWaitMs);
    QPointer<PermOverviewDialog> dialog = PermOverviewDialog::dialogOf(serverUID, bobDbid);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), kWaitMs);
    auto valueIn = [move](QTreeWidgetItem* group) {
        for (int i = 0; group != nullptr && i < group->childCount(); ++i)
            if (group->child(i)->data(0, PermOverviewDialog::ROLE_OVERVIEW_PERMISSION_ID).toUInt() == move &&
                !group->child(i)->data(0, PermOverviewDialog::ROLE_OVERVIEW_GRANT_ONLY).toBool())
                return group->child(i)->text(1);
        return QStringLiteral("<none>");
    };
    QTreeWidgetItem* clientSection = dialog->treeWidget()->topLevelItem(1);
    QVERIFY(clientSection != nullptr && clientSection->childCount() == 1);
    QCOMPARE(valueIn(clientSection->child(0)), QStringLiteral("44"));
    QCOMPARE(valueIn(dialog->allItem()), QStringLiteral("44"));
    QVERIFY(dialog->exportText().contains(QStringLiteral("44")));
    delete dialog.data();
}

void TestPermWindowMainWindow::windowClosesOnDisconnect() {
    QVERIFY(m_bob);
    QPointer<PermissionsWidget> window = PermissionsWidget::windowOf(m_bob->getServerConnectionHandlerID());
    QVERIFY(window);
    m_bob->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
}

void TestPermWindowMainWindow::cleanupTestCase() {
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        if (view != nullptr) delete PermissionsWidget::windowOf(view->getServerConnectionHandlerID());
    m_session.quit();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermWindowMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permwindowmainwindow.moc"
