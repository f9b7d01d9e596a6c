// The tray icon on a real X server: menu, toggling, icon resets, and the
// rule that without a tray the window never hides into one. The tray is
// made present by owning the X11 tray selection, as a panel does.

#include "shell/trayhost.h"
#include "shell/trayicon.h"
#include "foundation/settings/settingsdatabase.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

namespace {

// Each call fills a new pixmap, so two icons made here have different cache keys even in the same
// colour, while copies of one icon share its key. resetIcon() relies on this to tell which icon
// the tray holds.
QIcon colourIcon(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Stands in for the main window: it counts the requests it gets and flips `visible` as a real
// window would, so a test can set the state, act on the tray and read back both. Tests also write
// `visible` and `icon` directly, which tells the tray nothing.
class FakeHost : public QObject, public TrayHost {
    Q_OBJECT
public:
    QObject* hostObject() override { return this; }
    QIcon currentWindowIcon() const override { return icon; }
    quint64 currentServerConnectionHandlerID() const override { return currentTab; }
    bool isWindowVisible() const override { return visible; }
    void bringToTop(bool) override {
        ++broughtBack;
        visible = true;
    }
    void hideToTray(bool) override {
        ++hidden;
        visible = false;
    }
    void quit() override { ++quits; }

    QIcon icon = colourIcon(Qt::red);
    // The rows of resetIcon_data() are chosen against this value: 2 matches it, 3 does not.
    quint64 currentTab = 2;
    bool visible = true;
    int broughtBack = 0;
    int hidden = 0;
    int quits = 0;

signals:
    void showTrayMessage(const QString& title, const QString& text);
};

// Owns "_NET_SYSTEM_TRAY_S0" on the test's own X server while it lives.
class TraySelectionOwner {
public:
    // Every early return leaves m_ok false, so a test must check ok() before it counts on a tray.
    TraySelectionOwner() {
        // xcb_connect() returns an object even when it fails, and that too must be released; the
        // destructor does so on each path.
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A selection needs a window as its owner. This one is input-only and never mapped, so
        // nothing appears on screen.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        // The 0 for only_if_exists makes the server create the atom when no panel has done so. The
        // length leaves out the terminating NUL: sizeof gives 20, the name has 19 characters.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return;
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        // xcb queues requests; without the flush the ownership request could sit in the buffer
        // while the test waits for a tray.
        xcb_flush(m_connection);
        m_ok = true;
    }
    // Closing the connection makes the server destroy the window and drop the selection, so the
    // tray is gone again for the tests that follow.
    ~TraySelectionOwner() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_ok; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    bool m_ok = false;
};

}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { SettingsDatabase::destroy(); }
    void init();
    void menuOrder();
    void noTrayKeepsWindowOnScreen();
    void trayPresentAllowsHiding();
    void toggleReason_data();
    void toggleReason();
    void menuFollowsWindow();
    void resetIcon_data();
    void resetIcon();
    void balloonFromMainWindowSignal();

private:
    QTemporaryDir m_config;
    FakeHost* m_host = nullptr;
    // Children of the current host, replaced in init(); the pointers are valid only until the next
    // test or data row starts.
    QAction* m_actions[5] = {};
    TrayIcon* makeTray();
};

// The tray selection exists only on X11, hence the platform check first. The configuration folder
// has to be set before the first call of instance(), which opens the database.
void TrayIconTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

// Runs before every test function and every data row. It puts back settings an earlier test
// changed, and deleting the old host also deletes its actions and the tray icon parented to it.
void TrayIconTest::init() {
    SettingsDatabase::instance()->setValue("Application", "UseDoubleClick", true);
    SettingsDatabase::instance()->setValue("Application", "MinimizeToTray", true);
    delete m_host;
    m_host = new FakeHost;
    const char* names[] = {"Mute Microphone", "Mute Speakers", "Connect", "Disconnect", "Disconnect All"};
    for (int i = 0; i < 5; ++i)
        m_actions[i] = new QAction(QString::fromLatin1(names[i]), m_host);
}

TrayIcon* TrayIconTest::makeTray() {
    return new TrayIcon(m_host, m_actions[0], m_actions[1], m_actions[2], m_actions[3], m_actions[4]);
}

void TrayIconTest::menuOrder() {
    TrayIcon* tray = makeTray();
    // This parentage is what lets init() clean up the tray by deleting the host.
    QCOMPARE(tray->parent(), m_host);
    QCOMPARE(tray->toolTip(), QStringLiteral("Vocamesh 3 Client"));
    QCOMPARE(tray->menu()->title(), QStringLiteral("Tray Menu"));
    QStringList texts;
    for (QAction* action : tray->menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{"&Show", "&Hide", "-", "Connect", "Disconnect", "Disconnect All", "-",
                                 "Mute Microphone", "Mute Speakers", "-", "&Quit"}));
    QVERIFY(tray->showAction()->font().bold());
    QVERIFY(tray->hideAction()->font().bold());
    // The host starts visible, so there is nothing to show.
    QVERIFY(!tray->showAction()->isVisible());
    tray->quitAction()->trigger();
    QCOMPARE(m_host->quits, 1);
}

