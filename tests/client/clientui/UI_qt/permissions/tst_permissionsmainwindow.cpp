// The permission manager through the real main window: two stored
// identities (Alice, the server's first client and so its administrator,
// and Bob, a normal user) in two tabs on one loopback server with groups,
// the program's install functions and the real library. The catalogue
// arrives once and perm.dat appears in the server's cache folder, the second
// tab reads it and asks nothing; Bob's Permissions entries follow his own
// values live when the server makes him a member of another group and takes
// it back; the tree's group tags and the info frame's group names follow
// the server's group list. A test tab fills the tree from each of the five
// lists; a list the user may not see is refused with the missing right's ID,
// and an empty one is answered with 0x501 alone.
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include "foundation/configlocation.h"
#include "mainwindowsession.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionscachefile.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionswidget.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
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
constexpr uint64 kGuestGroup = 8;

// One request of each of the five lists, by the view whose library sends it.
struct ListRequest {
    const char* name;
    const char* right;
    vmx::loopback::PermTarget target;
    std::function<unsigned int(uint64 handler, const char* returnCode)> send;
};

std::vector<ListRequest> fiveLists(uint64 group, uint64 channel, uint64 dbid) {
    using vmx::loopback::PermTargetKind;
    return {
        {"server group", "b_virtualserver_servergroup_permission_list", {PermTargetKind::ServerGroup, group},
         [=](uint64 h, const char* rc) { return vmxclient_requestServerGroupPermList(h, group, rc); }},
        {"channel group", "b_virtualserver_channelgroup_permission_list", {PermTargetKind::ChannelGroup, group},
         [=](uint64 h, const char* rc) { return vmxclient_requestChannelGroupPermList(h, group, rc); }},
        {"channel", "b_virtualserver_channel_permission_list", {PermTargetKind::Channel, channel},
         [=](uint64 h, const char* rc) { return vmxclient_requestChannelPermList(h, channel, rc); }},
        {"client", "b_virtualserver_client_permission_list", {PermTargetKind::Client, dbid},
         [=](uint64 h, const char* rc) { return vmxclient_requestClientPermList(h, dbid, rc); }},
        {"channel client", "b_virtualserver_channelclient_permission_list",
         {PermTargetKind::ChannelClient, channel, dbid},
         [=](uint64 h, const char* rc) { return vmxclient_requestChannelClientPermList(h, channel, dbid, rc); }},
    };
}

// The server's answer to one request, caught by the view's own callback list.
struct Answer {
    bool arrived = false;
    unsigned int error = 0;
    unsigned int failedPermission = 0;
    void take(const ECBData& data) {
        arrived = true;
        error = data.error;
        failedPermission = data.failedPermissionID ? *data.failedPermissionID : 0;
        data.errorMessage.clear();
    }
};


}  // namespace

class TestPermissionsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueCachedAndReused();
    void entriesFollowGroupMembershipLive();
    void groupNamesFollowTheList();
    void treeFilledFromEachList();
    void listsRefusedWithoutTheirRight();
    void emptyListEndsTheUpdate();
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

// The test tab: a tree over Alice's manager, fed from each list the way the
// permission tabs are; the server changes a value by script and the
// refilled tree shows it.
void TestPermissionsMainWindow::treeFilledFromEachList() {
    QVERIFY(m_alice && m_bob);
    PermissionsManager* manager = managerOf(m_alice);
    QVERIFY(manager != nullptr);
    const uint64 h = m_alice->getServerConnectionHandlerID();
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 dbid = m_session.server->databaseIdOf(*bobSession);
    const uint64 channel = m_session.server->channelOf(*bobSession);
    QVERIFY(dbid != 0 && channel != 0);
    const unsigned int talk = manager->getPermissionIDByName(QStringLiteral("i_client_talk_power"));
    QVERIFY(talk != 0);
    for (const ListRequest& list : fiveLists(kGuestGroup, channel, dbid)) {
        const QString kind = QString::fromLatin1(list.name);
        const bool twoTargets = kind == QLatin1String("channel client");
        uint64 first = list.target.kind == vmx::loopback::PermTargetKind::ChannelClient ? channel : list.target.id;
        uint64 second = dbid;
        std::unique_ptr<PermissionsTree> tree =
            twoTargets ? std::make_unique<PermissionsTree2>() : std::make_unique<PermissionsTree>();
        if (auto* two = dynamic_cast<PermissionsTree2*>(tree.get())) {
            two->setup(-5, manager, m_alice, true, true, &first, &second, QStringLiteral("PermChannelClientWidget"), {},
                       true);
            connect(manager, &PermissionsManager::channelClientPermListReceived, two,
                    qOverload<uint64, uint64, uint, int, int, int>(&PermissionsTree2::onReceiveGroupPermList));
            connect(manager, &PermissionsManager::channelClientPermListReceivedFinished, two,
                    qOverload<uint64, uint64>(&PermissionsTree2::onReceiveGroupPermListFinished));
        } else {
            tree->setup(-1, manager, m_alice, false, false, &first, QStringLiteral("PermServerGroupWidget"), {}, false);
            auto entry = &PermissionsTree::onReceiveGroupPermList;
            auto end = &PermissionsTree::onReceiveGroupPermListFinished;
            if (kind == QLatin1String("server group")) {
                connect(manager, &PermissionsManager::serverGroupPermListReceived, tree.get(), entry);
                connect(manager, &PermissionsManager::serverGroupPermListReceivedFinished, tree.get(), end);
            } else if (kind == QLatin1String("channel group")) {
                connect(manager, &PermissionsManager::channelGroupPermListReceived, tree.get(), entry);
                connect(manager, &PermissionsManager::channelGroupPermListReceivedFinished, tree.get(), end);
            } else if (kind == QLatin1String("channel")) {
                connect(manager, &SvPermissionsManager::channelPermListReceived, tree.get(), entry);
                connect(manager, &SvPermissionsManager::channelPermListReceivedFinished, tree.get(), end);
            } else {
                connect(manager, &PermissionsManager::clientPermListReceived, tree.get(), entry);
                connect(manager, &PermissionsManager::clientPermListReceivedFinished, tree.get(), end);
            }
        }
        tree->setCanView(true);
        auto shown = [&] { return tree->columnItem(tree->permissionItem(talk), PermissionsTree::ColValue)->text(); };
        for (const int value : {33, 44}) {
            QVERIFY2(m_session.server->setPermission(list.target, talk, value), list.name);
            tree->reset(true);
            QCOMPARE(list.send(h, nullptr), 0u);
            QTRY_COMPARE_WITH_TIMEOUT(shown(), QString::number(value), kWaitMs);
            QVERIFY2(!tree->isBusy(), list.name);
        }
    }
}

