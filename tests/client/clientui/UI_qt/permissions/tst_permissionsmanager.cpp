// The permission manager fed as the server tab feeds it, over a connection
// double that answers what the library would (identifier, build, address,
// requests sent) and the real cache folder under a private configuration
// folder: group and permission lists, needed permissions, the grant flag,
// group sorting, database IDs through the real answer-callback list, and
// the permission list with its cache file.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_types.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "permdatbytes.h"
#include "permissions/permissionscachefile.h"
#include "permissions/permissionsmanager.h"

namespace {

// One line caught by the log observer that init() installs; tests check the level and text, since
// several manager failures show only in the log.
struct LogLine {
    int level;
    QString text;
    QString channel;
};

// Stands in for the client library. A test sets the public fields to choose what each query
// answers, and the two request methods only record the call and return the configured error. No
// answer arrives by itself: the test plays the server by calling the manager's on... methods.
class FakeConnection : public PermissionsManager::Connection {
public:
    QString uid = QStringLiteral("serverUID=");
    // The lowest build that grantFlag() expects to use the 0x8000 flag; one less, 1352201071,
    // stands for the older format without group ends. Tests of the old format must lower it
    // themselves.
    quint64 build = 1352201072;
    QString host = QStringLiteral("voice.example");
    quint16 port = 9987;
    bool noFolder = false;
    // Returned by each variable query next to the stored value, so a test can hand out a usable
    // value together with an error and see that the manager does not take it.
    unsigned int variableError = ERROR_ok;
    QHash<int, quint64> variables;
    int permissionListRequests = 0;
    unsigned int permissionListError = ERROR_ok;
    unsigned int dbidError = ERROR_ok;
    QList<QByteArray> dbidRequests;
    // Filled in step with dbidRequests, one code for each request. A test passes the last code to
    // answers.handleServerError() to answer that very request with an error.
    QList<QByteArray> dbidReturnCodes;
    ErrorCallbackList answers{QStringLiteral("t:")};

    QString serverUniqueIdentifier(uint64) const override { return uid; }
    quint64 serverBuild(uint64) const override { return build; }
    void serverAddress(QString* h, quint16* p) const override
    {
        *h = host;
        *p = port;
    }
    // A variable that is not in the hash reads as 0 with the configured error code, so a
    // connection with no variables set reports no default groups.
    unsigned int serverVariableAsUInt64(uint64, int variable, quint64* value) const override
    {
        *value = variables.value(variable);
        return variableError;
    }
    // The request is counted before the error is returned, so a failing request counts as sent
    // too.
    unsigned int requestPermissionList(uint64) override
    {
        ++permissionListRequests;
        return permissionListError;
    }
    unsigned int requestClientDBIDfromUID(uint64, const QByteArray& u, const QByteArray& rc) override
    {
        dbidRequests.append(u);
        dbidReturnCodes.append(rc);
        return dbidError;
    }
    // The interface hands out a mutable list from a const method. The cast is well defined because
    // the tests create these objects as non-const.
    ErrorCallbackList* callbacks() const override { return const_cast<ErrorCallbackList*>(&answers); }
    // Without noFolder the base class picks the folder, so the real path logic runs inside the
    // private configuration folder set up by init(). An empty result stands for a folder that
    // could not be had.
    QString cacheFolder(const QString& serverUID) const override
    {
        return noFolder ? QString() : Connection::cacheFolder(serverUID);
    }
};

// The handler ID of each manager built by make(). A test that needs a second live manager gives it
// another ID, such as kHandler + 1.
constexpr uint64 kHandler = 7;

// A later connection to the server `c` describes.
std::shared_ptr<FakeConnection> sameServer(const FakeConnection& c)
{
    // Only the four values that identify the server are copied. Counters, recorded requests and
    // errors start afresh, so a request count of 0 on the new connection proves that the cache
    // file answered.
    auto next = std::make_shared<FakeConnection>();
    next->uid = c.uid;
    next->build = c.build;
    next->host = c.host;
    next->port = c.port;
    return next;
}

}  // namespace

// Each test function, and each data row, runs between init() and cleanup() with its own
// configuration folder, log and parent object, so no cache file or manager passes from one to the
// next.
class TestPermissionsManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void instanceLookUp();
    void groupLists();
    void permissionListsOfTargets();
    void clearedListsAreNoLongerCached();
    void neededPermission_data();
    void neededPermission();
    void grantFlag_data();
    void grantFlag();
    void sortGroups();
    void databaseIDLookUp();
    void defaultGroups();
    void advancedSwitchReachesEveryManager();
    void names();
    void requestPermissionsTwice();
    void listFromServerIsCached();
    void cacheNotUsed_data();
    void cacheNotUsed();
    void rejectedFileLeavesNothing();
    void noFolderNoFile();
    void groupEndFromOldServer();
    void duplicateNamesKeepTablesInverse();
    void connectionLinesCarryTheHandlerID();

