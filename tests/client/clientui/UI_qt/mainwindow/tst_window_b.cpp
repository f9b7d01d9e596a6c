// The window's own handling with server-tab doubles: hotkey actions routed
// to the tabs that bind them, once per pass or on every owner, a stale
// action dropped; the quit waits for the disconnects at most a bounded
// time; without a tray, hiding minimises so the window stays reachable.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"

namespace {

class DoubleView : public StandInServerView {
public:
    uint64 handler = 0;
    int status = Disconnected;
    QList<const Action*> hotkeys;
    QString capture = QStringLiteral("Default");
    int away = 0;
    QStringList calls;

    uint64 getServerConnectionHandlerID() const override { return handler; }
    int getConnectStatus() const override { return status; }
    int getAwayStatus() const override { return away; }
    void setAway(bool on, const QString& message) override {
        away = on ? 1 : 0;
        calls.append(QStringLiteral("away %1 %2").arg(on).arg(message));
    }
    bool holdsHotkeyAction(const Action* action, quint64 serial) const override {
        for (const Action* held : hotkeys)
            if (held == action && held->serial() == serial) return true;
        return false;
    }
    QString getCaptureProfileName() const override { return capture; }
    void setCloseAfterDisconnect(bool close) override { calls.append(QStringLiteral("closeAfter %1").arg(close)); }
    void onDisconnectRequest(bool) override { calls.append(QStringLiteral("disconnect")); }
};

class DoubleManager : public StandInServerViewManager {
public:
    explicit DoubleManager(QWidget* parent) : StandInServerViewManager(parent) {}
    void disconnectAll(bool) override { ++disconnectAllCalls; }
    void markAllClosing() override { ++markClosingCalls; }
    bool shutdownAllPlaybackDevices() override {
        ++shutdownCalls;
        return !playbackOpen;
    }
    int disconnectAllCalls = 0;
    int markClosingCalls = 0;
    int shutdownCalls = 0;
    bool playbackOpen = false;
};

int s_tabs = 2;
DoubleManager* s_manager = nullptr;
QList<DoubleView*> s_views;

Action makeAction(int type, const QString& mode) {
    Action action(type);
    action.setValue(QStringLiteral("Mode"), mode);
    return action;
}

}  // namespace

class WindowBTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    MainWindow* m_window = nullptr;
    std::shared_ptr<IdentitySeam> m_identities;

    void build(int tabs) {
        s_tabs = tabs;
        MainWindowSeams::current() = MainWindowSeams();
        MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
            s_manager = new DoubleManager(window);
            while (s_manager->count() > 0) s_manager->removeTab(0);
            s_views.clear();
            for (int i = 0; i < s_tabs; ++i) {
                auto* view = new DoubleView;
                s_views.append(view);
                s_manager->addTab(view, QStringLiteral("Tab %1").arg(i));
            }
            return s_manager;
        };
        if (m_identities) MainWindowSeams::current().identities = m_identities;
        m_window = new MainWindow;
        // The library runs now: give each double a handler of its own.
        for (DoubleView* view : s_views) QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &view->handler), 0u);
    }

    void tearDown() {
        QList<uint64> handlers;
        for (DoubleView* view : s_views) handlers.append(view->handler);
        for (uint64 handler : handlers) vmxclient_destroyServerConnectionHandler(handler);
        delete m_window;
        m_window = nullptr;
        s_views.clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    }

    void cleanup() {
        if (m_window != nullptr) tearDown();
    }

    void awayBoundInTwoTabsRunsInBoth() {
        build(2);
        Action a = makeAction(80, QStringLiteral("SetAway"));
        Action b = makeAction(80, QStringLiteral("SetAway"));
        s_views[0]->hotkeys = {&a};
        s_views[1]->hotkeys = {&b};
        m_window->queueHotkeyAction(&a, true);
        m_window->queueHotkeyAction(&b, false);
        QVERIFY(QTest::qWaitFor([] { return s_views[1]->calls.size() == 1; }, 60000));
        QCOMPARE(s_views[0]->calls, QStringList{"away 1 "});
        QCOMPARE(s_views[1]->calls, QStringList{"away 1 "});
    }

    void disconnectCurrentBoundInTwoTabsRunsOnce() {
        build(2);
        for (DoubleView* view : s_views) view->status = ServerViewBase::Established;
        s_manager->setCurrentIndex(1);
        Action a = makeAction(32, QStringLiteral("Current Server"));
        Action b = makeAction(32, QStringLiteral("Current Server"));
        s_views[0]->hotkeys = {&a};
        s_views[1]->hotkeys = {&b};
        m_window->queueHotkeyAction(&a, true);
        m_window->queueHotkeyAction(&b, false);
        QVERIFY(QTest::qWaitFor([] { return !s_views[1]->calls.isEmpty(); }, 60000));
        QCoreApplication::processEvents();
        QVERIFY(s_views[0]->calls.isEmpty());
        QCOMPARE(s_views[1]->calls, (QStringList{"closeAfter 1", "disconnect"}));
    }

    // Each view with a connection is marked to close after it when more
    // than one tab is open; one without a connection never is (its request
    // ends with no event that would take the mark off again).
    void disconnectAll_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("idleTab");  // the tab without a connection; -1: none
        QTest::addColumn<QString>("closeAfter");
        QTest::newRow("one tab stays open") << 1 << -1 << "closeAfter 0";
        QTest::newRow("three tabs close") << 3 << -1 << "closeAfter 1";
        QTest::newRow("three tabs, one without a connection") << 3 << 1 << "closeAfter 1";
    }
    void disconnectAll() {
        QFETCH(int, tabs);
        QFETCH(int, idleTab);
        QFETCH(QString, closeAfter);
        build(tabs);
        for (int i = 0; i < s_views.size(); ++i)
            s_views[i]->status = i == idleTab ? ServerViewBase::Disconnected : ServerViewBase::Established;
        Action all = makeAction(32, QStringLiteral("All Servers"));
        s_views[0]->hotkeys = {&all};
        m_window->queueHotkeyAction(&all, true);
        QVERIFY(QTest::qWaitFor([] { return !s_views.last()->calls.isEmpty(); }, 60000));
        for (int i = 0; i < s_views.size(); ++i)
            QCOMPARE(s_views[i]->calls,
                     (QStringList{i == idleTab ? QStringLiteral("closeAfter 0") : closeAfter, "disconnect"}));
    }

    void staleActionIsDropped() {
        build(1);
        auto* old = new Action(makeAction(80, QStringLiteral("SetAway")));
        s_views[0]->hotkeys = {old};
        m_window->queueHotkeyAction(old, true);
        // The profile reloads before the queued event arrives.
        s_views[0]->hotkeys.clear();
        delete old;
        Action fresh = makeAction(80, QStringLiteral("SetOnline"));
        s_views[0]->hotkeys = {&fresh};
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(s_views[0]->calls.isEmpty());
    }

    // Plug-ins print through a queued signal; without a chat tab the window
    // says so in the log.
    void consoleMessageWithoutChatTab_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("line");
        QTest::newRow("mode 0") << 0 << "Invalid target mode in printConsoleMessage: 0";
        QTest::newRow("channel chat") << 2 << "Failed to find chat tab in printConsoleMessage";
        QTest::newRow("server chat") << 3 << "Failed to find chat tab in printConsoleMessage";
    }
    void consoleMessageWithoutChatTab() {
        QFETCH(int, mode);
        QFETCH(QString, line);
        build(1);
        QStringList lines;
        uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
        emit m_window->callPrintConsoleMessage(s_views[0]->handler, QStringLiteral("[b]x[/b]"), mode);
        const bool seen = QTest::qWaitFor([&] { return lines.contains(line); }, 60000);
        uilog::setObserverForTesting({});
        QVERIFY2(seen, qPrintable(lines.join(QLatin1Char('|'))));
    }

    void withoutTrayHidingMinimises() {
        if (TrayIcon::canHideToTray()) QSKIP("this desktop has a tray");
        build(1);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->hideToTray();
        QVERIFY(m_window->isVisible());
        QVERIFY(QTest::qWaitFor([this] { return m_window->isMinimized(); }, 60000));
        m_window->bringToTop();
        QVERIFY(m_window->isVisible());
    }

    // The close waits for the disconnects, then for the playback devices,
    // and closes after both signals.
    void quitClosesAfterBothSignals() {
        build(2);
        s_views[0]->status = ServerViewBase::Established;
        s_manager->playbackOpen = true;
        QPointer<MainWindow> window(m_window);
        DoubleManager* manager = s_manager;
        m_window->show();
        QVERIFY(!m_window->close());
        QCOMPARE(manager->markClosingCalls, 1);
        QCOMPARE(manager->disconnectAllCalls, 1);
        QCOMPARE(manager->shutdownCalls, 0);
        s_views[0]->status = ServerViewBase::Disconnected;
        emit manager->allConnectionsTerminated();
        QVERIFY(QTest::qWaitFor([&] { return manager->shutdownCalls == 1; }, 60000));
        QVERIFY(!window.isNull());
        emit manager->allPlaybackDevicesClosed();
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
        m_window = nullptr;
        s_views.clear();
    }

    // Connected tabs that never report their disconnection and a device
    // that never reports its close: the close goes on after each bound.
    void quitWaitsForDisconnectsAtMostTheBound() {
        build(2);
        s_views[0]->status = ServerViewBase::Established;
        s_manager->playbackOpen = true;
        QPointer<MainWindow> window(m_window);
        m_window->show();
        QVERIFY(!m_window->close());
        QCOMPARE(s_manager->disconnectAllCalls, 1);
        QVERIFY(MainWindow::isClosing());
        // Closed (and deleted) once the bound is over.
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
        m_window = nullptr;
        s_views.clear();
    }

    // A question a tab had open when the quit came (a SIGTERM over "You need
    // to setup your identity.") returns into the closed window; the
    // identities window it then asks for would be the one window the quit
    // did not close, and the program would run on without any shown.
    void identitiesWindowNotOpenedAfterTheClose() {
        struct CountingIdentities : IdentitySeam {
            int shown = 0;
            QWidget* showIdentityManager(QWidget*) override {
                ++shown;
                return nullptr;
            }
        };
        auto identities = std::make_shared<CountingIdentities>();
        m_identities = identities;
        build(1);
        m_identities.reset();
        QPointer<MainWindow> window(m_window);
        m_window->show();
        m_window->onIdentityManager();
        QCOMPARE(identities->shown, 1);
        QTimer::singleShot(0, m_window, [&] { window->close(); });
        {
            QMessageBox question(QMessageBox::Warning, QStringLiteral("Warning"),
                                 QStringLiteral("You need to setup your identity."), QMessageBox::Ok, m_window);
            question.exec();  // ended by the quit
        }
        QVERIFY(!window.isNull());
        QVERIFY(window->hasClosed());
        window->onIdentityManager();
        QCOMPARE(identities->shown, 1);
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
        m_window = nullptr;
        s_views.clear();
    }
};

QTEST_MAIN(WindowBTest)
#include "tst_window_b.moc"
