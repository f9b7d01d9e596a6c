// The permissions window through the real main window: two stored
// identities (Alice, the server's first client and so its administrator,
// and Bob, a normal user) in two tabs on one loopback server with groups,
// the program's install functions and the real library. The window's
// Permissions entries open the tabs of the current connection, and a value
// Alice changes on Bob's group in her window reaches Bob live: his needed
// permissions and his Permissions menu follow. Alice's group actions and the
// server's refusals reach Bob's list of groups; a member she adds shows in
// her list and in Bob's groups; the window closes when its connection goes.
// A value Alice adds and removes with the tree's own menu in each of the
// five tabs reaches Bob's needed permissions and menus; each tab shows an
// empty list as an empty tree without an error line, and each list Bob may
// not see is refused with the right he lacks; Bob's overview from every
// source, with both "All" lists, is exported to a file whose text is
// compared line by line.
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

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
#include "foundation/seams.h"
#include "serverview/contextactionindex.h"
#include "tree/treeview.h"
#include "tree/treemodel.h"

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

uint64 channelGroupID(const vmx::loopback::LoopbackServer& server, const QString& name) {
    for (const auto& [id, n, type] : server.groupList(vmx::loopback::GroupKind::Channel))
        if (QString::fromStdString(n) == name) return id;
    return 0;
}

// The window's pages in the order of its tabs, with the Permissions entry
// that opens each.
constexpr int kServerGroupsPage = 0, kClientPage = 1, kChannelPage = 2, kChannelGroupsPage = 3,
              kChannelClientPage = 4;
const char* const kPageEntries[] = {"&Server Groups", "&Client Permissions", "&Channel Permissions",
                                    "&Channel Groups", "&Channel Client Permissions"};

PermWidget* pageOf(PermissionsWidget* window, int page) {
    switch (page) {
    case kServerGroupsPage: return window->serverGroupWidget();
    case kClientPage: return window->clientWidget();
    case kChannelPage: return window->channelWidget();
    case kChannelGroupsPage: return window->channelGroupWidget();
    default: return window->channelClientWidget();
    }
}

PermissionsTree* treeOf(PermissionsWidget* window, int page) {
    switch (page) {
    case kServerGroupsPage: return window->serverGroupWidget()->tree();
    case kClientPage: return window->clientWidget()->tree();
    case kChannelPage: return window->channelWidget()->tree();
    case kChannelGroupsPage: return window->channelGroupWidget()->tree();
    default: return window->channelClientWidget()->tree();
    }
}