private:
    PermissionsManager* make(std::shared_ptr<FakeConnection> c);
    QString cacheFile(const QString& uid) const;
    void feedList(PermissionsManager* m, bool grouped);

    // Owned by the test object: created in init() and deleted in cleanup(), which also removes the
    // folder from disk.
    QTemporaryDir* m_config = nullptr;
    QList<LogLine> m_log;
    // Parent of the managers a test creates; deleting it in cleanup() destroys those the test has
    // not deleted itself.
    QObject* m_parent = nullptr;
};

// Points the configuration at an empty temporary folder before a manager exists, so that cache
// files are neither read from nor written to the user's own configuration.
void TestPermissionsManager::init()
{
    m_config = new QTemporaryDir;
    QVERIFY(m_config->isValid());
    ConfigLocation::Inputs in;
    const QString path = m_config->path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    // Qt Test uses one object for all functions and rows, so lines from an earlier one would spoil
    // the exact counts such as m_log.size() == 1.
    m_log.clear();
    uilog::setObserverForTesting(
        [this](int level, const QString& text, const QString& channel) { m_log.append({level, text, channel}); });
    m_parent = new QObject;
}

// Qt Test calls this after a failed check too, so managers left behind by an early return are
// destroyed here. They go first, while the observer and the folder they may still use exist; the
// folder goes last.
void TestPermissionsManager::cleanup()
{
    delete m_parent;
    m_parent = nullptr;
    uilog::setObserverForTesting({});
    ConfigLocation::resetForTesting();
    delete m_config;
    m_config = nullptr;
}

// The caller keeps its own shared pointer to the connection, so it can change answers and read
// counters after the manager is built. Tests that reconnect delete the first manager before making
// the next, because both would have the same handler ID.
PermissionsManager* TestPermissionsManager::make(std::shared_ptr<FakeConnection> c)
{
    return new PermissionsManager(kHandler, m_parent, std::move(c));
}

// Finds the file by there being exactly one server folder, not by the identifier. With no folder
// or with several it returns an empty path, so it suits only tests that have written for a single
// server.
QString TestPermissionsManager::cacheFile(const QString& uid) const
{
    Q_UNUSED(uid);
    // The one server folder under the private configuration.
    const QDir cache(m_config->path() + QStringLiteral("/cache"));
    const QStringList servers = cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return servers.size() == 1 ? cache.filePath(servers.first() + QStringLiteral("/perm.dat")) : QString();
}

// Plays the server's complete answer to a permission list request. In the grouped form an end ID
// follows each entry, which makes each permission a group of its own. The calls are direct, so the
// tests read the cache file as soon as this returns.
void TestPermissionsManager::feedList(PermissionsManager* m, bool grouped)
{
    const QList<permdat::Entry> entries = grouped ? permdat::newEntries() : permdat::oldEntries();
    for (const permdat::Entry& e : entries) {
        m->onPermissionList(e.id, e.name);
        if (grouped) m->onPermissionListGroupEndID(e.id);
    }
    m->onPermissionListFinished();
}

// A manager can be found by its handler ID from construction until deletion. Looking up an unknown
// ID returns null and logs one assertion line.
void TestPermissionsManager::instanceLookUp()
{
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    QCOMPARE(PermissionsManager::instance(kHandler), m);
    QVERIFY(m_log.isEmpty());
    QCOMPARE(PermissionsManager::instance(99), nullptr);
    QCOMPARE(m_log.size(), 1);
    QCOMPARE(m_log.first().level, int(LogLevel_ERROR));  // never CRITICAL: that ends the process
    QVERIFY2(uilog::isAssertionLineOf(m_log.first().text, QStringLiteral("it != m_instances.constEnd()"),
                                      QStringLiteral("client/clientui/UI_qt/permissions/permissionsmanager")),
             qPrintable(m_log.first().text));
    delete m;
    // hasInstance() is used here because instance() logs an error line for an ID it does not know.
    QVERIFY(!PermissionsManager::hasInstance(kHandler));
}

