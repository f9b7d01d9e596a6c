// The permission manager in a real server view, logged in to the loopback
// server through the real library: the server's catalogue arrives and
// perm.dat appears in the server's cache folder; a second connection to the
// same address reads the file and sends no "permissionlist"; an older build takes
// the numbered form with the grant flag 0xFF00; the own permission values
// the server sends answer the tab's questions and follow a change live.
#include <QDirIterator>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "foundation/configlocation.h"
#include "program/install.h"
#include "servertabs/infoframeservices.h"
#include "shell/seams/mainwindowseams.h"
#include "liveviewfixture.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionscachefile.h"
#include "permissions/permissionshelpwidget.h"
#include "permissions/permissionstree.h"

#include <functional>

using namespace liveview;

namespace {

class RealPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
};

std::vector<std::string> catalogue()
{
    std::vector<std::string> names;
    for (const char* n : permissionnametable::kNames) names.emplace_back(n);
    return names;
}

// The perm.dat files below the configuration's cache folder.
QStringList cacheFiles()
{
    QStringList files;
    QDirIterator it(ConfigLocation::configPath() + QStringLiteral("cache"), {QStringLiteral("perm.dat")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

int permissionListRequests(const LoopbackServer& server)
{
    int n = 0;
    for (size_t session = 0; session < 4; ++session)
        for (const auto& c : server.commands(session))
            if (c.name == "permissionlist") ++n;
    return n;
}

}  // namespace

class TestPermissionsLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Process::get(); }
    void init()
    {
        for (const QString& f : cacheFiles()) QFile::remove(f);
    }
    void catalogueCachedAndReused();
    void olderBuildTakesNumberedForm();
    void neededPermissionsFollowTheServer();
    void programWiring();
    void hostileCatalogue_data();
    void hostileCatalogue();
    void invalidUtf8Names();
    void imageNamesReadNoFile();
    void twoCharacterNameDropsTheConnection();
    void endIDsOutsideTheList_data();
    void endIDsOutsideTheList();
    void groupsAndValuesFollowTheServer();
    void treeFilledFromEachList();
};

void TestPermissionsLive::catalogueCachedAndReused()
{
    LiveView lv;
    // After the fixture's own doubles, which include a stand-in manager.
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = catalogue();
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);
    QCOMPARE(permissionListRequests(*lv.server), 1);
    QCOMPARE(manager->m_grantPermissionFlag, quint32(0x8000));
    // Numbered 1..N in catalogue order, each with its grant beside it.
    QCOMPARE(manager->getPermissionIDByName(QStringLiteral("b_serverinstance_help_view")), 1u);
    QCOMPARE(manager->getPermissionIDByName(QStringLiteral("i_ft_quota_mb_upload_per_client")), 245u);
    QCOMPARE(manager->m_permissionGroupEndIDs.size(), 26);
    QCOMPARE(manager->m_permissionGroupEndIDs.last(), 245u);
    // The file holds the list for this address.
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, true, &contents, &error), qPrintable(error));
    QCOMPARE(contents.names, manager->m_permissionNames);
    QCOMPARE(contents.port, quint16(lv.server->port()));

    // The same server again: the file answers, nothing is asked.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = lv.server->port();
    info.nickname = QStringLiteral("Second Tester");
    auto* second = new ServerView(nullptr, nullptr, info);
    QTRY_COMPARE_WITH_TIMEOUT(second->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), 60000);
    auto* again = qobject_cast<PermissionsManager*>(second->permissionsManager());
    QVERIFY(again != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(again->getPermissionIDByName(QStringLiteral("i_ft_quota_mb_upload_per_client")), 245u,
                              20000);
    QCOMPARE(again->m_permissionGroupEndIDs.size(), 26);
    QCOMPARE(permissionListRequests(*lv.server), 1);
    second->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(second->getConnectStatus(), int(STATUS_DISCONNECTED), 20000);
    // A disconnect leaves the manager as new.
    QVERIFY(again->m_permissionNames.isEmpty());
    QCOMPARE(again->m_grantPermissionFlag, quint32(0x8000));
    delete second;
}

