// Standby and session lock from D-Bus, on a private bus of the test's own
// where the test itself owns the logind and screen-saver names.

#include "fakelogind.h"
#include "recordingtarget.h"
#include "shell/platform/sessionwatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
const QString kSessionPath = kFakeSessionPath;

// Server tabs behind the target: each one that is not disconnected leaves
// on standby, and notes whether the sleep delay still held at that moment.
class TabsTarget : public RecordingTarget {
public:
    enum State { Connected, Disconnected };
    // Only the pointer is kept, so the FakeLogind must outlive this target; cleanup() deletes the
    // target first.
    explicit TabsTarget(const FakeLogind* logind) : m_logind(logind) {}
    // The disconnected tab sits between two connected ones, so a loop that stopped at it instead
    // of skipping it would leave only tab 0.
    QList<State> tabs{Connected, Disconnected, Connected};
    QList<int> left;
    // Runs parallel to left: entry n tells whether the lock was held when tab left[n] went.
    QList<bool> heldWhileLeaving;

    // The base call keeps the standbyDisconnects count that the tests poll. A second call would
    // find all tabs disconnected and add nothing to either list.
    void disconnectAllForStandby() override {
        RecordingTarget::disconnectAllForStandby();
        for (int i = 0; i < tabs.size(); ++i) {
            if (tabs[i] == Disconnected)
                continue;
            tabs[i] = Disconnected;
            left.append(i);
            // Asked once per tab inside the loop, so a lock dropped halfway would show as {true,
            // false}.
            heldWhileLeaving.append(m_logind->newestLockHeld());
        }
    }

private:
    const FakeLogind* m_logind;
};
}  // namespace

// Each test gets a new fake logind, target and watcher, joined by two named connections to one
// daemon that runs for the whole class. Signals travel from the service connection through the
// daemon to the watcher's connection, so they arrive later than they are sent, and the tests wait
// with spies or polling before they compare.
class SessionWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void sleepDisconnectsThenReleasesTheDelay();
    void sleepLeavesConnectedTabsUnderTheDelay();
    void resumeStartsTimerAndTakesDelayAgain();
    void lockFromSessionAndScreenSaverOnce();
    void otherSessionsLockIgnored();
    void stopLetsGoAndStopsListening();
    void withoutLogindNothingHangs();

private:
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args);

    QProcess m_daemon;
    QString m_address;
    // The three raw pointers are made in init() and deleted in cleanup(); registering an object on
    // the bus does not hand over ownership.
    FakeLogind* m_logind = nullptr;
    RecordingTarget* m_target = nullptr;
    SessionWatcher* m_watcher = nullptr;
    // Goes into the connection names ("service1", "watcher1" in the first test), because
    // connectToBus() with a name already in use returns the old connection.
    int m_round = 0;
};

void SessionWatcherTest::initTestCase() {
    // --nofork keeps the daemon as this very child, so terminate() reaches it; --print-address=1
    // writes the bus address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(m_daemon.waitForStarted(10000), "dbus-daemon is not installed (scripts/install-deps installs dbus)");
    // Waits for a whole line, since reading earlier could return half an address.
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());
}

void SessionWatcherTest::cleanupTestCase() {
    // Waits after the request to end, so that the QProcess is not destroyed while its child still
    // runs.
    m_daemon.terminate();
    m_daemon.waitForFinished(10000);
}