// Follows one manager through a list with a repeated entry, a second list that lacks a group, and
// a disconnect. Entries reach the map at once, without waiting for the finished call.
void TestPermissionsManager::groupLists()
{
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    QSignalSpy received(m, &PermissionsManager::serverGroupListReceived);
    m->onServerGroupList(6, QStringLiteral("Admin"), 1, 300, 1, 10, 2, 75, 50, 60);
    m->onServerGroupList(8, QStringLiteral("Guest"), 1, 0, 0, 0, 0, 0, 0, 0);
    // An entry while the list is in progress updates in place.
    m->onServerGroupList(6, QStringLiteral("Server Admin"), 1, 300, 1, 10, 2, 75, 50, 60);
    // Three entries arrived but two groups are held, since the second entry for group 6 replaced
    // the name of the first.
    QCOMPARE(m->m_serverGroups.size(), 2);
    QCOMPARE(m->getServerGroupName(6), QStringLiteral("Server Admin"));
    m->onServerGroupListFinished();
    // One signal for each entry received, the updating one included; the finished call adds none
    // to this spy.
    QCOMPARE(received.size(), 3);
    QCOMPARE(received.first().at(6).toInt(), 300);  // icon after sort ID
    QCOMPARE(received.first().at(4).toInt(), 1);
    SvGroup g;
    QVERIFY(m->findServerGroup(6, &g));
    QCOMPARE(g.nameMode, 2);
    QCOMPARE(g.iconID, quint32(300));
    QCOMPARE(g.neededMemberAddPower, 50);
    // A list after a finished one replaces the map: group 8 was deleted.
    m->onServerGroupList(6, QStringLiteral("Admin"), 1, 0, 1, 10, 0, 75, 50, 60);
    QCOMPARE(m->m_serverGroups.size(), 1);
    // Only the return value matters here, so no result object is passed.
    QVERIFY(!m->findServerGroup(8, nullptr));
    QCOMPARE(m->getServerGroupName(8), QStringLiteral("Unknown (8)"));
    // Channel groups keep their own map.
    m->onChannelGroupList(5, QStringLiteral("Operator"), 1, 0, 1, 0, 0, 0, 0, 0);
    m->onChannelGroupListFinished();
    QCOMPARE(m->getChannelGroupName(5), QStringLiteral("Operator"));
    QCOMPARE(m->getChannelGroups().size(), 1);
    // ID 6 is known as a server group, yet as a channel group it falls back to the placeholder
    // built from the ID.
    QCOMPARE(m->getChannelGroupName(6), QStringLiteral("Unknown (6)"));
    // A disconnect forgets them all.
    m->onDisconnected();
    QVERIFY(m->getServerGroups().isEmpty());
    QVERIFY(m->getChannelGroups().isEmpty());
}

// Checks how the received entries are stored and when a target counts as completely received. A
// finished call puts the target into the received set, and the next entry for it takes it out
// again and drops the old values.
void TestPermissionsManager::permissionListsOfTargets()
{
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    QSignalSpy entries(m, &PermissionsManager::serverGroupPermListReceived);
    QSignalSpy finished(m, &PermissionsManager::serverGroupPermListReceivedFinished);
    m->onServerGroupPermList(6, 1, 75, 0, 1);
    m->onServerGroupPermList(6, 2, 1, 1, 0);
    m->onServerGroupPermListFinished(6);
    QVERIFY(m->m_serverGroupPermsReceived.contains(6));
    QCOMPARE(m->m_serverGroupPermissions.value(6).size(), 2);
    // The next entry for a finished list begins a new one.
    m->onServerGroupPermList(6, 3, 5, 0, 0);
    // The two earlier permissions, 1 and 2, are gone and only permission 3 is held. Group 6 stays
    // out of the received set until another finished call.
    QCOMPARE(m->m_serverGroupPermissions.value(6).size(), 1);
    QVERIFY(!m->m_serverGroupPermsReceived.contains(6));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(finished.size(), 1);
    // Channel clients: keyed by client, then channel; their set by pair.
    QSignalSpy cc(m, &PermissionsManager::channelClientPermListReceivedFinished);
    m->onChannelClientPermList(3, 40, 1, 1, 0, 0);
    m->onChannelClientPermListFinished(3, 40);
    QVERIFY(m->m_channelClientPermsReceived.contains(qMakePair(uint64(3), uint64(40))));
    // The method takes channel 3 before client 40 and the received set keeps that order, but the
    // values nest the other way: client 40, then channel 3, then permission 1.
    QCOMPARE(m->m_channelClientPermissions.value(40).value(3).value(1).value, 1);
    QCOMPARE(cc.size(), 1);
    QCOMPARE(cc.first().at(0).toULongLong(), 3u);
    // Client lists are passed on, not kept.
    QSignalSpy client(m, &PermissionsManager::clientPermListReceived);
    m->onClientPermList(40, 1, 1, 0, 0);
    QCOMPARE(client.size(), 1);
    // The group cache read by name.
    m->onPermissionList(3, QStringLiteral("i_group_sort_id"));
    // Name to ID gives 3, and group 6 holds 5 for permission 3 from the entry that began the new
    // list. That list was never finished, so values can be read while a list is still arriving.
    QCOMPARE(m->getCachedGroupPermissionValue(true, 6, QStringLiteral("i_group_sort_id")), 5);
    // The first argument chooses server or channel groups. No channel group 6 has values, so the
    // answer is 0, the same as for a name the server never listed.
    QCOMPARE(m->getCachedGroupPermissionValue(false, 6, QStringLiteral("i_group_sort_id")), 0);
    QCOMPARE(m->getCachedGroupPermissionValue(true, 6, QStringLiteral("unlisted")), 0);
    m->clearServerGroupPermissions();
    QCOMPARE(m->getCachedGroupPermissionValue(true, 6, QStringLiteral("i_group_sort_id")), 0);
}