// Bob, a guest, lacks every list right: each request is refused with 0xA08
// naming the right, and no entry of the list reaches his manager.
void TestPermissionsMainWindow::listsRefusedWithoutTheirRight() {
    QVERIFY(m_alice && m_bob);
    PermissionsManager* bob = managerOf(m_bob);
    QVERIFY(bob != nullptr);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    const uint64 dbid = m_session.server->databaseIdOf(*bobSession);
    const uint64 channel = m_session.server->channelOf(*bobSession);
    QSignalSpy entries[] = {QSignalSpy(bob, &PermissionsManager::serverGroupPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::channelGroupPermListReceived),
                            QSignalSpy(bob, &SvPermissionsManager::channelPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::clientPermListReceived),
                            QSignalSpy(bob, &PermissionsManager::channelClientPermListReceived)};
    for (const ListRequest& list : fiveLists(kGuestGroup, channel, dbid)) {
        QCOMPARE(bob->getNeededPermission(QString::fromLatin1(list.right)), 0);
        Answer answer;
        const QString rc = m_bob->errorCallbackList()->add([&answer](const ECBData& d) { answer.take(d); }, true, this);
        QCOMPARE(list.send(m_bob->getServerConnectionHandlerID(), rc.toUtf8().constData()), 0u);
        QTRY_VERIFY2_WITH_TIMEOUT(answer.arrived, list.name, kWaitMs);
        QCOMPARE(answer.error, 0xA08u);
        QCOMPARE(answer.failedPermission, bob->getPermissionIDByName(QString::fromLatin1(list.right)));
        QVERIFY(answer.failedPermission != 0);
    }
    for (const QSignalSpy& spy : entries) QCOMPARE(spy.count(), 0);
}

// Bob has no values of his own: Alice's request is answered with 0x501 and
// nothing else, and her client tab shows Bob with every row unset.
void TestPermissionsMainWindow::emptyListEndsTheUpdate() {
    QVERIFY(m_alice && m_bob);
    PermissionsManager* alice = managerOf(m_alice);
    QVERIFY(alice != nullptr);
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    const std::optional<size_t> aliceSession = m_session.sessionOf(m_alice);
    QVERIFY(bobSession.has_value() && aliceSession.has_value());
    const uint64 dbid = m_session.server->databaseIdOf(*bobSession);
    // The value the earlier test left on Bob goes first.
    const unsigned int talk = alice->getPermissionIDByName(QStringLiteral("i_client_talk_power"));
    unsigned int ids[] = {talk};
    Answer removed;
    QString rc = m_alice->errorCallbackList()->add([&removed](const ECBData& d) { removed.take(d); }, true, this);
    QCOMPARE(vmxclient_requestClientDelPerm(m_alice->getServerConnectionHandlerID(), dbid, ids, 1,
                                            rc.toUtf8().constData()),
             0u);
    QTRY_VERIFY_WITH_TIMEOUT(removed.arrived, kWaitMs);

    QSignalSpy entries(alice, &PermissionsManager::clientPermListReceived);
    QSignalSpy finished(alice, &PermissionsManager::clientPermListReceivedFinished);
    Answer answer;
    rc = m_alice->errorCallbackList()->add([&answer](const ECBData& d) { answer.take(d); }, true, this);
    QCOMPARE(vmxclient_requestClientPermList(m_alice->getServerConnectionHandlerID(), dbid, rc.toUtf8().constData()),
             0u);
    QTRY_VERIFY_WITH_TIMEOUT(answer.arrived, kWaitMs);
    QCOMPARE(answer.error, 0x501u);
    QCOMPARE(entries.count(), 0);
    QCOMPARE(finished.count(), 0);

    // Through Alice's window: the client tab asks for Bob's list, shows every
    // row unset and stays usable.
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* entry = actionNamed(m_session.window, QStringLiteral("&Client Permissions"));
    QVERIFY(entry != nullptr);
    aboutToShow(entry);
    QTRY_VERIFY_WITH_TIMEOUT(entry->isEnabled(), kWaitMs);
    entry->trigger();
    QPointer<PermissionsWidget> window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(window);
    PermClientWidget* tab = window->clientWidget();
    const size_t asked = m_session.commands(*aliceSession, "clientpermlist").size();
    tab->setClient(dbid, QString::number(dbid));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(*aliceSession, "clientpermlist").size(), asked + 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->tree()->isBusy(), kWaitMs);
    QVERIFY(tab->tree()->isEnabled());
    QCOMPARE(tab->tree()->columnItem(tab->tree()->permissionItem(talk), PermissionsTree::ColValue)->text(), QString());
    delete window.data();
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