// Opens the tree's own context menu on a permission's row the way a right
// click does and triggers one of its entries; false when the row is not
// shown or the menu does not offer the entry.
bool useRowMenu(PermissionsTree* tree, unsigned int permissionID, PermissionsTree::ContextAction which) {
    QStandardItem* row = tree->permissionItem(permissionID);
    auto* view = tree->findChild<QTreeView*>();
    auto* proxy = view != nullptr ? qobject_cast<QSortFilterProxyModel*>(view->model()) : nullptr;
    if (row == nullptr || proxy == nullptr) return false;
    const QModelIndex shown = proxy->mapFromSource(row->index());
    if (!shown.isValid()) return false;
    view->scrollTo(shown);
    const QRect rect = view->visualRect(shown);
    if (rect.isEmpty() || !tree->prepareContextMenu(rect.center())) return false;
    QAction* action = tree->contextAction(which);
    if (!tree->contextMenu()->actions().contains(action) || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

// The Value cell of a permission's row (empty: unset).
QString shownValue(PermissionsTree* tree, unsigned int permissionID) {
    QStandardItem* row = tree->permissionItem(permissionID);
    return row != nullptr ? tree->columnItem(row, PermissionsTree::ColValue)->text() : QStringLiteral("<no row>");
}

// Answers the export's file question with a path chosen by the test.
class ExportFileAnswer : public PromptSeam {
public:
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString& filter) const override {
        asked << title + QLatin1Char('|') + filter;
        return path;
    }
    QString path;
    mutable QStringList asked;
};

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
    void emptyListsAndRefusedLists_data();
    void emptyListsAndRefusedLists();
    void overviewOfTheOtherUser();
    void clientPickerLookups();
    void editsInEachTabReachTheOtherUser_data();
    void editsInEachTabReachTheOtherUser();
    void overviewOfTheOtherUserFromEverySource();
    void windowClosesOnDisconnect();
    void cleanupTestCase();

private:
    PermServerGroupWidget* aliceServerTab();
    // Every answer Alice's connection owes has arrived: answers come in the
    // order of the requests, so one more request's answer is the sign.
    bool aliceAnswered();
    // Alice's window opened anew through her Permissions entry on a page
    // (the one before is closed, so no earlier choice carries over).
    PermissionsWidget* freshAliceWindow(int page);
    // Alice's page shows a target (a group, channel, client or client in a
    // channel, as the page takes it) and every answer it asked for came.
    bool showTarget(PermissionsWidget* window, int page, uint64 id, uint64 channel);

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
    QTRY_VERIFY_WITH_TIMEOUT(bob->getServerGroup(copy) == nullptr, kWaitMs);
    // The server sends the new list before it answers the delete, and that
    // answer selects the first group: it must not land in the next test,
    // after that test has chosen its group.
    QVERIFY(aliceAnswered());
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

PermissionsWidget* TestPermWindowMainWindow::freshAliceWindow(int page) {
    const uint64 h = m_alice->getServerConnectionHandlerID();
    delete PermissionsWidget::windowOf(h);
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* entry = actionNamed(m_session.window, QString::fromLatin1(kPageEntries[page]));
    if (entry == nullptr) return nullptr;
    aboutToShow(entry);
    if (!entry->isEnabled()) return nullptr;
    entry->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(h);
    if (window == nullptr || window->tabWidget()->currentWidget() != pageOf(window, page)) return nullptr;
    if (!QTest::qWaitForWindowExposed(window)) return nullptr;
    // The group pages fill their lists from the server first.
    if (page == kServerGroupsPage &&
        !QTest::qWaitFor([window] { return window->serverGroupWidget()->groupsBlock()->model()->rowCount() >= 3; },
                         kWaitMs))
        return nullptr;
    if (page == kChannelGroupsPage &&
        !QTest::qWaitFor([window] { return window->channelGroupWidget()->groupsBlock()->model()->rowCount() >= 3; },
                         kWaitMs))
        return nullptr;
    return window;
}

bool TestPermWindowMainWindow::showTarget(PermissionsWidget* window, int page, uint64 id, uint64 channel) {
    // A group the block shows first is chosen again after another one, so
    // that the page asks for it now.
    auto choose = [this](PermChunkGroups* block, uint64 group) {
        if (block->currentGroupID() == group) {
            const int other = rowOf(block, group) == 0 ? 1 : 0;
            block->groupsListView()->setCurrentIndex(block->model()->index(other, 0));
            if (block->currentGroupID() == group || !aliceAnswered()) return false;
        }
        return selectGroup(block, group);
    };
    switch (page) {
    case kServerGroupsPage:
        if (!choose(window->serverGroupWidget()->groupsBlock(), id)) return false;
        break;
    case kChannelGroupsPage:
        if (!choose(window->channelGroupWidget()->groupsBlock(), id)) return false;
        break;
    case kChannelPage:
        window->channelWidget()->setChannel(id);
        break;
    case kClientPage:
        window->clientWidget()->setClient(id, QString::number(id));
        break;
    default:
        window->channelClientWidget()->setClientAndChannel(id, QString::number(id), channel);
        break;
    }
    // The list was asked for at once; its answer comes before this one's.
    return aliceAnswered();
}

void TestPermWindowMainWindow::emptyListsAndRefusedLists_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("listCommand");
    QTest::addColumn<QString>("right");
    QTest::newRow("server group") << kServerGroupsPage << "servergrouppermlist"
                                  << "b_virtualserver_servergroup_permission_list";
    QTest::newRow("client") << kClientPage << "clientpermlist" << "b_virtualserver_client_permission_list";
    QTest::newRow("channel") << kChannelPage << "channelpermlist" << "b_virtualserver_channel_permission_list";
    QTest::newRow("channel group") << kChannelGroupsPage << "channelgrouppermlist"
                                   << "b_virtualserver_channelgroup_permission_list";
    QTest::newRow("channel client") << kChannelClientPage << "channelclientpermlist"
                                    << "b_virtualserver_channelclient_permission_list";
}