// A cleared kind has no cached targets left: a tab that showed a dropped
// list as received would show it empty instead of asking the server.
void TestPermissionsManager::clearedListsAreNoLongerCached()
{
    // One finished list of each kind is stored first, so that each clear has something to remove.
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    m->onServerGroupPermList(6, 1, 75, 0, 0);
    m->onServerGroupPermListFinished(6);
    m->onChannelGroupPermList(5, 1, 50, 0, 0);
    m->onChannelGroupPermListFinished(5);
    m->onChannelPermList(2, 1, 10, 0, 0);
    m->onChannelPermListFinished(2);
    m->onChannelClientPermList(2, 40, 1, 1, 0, 0);
    m->onChannelClientPermListFinished(2, 40);
    m->clearServerGroupPermissions();
    QVERIFY(!m->m_serverGroupPermsReceived.contains(6));
    // Clearing one kind must leave the others: the channel group list is still cached after the
    // server groups were dropped.
    QVERIFY(m->m_channelGroupPermsReceived.contains(5));
    m->clearChannelGroupPermissions();
    QVERIFY(!m->m_channelGroupPermsReceived.contains(5));
    m->clearChannelPermissions();
    QVERIFY(!m->m_channelPermsReceived.contains(2));
    m->clearChannelClientPermissions();
    QVERIFY(!m->m_channelClientPermsReceived.contains(qMakePair(uint64(2), uint64(40))));
    QVERIFY(m->m_serverGroupPermissions.isEmpty() && m->m_channelGroupPermissions.isEmpty() &&
            m->m_channelPermissions.isEmpty() && m->m_channelClientPermissions.isEmpty());
}

// The first three rows all give 0, so only the known flag tells a reported 0 from a permission
// without a value.
void TestPermissionsManager::neededPermission_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("known");
    QTest::newRow("never listed") << QStringLiteral("b_virtualserver_stop") << 0 << false;
    QTest::newRow("listed, no value") << QStringLiteral("b_channel_modify_name") << 0 << false;
    QTest::newRow("reported 0") << QStringLiteral("b_serverinstance_help_view") << 0 << true;
    QTest::newRow("reported 75") << QStringLiteral("i_client_talk_power") << 75 << true;
}

void TestPermissionsManager::neededPermission()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(bool, known);
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    for (const permdat::Entry& e : permdat::newEntries()) m->onPermissionList(e.id, e.name);
    m->onClientNeededPermission(1, 0);
    m->onClientNeededPermission(3, 75);
    // Starts as the opposite of the expected result, so the check fails if the call leaves the
    // flag unwritten.
    bool k = !known;
    QCOMPARE(m->getNeededPermission(name, &k), value);
    QCOMPARE(k, known);
    QCOMPARE(m->getNeededPermission(name), value);
}

// The rows sit on both sides of the boundary: 1352201071 still gives 0xFF00 and 1352201072 gives
// 0x8000. An unknown build, with all bits set, counts as new.
void TestPermissionsManager::grantFlag_data()
{
    QTest::addColumn<quint64>("build");
    QTest::addColumn<quint32>("flag");
    QTest::newRow("1352201071") << quint64(1352201071) << quint32(0xFF00);
    QTest::newRow("1352201072") << quint64(1352201072) << quint32(0x8000);
    QTest::newRow("unknown") << ~quint64(0) << quint32(0x8000);
}

void TestPermissionsManager::grantFlag()
{
    QFETCH(quint64, build);
    QFETCH(quint32, flag);
    auto c = std::make_shared<FakeConnection>();
    c->build = build;
    PermissionsManager* m = make(c);
    // The flag comes from the build only at onConnected(). Before that, and again after a
    // disconnect, it is 0x8000 whatever the connection would answer.
    QCOMPARE(m->m_grantPermissionFlag, quint32(0x8000));
    m->onConnected();
    QCOMPARE(m->m_grantPermissionFlag, flag);
    m->onDisconnected();
    QCOMPARE(m->m_grantPermissionFlag, quint32(0x8000));
}

// Entries are ordered by key, ascending, and entries with equal keys by group ID. The first row
// has keys 5, 3, 5 for groups 9, 4, 2: group 4 leads with key 3, then 2 comes before 9.
void TestPermissionsManager::sortGroups()
{
    struct Row {
        int key;
        uint64 id;
    };
    const QList<QPair<QList<Row>, QList<uint64>>> table = {
        {{{5, 9}, {3, 4}, {5, 2}}, {4, 2, 9}},            // 5, 3, 5: the key-3 entry first, ties by ID
        {{{0, 1}, {-1, 8}, {2, 3}}, {8, 1, 3}},           // a negative key before 0
        {{{7, 30}, {7, 10}, {7, 20}}, {10, 20, 30}},      // all tied
    };
    for (const auto& [rows, expected] : table) {
        QList<GroupSortEntry> entries;
        for (const Row& r : rows) entries.append(GroupSortEntry{r.key, r.id, nullptr});
        QList<GroupSortEntry*> list;
        // The pointers are taken in a second loop, once all entries are in place; appending can
        // move the elements, which would leave earlier pointers dangling.
        for (GroupSortEntry& e : entries) list.append(&e);
        PermissionsManager::sortGroups(list);
        QList<uint64> ids;
        for (GroupSortEntry* e : list) ids.append(e->groupID);
        QCOMPARE(ids, expected);
    }
}

