// The library helpers through the real library, connected to the loopback
// test server (a child process): variable getters, the server build number,
// per-server cache folders, local muting; and the log lines of the timing
// guard and of the hardware identifier.
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include "foundation/clienthelpers.h"
#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/scopedtimer.h"
#include "foundation/textformat.h"

#include <vmxclient/vmxclient.h>

namespace {

// One captured log callback. The strings are copied into QStrings, so an entry stays usable after
// the callback has returned.
struct LogLine {
    QString message;
    int level;
    QString channel;
};

// Guards g_lines, which onLog appends to while the test functions read it through lines().
QMutex g_lock;
QList<LogLine> g_lines;
// Last connection status of each handler, indexed by the handler id itself, so only ids 0 to 3
// have a slot. Atomic because the tests poll it while onStatus writes.
std::atomic<int> g_status[4];

// Ids of 4 and above are dropped instead of being written past the array. The tests check an id
// before they index g_status with it.
void onStatus(uint64 handler, int status, unsigned int) {
    if (handler < 4) g_status[handler] = status;
}

// A null channel is stored as an empty string, which compares equal to QString(); the timing guard
// test relies on that for its channel check.
void onLog(const char* message, int level, const char* channel, uint64, const char*, const char*) {
    QMutexLocker lock(&g_lock);
    g_lines.append({QString::fromUtf8(message), level, QString::fromUtf8(channel ? channel : "")});
}

// Returns a copy made under the lock, so a caller can walk it at leisure while onLog goes on
// appending to the original.
QList<LogLine> lines() {
    QMutexLocker lock(&g_lock);
    return g_lines;
}

// Walks the zero-terminated id array that the library allocates. The result is kept in a flag and
// not returned from inside the loop, so the array is freed on the way out. A failed call counts as
// not seen.
bool sees(uint64 handler, anyID client) {
    anyID* clients = nullptr;
    bool seen = false;
    if (vmxclient_getClientList(handler, &clients) == ERROR_ok && clients) {
        for (anyID* c = clients; *c; ++c) seen = seen || *c == client;
    }
    vmxclient_freeMemory(clients);
    return seen;
}

// Upper limit for one wait, in milliseconds. The waits end as soon as their condition holds, so
// the full minute is spent only when something fails.
constexpr int kWaitMs = 60000;
constexpr int kClientNickname = 1;
constexpr int kChannelName = 0;

}  // namespace

// The connections made once in initTestCase serve all test functions, which Qt Test runs in the
// order of declaration. A test must therefore leave alice and bob connected and bob unmuted.
class TestClientHelpersLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverVariables();
    void serverBuildNumber();
    void serverCachePath();
    void twoServersTwoCacheFolders();
    void clientAndChannelVariables();
    void muteAndUnmute();
    void timingGuardLogsLongStagesOnly();
    void hardwareIdNeverLogged();

private:
    QProcess m_server;
    // Takes the place of the configuration folder, so the cache folders made by the helpers land
    // here and go away with the test object.
    QTemporaryDir m_config;
    uint64 m_alice = 0;
    uint64 m_bob = 0;
    // Bob's client id on the server. Alice's handler uses it to ask about him and to mute him.
    anyID m_bobId = 0;
};