void TrayIconTest::noTrayKeepsWindowOnScreen() {
    // A bare X server has no tray.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    TrayIcon* tray = makeTray();
    QVERIFY(!tray->minimizeToTray());
    // Turning the setting on is not enough: the getter still answers false while no tray exists.
    tray->setMinimizeToTray(true);
    QVERIFY(!tray->minimizeToTray());
    QVERIFY(!tray->hideAction()->isVisible());
    tray->hideAction()->trigger();
    tray->onTrayActivated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(m_host->hidden, 0);
    QVERIFY(m_host->visible);
    // Bringing a window back still works.
    m_host->visible = false;
    // A count of exactly 1 also proves that the double click above, made while the window was
    // visible, did not call bringToTop().
    tray->onTrayActivated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(m_host->broughtBack, 1);
}

void TrayIconTest::trayPresentAllowsHiding() {
    // Declared first so that the selection is given up on leaving the function, even when a check
    // fails and returns early.
    TraySelectionOwner owner;
    QVERIFY(owner.ok());
    // Qt learns of the new selection owner through X events, so availability is polled with the
    // event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    TrayIcon* tray = makeTray();
    QVERIFY(tray->minimizeToTray());
    tray->setMinimizeToTray(false);
    QVERIFY(!tray->minimizeToTray());
    QVERIFY(tray->hideAction()->isVisible());
    // The setting is off here, yet the window hides: an explicit click needs only a tray to be
    // present, not minimizeToTray().
    tray->onTrayActivated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(m_host->hidden, 1);
    QVERIFY(!m_host->visible);
}

// A click toggles only when its kind matches the setting; the other kind, the middle button and
// the context menu do nothing. The reason travels as an int and is cast back in toggleReason().
void TrayIconTest::toggleReason_data() {
    QTest::addColumn<bool>("useDoubleClick");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("double click setting, double click") << true << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("double click setting, single click") << true << int(QSystemTrayIcon::Trigger) << false;
    QTest::newRow("single click setting, single click") << false << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("single click setting, double click") << false << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << true << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("context menu") << false << int(QSystemTrayIcon::Context) << false;
}

void TrayIconTest::toggleReason() {
    QFETCH(bool, useDoubleClick);
    QFETCH(int, reason);
    QFETCH(bool, toggles);
    // Overrides the true from init() and must come before makeTray(), since the new tray is
    // expected to start with it.
    SettingsDatabase::instance()->setValue("Application", "UseDoubleClick", useDoubleClick);
    TrayIcon* tray = makeTray();
    QCOMPARE(tray->useDoubleClick(), useDoubleClick);
    // From the tray back to the screen (allowed with or without a tray).
    m_host->visible = false;
    tray->onTrayActivated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(m_host->broughtBack, toggles ? 1 : 0);
}

void TrayIconTest::menuFollowsWindow() {
    TraySelectionOwner owner;
    QVERIFY(owner.ok());
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    TrayIcon* tray = makeTray();
    m_host->visible = false;
    // The field was changed behind the tray's back, so the menu has to be told to look again.
    tray->updateMenu();
    QVERIFY(tray->showAction()->isVisible());
    QVERIFY(!tray->hideAction()->isVisible());
    // Goes through bringToTop(), which sets `visible` to true; the next updateMenu() then swaps
    // the two entries.
    tray->showAction()->trigger();
    QCOMPARE(m_host->broughtBack, 1);
    tray->updateMenu();
    QVERIFY(!tray->showAction()->isVisible());
    QVERIFY(tray->hideAction()->isVisible());
}

void TrayIconTest::resetIcon_data() {
    QTest::addColumn<quint64>("handler");
    QTest::addColumn<bool>("changes");
    // The values are cast because QFETCH needs the exact column type, quint64, and a plain 2 is an
    // int.
    QTest::newRow("current tab") << quint64(2) << true;
    QTest::newRow("no tab given") << quint64(0) << true;
    QTest::newRow("another tab") << quint64(3) << false;
}

void TrayIconTest::resetIcon() {
    QFETCH(quint64, handler);
    QFETCH(bool, changes);
    TrayIcon* tray = makeTray();
    const qint64 before = tray->icon().cacheKey();
    QCOMPARE(before, m_host->icon.cacheKey());
    // The new icon has a new key, so the tray still holds the red one until a reset is accepted.
    m_host->icon = colourIcon(Qt::green);
    tray->onResetIcon(handler);
    // Handler 3 gives false == false, the red icon kept; 2 and 0 give true == true.
    QCOMPARE(tray->icon().cacheKey() == m_host->icon.cacheKey(), changes);
    // Without an argument the reset applies whatever the tab, so in the "another tab" row the
    // green icon arrives only here.
    tray->onResetIcon();
    QCOMPARE(tray->icon().cacheKey(), m_host->icon.cacheKey());
}

void TrayIconTest::balloonFromMainWindowSignal() {
    TrayIcon* tray = makeTray();
    tray->show();
    // No tray to show it in: the request must simply do no harm.
    emit m_host->showTrayMessage(QStringLiteral("Title"), QStringLiteral("Text"));
    tray->showMessage(QStringLiteral("Again"), QStringLiteral("Replaces the first"));
    // Without a tray the right-hand side is true, so the test then rests on both message requests
    // returning normally.
    QVERIFY(tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
}

QTEST_MAIN(TrayIconTest)
#include "tst_trayicon.moc"