void TestPermissionsLive::olderBuildTakesNumberedForm()
{
    LiveView lv;
    // After the fixture's own doubles, which include a stand-in manager.
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = catalogue();
    lv.config.serverVersion = "3.0.0 [Build: 1352201071]";
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);
    QCOMPARE(manager->m_grantPermissionFlag, quint32(0xFF00));
    QCOMPARE(manager->getPermissionIDByName(QStringLiteral("b_serverinstance_help_view")), 0x1001u);
    QVERIFY(manager->m_permissionGroupEndIDs.isEmpty());
    QCOMPARE(manager->m_permissionNames.size(), 245);
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, false, &contents, &error), qPrintable(error));
    QCOMPARE(contents.key, QStringLiteral("1352201071"));
}

void TestPermissionsLive::neededPermissionsFollowTheServer()
{
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = catalogue();
    lv.config.neededPermissions = {{"b_virtualserver_channel_permission_list", 1}, {"i_client_talk_power", 75}};
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    // What the menus ask: answered once both the list and the values are in,
    // whichever came first.
    QTRY_VERIFY_WITH_TIMEOUT(lv.view->hasPermission(QStringLiteral("b_virtualserver_channel_permission_list")), 20000);
    bool known = false;
    QCOMPARE(manager->getNeededPermission(QStringLiteral("i_client_talk_power"), &known), 75);
    QVERIFY(known);
    QVERIFY(!lv.view->hasPermission(QStringLiteral("b_virtualserver_client_permission_list")));
    // The server takes the right away (as moving the client to another
    // group would): the tab follows without reconnecting.
    QSignalSpy changed(lv.view, &ServerView::clientNeededPermissionsChanged);
    QVERIFY(lv.server->setNeededPermissions(0, {{"b_virtualserver_channel_permission_list", 0},
                                                {"b_virtualserver_client_permission_list", 1}}));
    QTRY_VERIFY_WITH_TIMEOUT(!lv.view->hasPermission(QStringLiteral("b_virtualserver_channel_permission_list")), 20000);
    QVERIFY(lv.view->hasPermission(QStringLiteral("b_virtualserver_client_permission_list")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 20000);
}

// What the program installs: every tab's manager is the real one, the info
// frame reads its groups, and one switch answers both seams.
void TestPermissionsLive::programWiring()
{
    LiveView lv;
    program::installPermissions();
    lv.config.permissionNames = catalogue();
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    const uint64 handler = lv.handler();
    InfoFrameServices& info = InfoFrameServices::current();
    QVERIFY(info.permissionsPresent());
    QVERIFY(info.hasPermissionsManager(handler));
    QVERIFY(!info.hasPermissionsManager(handler + 100));
    InfoGroup group;
    QVERIFY(!info.serverGroup(handler, 6, &group));
    manager->onServerGroupList(6, QStringLiteral("<b>Admin</b>"), 1, 300, 1, 10, 0, 75, 50, 50);
    manager->onChannelGroupList(5, QStringLiteral("Operator"), 1, 0, 1, 0, 0, 0, 0, 0);
    QVERIFY(info.serverGroup(handler, 6, &group));
    QCOMPARE(group.name, QStringLiteral("<b>Admin</b>"));
    QCOMPARE(group.iconID, quint64(300));
    QCOMPARE(group.sortID, 10);
    QVERIFY(info.channelGroup(handler, 5, &group));
    QCOMPARE(group.name, QStringLiteral("Operator"));
    QVERIFY(!info.serverGroup(handler + 100, 6, &group));
    // The advanced switch: the tabs' seam and the main window's are one.
    std::shared_ptr<PermissionsSeam> window = MainWindowSeams::current().permissions;
    QVERIFY(window != nullptr);
    QSignalSpy advanced(manager, &PermissionsManager::advancedPermissionsChanged);
    window->setAdvancedPermissions(true);
    QVERIFY(ServerViewSeams::current().permissions->advancedPermissions());
    QVERIFY(PermissionsManager::advancedPermissions());
    QCOMPARE(advanced.size(), 1);
    ServerViewSeams::current().permissions->setAdvancedPermissions(false);
    QVERIFY(!window->advancedPermissions());
    QCOMPARE(ServerViewSeams::current().permissions->translatePermission(QStringLiteral("b_icon_manage")),
             QStringLiteral("b_icon_manage"));
    InfoFrameServices::install(nullptr);
}

// Catalogues a server could send: the names are kept exactly as sent, the
// two tables stay each other's inverse, and the file written from them
// reads back to the same tables.
void TestPermissionsLive::hostileCatalogue_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("kept");
    const QStringList html = {"b_<b>bold</b>", "i_<img src=\"/etc/passwd\">", "b_&amp;&lt;"};
    QTest::newRow("markup") << html << 3;
    QTest::newRow("right-to-left override") << QStringList{QStringLiteral("b_\u202Eevil"), "i_plain"} << 2;
    QTest::newRow("10 KB name") << QStringList{QStringLiteral("i_") + QString(10240, QLatin1Char('x'))} << 1;
    // The same name twice: the later number is the one it is known by.
    QTest::newRow("duplicates") << QStringList{"b_same", "i_other", "b_same"} << 2;
    QStringList many;
    for (int i = 0; i < 600; ++i) many << QStringLiteral("i_generated_%1").arg(i);
    QTest::newRow("600 permissions") << many << 600;
}

