// "Send Client to Background" on a real X server with a tray (made present
// by owning the X11 tray selection, as a panel does): a window brought back
// from the tray by "Bring Client to Front" goes back into the tray, as the
// tray icon's "MinimizeToTray" (default on) says; with the value off it is
// only lowered. "Bring Client to Front" on a shown window keeps its
// "Always stay on top".

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include <xcb/xcb.h>

#include "foundation/settings/settingsdatabase.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"

namespace {

class TabDouble : public StandInServerView {
public:
    uint64 handler = 0;
    QList<const Action*> hotkeys;
    QStringList calls;

    uint64 getServerConnectionHandlerID() const override { return handler; }
    int getConnectStatus() const override { return Disconnected; }
    void setAway(bool on, const QString&) override { calls.append(QStringLiteral("away %1").arg(on)); }
    bool holdsHotkeyAction(const Action* action, quint64 serial) const override {
        for (const Action* held : hotkeys)
            if (held == action && held->serial() == serial) return true;
        return false;
    }
};

TabDouble* s_tab = nullptr;

// Owns "_NET_SYSTEM_TRAY_S0" on the test's own X server while it lives.
class TraySelectionOwner {
public:
    TraySelectionOwner() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom) return;
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~TraySelectionOwner() {
        if (m_connection) xcb_disconnect(m_connection);
    }
    bool ok() const { return m_ok; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    bool m_ok = false;
};

Action makeAction(int type, const QString& mode) {
    Action action(type);
    action.setValue(QStringLiteral("Mode"), mode);
    return action;
}

}  // namespace

class SendToBackgroundTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    std::unique_ptr<TraySelectionOwner> m_tray;

    // Queues the action and, behind it, one whose effect shows: when that
    // one has run, so has the first.
    void run(MainWindow* window, int type, const QString& mode) {
        Action action = makeAction(type, mode);
        Action marker = makeAction(80, QStringLiteral("SetAway"));
        s_tab->hotkeys = {&action, &marker};
        s_tab->calls.clear();
        window->queueHotkeyAction(&action, true);
        window->queueHotkeyAction(&marker, true);
        QVERIFY(QTest::qWaitFor([] { return !s_tab->calls.isEmpty(); }, 60000));
        s_tab->hotkeys.clear();
    }

    // The real window with one tab double.
    static MainWindow* makeWindow() {
        MainWindowSeams::current() = MainWindowSeams();
        MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
            auto* manager = new StandInServerViewManager(window);
            while (manager->count() > 0) manager->removeTab(0);
            s_tab = new TabDouble;
            manager->addTab(s_tab, QStringLiteral("Tab"));
            return manager;
        };
        return new MainWindow;
    }
    static void destroyWindow(MainWindow* window) {
        const uint64 handler = s_tab->handler;
        delete window;
        if (handler != 0) vmxclient_destroyServerConnectionHandler(handler);
        s_tab = nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_tray = std::make_unique<TraySelectionOwner>();
        QVERIFY(m_tray->ok());
        QTRY_VERIFY_WITH_TIMEOUT(TrayIcon::canHideToTray(), 20000);
    }

    void backIntoTheTray_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("toTray");
        QTest::newRow("nothing stored") << QVariant() << true;
        QTest::newRow("stored on") << QVariant(true) << true;
        QTest::newRow("stored off") << QVariant(false) << false;
    }
    void backIntoTheTray() {
        QFETCH(QVariant, stored);
        QFETCH(bool, toTray);
        SettingsDatabase* settings = SettingsDatabase::instance();
        QVERIFY(settings != nullptr);
        settings->remove(QStringLiteral("Application"), QStringLiteral("MinimizeToTray"));
        if (stored.isValid()) settings->setValue(QStringLiteral("Application"), QStringLiteral("MinimizeToTray"), stored);

        auto* window = makeWindow();
        const auto cleanup = qScopeGuard([window] { destroyWindow(window); });
        QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &s_tab->handler), 0u);
        QVERIFY(window->getTrayIcon() != nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        window->hideToTray();
        QVERIFY(!window->isVisible());
        run(window, 544, QString());  // "Bring Client to Front": out of the tray, still marked
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        run(window, 560, QString());  // "Send Client to Background"
        QCOMPARE(!window->isVisible(), toTray);
    }

    // "Bring Client to Front" on a shown window leaves "Always stay on top"
    // as it was, on or off.
    void bringToFrontKeepsStayOnTop_data() {
        QTest::addColumn<bool>("onTop");
        QTest::newRow("always on top") << true;
        QTest::newRow("normal") << false;
    }
    void bringToFrontKeepsStayOnTop() {
        QFETCH(bool, onTop);
        // Stored off: the window's delayed restore of the stored switch
        // must not put back what the hotkey took away.
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("AlwaysStayOnTop"), false);
        auto* window = makeWindow();
        const auto cleanup = qScopeGuard([window] { destroyWindow(window); });
        QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &s_tab->handler), 0u);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setWindowAlwaysOnTop(onTop);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);

        run(window, 544, QString());  // "Bring Client to Front"
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    }
};

QTEST_MAIN(SendToBackgroundTest)
#include "tst_sendtobackground.moc"