// A lookup returns the cached ID or 0. With 0 a request goes out and the result comes later
// through the signal, so callers must be ready for both ways.
void TestPermissionsManager::databaseIDLookUp()
{
    auto c = std::make_shared<FakeConnection>();
    PermissionsManager* m = make(c);
    QSignalSpy answers(m, &PermissionsManager::clientDBIDfromUIDReceived);
    QCOMPARE(m->getClientDBIDFromUID(QStringLiteral("abc=")), uint64(0));
    QCOMPARE(c->dbidRequests, QList<QByteArray>{"abc="});
    m->onClientDBIDfromUID(QStringLiteral("abc="), 42);
    QCOMPARE(answers.size(), 1);
    // Cached: answered without a request.
    QCOMPARE(m->getClientDBIDFromUID(QStringLiteral("abc=")), uint64(42));
    QCOMPARE(c->dbidRequests.size(), 1);
    // Unknown to the server: 0 reported, and nothing for the tab to show.
    QCOMPARE(m->getClientDBIDFromUID(QStringLiteral("nobody=")), uint64(0));
    QCOMPARE(c->dbidRequests.size(), 2);
    QString message = QStringLiteral("invalid clientID");
    // The return code sent with the request leads the error back to the manager's callback. For an
    // invalid client ID the callback clears the message, which leaves the tab nothing to print.
    QVERIFY(c->answers.handleServerError(QString::fromUtf8(c->dbidReturnCodes.last()), message,
                                         ERROR_invalid_clientid, nullptr));
    QVERIFY(message.isEmpty());
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.last().at(0).toString(), QStringLiteral("nobody="));
    QCOMPARE(answers.last().at(1).toULongLong(), 0u);
    // Another error is left for the tab to report.
    m->getClientDBIDFromUID(QStringLiteral("other="));
    message = QStringLiteral("database error");
    c->answers.handleServerError(QString::fromUtf8(c->dbidReturnCodes.last()), message, 0x500, nullptr);
    QCOMPARE(message, QStringLiteral("database error"));
    // The signal with the failed lookup is sent for this error too, so a waiting caller gets an
    // end to its request even though the message is kept.
    QCOMPARE(answers.size(), 3);
}

void TestPermissionsManager::defaultGroups()
{
    auto c = std::make_shared<FakeConnection>();
    // Variable 25 is read as the default server group and 26 as the default channel group, as the
    // two checks after onConnected() show.
    c->variables = {{25, 8}, {26, 5}};
    PermissionsManager* m = make(c);
    QSignalSpy server(m, &PermissionsManager::defaultServerGroupChanged);
    QSignalSpy channel(m, &PermissionsManager::defaultChannelGroupChanged);
    m->onConnected();
    QCOMPARE(m->defaultServerGroup(), uint64(8));
    QCOMPARE(m->defaultChannelGroup(), uint64(5));
    QCOMPARE(server.size(), 1);
    QCOMPARE(channel.size(), 1);
    m->onReceiveServerUpdate();
    QCOMPARE(server.size(), 1);  // unchanged: no signal
    // "Not connected" is not logged; another error is, and both read as 0.
    c->variableError = ERROR_not_connected;
    m->onReceiveServerUpdate();
    // The connection still supplies 8 and 5 along with the error; the manager has to discard them
    // and report 0.
    QCOMPARE(m->defaultServerGroup(), uint64(0));
    QCOMPARE(m->defaultChannelGroup(), uint64(0));
    QVERIFY(m_log.isEmpty());
    // A failed read forgets the groups without announcing a change.
    QCOMPARE(server.size(), 1);
    QCOMPARE(channel.size(), 1);
    // Read again, the groups come back with their signals.
    c->variableError = 0;
    m->onReceiveServerUpdate();
    // The failed read had set both groups to 0, so reading 8 and 5 again counts as a change and is
    // announced.
    QCOMPARE(server.size(), 2);
    QCOMPARE(server.last().first().toULongLong(), 8ull);
    QCOMPARE(channel.size(), 2);
    c->variableError = 0x500;
    m->onReceiveServerUpdate();
    QCOMPARE(m->defaultServerGroup(), uint64(0));
    QCOMPARE(server.size(), 2);
    QCOMPARE(channel.size(), 2);
    // One line for each of the two groups. The error code is written in decimal, so 0x500 appears
    // as 1280.
    QCOMPARE(m_log.size(), 2);
    QCOMPARE(m_log.first().text, QStringLiteral("Error querying default server group: 1280"));
    QCOMPARE(m_log.first().channel, QStringLiteral("PermManager"));
    QCOMPARE(m_log.first().level, int(LogLevel_ERROR));
}