// The order matters: the configuration folder is redirected before a helper asks for it, the
// server must report its port before a client can connect, and the tests start only when alice can
// see bob.
void TestClientHelpersLibrary::initTestCase() {
    QVERIFY(m_config.isValid());
    ConfigLocation::Inputs in;
    // QTemporaryDir gives its path without a trailing slash, so one is added. The lambda keeps its
    // own copy of the string because it is called after this function has returned.
    const QString config = m_config.path() + QLatin1Char('/');
    in.environmentValue = [config] { return config; };
    ConfigLocation::setInputsForTesting(in);

    // Only the error output is passed through to the console. Standard output stays with QProcess,
    // since the port is read from it below.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral(VMX_LOOPBACK_SERVER),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seconds"), QStringLiteral("240"),
                    QStringLiteral("--level"), QStringLiteral("20")});
    QVERIFY(m_server.waitForStarted(kWaitMs));
    // canReadLine() turns true only when a whole line has arrived, so a half-written port number
    // is not parsed.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), kWaitMs);
    const QByteArray first = m_server.readLine().trimmed();
    const unsigned int port = first.mid(first.lastIndexOf(':') + 1).split(' ').first().toUInt();
    QVERIFY2(port != 0, first.constData());

    // Static, so that the tables stay valid after this function returns, and value-initialised, so
    // that callbacks not set below are null.
    static EventCallbackTable events{};
    static ExtraEventCallbackTable extra{};
    events.onConnectStatusChangeEvent = onStatus;
    events.onUserLoggingMessageEvent = onLog;
    QCOMPARE(vmxclient_initClientLib(&events, &extra, LogType_USERLOGGING, nullptr, "./"), 0u);
    char* identity = nullptr;
    QCOMPARE(vmxclient_createIdentity(&identity), 0u);
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &m_alice), 0u);
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &m_bob), 0u);
    // The ids index g_status. The bound is one below the array size because
    // twoServersTwoCacheFolders opens a third connection.
    QVERIFY(m_alice < 3 && m_bob < 3);
    QCOMPARE(vmxclient_startConnection(m_alice, identity, "127.0.0.1", port, "alice", nullptr, 0, "", "", "hwid"), 0u);
    QCOMPARE(vmxclient_startConnection(m_bob, identity, "127.0.0.1", port, "bob", nullptr, 0, "", "", "hwid"), 0u);
    vmxclient_freeMemory(identity);
    // A return value of 0 from startConnection only says that the attempt has begun; the outcome
    // arrives later through onStatus.
    QTRY_COMPARE_WITH_TIMEOUT(g_status[m_alice].load(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(g_status[m_bob].load(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    QCOMPARE(vmxclient_getClientID(m_bob, &m_bobId), 0u);
    // Being connected does not yet mean that alice has been told about bob, and later tests look
    // him up through her handler.
    QTRY_VERIFY_WITH_TIMEOUT(sees(m_alice, m_bobId), kWaitMs);
}

// The library goes first, while the server is still there for its connections; then the server is
// asked to end, and killed if it does not.
void TestClientHelpersLibrary::cleanupTestCase() {
    vmxclient_destroyClientLib();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(kWaitMs)) m_server.kill();
    }
    ConfigLocation::resetForTesting();
}

void TestClientHelpersLibrary::serverVariables() {
    char* raw = nullptr;
    QCOMPARE(vmxclient_getServerVariableAsString(m_alice, kServerVariableVersion, &raw), 0u);
    // The text is copied before the library's buffer is freed; raw must not be used after that.
    const QString expected = QString::fromUtf8(raw);
    vmxclient_freeMemory(raw);
    QCOMPARE(getServerVariableAsQString(m_alice, kServerVariableVersion), expected);
    QCOMPARE(expected, QStringLiteral("3.0.0 [Build: 1500000000]"));
    // An unknown connection and an unknown variable both give an empty string, so callers get no
    // separate error.
    QCOMPARE(getServerVariableAsQString(999, kServerVariableVersion), QString());
    QCOMPARE(getServerVariableAsQString(m_alice, 100000), QString());
}

void TestClientHelpersLibrary::serverBuildNumber() {
    // The number comes out of the version text checked above: "3.0.0 [Build: 1500000000]" gives
    // 1500000000.
    QCOMPARE(getServerBuildNumber(m_alice), qint64(1500000000));
    QCOMPARE(getServerBuildNumber(m_alice), qint64(1500000000));  // from the cache
    QCOMPARE(getServerBuildNumber(999), qint64(-1));
}

void TestClientHelpersLibrary::serverCachePath() {
    const QString uid = getServerVariableAsQString(m_alice, kServerVariableUniqueIdentifier);
    // The leading :: is needed because inside this class the plain name means the test function.
    const QString path = ::serverCachePath(m_alice, QStringLiteral("icons"));
    QCOMPARE(path, m_config.path() + QStringLiteral("/cache/") + fileNameToBase64(uid) + QStringLiteral("/icons"));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(::serverCachePath(999, QStringLiteral("icons")), QString());
}

// Each server names itself: two servers, two cache folders; two clients on
// one server share its folder.
void TestClientHelpersLibrary::twoServersTwoCacheFolders() {
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(VMX_LOOPBACK_SERVER),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seconds"), QStringLiteral("120"),
                 QStringLiteral("--level"), QStringLiteral("20")});
    QVERIFY(other.waitForStarted(kWaitMs));
    // Runs on every way out, including the early return of a failed QVERIFY, so the second server
    // does not outlive the test.
    const auto stopOther = qScopeGuard([&other] {
        other.terminate();
        if (!other.waitForFinished(kWaitMs)) other.kill();
    });
    QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), kWaitMs);
    const QByteArray first = other.readLine().trimmed();
    const unsigned int port = first.mid(first.lastIndexOf(':') + 1).split(' ').first().toUInt();
    QVERIFY2(port != 0, first.constData());

    uint64 carol = 0;
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &carol), 0u);
    QVERIFY(carol < 4);
    // Guards run in reverse order of their creation: carol's connection is closed first, and only
    // then is her server stopped.
    const auto destroy = qScopeGuard([carol] {
        vmxclient_stopConnection(carol, "");
        vmxclient_destroyServerConnectionHandler(carol);
    });
    char* identity = nullptr;
    QCOMPARE(vmxclient_createIdentity(&identity), 0u);
    QCOMPARE(vmxclient_startConnection(carol, identity, "127.0.0.1", port, "carol", nullptr, 0, "", "", "hwid"), 0u);
    vmxclient_freeMemory(identity);
    QTRY_COMPARE_WITH_TIMEOUT(g_status[carol].load(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);

    const QString uidOne = getServerVariableAsQString(m_alice, kServerVariableUniqueIdentifier);
    const QString uidTwo = getServerVariableAsQString(carol, kServerVariableUniqueIdentifier);
    QVERIFY(!uidOne.isEmpty());
    QVERIFY(!uidTwo.isEmpty());
    QVERIFY(uidOne != uidTwo);
    // The identifier belongs to the server and not to the connection, so bob's handler must report
    // the same one as alice's.
    QCOMPARE(getServerVariableAsQString(m_bob, kServerVariableUniqueIdentifier), uidOne);

    const QString one = ::serverCachePath(m_alice, QStringLiteral("icons"));
    const QString two = ::serverCachePath(carol, QStringLiteral("icons"));
    QCOMPARE(::serverCachePath(m_bob, QStringLiteral("icons")), one);
    QVERIFY(one != two);
    QVERIFY(QFileInfo(one).isDir());
    QVERIFY(QFileInfo(two).isDir());
    // Without NoDotAndDotDot the entries "." and ".." would count too and give 4 in place of 2.
    // The exact number shows that three connections made just two folders.
    const QStringList folders = QDir(m_config.path() + QStringLiteral("/cache"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 2);
}

void TestClientHelpersLibrary::clientAndChannelVariables() {
    QCOMPARE(getClientVariableAsQString(m_alice, m_bobId, kClientNickname), QStringLiteral("bob"));
    uint64 channel = 0;
    // The channel is asked for, so the test does not depend on where the server places new
    // clients.
    QCOMPARE(vmxclient_getChannelOfClient(m_alice, m_bobId, &channel), 0u);
    char* raw = nullptr;
    QCOMPARE(vmxclient_getChannelVariableAsString(m_alice, channel, kChannelName, &raw), 0u);
    QCOMPARE(getChannelVariableAsQString(m_alice, channel, kChannelName), QString::fromUtf8(raw));
    vmxclient_freeMemory(raw);
    QCOMPARE(getClientVariableAsQString(m_alice, 60000, kClientNickname), QString());
}

void TestClientHelpersLibrary::muteAndUnmute() {
    QCOMPARE(getClientVariableAsInt(m_alice, m_bobId, kClientVariableMutedLocally), 0);
    QCOMPARE(muteClient(m_alice, m_bobId), 0u);
    // The flag changes some time after the call has returned, hence the wait; the later check for
    // the repeated mute needs none.
    QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsInt(m_alice, m_bobId, kClientVariableMutedLocally), 1, kWaitMs);
    QCOMPARE(muteClient(m_alice, m_bobId), 0u);  // already muted: nothing sent
    QCOMPARE(getClientVariableAsInt(m_alice, m_bobId, kClientVariableMutedLocally), 1);
    QCOMPARE(unmuteClient(m_alice, m_bobId), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsInt(m_alice, m_bobId, kClientVariableMutedLocally), 0, kWaitMs);
    QCOMPARE(unmuteClient(m_alice, m_bobId), 0u);
    QVERIFY(muteClient(999, m_bobId) != 0u);
}

