// The permission manager through the real main window: two stored
// identities (Alice, the server's first client and so its administrator,
// and Bob, a normal user) in two tabs on one loopback server with groups,
// the program's install functions and the real library. The catalogue
// arrives once and perm.dat appears in the server's cache folder, the second
// tab reads it and asks nothing; Bob's Permissions entries follow his own
// values live when the server makes him a member of another group and takes
// it back; the tree's group tags and the info frame's group names follow
// the server's group list.
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QtTest>

#include "foundation/configlocation.h"
#include "mainwindowsession.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionscachefile.h"
#include "permissions/permissionsmanager.h"
#include "servertabs/infoframeservices.h"
#include "tree/treemodel.h"

using namespace mainwindowsession;

namespace {

QAction* actionNamed(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// The entries are brought up to date when their menu is about to show.
void aboutToShow(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
}

QStringList cacheFiles() {
    QStringList files;
    QDirIterator it(ConfigLocation::configPath() + QStringLiteral("cache"), {QStringLiteral("perm.dat")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

constexpr uint64 kAdminGroup = 6;

}  // namespace

class TestPermissionsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueCachedAndReused();
    void entriesFollowGroupMembershipLive();
    void groupNamesFollowTheList();
    void otherBuildAsksAgain_data();
    void otherBuildAsksAgain();
    void cleanupTestCase();

private:
    PermissionsManager* managerOf(ServerView* view) const {
        return view ? qobject_cast<PermissionsManager*>(view->permissionsManager()) : nullptr;
    }
    QString clientText(ServerView* view, anyID clid) const {
        TreeItem* item = view->treeModel()->getClientItem(clid);
        return item ? view->treeModel()->data(view->treeModel()->indexOf(item), Qt::DisplayRole).toString() : QString();
    }

    Session m_session;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
};

void TestPermissionsMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    QVERIFY(cacheFiles().isEmpty());
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
}

void TestPermissionsMainWindow::catalogueCachedAndReused() {
    PermissionsManager* alice = managerOf(m_alice);
    QVERIFY(alice != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(cacheFiles().size(), 1, kWaitMs);
    QCOMPARE(alice->getPermissionIDByName(QStringLiteral("i_ft_quota_mb_upload_per_client")), 245u);
    QCOMPARE(alice->m_grantPermissionFlag, quint32(0x8000));
    const std::optional<size_t> aliceSession = m_session.sessionOf(m_alice);
    QVERIFY(aliceSession.has_value());
    QCOMPARE(m_session.commands(*aliceSession, "permissionlist").size(), size_t(1));
    // The file holds what the manager read, for this address.
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, true, &contents, &error), qPrintable(error));
    QCOMPARE(contents.names, alice->m_permissionNames);
    QCOMPARE(contents.port, quint16(m_session.server->port()));

    // The second tab on the same server: the file answers, nothing is asked.
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    PermissionsManager* bob = managerOf(m_bob);
    QVERIFY(bob != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getPermissionIDByName(QStringLiteral("i_ft_quota_mb_upload_per_client")), 245u,
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bob->hasNeededPermissions(), kWaitMs);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    QVERIFY(m_session.commands(*bobSession, "permissionlist").empty());
    QCOMPARE(cacheFiles().size(), 1);
}

void TestPermissionsMainWindow::entriesFollowGroupMembershipLive() {
    QVERIFY(m_bob);
    PermissionsManager* bob = managerOf(m_bob);
    QVERIFY(bob != nullptr);
    const QString right = QStringLiteral("b_virtualserver_client_permission_list");
    QTRY_VERIFY_WITH_TIMEOUT(bob->hasNeededPermissions(), kWaitMs);
    QCOMPARE(bob->getNeededPermission(right), 0);
    m_session.tabs()->setCurrentWidget(m_bob);
    QAction* clientEntry = actionNamed(m_session.window, QStringLiteral("&Client Permissions"));
    QVERIFY(clientEntry != nullptr);
    aboutToShow(clientEntry);
    QVERIFY(!clientEntry->isEnabled());

    // The server makes Bob an administrator: his values and his entry follow.
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 bobDbid = m_session.server->databaseIdOf(*bobSession);
    QVERIFY(bobDbid != 0);
    QVERIFY(m_session.server->addServerGroupMember(kAdminGroup, bobDbid));
    QTRY_COMPARE_WITH_TIMEOUT(bob->getNeededPermission(right), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(clientEntry), clientEntry->isEnabled()), kWaitMs);

    // Alice takes him out of the group again through her tab.
    QCOMPARE(vmxclient_requestServerGroupDelClient(m_alice->getServerConnectionHandlerID(), kAdminGroup, bobDbid,
                                                   nullptr),
             0u);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getNeededPermission(right), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT((aboutToShow(clientEntry), !clientEntry->isEnabled()), kWaitMs);
}