void TestPermissionsManager::advancedSwitchReachesEveryManager()
{
    PermissionsManager* a = make(std::make_shared<FakeConnection>());
    // Built by hand because make() gives each manager the same handler ID.
    auto* b = new PermissionsManager(kHandler + 1, m_parent, std::make_shared<FakeConnection>());
    QSignalSpy spyA(a, &PermissionsManager::advancedPermissionsChanged);
    QSignalSpy spyB(b, &PermissionsManager::advancedPermissionsChanged);
    PermissionsManager::setAdvancedPermissions(true);
    PermissionsManager::setAdvancedPermissions(true);  // unchanged still tells
    QVERIFY(PermissionsManager::advancedPermissions());
    QCOMPARE(spyA.size(), 2);
    QCOMPARE(spyB.size(), 2);
    // The switch is static and outlives both managers, so it would stay on for the tests that
    // follow.
    PermissionsManager::setAdvancedPermissions(false);
}

// Names and IDs are known only from what the server has listed, while descriptions come from a
// static function and need no list.
void TestPermissionsManager::names()
{
    PermissionsManager* m = make(std::make_shared<FakeConnection>());
    // An unlisted ID gets a placeholder with the number in upper-case hexadecimal: 26 is 0x1A.
    // With the old grant bits added, 0xFF00 | 0x1A, it reads 0xFF1A.
    QCOMPARE(m->getPermissionName(26), QStringLiteral("Invalid permission: 0x1A"));
    QCOMPARE(PermissionsManager::invalidPermissionName(0xFF00 | 0x1A), QStringLiteral("Invalid permission: 0xFF1A"));
    // Names of the fixed table are not the server's.
    QCOMPARE(m->getPermissionIDByName(QStringLiteral("b_serverinstance_help_view")), 0u);
    m->onPermissionList(0x1A, QStringLiteral("b_serverinstance_help_view"));
    QCOMPARE(m->getPermissionName(0x1A), QStringLiteral("b_serverinstance_help_view"));
    QCOMPARE(m->getPermissionIDByName(QStringLiteral("b_serverinstance_help_view")), 0x1Au);
    QCOMPARE(PermissionsManager::getPermissionDescription(QStringLiteral("b_serverinstance_help_view")),
             QStringLiteral("<p>b_serverinstance_help_view_long</p>"));
    // A name without a description gives an empty paragraph, not an empty string.
    QCOMPARE(PermissionsManager::getPermissionDescription(QStringLiteral("nothing")), QStringLiteral("<p></p>"));
}

void TestPermissionsManager::requestPermissionsTwice()
{
    auto c = std::make_shared<FakeConnection>();
    PermissionsManager* m = make(c);
    QSignalSpy received(m, &PermissionsManager::permissionsReceived);
    // Asked again while the server's list is outstanding: sent again.
    m->requestPermissions();
    m->requestPermissions();
    QCOMPARE(c->permissionListRequests, 2);
    feedList(m, true);
    // Two requests went out but one list was completed, and the signal follows the completed list.
    QCOMPARE(received.size(), 1);
    // Once the list is there: nothing sent, nothing emitted.
    m->requestPermissions();
    QCOMPARE(c->permissionListRequests, 2);
    QCOMPARE(received.size(), 1);
}

// Runs the full cycle once for each format: ask the server, write the file, compare it byte for
// byte, then let a second connection load it without asking.
void TestPermissionsManager::listFromServerIsCached()
{
    for (const bool grouped : {true, false}) {
        auto c = std::make_shared<FakeConnection>();
        c->build = grouped ? 1352201072 : 1352201071;
        PermissionsManager* m = make(c);
        // Lets the manager take its grant flag from the build before the list arrives, as it would
        // on a real connection.
        m->onConnected();
        m->requestPermissions();
        QCOMPARE(c->permissionListRequests, 1);
        feedList(m, grouped);
        const QString path = cacheFile(c->uid);
        QVERIFY(QFileInfo(path).isFile());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<quint32> ends = permdat::newEnds();
        // The old format has no group ends, so a null pointer is passed and the expected file is
        // built without them.
        QCOMPARE(f.readAll(), permdat::file(QString::number(c->build),
                                            grouped ? permdat::newEntries() : permdat::oldEntries(),
                                            grouped ? &ends : nullptr, c->host, c->port));
        delete m;
        // The next connection to the same address reads the file.
        auto again = sameServer(*c);
        PermissionsManager* n = make(again);
        QSignalSpy received(n, &PermissionsManager::permissionsReceived);
        n->requestPermissions();
        QCOMPARE(again->permissionListRequests, 0);
        // The signal is emitted within requestPermissions() when the file answers, so receivers
        // must be connected before the call.
        QCOMPARE(received.size(), 1);
        QCOMPARE(n->getPermissionIDByName(QStringLiteral("i_client_talk_power")), grouped ? 3u : 0x5301u);
        QCOMPARE(n->m_permissionGroupEndIDs.size(), grouped ? 3 : 0);
        delete n;
        // Both rounds use the same server identifier and so the same file; removing it makes sure
        // that the second round compares a file it wrote itself.
        QVERIFY(QFile::remove(path));
    }
}