// A target without values: the server answers 0x501 and sends no list.
// Alice's page shows the whole tree unset, is not left busy (collapsed
// under a busy cursor), prints no error line and stays usable: a value the
// server then gets shows after Reload. Bob, without the list's right, is
// refused with 0xA08 naming that right.
void TestPermWindowMainWindow::emptyListsAndRefusedLists() {
    QFETCH(int, page);
    QFETCH(QString, listCommand);
    QFETCH(QString, right);
    using vmx::loopback::PermTarget;
    using vmx::loopback::PermTargetKind;
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    auto* bob = qobject_cast<PermissionsManager*>(m_bob->permissionsManager());
    QVERIFY(alice != nullptr && bob != nullptr);
    const uint64 h = m_alice->getServerConnectionHandlerID();
    const std::optional<size_t> aliceSession = m_session.sessionOf(m_alice);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(aliceSession && bobSession);
    const uint64 bobDbid = m_session.server->databaseIdOf(*bobSession);
    const uint64 otherChannel = 3;
    const unsigned int talk = alice->getPermissionIDByName(QStringLiteral("i_client_talk_power"));
    QVERIFY(talk != 0);

    // Targets that hold nothing: new groups, a channel nobody set, Bob.
    uint64 id = 0;
    PermTarget target;
    if (page == kServerGroupsPage) {
        QCOMPARE(vmxclient_requestServerGroupAdd(h, "Empty servers", 1, nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT((id = groupID(*m_session.server, QStringLiteral("Empty servers"))) != 0, kWaitMs);
        target = {PermTargetKind::ServerGroup, id, 0};
    } else if (page == kChannelGroupsPage) {
        QCOMPARE(vmxclient_requestChannelGroupAdd(h, "Empty channels", 1, nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT((id = channelGroupID(*m_session.server, QStringLiteral("Empty channels"))) != 0,
                                 kWaitMs);
        target = {PermTargetKind::ChannelGroup, id, 0};
    } else if (page == kChannelPage) {
        id = otherChannel;
        target = {PermTargetKind::Channel, id, 0};
    } else if (page == kClientPage) {
        id = bobDbid;
        target = {PermTargetKind::Client, id, 0};
    } else {
        id = bobDbid;
        target = {PermTargetKind::ChannelClient, otherChannel, bobDbid};
    }
    QVERIFY(!m_session.server->permission(target, talk).has_value());
    // Alice's manager names a new group once the server's list came.
    if (page == kServerGroupsPage)
        QTRY_VERIFY_WITH_TIMEOUT(alice->getServerGroup(id) != nullptr, kWaitMs);
    if (page == kChannelGroupsPage)
        QTRY_COMPARE_WITH_TIMEOUT(alice->getChannelGroupName(id), QStringLiteral("Empty channels"), kWaitMs);

    PermissionsWidget* window = freshAliceWindow(page);
    QVERIFY(window != nullptr);
    PermissionsTree* tree = treeOf(window, page);
    const QString emptyText = QStringLiteral("database empty result set");
    const int printed = m_session.serverTabText(m_alice).count(emptyText);
    const std::string command = listCommand.toStdString();
    auto askedFor = [&] {
        std::vector<vmx::loopback::ServerCommand> sent = m_session.commands(*aliceSession, command);
        return !sent.empty() && sent.back().get(page == kChannelPage ? "cid"
                                                : page == kServerGroupsPage ? "sgid"
                                                : page == kChannelGroupsPage ? "cgid"
                                                                             : "cldbid")
                                        .value_or("") == std::to_string(id);
    };
    const size_t asked = m_session.commands(*aliceSession, command).size();
    QVERIFY(showTarget(window, page, id, otherChannel));
    QVERIFY(m_session.commands(*aliceSession, command).size() > asked);
    QVERIFY(askedFor());
    // The empty state: every row there and unset, nothing busy, no error.
    QVERIFY(!tree->isBusy());
    QVERIFY(!tree->parentWidget()->testAttribute(Qt::WA_SetCursor));
    QVERIFY(tree->isEnabled());
    QVERIFY(window->tabWidget()->isTabEnabled(window->tabWidget()->indexOf(pageOf(window, page))));
    for (unsigned int p = 1; p <= unsigned(permissionnametable::kCount); ++p)
        QVERIFY2(shownValue(tree, p).isEmpty(), qPrintable(alice->getPermissionName(p)));
    QCOMPARE(m_session.serverTabText(m_alice).count(emptyText), printed);

    // Still usable: the server gets a value, Reload shows it.
    QVERIFY(m_session.server->setPermission(target, talk, 33));
    window->reloadButton()->click();
    if (page == kServerGroupsPage || page == kChannelGroupsPage) {
        // The group lists come again first; the same group then shows.
        QVERIFY(aliceAnswered());
        PermGroupTab* tab = page == kServerGroupsPage ? static_cast<PermGroupTab*>(window->serverGroupWidget())
                                                      : static_cast<PermGroupTab*>(window->channelGroupWidget());
        if (tab->groupsBlock()->currentGroupID() != id) QVERIFY(showTarget(window, page, id, otherChannel));
    }
    QTRY_COMPARE_WITH_TIMEOUT(shownValue(tree, talk), QStringLiteral("33"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isBusy(), kWaitMs);
    QVERIFY(m_session.server->deletePermission(target, talk));

    // Bob may not see the list: refused with the right he lacks, nothing
    // of the list reaches his manager.
    QCOMPARE(bob->getNeededPermission(right), 0);
    bool arrived = false;
    unsigned int error = 0, failed = 0;
    const QString rc = m_bob->errorCallbackList()->add(
        [&](const ECBData& d) {
            arrived = true;
            error = d.error;
            failed = d.failedPermissionID ? *d.failedPermissionID : 0;
            d.errorMessage.clear();
        },
        true, this);
    const QByteArray code = rc.toUtf8();
    const uint64 bh = m_bob->getServerConnectionHandlerID();
    QSignalSpy entries[] = {QSignalSpy(bob, &PermissionsManager::serverGroupPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::channelGroupPermListReceived),
                            QSignalSpy(bob, &SvPermissionsManager::channelPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::clientPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::channelClientPermListReceived)};
    unsigned int sent = 1;
    switch (page) {
    case kServerGroupsPage: sent = vmxclient_requestServerGroupPermList(bh, 8, code.constData()); break;
    case kClientPage: sent = vmxclient_requestClientPermList(bh, bobDbid, code.constData()); break;
    case kChannelPage: sent = vmxclient_requestChannelPermList(bh, 1, code.constData()); break;
    case kChannelGroupsPage: sent = vmxclient_requestChannelGroupPermList(bh, 8, code.constData()); break;
    default: sent = vmxclient_requestChannelClientPermList(bh, 1, bobDbid, code.constData()); break;
    }
    QCOMPARE(sent, 0u);
    QTRY_VERIFY_WITH_TIMEOUT(arrived, kWaitMs);
    QCOMPARE(error, 0xA08u);
    QCOMPARE(failed, bob->getPermissionIDByName(right));
    for (const QSignalSpy& spy : entries) QCOMPARE(spy.count(), 0);
    delete window;
}

// The client tab's picker: a visible client by database ID shows at once
// without asking the server; an unknown one is asked for and shows
// "Unknown" without an error line; the refusal of a lookup the user has
// replaced by a visible client meanwhile leaves that client chosen.
void TestPermWindowMainWindow::clientPickerLookups() {
    const std::optional<size_t> aliceSession = m_session.sessionOf(m_alice);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(aliceSession && bobSession);
    const QString bobDbid = QString::number(m_session.server->databaseIdOf(*bobSession));
    PermissionsWidget* window = freshAliceWindow(kClientPage);
    QVERIFY(window != nullptr);
    PermClientWidget* tab = window->clientWidget();
    PermChunkClient* picker = tab->clientBlock();
    auto enter = [picker](const QString& text) {
        picker->clientLineEdit()->setText(text);
        picker->onClientChanged();
    };
    auto lookups = [&] { return m_session.commands(*aliceSession, "clientgetnamefromdbid").size(); };
    const QString refusal = QStringLiteral("invalid clientID");
    const int printed = m_session.serverTabText(m_alice).count(refusal);

    const size_t before = lookups();
    enter(bobDbid);
    QCOMPARE(picker->clientNameLineEdit()->text(), QStringLiteral("Bob"));
    QCOMPARE(QString::number(picker->clientDatabaseID()), bobDbid);
    QVERIFY(tab->tree()->isEnabled());
    QVERIFY(aliceAnswered());
    QCOMPARE(lookups(), before);

    // Unknown: asked, refused, "Unknown" and nothing chosen.
    m_session.server->failNext("clientgetnamefromdbid", 0x0200, "invalid clientID");
    enter(QStringLiteral("987654"));
    QVERIFY(aliceAnswered());
    QCOMPARE(lookups(), before + 1);
    QCOMPARE(picker->clientNameLineEdit()->text(), QStringLiteral("Unknown"));
    QCOMPARE(picker->clientDatabaseID(), uint64(0));
    QVERIFY(!tab->tree()->isEnabled());

    // Unknown again, but Bob chosen before the refusal comes.
    m_session.server->failNext("clientgetnamefromdbid", 0x0200, "invalid clientID");
    enter(QStringLiteral("987654"));
    enter(bobDbid);
    QVERIFY(aliceAnswered());
    QCOMPARE(lookups(), before + 2);
    QCOMPARE(picker->clientNameLineEdit()->text(), QStringLiteral("Bob"));
    QCOMPARE(QString::number(picker->clientDatabaseID()), bobDbid);
    QVERIFY(tab->tree()->isEnabled());
    QCOMPARE(m_session.serverTabText(m_alice).count(refusal), printed);

    // An emptied field names nobody: "Unknown" in both fields and nobody
    // chosen, without a lookup (and so without an error line in the tab).
    const size_t byUid = m_session.commands(*aliceSession, "clientgetnamefromuid").size();
    QSignalSpy chosen(picker, &PermChunkClient::clientChanged);
    enter(QString());
    QCOMPARE(chosen.size(), 1);
    QVERIFY(aliceAnswered());
    QCOMPARE(m_session.commands(*aliceSession, "clientgetnamefromuid").size(), byUid);
    QCOMPARE(picker->clientNameLineEdit()->text(), QStringLiteral("Unknown"));
    QCOMPARE(picker->clientUniqueIdLineEdit()->text(), QStringLiteral("Unknown"));
    QCOMPARE(picker->clientDatabaseID(), uint64(0));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toULongLong(), 0ull);
    QVERIFY(!tab->tree()->isEnabled());
    delete window;
}

void TestPermWindowMainWindow::editsInEachTabReachTheOtherUser_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("bobsEntry");
    // Each tab a right of its own that turns on one of Bob's entries.
    QTest::newRow("server groups") << kServerGroupsPage << "b_virtualserver_client_dblist" << "&List All Clients";
    QTest::newRow("client") << kClientPage << "b_virtualserver_client_permission_list" << "&Client Permissions";
    QTest::newRow("channel") << kChannelPage << "b_virtualserver_channel_permission_list" << "&Channel Permissions";
    QTest::newRow("channel groups") << kChannelGroupsPage << "b_virtualserver_channelgroup_client_list"
                                    << "Channel &Groups of Client";
    QTest::newRow("channel client") << kChannelClientPage << "b_virtualserver_channelclient_permission_list"
                                    << "&Channel Client Permissions";
}

// Alice adds a right on Bob's target in one tab with the tree's own menu
// (his server group, himself, his channel, his channel group there, himself
// in his channel): the server stores it, Bob's needed permissions and his
// menu entry follow; Remove in the same menu takes both back.
void TestPermWindowMainWindow::editsInEachTabReachTheOtherUser() {
    QFETCH(int, page);
    QFETCH(QString, right);
    QFETCH(QString, bobsEntry);
    using vmx::loopback::PermTarget;
    using vmx::loopback::PermTargetKind;
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    auto* bob = qobject_cast<PermissionsManager*>(m_bob->permissionsManager());
    QVERIFY(alice != nullptr && bob != nullptr);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 bobDbid = m_session.server->databaseIdOf(*bobSession);
    const uint64 channel = m_session.server->channelOf(*bobSession);
    const unsigned int id = alice->getPermissionIDByName(right);
    QVERIFY(id != 0);

    uint64 targetID = 0;
    PermTarget target;
    switch (page) {
    case kServerGroupsPage:
        targetID = m_session.server->serverGroupsOf(bobDbid).front();
        target = {PermTargetKind::ServerGroup, targetID, 0};
        break;
    case kClientPage:
        targetID = bobDbid;
        target = {PermTargetKind::Client, bobDbid, 0};
        break;
    case kChannelPage:
        targetID = channel;
        target = {PermTargetKind::Channel, channel, 0};
        break;
    case kChannelGroupsPage:
        targetID = m_session.server->channelGroupOf(channel, bobDbid);
        target = {PermTargetKind::ChannelGroup, targetID, 0};
        break;
    default:
        targetID = bobDbid;
        target = {PermTargetKind::ChannelClient, channel, bobDbid};
        break;
    }
    QVERIFY(targetID != 0);

    m_session.tabs()->setCurrentWidget(m_bob);
    QAction* entry = actionNamed(m_session.window, bobsEntry);
    QVERIFY(entry != nullptr);
    QCOMPARE(bob->getNeededPermission(right), 0);
    aboutToShow(entry);
    QVERIFY(!entry->isEnabled());

    PermissionsWidget* window = freshAliceWindow(page);
    QVERIFY(window != nullptr);
    PermissionsTree* tree = treeOf(window, page);
    if (page == kServerGroupsPage || page == kChannelGroupsPage) {
        // The tree, not the template page.
        auto* tab = static_cast<PermGroupTab*>(pageOf(window, page));
        QCOMPARE(tab->stackedWidget()->currentWidget(), tab->treeStackPage());
        QVERIFY(tab->tree()->isVisibleTo(tab->stackedWidget()));
    }
    QVERIFY(showTarget(window, page, targetID, channel));
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isBusy(), kWaitMs);
    QCOMPARE(shownValue(tree, id), QString());

    QVERIFY(useRowMenu(tree, id, PermissionsTree::ActAdd));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->permission(target, id).has_value(), kWaitMs);
    QCOMPARE(m_session.server->permission(target, id)->value, 1);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getNeededPermission(right), 1, kWaitMs);
    m_session.tabs()->setCurrentWidget(m_bob);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(entry), entry->isEnabled()), kWaitMs);

    // Taken back in the same menu.
    QVERIFY(aliceAnswered());
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isBusy(), kWaitMs);
    QVERIFY(useRowMenu(tree, id, PermissionsTree::ActRemove));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.server->permission(target, id).has_value(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getNeededPermission(right), 0, kWaitMs);
    m_session.tabs()->setCurrentWidget(m_bob);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(entry), !entry->isEnabled()), kWaitMs);
    QVERIFY(aliceAnswered());
    delete window;
}