// The fake clock stands still except for the additions here, so the stages last exactly 100 and
// 101. The first stays silent and the second is logged, which puts the limit at more than 100.
void TestClientHelpersLibrary::timingGuardLogsLongStagesOnly() {
    qint64 now = 1000;
    ScopedTimer::setClockForTesting([&now] { return now; });
    { ScopedTimer quick(QStringLiteral("QUICK_STAGE")); now += 100; }
    { ScopedTimer slow(QStringLiteral("SLOW_STAGE")); now += 101; }
    // The clock lambda refers to the local variable now, so it is removed before the first check
    // that could leave the function.
    ScopedTimer::setClockForTesting(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            for (const LogLine& l : lines())
                if (l.message.contains(QLatin1String("SLOW_STAGE"))) return true;
            return false;
        }(),
        kWaitMs);
    // The quick stage ended before the slow one, so once the slow line is here, a line for the
    // quick one would be here as well.
    for (const LogLine& l : lines()) {
        QVERIFY(!l.message.contains(QLatin1String("QUICK_STAGE")));
        if (l.message.contains(QLatin1String("SLOW_STAGE"))) {
            QCOMPARE(l.message, QStringLiteral("*** Time [SLOW_STAGE]: 101"));
            QCOMPARE(l.level, int(LogLevel_INFO));
            QCOMPARE(l.channel, QString());
        }
    }
}