void TestPermissionsManager::cacheNotUsed_data()
{
    // Each row: how the next connection differs from the one that wrote
    // the file; the file must not be used, and whether it is then written.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("new build") << "build" << true;
    QTest::newRow("unknown build") << "unknown" << false;
    // This one build number is treated like an unknown build: the file is neither used nor
    // replaced.
    QTest::newRow("build 5680278000") << "5680278000" << false;
    QTest::newRow("empty identifier") << "uid" << false;
    // Host and port are compared as well as the identifier. The same identifier leads to the same
    // file, which is then overwritten with the new address.
    QTest::newRow("other host") << "host" << true;
    QTest::newRow("other port") << "port" << true;
}

// A first connection writes the file, then a second one that differs in a single point must ask
// the server. The file's bytes before and after show whether it was replaced.
void TestPermissionsManager::cacheNotUsed()
{
    QFETCH(QString, change);
    QFETCH(bool, written);
    auto c = std::make_shared<FakeConnection>();
    PermissionsManager* m = make(c);
    m->requestPermissions();
    feedList(m, true);
    delete m;
    const QString path = cacheFile(c->uid);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    auto next = sameServer(*c);
    if (change == "build") next->build = 1352201073;
    if (change == "unknown") next->build = ~quint64(0);
    if (change == "5680278000") next->build = 5680278000ull;
    if (change == "uid") next->uid.clear();
    if (change == "host") next->host = QStringLiteral("other.example");
    if (change == "port") next->port = 9988;
    PermissionsManager* n = make(next);
    n->requestPermissions();
    QCOMPARE(next->permissionListRequests, 1);
    // Nothing from the unused file may be in the tables while the server's answer is still
    // outstanding.
    QVERIFY(n->m_permissionNames.isEmpty());
    // The same entries as in the first round, so a rewritten file can differ only in the build,
    // host or port stored with them.
    feedList(n, true);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    QCOMPARE(after != before, written);
}

// A file can match in build, host and port and still be turned down for its content. Whatever was
// read from it by then must not reach the manager's tables.
void TestPermissionsManager::rejectedFileLeavesNothing()
{
    auto c = std::make_shared<FakeConnection>();
    PermissionsManager* m = make(c);
    m->requestPermissions();
    feedList(m, true);
    delete m;
    // The same tables, but a grouped server's file without its end IDs.
    const QString path = cacheFile(c->uid);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(permdat::file(QString::number(c->build), permdat::newEntries(), nullptr, c->host, c->port));
    f.close();
    auto next = sameServer(*c);
    PermissionsManager* n = make(next);
    n->requestPermissions();
    QCOMPARE(next->permissionListRequests, 1);
    QVERIFY(n->m_permissionNames.isEmpty());
    QVERIFY(n->m_permissionIDs.isEmpty());
    // The server's shorter list is all that is known afterwards.
    n->onPermissionList(1, QStringLiteral("b_serverinstance_help_view"));
    n->onPermissionListGroupEndID(1);
    n->onPermissionListFinished();
    // The file listed this permission but the server's one-entry list did not, so an ID other than
    // 0 would mean that cached entries had leaked through.
    QCOMPARE(n->getPermissionIDByName(QStringLiteral("i_client_talk_power")), 0u);
}

void TestPermissionsManager::noFolderNoFile()
{
    auto c = std::make_shared<FakeConnection>();
    c->noFolder = true;
    QTemporaryDir work;
    const QString cwd = QDir::currentPath();
    // With an empty folder the bare name perm.dat would be a relative path, so the test moves to
    // an empty directory where such a stray file would show up.
    QVERIFY(QDir::setCurrent(work.path()));
    PermissionsManager* m = make(c);
    m->requestPermissions();
    feedList(m, true);
    // Restored before the checks, because a failing one returns at once and would leave the
    // process in a directory that is about to be deleted.
    QDir::setCurrent(cwd);
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("perm.dat"))));
    QVERIFY(m->cacheFilePath().isEmpty());
    QCOMPARE(m_log.last().text, QStringLiteral("Failed to open permissions cache file for writing"));
    QCOMPARE(m_log.last().level, int(LogLevel_WARNING));
}

// A group end from a build that does not use them is logged as a failed assertion, but the ID is
// stored all the same and the process goes on.
void TestPermissionsManager::groupEndFromOldServer()
{
    auto c = std::make_shared<FakeConnection>();
    c->build = 1352201071;
    PermissionsManager* m = make(c);
    m->onPermissionListGroupEndID(0x1100);
    QCOMPARE(m->m_permissionGroupEndIDs, QList<quint32>{0x1100});
    QCOMPARE(m_log.size(), 1);
    QCOMPARE(m_log.first().level, int(LogLevel_ERROR));
    QVERIFY2(uilog::isAssertionLineOf(m_log.first().text, QStringLiteral("isPermissionsIDFormatV2()")),
             qPrintable(m_log.first().text));
}