// Bob in two server groups of his own and a channel group of his own, with
// values on himself, his channel and himself in it: Alice opens his
// overview from his context menu in her tree, and the export's file holds
// every source and both "All" lists (rule by rule: the higher of two server
// groups, a negated value kept negated, a skip flag that keeps the
// channel's value out, the channel over the groups, the client in the
// channel over everything, a grant after its value in its row).
void TestPermWindowMainWindow::overviewOfTheOtherUserFromEverySource() {
    using vmx::loopback::PermTarget;
    using vmx::loopback::PermTargetKind;
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(alice != nullptr);
    vmx::loopback::LoopbackServer& server = *m_session.server;
    const uint64 h = m_alice->getServerConnectionHandlerID();
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 bobDbid = server.databaseIdOf(*bobSession);
    const uint64 channel = server.channelOf(*bobSession);

    QCOMPARE(vmxclient_requestServerGroupAdd(h, "Overview A", 1, nullptr), 0u);
    QCOMPARE(vmxclient_requestServerGroupAdd(h, "Overview B", 1, nullptr), 0u);
    QCOMPARE(vmxclient_requestChannelGroupAdd(h, "Overview CG", 1, nullptr), 0u);
    uint64 a = 0, b = 0, cg = 0;
    QTRY_VERIFY_WITH_TIMEOUT((a = groupID(server, QStringLiteral("Overview A"))) != 0 &&
                                 (b = groupID(server, QStringLiteral("Overview B"))) != 0 &&
                                 (cg = channelGroupID(server, QStringLiteral("Overview CG"))) != 0,
                             kWaitMs);
    QVERIFY(a < b);
    QVERIFY(server.addServerGroupMember(a, bobDbid));
    QVERIFY(server.addServerGroupMember(b, bobDbid));
    for (const uint64 g : server.serverGroupsOf(bobDbid))
        if (g != a && g != b) QCOMPARE(vmxclient_requestServerGroupDelClient(h, g, bobDbid, nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(server.serverGroupsOf(bobDbid) == (std::vector<uint64_t>{a, b}), kWaitMs);
    QCOMPARE(vmxclient_requestSetClientChannelGroup(h, &cg, &channel, &bobDbid, 1, nullptr), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(server.channelGroupOf(channel, bobDbid), cg, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getServerGroupName(b) == QStringLiteral("Overview B") &&
                                 alice->getChannelGroupName(cg) == QStringLiteral("Overview CG"),
                             kWaitMs);

    auto id = [alice](const char* name) { return alice->getPermissionIDByName(QString::fromLatin1(name)); };
    const unsigned int talk = id("i_client_talk_power"), join = id("i_channel_join_power"),
                       kick = id("i_client_kick_from_channel_power"), move = id("i_client_move_power"),
                       poke = id("i_client_poke_power");
    // The catalogue's order is the order of the "All" lists below.
    QVERIFY(0 < join && join < kick && kick < move && move < talk && talk < poke);
    const quint32 grant = alice->m_grantPermissionFlag;
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, a, 0}, talk, 50));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, a, 0}, join, 70, false, true));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, b, 0}, talk, 75));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ServerGroup, b, 0}, kick, 30, true));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Client, bobDbid, 0}, move, 44));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Client, bobDbid, 0}, move | grant, 50));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Channel, channel, 0}, talk, 10));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::Channel, channel, 0}, join, 5));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ChannelGroup, cg, 0}, poke, 33));
    QVERIFY(server.setPermission(PermTarget{PermTargetKind::ChannelClient, channel, bobDbid}, kick, 11));

    // From Bob's entry in Alice's tree, as the user opens it.
    m_session.tabs()->setCurrentWidget(m_alice);
    TreeModel* model = m_alice->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(m_bob->getClientID()) != nullptr, kWaitMs);
    m_alice->treeView()->setCurrentIndex(model->indexOf(model->getClientItem(m_bob->getClientID())));
    m_alice->updateContextActions();
    QAction* overview = m_alice->contextAction(contextaction::A_PermOverview);
    QVERIFY(overview != nullptr && overview->isEnabled());
    const QString serverUID = getServerVariableAsQString(h, 0);
    delete PermOverviewDialog::dialogOf(serverUID, bobDbid);
    overview->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(PermOverviewDialog::dialogOf(serverUID, bobDbid) != nullptr, kWaitMs);
    QPointer<PermOverviewDialog> dialog = PermOverviewDialog::dialogOf(serverUID, bobDbid);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->finished(), kWaitMs);
    dialog->descNameComboBox()->setCurrentIndex(1);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ExportFileAnswer answer;
    answer.path = dir.filePath(QStringLiteral("bob-overview"));
    const PromptSeam* before = &foundationseams::prompts();
    foundationseams::setPrompts(&answer);
    dialog->findChild<QPushButton*>(QStringLiteral("exportTextButton"))->click();
    foundationseams::setPrompts(before);
    QCOMPARE(answer.asked, QStringList{QStringLiteral("Select text file|Text files (*.txt)")});
    QFile file(answer.path + QStringLiteral(".txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString expected = QStringLiteral(
        "Server Groups\n"
        "\tOverview A\n"
        "\t\ti_channel_join_power 70 1 0\n"
        "\t\ti_client_talk_power 50 0 0\n"
        "\tOverview B\n"
        "\t\ti_client_kick_from_channel_power 30 0 1\n"
        "\t\ti_client_talk_power 75 0 0\n"
        "\tAll\n"
        "\t\ti_channel_join_power 70 1 0\n"
        "\t\ti_client_kick_from_channel_power 30 0 1\n"
        "\t\ti_client_talk_power 75 0 0\n"
        "Client\n"
        "\tBob\n"
        "\t\ti_client_move_power 44 0  50\n"
        "Channel\n"
        "\tLobby\n"
        "\t\ti_channel_join_power 5\n"
        "\t\ti_client_talk_power 10\n"
        "Channel Groups\n"
        "\tOverview CG\n"
        "\t\ti_client_poke_power 33\n"
        "Channel Client\n"
        "\tLobby\n"
        "\t\ti_client_kick_from_channel_power 11\n"
        "All\n"
        "\ti_channel_join_power 70 1 0\n"
        "\ti_client_kick_from_channel_power 11 0 0\n"
        "\ti_client_move_power 44 0 0 50\n"
        "\ti_client_talk_power 10 0 0\n"
        "\ti_client_poke_power 33 0 0\n");
    const QString written = QString::fromUtf8(file.readAll());
    QCOMPARE(written.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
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