void TestPermissionsMainWindow::groupNamesFollowTheList() {
    QVERIFY(m_alice && m_bob);
    PermissionsManager* bob = managerOf(m_bob);
    QVERIFY(bob != nullptr);
    const uint64 handler = m_bob->getServerConnectionHandlerID();
    // Alice's admin group shows its name before hers in Bob's tree.
    // Client IDs are the server's: the same in both tabs.
    const anyID aliceInBob = m_alice->getClientID();
    QVERIFY(aliceInBob != 0);
    QTRY_COMPARE_WITH_TIMEOUT(clientText(m_bob, aliceInBob), QStringLiteral("[Server Admin] Alice"), kWaitMs);
    InfoGroup group;
    QVERIFY(InfoFrameServices::current().hasPermissionsManager(handler));
    QVERIFY(InfoFrameServices::current().serverGroup(handler, kAdminGroup, &group));
    QCOMPARE(group.name, QStringLiteral("Server Admin"));

    // Alice renames it: the server's new list reaches Bob's tab, whose tree
    // and info frame take the name as text.
    const QString renamed = QStringLiteral("<b>Chiefs</b>");
    QCOMPARE(vmxclient_requestServerGroupRename(m_alice->getServerConnectionHandlerID(), kAdminGroup,
                                                renamed.toUtf8().constData(), nullptr),
             0u);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getServerGroupName(kAdminGroup), renamed, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(clientText(m_bob, aliceInBob), QStringLiteral("[<b>Chiefs</b>] Alice"), kWaitMs);
    QVERIFY(InfoFrameServices::current().serverGroup(handler, kAdminGroup, &group));
    QCOMPARE(group.name, renamed);
}

void TestPermissionsMainWindow::otherBuildAsksAgain_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("grantFlag");
    QTest::addColumn<uint>("firstID");
    QTest::newRow("newer build") << "3.0.0 [Build: 1600000000]" << "1600000000" << 0x8000u << 1u;
    // Below 1352201072: the numbered form, grants under 0xFF00.
    QTest::newRow("old build") << "3.0.0 [Build: 1352201071]" << "1352201071" << 0xFF00u << 0x1001u;
}

// The same address comes back with another build: the list is asked for
// again and written with the new build as its key.
void TestPermissionsMainWindow::otherBuildAsksAgain() {
    QFETCH(QString, version);
    QFETCH(QString, key);
    QFETCH(uint, grantFlag);
    QFETCH(uint, firstID);
    const quint16 port = m_session.server->port();
    const std::string uid = m_session.server->uniqueIdentifier();
    for (ServerViewBase* base : m_session.tabs()->serverViews())
        if (auto* view = qobject_cast<ServerView*>(base)) view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (ServerViewBase* base : m_session.tabs()->serverViews())
                                     if (base->getConnectStatus() != ServerViewBase::Disconnected) return false;
                                 return true;
                             }()),
                             kWaitMs);
    m_session.server->stop();
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.port = port;
    config.serverVersion = version.toStdString();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    QCOMPARE(m_session.server->port(), port);
    m_session.server->setUniqueIdentifier(uid);

    QPointer<ServerView> view = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(view);
    PermissionsManager* manager = managerOf(view);
    QVERIFY(manager != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getPermissionIDByName(QStringLiteral("b_serverinstance_help_view")),
                              quint32(firstID), kWaitMs);
    QCOMPARE(manager->m_grantPermissionFlag, quint32(grantFlag));
    const std::optional<size_t> session = m_session.sessionOf(view);
    QVERIFY(session.has_value());
    QCOMPARE(m_session.commands(*session, "permissionlist").size(), size_t(1));
    // The file written for this server holds the new build's list. (A
    // restarted loopback server is a new server to the cache, so the file
    // is a new one beside the old, not the old one rewritten.)
    auto fileKey = [&]() -> QString {
        QStringList files = cacheFiles();
        if (files.isEmpty()) return QStringLiteral("no file");
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
        });
        QByteArray bytes;
        QString error;
        PermissionsCacheContents contents;
        if (!permissionscachefile::readFile(files.first(), &bytes, &error) ||
            !permissionscachefile::decode(bytes, grantFlag == 0x8000u, &contents, &error))
            return error;
        return contents.key + QLatin1Char('@') + QString::number(contents.port);
    };
    QTRY_COMPARE_WITH_TIMEOUT(fileKey(), key + QLatin1Char('@') + QString::number(port), 20000);
}

void TestPermissionsMainWindow::cleanupTestCase() { m_session.quit(); }

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermissionsMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permissionsmainwindow.moc"