void TestPermissionsLive::hostileCatalogue()
{
    QFETCH(QStringList, names);
    QFETCH(int, kept);
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    for (const QString& n : names) lv.config.permissionNames.push_back(n.toStdString());
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);
    // Each name and the grant companion the library adds for it.
    QCOMPARE(manager->m_permissionIDs.size(), 2 * kept);
    for (auto it = manager->m_permissionNames.constBegin(); it != manager->m_permissionNames.constEnd(); ++it)
        QCOMPARE(manager->m_permissionIDs.value(it.value()), it.key());
    for (const QString& n : names) QVERIFY2(manager->getPermissionIDByName(n) != 0, qPrintable(n.left(40)));
    if (names.count(QStringLiteral("b_same")) == 2)
        QCOMPARE(manager->getPermissionIDByName(QStringLiteral("b_same")), 3u);
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, true, &contents, &error), qPrintable(error));
    QCOMPARE(contents.names, manager->m_permissionNames);
    QCOMPARE(contents.ids, manager->m_permissionIDs);
}

// Names that are no valid UTF-8 arrive with replacement characters: kept
// as read, the tables each other's inverse, the file reading back.
void TestPermissionsLive::invalidUtf8Names()
{
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = {std::string("b_bad\xff\xfe"), std::string("i_cut\xe2\x82"), "i_plain"};
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);
    QCOMPARE(manager->m_permissionIDs.size(), 6);
    for (auto it = manager->m_permissionNames.constBegin(); it != manager->m_permissionNames.constEnd(); ++it)
        QCOMPARE(manager->m_permissionIDs.value(it.value()), it.key());
    QCOMPARE(manager->m_permissionNames.value(1), QString::fromUtf8("b_bad\xff\xfe"));
    QVERIFY(manager->m_permissionNames.value(1).contains(QChar(0xFFFD)));
    QCOMPARE(manager->getPermissionIDByName(QStringLiteral("i_plain")), 3u);
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, true, &contents, &error), qPrintable(error));
    QCOMPARE(contents.names, manager->m_permissionNames);
}

