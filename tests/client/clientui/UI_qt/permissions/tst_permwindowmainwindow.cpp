// The permissions window through the real main window: two stored
// identities (Alice, the server's first client and so its administrator,
// and Bob, a normal user) in two tabs on one loopback server with groups,
// the program's install functions and the real library. The window's
// Permissions entries open the tabs of the current connection, and a value
// Alice changes on Bob's group in her window reaches Bob live: his needed
// permissions and his Permissions menu follow.
#include <QMenu>
#include <QTabWidget>
#include <QtTest>

#include "mainwindowsession.h"
#include "permissions/permchunks.h"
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

}  // namespace

class TestPermWindowMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesOpenTheTabs_data();
    void entriesOpenTheTabs();
    void changeReachesTheOtherUserLive();
    void cleanupTestCase();

private:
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
    const uint64 guest = 8;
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