void SessionWatcherTest::init() {
    ++m_round;
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service%1").arg(m_round));
    QVERIFY(service.isConnected());
    m_logind = new FakeLogind;
    // Only this test leaves the login1 name without an owner. The fake object exists all the same,
    // so cleanup() needs no special case.
    if (QByteArray(QTest::currentTestFunction()) != "withoutLogindNothingHangs") {
        // The object goes up before the name is taken, so whoever sees the name can already call
        // the object.
        QVERIFY(service.registerObject("/org/freedesktop/login1", m_logind, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    // That test casts m_target back to TabsTarget, so the name here must change together with the
    // function's name.
    if (QByteArray(QTest::currentTestFunction()) == "sleepLeavesConnectedTabsUnderTheDelay")
        m_target = new TabsTarget(m_logind);
    else
        m_target = new RecordingTarget;
    // A second connection of its own makes the watcher's calls and signals pass through the daemon
    // as between two programs.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("watcher%1").arg(m_round));
    // The watcher takes two connections; here both are the private bus, which carries the logind
    // and the screen-saver signals alike.
    m_watcher = new SessionWatcher(m_target, bus, bus);
}

// Goes from user to used: the watcher holds the target and the bus, a TabsTarget points to the
// fake logind, and the fake is registered on the service connection, so it goes last.
void SessionWatcherTest::cleanup() {
    delete m_watcher;
    m_watcher = nullptr;
    delete m_target;
    m_target = nullptr;
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher%1").arg(m_round));
    QDBusConnection::disconnectFromBus(QStringLiteral("service%1").arg(m_round));
    delete m_logind;
    m_logind = nullptr;
}

// Looks up the open service connection by name, so the signal comes from the owner of both
// well-known names. send() only queues the message. A failing QVERIFY here returns from this
// helper, not from the calling test.
void SessionWatcherTest::emitSignal(const QString& path, const QString& interface, const QString& name,
                                    const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(args);
    QVERIFY(QDBusConnection(QStringLiteral("service%1").arg(m_round)).send(message));
}

void SessionWatcherTest::sleepDisconnectsThenReleasesTheDelay() {
    QSignalSpy inhibitor(m_watcher, &SessionWatcher::sleepInhibitorChanged);
    QSignalSpy session(m_watcher, &SessionWatcher::sessionWatched);
    m_watcher->start();
    QVERIFY(inhibitor.wait(10000));
    // The two answers may come in either order. If the session was already reported during the
    // first wait, another wait() would look for a second signal and time out.
    QVERIFY(session.count() == 1 || session.wait(10000));
    QCOMPARE(m_logind->inhibitModes, QStringList{"sleep:delay"});
    QVERIFY(m_watcher->holdsSleepInhibitor());
    QVERIFY(m_logind->newestLockHeld());

    // The argument true means that the machine is about to sleep, false that it has woken.
    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->standbyDisconnects, 1, 10000);
    // The delay is held while the disconnects leave, then let go.
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->holdsSleepInhibitor(), 10000);
    QVERIFY(!m_logind->newestLockHeld());
    QCOMPARE(m_target->resumeTimers, 0);
}

// Two connected tabs and one disconnected: the connected ones leave while
// the delay holds, the other is left alone, then the delay is let go.
void SessionWatcherTest::sleepLeavesConnectedTabsUnderTheDelay() {
    // Valid only because init() makes a TabsTarget for this test's name.
    auto* target = static_cast<TabsTarget*>(m_target);
    QSignalSpy inhibitor(m_watcher, &SessionWatcher::sleepInhibitorChanged);
    m_watcher->start();
    QVERIFY(inhibitor.wait(10000));
    QVERIFY(m_logind->newestLockHeld());

    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    QTRY_COMPARE_WITH_TIMEOUT(target->standbyDisconnects, 1, 10000);
    // Tab 1 was disconnected from the start. The lists are complete here, since the override fills
    // them in the same call that raised the count.
    QCOMPARE(target->left, (QList<int>{0, 2}));
    QCOMPARE(target->heldWhileLeaving, (QList<bool>{true, true}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->holdsSleepInhibitor(), 10000);
    QVERIFY(!m_logind->newestLockHeld());
    // Still a single entry: going to sleep must not request a new lock.
    QCOMPARE(m_logind->inhibitModes, QStringList{"sleep:delay"});
}

void SessionWatcherTest::resumeStartsTimerAndTakesDelayAgain() {
    QSignalSpy inhibitor(m_watcher, &SessionWatcher::sleepInhibitorChanged);
    m_watcher->start();
    QVERIFY(inhibitor.wait(10000));
    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->standbyDisconnects, 1, 10000);
    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->resumeTimers, 1, 10000);
    // The second entry appears when the request reaches the fake, before the watcher has its
    // reply, which is why holding the lock is waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(m_logind->inhibitModes.size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_watcher->holdsSleepInhibitor(), 10000);
    QVERIFY(m_logind->newestLockHeld());
    QCOMPARE(m_target->standbyDisconnects, 1);
}

// The list of locks grows only when the state changes: Lock gives {true}, the repeated true adds
// nothing, Unlock adds false, the repeated false adds nothing, and a last true from the screen
// saver alone adds the third entry.
void SessionWatcherTest::lockFromSessionAndScreenSaverOnce() {
    QSignalSpy session(m_watcher, &SessionWatcher::sessionWatched);
    m_watcher->start();
    QVERIFY(session.wait(10000));
    QCOMPARE(m_watcher->sessionPath(), kSessionPath);
    emitSignal(kSessionPath, "org.freedesktop.login1.Session", "Lock", {});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->locks, QList<bool>{true}, 10000);
    // The screen saver reports the same lock: heard once.
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    // Signals from one connection keep their order, so the repeated report is handled before this
    // one. Had it counted, the list would be {true, true, false} and the comparison would time
    // out.
    emitSignal(kSessionPath, "org.freedesktop.login1.Session", "Unlock", {});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->locks, (QList<bool>{true, false}), 10000);
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false});
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->locks, (QList<bool>{true, false, true}), 10000);
}

void SessionWatcherTest::otherSessionsLockIgnored() {
    QSignalSpy session(m_watcher, &SessionWatcher::sessionWatched);
    m_watcher->start();
    QVERIFY(session.wait(10000));
    emitSignal("/org/freedesktop/login1/session/other", "org.freedesktop.login1.Session", "Lock", {});
    // A marker after it: once the marker arrived, the first was handled.
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->locks.size(), 1, 10000);
    QCOMPARE(m_target->locks, QList<bool>{true});
}

void SessionWatcherTest::stopLetsGoAndStopsListening() {
    QSignalSpy inhibitor(m_watcher, &SessionWatcher::sleepInhibitorChanged);
    m_watcher->start();
    QVERIFY(inhibitor.wait(10000));
    m_watcher->stop();
    QVERIFY(!m_watcher->holdsSleepInhibitor());
    // The finished reply that carried the descriptor goes on the next turn.
    QTRY_VERIFY_WITH_TIMEOUT(!m_logind->newestLockHeld(), 10000);
    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    // Nothing announces that a signal was ignored, so a fixed time is given for it to arrive.
    QTest::qWait(200);
    QCOMPARE(m_target->standbyDisconnects, 0);
}

// Does not wait for the inhibitor or session signals, as no service is there to answer; the
// screen-saver path has to work without them.
void SessionWatcherTest::withoutLogindNothingHangs() {
    m_watcher->start();
    // The screen saver still reports.
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    QTRY_COMPARE_WITH_TIMEOUT(m_target->locks, QList<bool>{true}, 10000);
    QVERIFY(!m_watcher->holdsSleepInhibitor());
}

// No window is needed: a QCoreApplication already supplies the event loop that D-Bus and the spies
// depend on.
QTEST_GUILESS_MAIN(SessionWatcherTest)
#include "tst_sessionwatcher.moc"