// Catalogue names naming a FIFO and system files as images: the tree, its
// painting and the help pane show them as typed and open no file. A
// watchdog thread finds any reader the FIFO gets (a writer then opens it)
// and lets it go, so a row stuck there fails instead of hanging the run.
void TestPermissionsLive::imageNamesReadNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("icon.png")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<bool> done{false}, opened{false};
    std::thread watchdog([&] {
        while (!done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct Stop {
        std::atomic<bool>& done;
        std::thread& t;
        ~Stop() { done = true; t.join(); }
    } stop{done, watchdog};

    const QStringList names = {QStringLiteral("b_<img src=\"%1\">").arg(QString::fromLocal8Bit(fifo)),
                               QStringLiteral("i_<img src=\"/etc/passwd\"><img src=\"file:///etc/hostname\">"),
                               QStringLiteral("b_<a href=\"x\">link</a>\u202Eevil"), QStringLiteral("i_plain")};
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    for (const QString& n : names) lv.config.permissionNames.push_back(n.toStdString());
    lv.config.groups = true;
    lv.config.adminFirstClient = true;
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);

    uint64 group = 8;
    PermissionsTree tree;
    tree.setup(-1, manager, lv.view, false, false, &group, QStringLiteral("PermServerGroupWidget"), {}, false);
    tree.setCanView(true);
    tree.reset(true);
    tree.resize(900, 600);
    tree.show();
    for (const QString& n : names) {
        const unsigned int id = manager->getPermissionIDByName(n);
        QVERIFY2(id != 0, qPrintable(n));
        QStandardItem* row = tree.permissionItem(id);
        QVERIFY2(row != nullptr, qPrintable(n));
        QCOMPARE(row->text(), n);
    }
    // Every row painted, expanded, and each name in the help pane.
    for (QTreeView* view : tree.findChildren<QTreeView*>()) view->expandAll();
    QVERIFY(!tree.grab().isNull());
    PermissionsHelpWidget* help = PermissionsHelpWidget::showPermissionsHelpWidget(manager, &tree);
    QVERIFY(help != nullptr);
    for (const QString& n : names) {
        help->showPermissionInfo(n);
        QVERIFY(!help->grab().isNull());
    }
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    delete help;
}

// A catalogue name of two characters has no grant companion: the library
// ends the connection with 0x0605 and says so in its log; no list is kept.
void TestPermissionsLive::twoCharacterNameDropsTheConnection()
{
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = {"i_first", "ab", "i_third"};
    lv.connect();
    QTRY_VERIFY_WITH_TIMEOUT(lv.view->getConnectStatus() == STATUS_DISCONNECTED, 30000);
    QVERIFY(cacheFiles().isEmpty());
    bool logged = false;
    QDirIterator logs(Process::get().logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext() && !logged) {
        QFile f(logs.next());
        if (f.open(QIODevice::ReadOnly)) logged = f.readAll().contains("Error while parsing packet");
    }
    QVERIFY(logged);
}

void TestPermissionsLive::endIDsOutsideTheList_data()
{
    QTest::addColumn<uint>("end");
    QTest::addColumn<QString>("parent");
    // Every end past the last ID: all in the first category; every end
    // before the first ID: all at the root.
    QTest::newRow("past the list") << 1000u << QStringLiteral("Global");
    QTest::newRow("before the list") << 0u << QStringLiteral("<root>");
}

void TestPermissionsLive::endIDsOutsideTheList()
{
    QFETCH(uint, end);
    QFETCH(QString, parent);
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = {"b_<b>one</b>", "i_two", "i_three"};
    lv.config.permissionGroupEnds = {end};
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!cacheFiles().isEmpty(), 20000);
    QCOMPARE(manager->m_permissionGroupEndIDs.size(), 26);
    uint64 target = 1;
    PermissionsTree tree;
    tree.setup(-1, manager, lv.view, false, false, &target, QStringLiteral("PermServerGroupWidget"), {}, false);
    for (const char* name : {"b_<b>one</b>", "i_two", "i_three"}) {
        QStandardItem* row = tree.permissionItem(manager->getPermissionIDByName(QString::fromLatin1(name)));
        QVERIFY(row != nullptr);
        QCOMPARE(row->parent() != nullptr ? row->parent()->text() : QStringLiteral("<root>"), parent);
        // The server's name as sent, plain item text.
        QCOMPARE(row->data(PermissionsTree::ROLE_PERMISSION_NAME).toString(), QString::fromLatin1(name));
    }
    // The file keeps the ends as they came.
    QByteArray bytes;
    QString error;
    QVERIFY(permissionscachefile::readFile(cacheFiles().first(), &bytes, &error));
    PermissionsCacheContents contents;
    QVERIFY2(permissionscachefile::decode(bytes, true, &contents, &error), qPrintable(error));
    QCOMPARE(contents.groupEndIDs, manager->m_permissionGroupEndIDs);
}

// A server with groups: the group lists after login, the own values from
// the memberships, and both following the server's own changes live.
void TestPermissionsLive::groupsAndValuesFollowTheServer()
{
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = catalogue();
    lv.config.groups = true;
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(manager->m_serverGroupListFinished && manager->m_channelGroupListFinished, 20000);
    QCOMPARE(manager->m_serverGroups.value(8).name, QStringLiteral("Guest"));
    QCOMPARE(manager->m_channelGroups.value(5).name, QStringLiteral("Channel Admin"));
    QCOMPARE(manager->m_defaultServerGroupID, uint64(8));
    QTRY_VERIFY_WITH_TIMEOUT(manager->hasNeededPermissions(), 20000);
    const QString create = QStringLiteral("b_virtualserver_servergroup_create");
    QCOMPARE(manager->getNeededPermission(create), 0);
    QCOMPARE(manager->getNeededPermission(QStringLiteral("b_virtualserver_servergroup_list")), 1);

    auto ownGroups = [&] {
        char* text = nullptr;
        if (vmxclient_getClientVariableAsString(lv.handler(), lv.ownId(), client_servergroups, &text) != 0) return QString();
        const QString groups = QString::fromUtf8(text != nullptr ? text : "");
        if (text != nullptr) vmxclient_freeMemory(text);
        return groups;
    };
    QCOMPARE(ownGroups(), QStringLiteral("8"));
    // The server makes the client an administrator: the own values and the
    // client's groups follow.
    const uint64 dbid = lv.server->databaseIdOf(0);
    QVERIFY(dbid != 0);
    QVERIFY(lv.server->addServerGroupMember(6, dbid));
    QTRY_COMPARE_WITH_TIMEOUT(manager->getNeededPermission(create), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ownGroups(), QStringLiteral("6"), 20000);
    // A group value that shows in the list: the list comes again.
    QVERIFY(lv.server->setPermission({vmx::loopback::PermTargetKind::ServerGroup, 7},
                                     lv.server->permissionId("i_group_sort_id"), 5));
    QTRY_COMPARE_WITH_TIMEOUT(manager->m_serverGroups.value(7).sortID, 5, 20000);
}