void TestClientHelpersLibrary::hardwareIdNeverLogged() {
    setHardwareIdPartsForTesting([](QByteArray& first, QByteArray& second) {
        first = "0A1B2C3D4E5F";
        second = "part-two";
    });
    // The identifier is computed from the parts set above, so this call has to stand between
    // setting them and reading hardwareId().
    computeHardwareId();
    const QByteArray id = hardwareId();
    // Needed by the search below: every string contains the empty string, so an empty identifier
    // would match each line.
    QVERIFY(!id.isEmpty());
    // A marker line: everything logged before it has reached the sink.
    vmxclient_logMessage("hardware id marker", LogLevel_INFO, "Test", 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            for (const LogLine& l : lines())
                if (l.message == QLatin1String("hardware id marker")) return true;
            return false;
        }(),
        kWaitMs);
    for (const LogLine& l : lines()) {
        // Looks for the first 32 characters only, so a line that holds a shortened identifier is
        // caught too.
        QVERIFY(!l.message.contains(QString::fromLatin1(id.left(32))));
        QVERIFY(!l.message.contains(QLatin1String("0A1B2C3D4E5F")));
    }
    setHardwareIdPartsForTesting(nullptr);
}

// Creates a QCoreApplication and no GUI, so the test runs without a display. QProcess and the
// waiting macros still get their event loop.
QTEST_GUILESS_MAIN(TestClientHelpersLibrary)
#include "tst_clienthelpers_library.moc"