// Each ID has at most one name and each name one ID, with the latest entry winning. Of the six
// entries two pairs remain: 2 with b_a and 3 with b_d. ID 0 and the empty name are ignored, since
// 0 is the answer for a name not found.
void TestPermissionsManager::duplicateNamesKeepTablesInverse()
{
    auto c = std::make_shared<FakeConnection>();
    PermissionsManager* m = make(c);
    m->requestPermissions();
    m->onPermissionList(1, QStringLiteral("b_a"));
    m->onPermissionList(2, QStringLiteral("b_a"));  // the name moves to 2
    m->onPermissionList(3, QStringLiteral("b_c"));
    m->onPermissionList(3, QStringLiteral("b_d"));  // ID 3 renamed
    m->onPermissionList(0, QStringLiteral("b_zero"));
    m->onPermissionList(4, QString());
    // The default build uses group ends, and rejectedFileLeavesNothing() shows that its file is
    // refused without them; this one lets the written file be read back below.
    m->onPermissionListGroupEndID(3);
    m->onPermissionListFinished();
    QCOMPARE(m->getPermissionIDByName(QStringLiteral("b_a")), 2u);
    QCOMPARE(m->getPermissionName(1), QStringLiteral("Invalid permission: 0x1"));
    QCOMPARE(m->getPermissionIDByName(QStringLiteral("b_c")), 0u);
    QCOMPARE(m->getPermissionIDByName(QStringLiteral("b_zero")), 0u);
    QCOMPARE(m->m_permissionNames.size(), 2);
    // What was written reads back.
    delete m;
    auto next = sameServer(*c);
    PermissionsManager* n = make(next);
    n->requestPermissions();
    QCOMPARE(next->permissionListRequests, 0);
    QCOMPARE(n->getPermissionIDByName(QStringLiteral("b_d")), 3u);
}

// The cache's lines are lines of its connection and carry its handler id;
// only the default groups' read errors are written with 0.
void TestPermissionsManager::connectionLinesCarryTheHandlerID()
{
    QHash<QString, unsigned long long> handlers;
    // The observer writes to a local hash by reference, so it has to be removed before this
    // function returns. No check that could return early stands between here and its removal.
    uilog::setHandlerObserverForTesting([&handlers](int, const QString& text, const QString& channel,
                                                    unsigned long long handler) {
        if (channel == QLatin1String("PermManager")) handlers.insert(text, handler);
    });
    auto c = std::make_shared<FakeConnection>();
    // Both requests fail so that their error lines are logged. The list is fed all the same,
    // because the next manager needs the cache file to log that it is loading from it.
    c->permissionListError = ERROR_undefined_error;
    c->dbidError = ERROR_undefined_error;
    PermissionsManager* m = make(c);
    m->onConnected();
    m->requestPermissions();
    m->getClientDBIDFromUID(QStringLiteral("uid="));
    feedList(m, true);
    delete m;
    PermissionsManager* again = make(sameServer(*c));
    again->requestPermissions();
    delete again;
    auto noFolder = std::make_shared<FakeConnection>();
    noFolder->noFolder = true;
    // Makes the default group queries in onConnected() fail, which gives the line expected with
    // handler ID 0.
    noFolder->variableError = ERROR_undefined_error;
    PermissionsManager* unwritable = make(noFolder);
    unwritable->onConnected();
    unwritable->requestPermissions();
    feedList(unwritable, true);
    delete unwritable;
    uilog::setHandlerObserverForTesting({});

    const QStringList ofTheConnection{
        QStringLiteral("Requesting permissions from server"),
        QStringLiteral("Error requesting permissions: %1").arg(ERROR_undefined_error),
        QStringLiteral("Error requesting clientDatabaseID from UID"),
        QStringLiteral("Loading permissions from cache"),
        QStringLiteral("Failed to open permissions cache file for writing")};
    for (const QString& text : ofTheConnection) {
        // Presence is checked first because value() answers 0 for a missing text. For the default
        // group line below, whose expected handler is 0, a missing line would otherwise pass.
        QVERIFY2(handlers.contains(text), qPrintable(text));
        QCOMPARE(handlers.value(text), (unsigned long long)kHandler);
    }
    const QString defaultGroup = QStringLiteral("Error querying default server group: %1").arg(ERROR_undefined_error);
    QVERIFY(handlers.contains(defaultGroup));
    QCOMPARE(handlers.value(defaultGroup), 0ULL);
}

// Runs the tests with a QCoreApplication and no GUI application, so code tested here must not need
// widgets.
QTEST_GUILESS_MAIN(TestPermissionsManager)
#include "tst_permissionsmanager.moc"