// A test tab's tree filled with each of the five lists from the server,
// and refilled after the server changed a value by itself.
void TestPermissionsLive::treeFilledFromEachList()
{
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    lv.config.permissionNames = catalogue();
    lv.config.groups = true;
    lv.config.adminFirstClient = true;
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(manager->hasNeededPermissions() && !cacheFiles().isEmpty(), 20000);
    const uint64 h = lv.handler();
    const uint64 dbid = lv.server->databaseIdOf(0);
    const uint64 channel = lv.server->channelOf(0);
    const unsigned int talk = manager->getPermissionIDByName(QStringLiteral("i_client_talk_power"));
    QVERIFY(talk != 0);
    using vmx::loopback::PermTargetKind;
    struct List {
        const char* name;
        vmx::loopback::PermTarget target;
        std::function<unsigned int()> request;
        uint64 first, second;
    };
    const List lists[] = {
        {"server group", {PermTargetKind::ServerGroup, 8}, [&] { return vmxclient_requestServerGroupPermList(h, 8, nullptr); }, 8, 0},
        {"channel group", {PermTargetKind::ChannelGroup, 8}, [&] { return vmxclient_requestChannelGroupPermList(h, 8, nullptr); }, 8, 0},
        {"channel", {PermTargetKind::Channel, channel}, [&] { return vmxclient_requestChannelPermList(h, channel, nullptr); }, channel, 0},
        {"client", {PermTargetKind::Client, dbid}, [&] { return vmxclient_requestClientPermList(h, dbid, nullptr); }, dbid, 0},
        {"channel client", {PermTargetKind::ChannelClient, channel, dbid},
         [&] { return vmxclient_requestChannelClientPermList(h, channel, dbid, nullptr); }, channel, dbid},
    };
    for (const List& list : lists) {
        uint64 first = list.first, second = list.second;
        std::unique_ptr<PermissionsTree> tree =
            list.second != 0 ? std::make_unique<PermissionsTree2>() : std::make_unique<PermissionsTree>();
        if (auto* two = dynamic_cast<PermissionsTree2*>(tree.get())) {
            two->setup(-5, manager, lv.view, true, true, &first, &second, QStringLiteral("PermChannelClientWidget"), {},
                       true);
            connect(manager, &PermissionsManager::channelClientPermListReceived, two,
                    qOverload<uint64, uint64, uint, int, int, int>(&PermissionsTree2::onReceiveGroupPermList));
            connect(manager, &PermissionsManager::channelClientPermListReceivedFinished, two,
                    qOverload<uint64, uint64>(&PermissionsTree2::onReceiveGroupPermListFinished));
        } else {
            tree->setup(-1, manager, lv.view, false, false, &first, QStringLiteral("PermServerGroupWidget"), {}, false);
            auto entry = &PermissionsTree::onReceiveGroupPermList;
            auto end = &PermissionsTree::onReceiveGroupPermListFinished;
            const QString kind = QString::fromLatin1(list.name);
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
            // The server's own change, then the tab asks again.
            QVERIFY2(lv.server->setPermission(list.target, talk, value), list.name);
            tree->reset(true);
            QCOMPARE(list.request(), 0u);
            QTRY_COMPARE_WITH_TIMEOUT(shown(), QString::number(value), 20000);
            QVERIFY2(!tree->isBusy(), list.name);
        }
    }
}

QTEST_MAIN(TestPermissionsLive)
#include "tst_permissionslive.moc"
