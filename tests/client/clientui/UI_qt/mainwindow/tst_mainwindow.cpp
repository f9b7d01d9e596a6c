// The main window with doubles at its seams: placement, the order of
// start-up and teardown, the actions and tool bar, plug-in menus and the
// connection menu.

#include "mainwindowdoubles.h"

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "pluginsupport_hostfunctions.h"
#include "shell/quitsequence.h"
#include "shell/seams/connectionhooks.h"
#include "shell/serverstatuswidget.h"
#include "shell/startup.h"
#include "shell/startupsignalbridge.h"
#include "shell/trayicon.h"
#include "shell/vmxapplication.h"
#include "widgets/improvedtoolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <csignal>

namespace {

// The two settings groups that init() empties before each test. A test that needs a stored value
// has to write it after init() and before makeWindow(), because the window under test reads its
// settings while it is being built.
const QString kGlobal = QStringLiteral("Global");
const QString kApplication = QStringLiteral("Application");

// Searches all descendants of the window and compares the text exactly, ampersand included:
// "&Connect" finds neither "Connect" nor "&Connections". With several matches the first one found
// wins. With none the result is null, so check it before use wherever an action may be absent, as
// actionsAtStart() does for the overlay entry.
QAction* actionByText(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// What a tool-bar entry shows, for comparing layouts.
QString describe(QAction* action) {
    // Separators get a mark of their own, so they stay distinct from an entry with an empty name,
    // such as the last one defaultToolBar() expects.
    if (action->isSeparator()) return QStringLiteral("|");
    // An embedded widget is known by its object name, since the wrapping action need not carry a
    // text. A wrapper without a default widget falls through to the action's own text.
    if (auto* wrapper = qobject_cast<QWidgetAction*>(action)) {
        if (wrapper->defaultWidget() != nullptr) return wrapper->defaultWidget()->objectName();
    }
    return action->text();
}

// The plug-in dialog as the window sees it: a dialog with pluginChanged().
class FakePluginDialog : public QDialog {
    Q_OBJECT

signals:
    // The window connects to this by its signature string, as the SIGNAL() calls in
    // pluginDialogThroughToolWindows() show. A changed name or an added parameter would still
    // compile and then fail only at run time.
    void pluginChanged();
};

// Stands in for the tool windows and writes down what the window asks of them. The dialog is a
// plain member: callers receive its address but must not delete it, and it lives as long as this
// object does.
class RecordingToolWindows : public ToolWindowsSeam {
public:
    QDialog* showPluginDialog(QWidget* parent) override {
        // One entry per call, repeated parents included, so a test can count the requests as well
        // as see who made them.
        parents << parent;
        return &dialog;
    }
    void notifyPluginStateChanged(PluginInfo* plugin, bool activated) override {
        // The pointer is kept as a bare address and is not followed here. That lets a test pass
        // any distinct address in place of a real plug-in record.
        notices << qMakePair(static_cast<void*>(plugin), activated);
    }
    void createOverlayMonitor() override { overlay << QStringLiteral("create"); }
    void destroyOverlayMonitor() override { overlay << QStringLiteral("destroy"); }
    bool isOverlayInstalled() const override { return overlayInstalled; }
    void startOverlay() override { overlay << QStringLiteral("start"); }
    void installOverlay() override { overlay << QStringLiteral("install"); }
    FakePluginDialog dialog;
    QList<QWidget*> parents;
    QList<QPair<void*, bool>> notices;
    QStringList overlay;
    // Switched by the test between two calls of the overlay action: false leads the window to
    // installOverlay(), true to startOverlay().
    bool overlayInstalled = false;
};

// The overlay monitor's and the 3D sound manager's ends, in the journal of
// the window's services.
class JournalToolWindows : public ToolWindowsSeam {
public:
    // The journal is borrowed, not owned. It belongs to the test object, which outlives the
    // windows because cleanup() deletes the one a test leaves behind. All journal doubles write to
    // that same list, which is what makes the order between different services comparable.
    explicit JournalToolWindows(Journal* journal) : m_journal(journal) {}
    void createOverlayMonitor() override { m_journal->events << QStringLiteral("overlay created"); }
    void destroyOverlayMonitor() override { m_journal->events << QStringLiteral("overlay destroyed"); }

private:
    Journal* m_journal;
};

// The other services the window makes and ends, in the same journal.
class JournalWhispers : public WhisperSeam {
public:
    explicit JournalWhispers(Journal* journal) : m_journal(journal) {}
    void createManagers(QObject*) override { m_journal->events << QStringLiteral("whispers created"); }
    void destroyManagers() override { m_journal->events << QStringLiteral("whispers destroyed"); }

private:
    Journal* m_journal;
};

// Notes only the moment the window lets go of the transfer manager. In the teardown list that has
// to come after the library is gone and before the plug-ins are unloaded.
class JournalTransfers : public TransfersSeam {
public:
    explicit JournalTransfers(Journal* journal) : m_journal(journal) {}
    void detachMainWindow() override { m_journal->events << QStringLiteral("transfers detached"); }

private:
    Journal* m_journal;
};

class JournalPermissionNames : public PermissionsSeam {
public:
    explicit JournalPermissionNames(Journal* journal) : m_journal(journal) {}
    void releaseNames() override { m_journal->events << QStringLiteral("permission names released"); }

private:
    Journal* m_journal;
};

// The emoticon table the window hands to the chat.
class EmoticonRecordingChatTabs : public ChatTabsSeam {
public:
    // Replaces the earlier lists instead of adding to them, so a test sees the table from the last
    // call. The two lists run in parallel: the code at one index belongs to the image at the same
    // index.
    void setEmoticons(const QStringList& c, const QStringList& i) override {
        codes = c;
        images = i;
    }
    QStringList codes;
    QStringList images;
};

class JournalClientLog : public ClientLogSeam {
public:
    explicit JournalClientLog(Journal* journal) : m_journal(journal) {}
    void begin() override { m_journal->events << QStringLiteral("client log begun"); }
    void end() override { m_journal->events << QStringLiteral("client log ended"); }

private:
    Journal* m_journal;
};

// Records only the end of the 3D sound manager, so it leaves no entry in the start-up list and
// exactly one in the teardown list.
class JournalSound3D : public Sound3DSeam {
public:
    explicit JournalSound3D(Journal* journal) : m_journal(journal) {}
    void destroy() override { m_journal->events << QStringLiteral("3D sound destroyed"); }

private:
    Journal* m_journal;
};

// One download running at the quit; what the quit's answer does to it.
class RunningTransfers : public TransfersSeam {
public:
    // Reports one transfer until stopAll() has run and none afterwards. A quit that looks again
    // after stopping the transfers therefore finds nothing left to wait for.
    int activeTransferCount() const override { return done ? 0 : 1; }
    void markWaitingForUser() override { calls << QStringLiteral("wait"); }
    void saveForResume() override { calls << QStringLiteral("save"); }
    void stopAll() override {
        calls << QStringLiteral("stop");
        done = true;
    }
    QStringList calls;
    bool done = false;
};

// Two installed sound packs, the second one current.
class TwoSoundPacks : public NotificationsSeam {
public:
    // Without this answer the sound pack list is not to be had:
    // pluginsNameSoundPacksByDisplayName() first checks the error that comes when no such service
    // is installed.
    bool isAvailable() const override { return true; }
    QString currentSoundPack() const override { return QStringLiteral("bells"); }
    QStringList soundPacks() const override { return {QStringLiteral("calm"), QStringLiteral("bells")}; }
    // Packs are stored and connected by folder name but shown to plug-ins by display name. The two
    // names differ on purpose here, so a mix-up between them shows in the results. An unknown
    // folder gives a null string.
    QString soundPackName(const QString& folder) const override {
        if (folder == QLatin1String("calm")) return QStringLiteral("Calm voice");
        if (folder == QLatin1String("bells")) return QStringLiteral("Loud bells");
        return {};
    }
};

}  // namespace

// Each test runs between init(), which brings settings, static switches and seams back to a known
// state, and cleanup(), which deletes the window. A test first sets up the doubles and stored
// values, then calls makeWindow(), and then compares what the doubles recorded with what the
// window shows.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartPlacesAndStoresDefaults();
    void dragOverTheWindowReachesIt();
    void noGeometryNeitherReadsNorWritesGeometry_data();
    void noGeometryNeitherReadsNorWritesGeometry();
    void lostMaximizedScreenUsesPrimary();
    void storedToolBarPlace_data();
    void storedToolBarPlace();
    void quitDuringTheLinkBookmarkQuestion();
    void storedGeometryIsRestored();
    void startupAndTeardownOrder();
    void defaultToolBar();
    void toolBarRebuildKeepsLayout();
    void blockWhispersFollowsStoredMode_data();
    void blockWhispersFollowsStoredMode();
    void trayToolTip_data();
    void trayToolTip();
    void actionsAtStart();
    void quitClosesInsteadOfHiding();
    void signalQuitsWithoutAsking_data();
    void signalQuitsWithoutAsking();
    void pluginMenuHoldsGlobalItemsOnly();
    void pluginMenuGoneWithoutGlobalItems();
    void pluginDialogThroughToolWindows();
    void overlayMonitorThroughToolWindows();
    void autoconnectStoppedByLink();
    void autoconnectRunsAtIntervals();
    void pluginConnectTabChoice_data();
    void pluginConnectTabChoice();
    void pluginsNameSoundPacksByDisplayName();
    void linkWithoutNicknameUsesFallback();
    void awayMenu_data();
    void awayMenu();
    void multipleConnectionOnlyActions();
    void subscribeModeActionFromDefault_data();
    void subscribeModeActionFromDefault();
    void defaultProfilesCreatedWhenMissing();
    void windowOpacity_data();
    void windowOpacity();
    void connectionsMenuFollowsTabs_data();
    void connectionsMenuFollowsTabs();
    void permissionMenuFollowsAdvancedSwitch();
    void permissionActionsFollowPermissions();
    void startupRequestsReachConnections();
    void missingIconPackWarnsOnce();
    void libraryLogTypes();
    void statusBarWidgets_data();
    void statusBarWidgets();
    void serverStatusFollowsCurrentTab();
    void statusBarFollowsStoredState_data();
    void statusBarFollowsStoredState();
    void bookmarksManagerComesBackNormal();
    void offersWithoutBookmarksManager_data();
    void offersWithoutBookmarksManager();
    void emoticonsFromTheActivePack_data();
    void emoticonsFromTheActivePack();

private:
    MainWindow* makeWindow(int tabs = 1);

    // A private configuration folder for the whole run, so the tests neither read nor change a
    // user's real settings. It is removed when the test object goes.
    QTemporaryDir m_config;
    Journal m_journal;
    // Set when the window calls the factory that makeWindow() installs, and cleared by init(). It
    // is a plain pointer that does not notice a deletion, so use it only while the window of the
    // current test is alive.
    TestServerViewManager* m_manager = nullptr;
    std::shared_ptr<TestPlugins> m_plugins;
    std::shared_ptr<TestBookmarks> m_bookmarks;
    std::shared_ptr<TestIdentities> m_identities;
    std::shared_ptr<TestStatusModel> m_statusModel;
    std::shared_ptr<TestProfiles> m_profiles;
    std::shared_ptr<TestPermissions> m_permissions;
    QStringList m_warnings;
    // Turns null by itself when the window is deleted, whether by the test, by a quit or by a
    // deferred deletion. That is why cleanup() can delete through it without asking, and why tests
    // can check it to see that a window is gone.
    QPointer<MainWindow> m_window;
};

void MainWindowTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // The variable has to be in place before the first call of SettingsDatabase::instance() just
    // below. The path goes through encodeName() because the environment takes bytes, not a
    // QString.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void MainWindowTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys(kGlobal)) db->remove(kGlobal, key);
    for (const QString& key : db->getKeys(kApplication)) db->remove(kApplication, key);
    // Of this group only the one key that blockWhispersFollowsStoredMode() writes is removed. A
    // test that stores anything else outside "Global" and "Application" has to be given its own
    // clean-up here.
    db->remove(QStringLiteral("WhisperReceive"), QStringLiteral("PreviousAllowedWhisperMode"));
    // This switch, the command-line flag and the autoconnect state are static and survive the
    // window. Left set by one test, they would change how the next one starts.
    MainWindow::setNoGeometry(false);
    startupflags::noGeometry = false;
    MainWindow::resetAutoconnectForTesting();
    m_journal.events.clear();
    m_warnings.clear();
    // The old manager went with the window of the previous test, so its address must not be used
    // again.
    m_manager = nullptr;

    m_plugins = std::make_shared<TestPlugins>(&m_journal);
    m_bookmarks = std::make_shared<TestBookmarks>();
    m_identities = std::make_shared<TestIdentities>();
    m_statusModel = std::make_shared<TestStatusModel>();
    m_profiles = std::make_shared<TestProfiles>();
    m_permissions = std::make_shared<TestPermissions>();
    MainWindowSeams& seams = MainWindowSeams::current();
    // Assigning a fresh set drops every double an earlier test installed, including those this
    // function does not replace, such as tool windows, transfers or notifications. It has to come
    // before the assignments below, which it would otherwise wipe out.
    seams = MainWindowSeams();
    seams.evtConverter = std::make_shared<TestEvtConverter>(&m_journal);
    seams.keyBindings = std::make_shared<TestKeyBindings>(&m_journal);
    seams.plugins = m_plugins;
    seams.bookmarks = m_bookmarks;
    seams.identities = m_identities;
    seams.statusModel = m_statusModel;
    seams.profiles = m_profiles;
    seams.permissions = m_permissions;
    // Collects the text instead of opening a box. A modal box would stop the run until somebody
    // answered it.
    seams.warningBox = [this](QWidget*, const QString& text) { m_warnings << text; };
}

void MainWindowTest::cleanup() {
    // Deleting null is harmless, so tests that have already deleted their window need no special
    // case.
    delete m_window.data();
    // Objects passed to deleteLater() wait for an event loop, which does not run between two
    // tests. Delivering these events by hand finishes the teardown here instead of in the middle
    // of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Installs the factory for the tab manager and then builds the window, which calls the factory
// during construction; m_manager is therefore usable as soon as this returns. Everything the
// constructor reads, seams and settings alike, must be set before the call. With 0 tabs there is
// no view(0) to ask for.
MainWindow* MainWindowTest::makeWindow(int tabs) {
    MainWindowSeams::current().makeServerViewManager = [this, tabs](QWidget* window) -> ServerViewManager* {
        m_manager = new TestServerViewManager(&m_journal, tabs, window);
        return m_manager;
    };
    // The window has no parent. Either the test deletes it or cleanup() does. Calling this again
    // while a window still lives would overwrite the pointer and lose the first one, so tests
    // delete that one beforehand.
    m_window = new MainWindow;
    return m_window;
}

void MainWindowTest::firstStartPlacesAndStoresDefaults() {
    MainWindow* w = makeWindow();
    // With an available area of 1920x1080, two thirds are 1280x720 and the expected size is
    // 1024x720. With 1280x800 integer division gives 853x533, and both sides then come from the
    // screen rather than from the upper limits.
    const QRect available = w->screen()->availableGeometry();
    // The smaller of 1024x720 and two thirds of the screen, in its middle.
    QCOMPARE(w->size(), QSize(qMin(1024, available.width() * 2 / 3), qMin(720, available.height() * 2 / 3)));
    // The distance is the horizontal plus the vertical offset. Two pixels in all are allowed,
    // since halving odd sizes can shift the centre by one in each direction.
    QVERIFY((w->geometry().center() - available.center()).manhattanLength() <= 2);
    QVERIFY(!w->isMaximized());
    // init() removed the key, so the value found here was written by the window during its first
    // start.
    QCOMPARE(SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("IconPack")).toString(),
             QStringLiteral("default"));
    QVERIFY(m_warnings.isEmpty());

    auto* splitter = qobject_cast<QSplitter*>(w->centralWidget());
    QVERIFY(splitter != nullptr);
    const QList<int> sizes = splitter->sizes();
    // Checked first, because the next check reads both positions. That one allows for whole
    // pixels: 401 and 200 give 401 - 400 = 1, well within the limit of 3.
    QCOMPARE(sizes.size(), 2);
    // Two thirds to the server tabs, one to the chat (rounding of the split).
    QVERIFY2(qAbs(sizes.at(0) - 2 * sizes.at(1)) <= 3, qPrintable(QStringLiteral("%1 %2").arg(sizes.at(0)).arg(sizes.at(1))));

    // The layout is written while the window is being destroyed, so the settings below can be read
    // only after this.
    delete w;
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db->exists(kGlobal, QStringLiteral("MainWindowGeometry")));
    QCOMPARE(db->getValue(kGlobal, QStringLiteral("MainWindowMaximized")).toBool(), false);
    // The place is stored as the number of Qt's tool bar area, and 4 is Qt::TopToolBarArea, the
    // default edge.
    QCOMPARE(db->getValue(kGlobal, QStringLiteral("ToolBarLocation")).toUInt(), 4u);
    QVERIFY(db->exists(kGlobal, QStringLiteral("ChatAreaHeight")));
}

// A drag over a part of the window that takes no drops (the status bar)
// reaches the window itself, which raises itself for a dragged client; Qt
// hands drag events only to widgets that accept drops.
void MainWindowTest::dragOverTheWindowReachesIt() {
    MainWindow* w = makeWindow();
    w->show();
    // The drag event is sent to the native window further down, and windowHandle() is there only
    // once the window has been created and shown.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    class DragWatcher : public QObject {
    public:
        int enters = 0;
        // Counts and returns false, so the event still travels on to the window as it would
        // without the filter.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::DragEnter) ++enters;
            return false;
        }
    } watcher;
    w->installEventFilter(&watcher);
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    QWidget* over = w->statusBar();
    // The event goes to the whole window, so the centre of the status bar has to be given in the
    // window's coordinates.
    const QPoint at = over->mapTo(w, over->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the native window and not to the widget, so that Qt itself picks the receiver below
    // the pointer. Sending it straight to the main window would skip the very choice this test is
    // about.
    QCoreApplication::sendEvent(w->windowHandle(), &enter);
    QCOMPARE(watcher.enters, 1);
    // The watcher is a local object, so it is taken off before the window sends its last events.
    w->removeEventFilter(&watcher);
    delete w;
}

void MainWindowTest::noGeometryNeitherReadsNorWritesGeometry_data() {
    QTest::addColumn<bool>("commandLine");
    // Set by the window's own switch, or by "-nogeometry" as the
    // application object reads it from the command line.
    QTest::newRow("switch") << false;
    QTest::newRow("command line") << true;
}

void MainWindowTest::noGeometryNeitherReadsNorWritesGeometry() {
    QFETCH(bool, commandLine);
    SettingsDatabase* db = SettingsDatabase::instance();
    {
        // A stored geometry from an earlier run, far from the first-start size.
        QWidget probe;
        probe.setGeometry(30, 40, 700, 650);
        // The same form the window uses for this key: the bytes of saveGeometry() as hexadecimal
        // text.
        db->setValue(kGlobal, QStringLiteral("MainWindowGeometry"), QString::fromLatin1(probe.saveGeometry().toHex()));
    }
    const QString stored = db->getValue(kGlobal, QStringLiteral("MainWindowGeometry")).toString();
    // Only one of the two switches is set in each row, so each has to work without the other.
    if (commandLine)
        startupflags::noGeometry = true;
    else
        MainWindow::setNoGeometry(true);
    MainWindow* w = makeWindow();
    const QRect available = w->screen()->availableGeometry();
    QCOMPARE(w->size(), MainWindow::firstStartSize(available));
    // Gives the window a size that differs from the stored one. If the geometry were written at
    // exit after all, the comparison with the old text would show it.
    w->resize(w->width() + 37, w->height() + 11);
    delete w;
    QCOMPARE(db->getValue(kGlobal, QStringLiteral("MainWindowGeometry")).toString(), stored);
    // init() removed this key and the probe wrote only the geometry, so it could come only from
    // the window.
    QVERIFY(!db->exists(kGlobal, QStringLiteral("MainWindowMaximized")));
    // The switch covers position and size of the window only. The place of the tool bar and the
    // inner divisions are still saved at exit.
    QVERIFY(db->exists(kGlobal, QStringLiteral("ToolBarLocation")));
    QVERIFY(db->exists(kGlobal, QStringLiteral("ChatAreaHeight")));
    QVERIFY(db->exists(kGlobal, QStringLiteral("InfoAreaWidth")));
}

// The tool bar goes to the edge stored at the last exit; a stored value
// that names no edge (a damaged settings file) puts it at the top, and the
// place written back at exit is a real edge again.
void MainWindowTest::storedToolBarPlace_data() {
    // The stored text is a number of Qt's tool bar areas: 1 left, 2 right, 4 top, 8 bottom. Only a
    // single one of them names an edge.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("area");
    QTest::newRow("left") << QStringLiteral("1") << int(Qt::LeftToolBarArea);
    QTest::newRow("bottom") << QStringLiteral("8") << int(Qt::BottomToolBarArea);
    QTest::newRow("no edge") << QStringLiteral("0") << int(Qt::TopToolBarArea);
    // 3 is 1 + 2, left and right together, and 15 is the sum of all four. Both are valid sets of
    // flags but no place a bar can stand in.
    QTest::newRow("two edges at once") << QStringLiteral("3") << int(Qt::TopToolBarArea);
    QTest::newRow("all edges") << QStringLiteral("15") << int(Qt::TopToolBarArea);
    QTest::newRow("not a number") << QStringLiteral("top") << int(Qt::TopToolBarArea);
}

void MainWindowTest::storedToolBarPlace() {
    QFETCH(QString, stored);
    QFETCH(int, area);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(kGlobal, QStringLiteral("ToolBarLocation"), stored);
    MainWindow* w = makeWindow();
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("MainToolBar"));
    QVERIFY(bar != nullptr);
    QCOMPARE(int(w->toolBarArea(bar)), area);
    delete w;
    // For a stored "3" the bar stands at the top and 4 is written back, so the damaged value does
    // not survive the first run.
    QCOMPARE(db->getValue(kGlobal, QStringLiteral("ToolBarLocation")).toInt(), area);
}

// A server link that asks to be bookmarked puts its question through the
// bookmark manager; a quit while it is open deletes the window inside the
// question's loop. The offer then ends without touching the window.
void MainWindowTest::quitDuringTheLinkBookmarkQuestion() {
    m_bookmarks->makeManagers = true;
    MainWindow* w = makeWindow();
    QPointer<MainWindow> window(w);
    // Plays the user's quit inside the open question. The answer is true, as if the offer had gone
    // through, yet addBookmarkFromConnectInfo() has to return false because its window no longer
    // exists. The pointer is guarded, so a second call would delete nothing.
    m_bookmarks->offer = [window] {
        delete window.data();
        return true;
    };
    ConnectInfo link;
    link.address = QStringLiteral("example.org");
    link.label = QStringLiteral("Example");
    QVERIFY(!w->addBookmarkFromConnectInfo(link));
    QVERIFY(window.isNull());
    m_bookmarks->offer = {};
    m_bookmarks->makeManagers = false;
}

void MainWindowTest::lostMaximizedScreenUsesPrimary() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // Not something saveGeometry() could have written, so nothing can be restored from it and the
    // maximised state and the screen number decide the placement.
    db->setValue(kGlobal, QStringLiteral("MainWindowGeometry"), QStringLiteral("00"));
    db->setValue(kGlobal, QStringLiteral("MainWindowMaximized"), true);
    // Valid numbers end at size() - 1. With one screen this stores 4, while only 0 exists, as
    // after a monitor has been unplugged.
    db->setValue(kGlobal, QStringLiteral("MainWindowMaximizedScreen"), QGuiApplication::screens().size() + 3);
    MainWindow* w = makeWindow();
    QVERIFY(w->isMaximized());
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = MainWindow::firstStartSize(a);
    // The first-start size in the middle of the primary screen. For an area of 1920x1080 at the
    // origin and a size of 1024x720 that is left 960 - 512 = 448 and top 540 - 360 = 180.
    const QRect expected(a.left() + a.width() / 2 - size.width() / 2, a.top() + a.height() / 2 - size.height() / 2,
                         size.width(), size.height());
    // normalGeometry() is the place the window returns to when it is no longer maximised, so it
    // can be checked without leaving that state.
    QCOMPARE(w->normalGeometry(), expected);
}

void MainWindowTest::storedGeometryIsRestored() {
    SettingsDatabase* db = SettingsDatabase::instance();
    MainWindow* first = makeWindow();
    // Moves away from the first-start size. Otherwise the second window would have the right size
    // even if it restored nothing.
    first->resize(first->width() + 50, first->height() + 20);
    const QSize size = first->size();
    // Must be gone before the second window is made, since the destructor is what stores the
    // geometry the second one reads.
    delete first;
    MainWindow* second = makeWindow();
    QVERIFY(!second->isMaximized());
    QCOMPARE(second->size(), size);
    QVERIFY(db->exists(kGlobal, QStringLiteral("MainWindowGeometry")));
}

void MainWindowTest::startupAndTeardownOrder() {
    MainWindowSeams& seams = MainWindowSeams::current();
    // All of these have to be in place before makeWindow(), because several record what the
    // constructor does. The permissions double replaces the one from init() for this test.
    seams.toolWindows = std::make_shared<JournalToolWindows>(&m_journal);
    seams.sound3D = std::make_shared<JournalSound3D>(&m_journal);
    seams.whispers = std::make_shared<JournalWhispers>(&m_journal);
    seams.transfers = std::make_shared<JournalTransfers>(&m_journal);
    seams.permissions = std::make_shared<JournalPermissionNames>(&m_journal);
    seams.clientLog = std::make_shared<JournalClientLog>(&m_journal);
    connectionhooks::endLookups() = [this] { m_journal.events << QStringLiteral("lookups ended"); };
    // The look-up hook is not part of the seams that init() resets. The guard takes it back even
    // when a failed comparison leaves the test early, so no later test calls a function that holds
    // on to this one.
    const auto restoreLookups = qScopeGuard([] { connectionhooks::endLookups() = {}; });
    MainWindow* w = makeWindow();
    // The client log before the library that logs to it; the overlay
    // monitor once the plug-ins are there; the whisper managers at their
    // stage, before the hotkeys that start whispers.
    QCOMPARE(m_journal.events,
             QStringList({QStringLiteral("client log begun"), QStringLiteral("library created"),
                          QStringLiteral("plugins loaded"), QStringLiteral("overlay created"),
                          QStringLiteral("whispers created"), QStringLiteral("hotkeys started")}));
    // While it lives, the window is the service object the plug-in functions talk to. The casts
    // give both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(pluginUiServices(), static_cast<PluginUiServices*>(w));
    // Empties the list so that the next comparison covers the teardown alone.
    m_journal.events.clear();
    delete w;
    // The overlay monitor goes first, once the layout is saved; the hotkey
    // thread reads the tabs' hotkeys: it goes before them; the library goes
    // after the tabs and before the transfer manager and the plug-ins, the
    // permission names with the plug-ins; the whisper managers and the 3D
    // sound manager, which the tabs used, after them; the address look-ups
    // and the client log last.
    QCOMPARE(m_journal.events,
             QStringList({QStringLiteral("overlay destroyed"), QStringLiteral("hotkeys stopped"),
                          QStringLiteral("tabs removed"), QStringLiteral("library destroyed"),
                          QStringLiteral("transfers detached"), QStringLiteral("plugins unloaded"),
                          QStringLiteral("permission names released"), QStringLiteral("whispers destroyed"),
                          QStringLiteral("3D sound destroyed"), QStringLiteral("lookups ended"),
                          QStringLiteral("client log ended")}));
    QCOMPARE(pluginUiServices(), static_cast<PluginUiServices*>(nullptr));
    // A stopped converter is what allows the second window below to start the library again in the
    // same process.
    QVERIFY(!MainWindowSeams::current().evtConverter->isStarted());
    // A second window starts it again.
    m_journal.events.clear();
    MainWindow* second = makeWindow();
    QVERIFY(m_journal.events.contains(QStringLiteral("library created")));
    QVERIFY(MainWindowSeams::current().evtConverter->isStarted());
    delete second;
}

void MainWindowTest::defaultToolBar() {
    MainWindow* w = makeWindow();
    QStringList layout;
    QStringList visible;
    // actions() also lists hidden entries, so the layout and what the user sees are gathered
    // separately: the first checks the order, the second what is shown at the start.
    for (QAction* action : w->toolBar()->actions()) {
        layout << describe(action);
        if (action->isVisible()) visible << describe(action);
    }
    const QStringList expected = {QStringLiteral("AwayButton"),        QStringLiteral("&Activate Microphone"),
                                  QStringLiteral("Mute M&icrophone"),  QStringLiteral("SpeakerMuteButton"),
                                  QStringLiteral("|"),                 QStringLiteral("|"),
                                  QStringLiteral("Contacts"),          QStringLiteral("ToolbarStretcher"),
                                  QStringLiteral("MasterVolumeWidget"), QString()};
    QCOMPARE(layout, expected);
    // The volume slider shows only with "Master Volume" checked, the hoster
    // button only when a server offers one.
    QVERIFY(!visible.contains(QStringLiteral("MasterVolumeWidget")));
    // Two entries follow the stretcher in the layout, the volume slider and the unnamed last one.
    // That the stretcher is the last visible entry means both are hidden.
    QCOMPARE(visible.last(), QStringLiteral("ToolbarStretcher"));

    auto* away = w->findChild<QToolButton*>(QStringLiteral("AwayButton"));
    QVERIFY(away != nullptr);
    QCOMPARE(away->defaultAction()->text(), QStringLiteral("&Toggle Away Status"));
    QCOMPARE(away->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(away->menu(), w->awayMenu());
    // For this number the table holds the button itself and not its default action, as it does for
    // the speaker button below. Other entries, such as "&Connect", lead to the action.
    QCOMPARE(w->toolbarActions().value(0x1050006), static_cast<QObject*>(away));
    auto* speaker = w->findChild<QToolButton*>(QStringLiteral("SpeakerMuteButton"));
    QVERIFY(speaker != nullptr);
    QCOMPARE(speaker->defaultAction()->text(), QStringLiteral("Mute S&peakers/Headphones"));
    QCOMPARE(w->toolbarActions().value(0x105000A), static_cast<QObject*>(speaker));
}

void MainWindowTest::toolBarRebuildKeepsLayout() {
    // Makes the slider visible, so the rebuild has to keep a shown state as well as the order.
    SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("voiceVolumeInMainToolbar"), true);
    MainWindow* w = makeWindow();
    // Writes each entry with a trailing "-" when it is hidden. A rebuild that kept the order but
    // lost a visibility would give a different list.
    auto layoutOf = [w] {
        QStringList layout;
        for (QAction* action : w->toolBar()->actions()) layout << describe(action) + (action->isVisible() ? "" : "-");
        return layout;
    };
    const QStringList before = layoutOf();
    QVERIFY(before.contains(QStringLiteral("MasterVolumeWidget")));
    QPointer<QToolButton> oldAway = w->findChild<QToolButton*>(QStringLiteral("AwayButton"));
    // Several rounds, because buttons left behind would add up. The deferred deletions are carried
    // out after each round, since the event loop does not run here and the old buttons would
    // otherwise still be counted.
    for (int i = 0; i < 3; ++i) {
        w->onActiveServerChanged();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(layoutOf(), before);
    // The old button must really be deleted, not merely taken off the bar; the counts below make
    // the same check for the whole window.
    QVERIFY(oldAway.isNull());
    QCOMPARE(w->findChildren<QToolButton*>(QStringLiteral("AwayButton")).size(), 1);
    QCOMPARE(w->findChildren<QWidget*>(QStringLiteral("ToolbarStretcher")).size(), 1);
}

void MainWindowTest::blockWhispersFollowsStoredMode_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("checked");
    // -1 is only the test's mark for "write nothing", and no such mode is stored. The rows show
    // that a remembered mode 0 or 1 means blocking is on, while 2 or no value means it is off.
    QTest::newRow("none stored") << -1 << false;
    QTest::newRow("mode 0 remembered") << 0 << true;
    QTest::newRow("mode 1 remembered") << 1 << true;
    QTest::newRow("mode 2 (allow all)") << 2 << false;
}

void MainWindowTest::blockWhispersFollowsStoredMode() {
    QFETCH(int, stored);
    QFETCH(bool, checked);
    if (stored != -1)
        SettingsDatabase::instance()->setValue(QStringLiteral("WhisperReceive"),
                                               QStringLiteral("PreviousAllowedWhisperMode"), stored);
    MainWindow* w = makeWindow();
    QAction* block = actionByText(w, QStringLiteral("T&oggle Block Incoming Whispers"));
    QVERIFY(block != nullptr);
    QVERIFY(block->isCheckable());
    QCOMPARE(block->isChecked(), checked);
    // The tool bar table has to lead to the same action as the menu, so that one check mark serves
    // both places.
    QCOMPARE(w->toolbarActions().value(0x3090052), static_cast<QObject*>(block));
}

void MainWindowTest::trayToolTip_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("disconnected") << 0;
    QTest::newRow("established without a readable nickname") << 4;
}

void MainWindowTest::trayToolTip() {
    QFETCH(int, status);
    MainWindow* w = makeWindow();
    QCOMPARE(w->trayToolTip(), QStringLiteral("Vocamesh 3 Client"));
    m_manager->view(0)->status = status;
    // A server name is there to be shown, yet it must not appear in the tip as long as there is no
    // nickname to go with it.
    m_manager->view(0)->serverName = QStringLiteral("Somewhere");
    // The library knows no such connection, so the nickname stays empty:
    // the product title stands alone.
    w->updateTrayToolTip(m_manager->view(0));
    QCOMPARE(w->trayToolTip(), QStringLiteral("Vocamesh 3 Client"));
    QCOMPARE(w->getTrayIcon()->toolTip(), QStringLiteral("Vocamesh 3 Client"));
    // No current tab at all is a valid case and gives the bare title too.
    w->updateTrayToolTip(nullptr);
    QCOMPARE(w->trayToolTip(), QStringLiteral("Vocamesh 3 Client"));
}

void MainWindowTest::actionsAtStart() {
    MainWindow* w = makeWindow();
    QAction* online = actionByText(w, QStringLiteral("&Online"));
    QAction* onlineAll = actionByText(w, QStringLiteral("&Online on all servers"));
    QAction* activate = actionByText(w, QStringLiteral("&Activate Microphone"));
    QAction* stop = actionByText(w, QStringLiteral("Stop &Recording"));
    QAction* overlay = actionByText(w, QStringLiteral("Install &Overwolf"));
    QAction* connect = actionByText(w, QStringLiteral("&Connect"));
    // The overlay entry is left out of this check because it may be missing altogether; every
    // other action is used below without a further test.
    QVERIFY(online && onlineAll && activate && stop && connect);
    QVERIFY(!online->isVisible());
    QVERIFY(!onlineAll->isVisible());
    QVERIFY(!activate->isEnabled());
    QVERIFY(!stop->isEnabled());
    // No overlay program on this platform.
    QVERIFY(overlay == nullptr || !overlay->isVisible());
    QCOMPARE(connect->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(w->toolbarActions().value(0x3010001), static_cast<QObject*>(connect));
    // -1 would mean that the action carries no such mark. The value 2 is what makes
    // onSingleOrMultipleServersChanged() leave this action alone, as
    // multipleConnectionOnlyActions() shows.
    QCOMPARE(MainWindow::actionDataValue(onlineAll, QStringLiteral("multiple_connection_only"), -1).toInt(), 2);

    QStringList menus;
    for (QAction* menu : w->menuBar()->actions()) menus << menu->text();
    // No plug-in has global items here: the plug-in menu is not shown.
    QCOMPARE(menus, QStringList({QStringLiteral("&Connections"), QStringLiteral("&Bookmarks"),
                                 QStringLiteral("&Self"), QStringLiteral("Per&missions"), QStringLiteral("&Tools"),
                                 QStringLiteral("&Settings"), QStringLiteral("&Help")}));
    // Qt asks for this menu on a right click on a tool bar. Null means that no list for hiding
    // bars pops up.
    QVERIFY(static_cast<QMainWindow*>(w)->createPopupMenu() == nullptr);
}

void MainWindowTest::quitClosesInsteadOfHiding() {
    // With this option closing the window would only hide it. A quit has to switch the option off
    // first, or the program would go on running out of sight.
    SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("HideOnClose"), true);
    MainWindow* w = makeWindow();
    QVERIFY(w->isHideOnClose());
    w->onQuit();
    QVERIFY(!w->isHideOnClose());
    // The quit does not delete the window on the spot but leaves it to a deferred deletion, which
    // has to be delivered by hand here because no event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());
}

void MainWindowTest::signalQuitsWithoutAsking_data() {
    QTest::addColumn<bool>("overTheMenusQuestion");
    QTest::newRow("signal alone") << false;
    QTest::newRow("signal while the menu's quit asks") << true;
}

// SIGTERM (as a logout sends it) with a download running: the program ends
// without waiting for an answer, and the download is stored for the next
// start as Save stores it. A signal that comes while the menu's quit asks
// about the transfers answers that question Save.
void MainWindowTest::signalQuitsWithoutAsking() {
    // The signal is raised for real in this process. In the second row it comes while quit() is
    // still inside the question's own event loop.
    QFETCH(bool, overTheMenusQuestion);
    // The state of the question is static. It is reset here and again at the end, so neither an
    // earlier test nor a later one is affected.
    QuitConfirmation::resetForTesting();
    auto transfers = std::make_shared<RunningTransfers>();
    MainWindowSeams::current().transfers = transfers;
    MainWindow* w = makeWindow();
    StartupSignalBridge bridge(startup::signalQuit(w, [] {}));
    // Has to hold before any raise(): without a handler SIGTERM ends the test program itself.
    QVERIFY(bridge.isInstalled());

    // Every box of the question, by the order it came. Were the signal to
    // ask again, a later one is answered Yes and the first, left waiting,
    // No after a while: the test then ends and fails instead of hanging.
    QList<QPointer<QMessageBox>> boxes;
    // Not started yet, and isValid() stays false until the signal has been sent. The time limit
    // below therefore cannot strike before that.
    QElapsedTimer sinceSignal;
    QTimer poll;
    poll.setInterval(20);
    // Timers also run in the nested event loop of a modal box, so this code can act while quit()
    // is waiting for its answer.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Each box is handled once. Without the last condition the signal would be raised
            // again at every tick while the first box is open.
            if (box == nullptr || !box->isVisible() || boxes.contains(box)) continue;
            boxes << box;
            if (boxes.size() == 1 && overTheMenusQuestion) {
                QVERIFY(::raise(SIGTERM) == 0);
                sinceSignal.start();
            } else {
                box->button(QMessageBox::Yes)->click();
            }
        }
        // The emergency exit comes after 15 seconds, well before the 30 seconds allowed below, so
        // a box that stays open is answered before the wait itself runs out.
        if (!boxes.isEmpty() && boxes.first() && boxes.first()->isVisible() && sinceSignal.isValid() &&
            sinceSignal.elapsed() > 15000)
            boxes.first()->button(QMessageBox::No)->click();
    });
    poll.start();
    if (overTheMenusQuestion) {
        w->quit();
    } else {
        QVERIFY(::raise(SIGTERM) == 0);
        sinceSignal.start();
    }
    // Depending on how far the deletion has got, the window is either gone already or merely
    // closed. Both count as ended.
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull() || m_window->hasClosed(), 30000);
    poll.stop();
    QCOMPARE(boxes.size(), overTheMenusQuestion ? 1 : 0);
    // The same three steps in both rows, each once: a signal on top of the open question must not
    // save or stop the download a second time.
    QCOMPARE(transfers->calls, QStringList({QStringLiteral("wait"), QStringLiteral("save"), QStringLiteral("stop")}));
    // The signal leaves this static switch set, which is why the lines below put the state back
    // for later tests.
    QVERIFY(MainWindow::quitAsksNothing());
    QuitConfirmation::resetForTesting();
    MainWindow::setClosingForTesting(false);
}

void MainWindowTest::pluginMenuHoldsGlobalItemsOnly() {
    m_plugins->names.insert(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    m_plugins->names.insert(QStringLiteral("menuless"), QStringLiteral("Menuless"));
    // The number after the plug-in is the kind of item: 0 global, 1 channel, 2 client. The next
    // one is the item's own number, which plug-ins choose for themselves; it is unique only within
    // one plug-in.
    m_plugins->addEntry(QStringLiteral("alpha"), 0, 7, QStringLiteral("First"));
    m_plugins->addEntry(QStringLiteral("alpha"), 0, 9, QStringLiteral("Second"));
    m_plugins->addEntry(QStringLiteral("alpha"), 1, 3, QStringLiteral("Channel item"));
    m_plugins->addEntry(QStringLiteral("menuless"), 2, 1, QStringLiteral("Client item"));
    // Registered once, its plug-in gone since.
    m_plugins->addEntry(QStringLiteral("stale"), 0, 1, QStringLiteral("Stale item"));
    m_plugins->disabled.insert({QStringLiteral("alpha"), 9});

    MainWindow* w = makeWindow();
    QMenu* plugins = w->pluginsMenu();
    const QList<QAction*> bar = w->menuBar()->actions();
    const int at = bar.indexOf(plugins->menuAction());
    QVERIFY(at >= 0);
    // The plug-in menu is inserted directly before "&Help" and not added at the end.
    QCOMPARE(bar.at(at + 1)->text(), QStringLiteral("&Help"));

    // Only "alpha" remains. "menuless" has an item, but not a global one, and "stale" has a global
    // item but no longer a name.
    QCOMPARE(plugins->actions().size(), 1);
    QAction* sub = plugins->actions().first();
    QCOMPARE(sub->text(), QStringLiteral("&Alpha"));
    QCOMPARE(sub->data().toString(), QStringLiteral("alpha"));
    const QList<QAction*> items = sub->menu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->text(), QStringLiteral("First"));
    // Each item carries what is needed to report the click: its number, its plug-in and the
    // selected object. For a global item nothing is selected, hence 0.
    const QHash<QString, QVariant> data = items.at(0)->data().toHash();
    QCOMPARE(data.value(QStringLiteral("id")).toInt(), 7);
    QCOMPARE(data.value(QStringLiteral("pluginID")).toString(), QStringLiteral("alpha"));
    QCOMPARE(data.value(QStringLiteral("selectedID")).toULongLong(), 0ull);
    QVERIFY(items.at(0)->isEnabled());
    QVERIFY(!items.at(1)->isEnabled());

    // The menu's refresh follows the plug-in's menu state.
    m_plugins->disabled.clear();
    m_plugins->disabled.insert({QStringLiteral("alpha"), 7});
    // The refresh changes the existing actions and does not rebuild the menu. The list taken
    // before is still valid and is checked again below with the states swapped.
    w->onUpdatePluginsMenu();
    QVERIFY(!items.at(0)->isEnabled());
    QVERIFY(items.at(1)->isEnabled());
}

void MainWindowTest::pluginMenuGoneWithoutGlobalItems() {
    m_plugins->names.insert(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    m_plugins->addEntry(QStringLiteral("alpha"), 0, 1, QStringLiteral("Item"));
    MainWindow* w = makeWindow();
    QVERIFY(w->menuBar()->actions().contains(w->pluginsMenu()->menuAction()));

    // Leaves the plug-in known but with a channel item only, so the menu has to empty itself and
    // leave the menu bar.
    m_plugins->clearRegistry();
    m_plugins->addEntry(QStringLiteral("alpha"), 1, 1, QStringLiteral("Channel only"));
    w->onCreatePluginMenu();
    QVERIFY(!w->menuBar()->actions().contains(w->pluginsMenu()->menuAction()));
    QVERIFY(w->pluginsMenu()->actions().isEmpty());

    // Back again once a global item is registered.
    m_plugins->addEntry(QStringLiteral("alpha"), 0, 2, QStringLiteral("Global"));
    w->onCreatePluginMenu();
    QVERIFY(w->menuBar()->actions().contains(w->pluginsMenu()->menuAction()));

    // Rebuilt again and again, only the latest sub-menu remains.
    for (int i = 0; i < 3; ++i) w->onCreatePluginMenu();
    // Counts the direct children of the menu, not merely its entries, so a sub-menu that is out of
    // sight but never deleted is found too. The check is repeated for a while because old
    // sub-menus may go only once events are handled.
    QTRY_COMPARE_WITH_TIMEOUT(w->pluginsMenu()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1, 10000);
}

void MainWindowTest::pluginDialogThroughToolWindows() {
    auto tools = std::make_shared<RecordingToolWindows>();
    MainWindowSeams::current().toolWindows = tools;
    MainWindow* w = makeWindow();
    QAction* open = actionByText(w, QStringLiteral("&Plugins"));
    QVERIFY(open != nullptr);
    open->trigger();
    open->trigger();
    // Two clicks make two requests, both with the main window as parent.
    QCOMPARE(tools->parents, QList<QWidget*>({w, w}));

    // A change in the dialog rebuilds the plug-in menu, once however often
    // the dialog was shown.
    m_plugins->names.insert(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    m_plugins->addEntry(QStringLiteral("alpha"), 0, 1, QStringLiteral("Item"));
    QVERIFY(!w->menuBar()->actions().contains(w->pluginsMenu()->menuAction()));
    // Succeeds only if the clicks above made the connection. It is removed here, so the signal
    // further down can reach the window only if the next click connects it anew.
    QVERIFY(QObject::disconnect(&tools->dialog, SIGNAL(pluginChanged()), w, SLOT(onCreatePluginMenu())));
    QVERIFY(!QObject::disconnect(&tools->dialog, SIGNAL(pluginChanged()), w, SLOT(onCreatePluginMenu())));
    open->trigger();
    emit tools->dialog.pluginChanged();
    QVERIFY(w->menuBar()->actions().contains(w->pluginsMenu()->menuAction()));

    // The host's activation notices go on to the dialog.
    auto* record = reinterpret_cast<PluginInfo*>(&tools->dialog);
    w->pluginActivationChanged(record, true);
    w->pluginActivationChanged(record, false);
    QCOMPARE(tools->notices.size(), 2);
    QCOMPARE(tools->notices.at(0), qMakePair(static_cast<void*>(record), true));
    QCOMPARE(tools->notices.at(1), qMakePair(static_cast<void*>(record), false));
    MainWindowSeams::current().toolWindows.reset();
}

// The window makes the overlay monitor and removes it; its action starts
// the overlay where it is installed and offers the installer otherwise.
void MainWindowTest::overlayMonitorThroughToolWindows() {
    auto tools = std::make_shared<RecordingToolWindows>();
    MainWindowSeams::current().toolWindows = tools;
    MainWindow* w = makeWindow();
    // The monitor is made by the constructor, before any action has been used.
    QCOMPARE(tools->overlay, QStringList{QStringLiteral("create")});
    w->onOverwolfAction();
    tools->overlayInstalled = true;
    w->onOverwolfAction();
    delete w;
    QCOMPARE(tools->overlay, (QStringList{QStringLiteral("create"), QStringLiteral("install"), QStringLiteral("start"),
                                          QStringLiteral("destroy")}));
    MainWindowSeams::current().toolWindows.reset();
}

void MainWindowTest::autoconnectStoppedByLink() {
    // Three entries, so that after the first step there are still two that the link has to hold
    // back.
    for (const char* label : {"one", "two", "three"})
        m_bookmarks->autoconnect.append({QUuid::createUuid(), QLatin1String(label)});
    MainWindow* w = makeWindow();
    // Driven by hand: the event loop does not run, so the window's own
    // timers stay out of it.
    w->onAutoconnectServers();
    // One step connects one bookmark. The flag is false for the first;
    // autoconnectRunsAtIntervals() sees true for those that follow.
    QCOMPARE(m_bookmarks->connected, (QList<QPair<QString, bool>>{{QStringLiteral("one"), false}}));
    ConnectInfo link;
    link.address = QStringLiteral("voice.example.org");
    w->connectWithConnectInfo(link, false);
    // Two further steps, one for each remaining bookmark. The count has to stay at 1, because a
    // connection asked for by the user ends the automatic ones.
    w->onAutoconnectServers();
    w->onAutoconnectServers();
    QCOMPARE(m_bookmarks->connected.size(), 1);
    QCOMPARE(m_manager->connected.size(), 1);
    QCOMPARE(m_manager->connected.first().address, link.address);
}

void MainWindowTest::autoconnectRunsAtIntervals() {
    for (const char* label : {"one", "two", "three"})
        m_bookmarks->autoconnect.append({QUuid::createUuid(), QLatin1String(label)});
    makeWindow();
    // Here the window's own timers do the work, with real pauses between the bookmarks, so the
    // limit is generous. Nothing is called by hand, unlike in the test above.
    QTRY_COMPARE_WITH_TIMEOUT(m_bookmarks->connected.size(), 3, 20000);
    QCOMPARE(m_bookmarks->connected,
             (QList<QPair<QString, bool>>{
                 {QStringLiteral("one"), false}, {QStringLiteral("two"), true}, {QStringLiteral("three"), true}}));
}

void MainWindowTest::pluginConnectTabChoice_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("where");
    // The first number is the plug-in's choice: 0 new tab, 1 current tab, 2 new tab only if
    // connected. The second is the status of the current tab. With choice 2 only the status 4,
    // established, leads to a new tab; a tab that is still connecting is used again.
    QTest::newRow("new tab, disconnected") << 0 << 0 << "connect in new tab";
    QTest::newRow("current tab, established") << 1 << 4 << "connect in current";
    QTest::newRow("new if connected, disconnected") << 2 << 0 << "connect in current";
    QTest::newRow("new if connected, connecting") << 2 << 1 << "connect in current";
    QTest::newRow("new if connected, establishing") << 2 << 3 << "connect in current";
    QTest::newRow("new if connected, established") << 2 << 4 << "connect in new tab";
}

void MainWindowTest::pluginConnectTabChoice() {
    QFETCH(int, tab);
    QFETCH(int, status);
    QFETCH(QString, where);
    MainWindow* w = makeWindow();
    m_manager->view(0)->status = status;
    // Drops the entries from the start-up, so the comparison below shows that the request caused
    // exactly one connection.
    m_journal.events.clear();
    // Any value that is not a real handler will do. It has to be replaced by 100, which proves
    // that the answer was written.
    uint64 handler = 1234;
    w->onPluginConnectRequest(ConnectInfo(), static_cast<PluginConnectTab>(tab), &handler);
    QCOMPARE(m_journal.events, QStringList{where});
    // The answer is the current tab's handler.
    QCOMPARE(handler, uint64(100));

    const QUuid bookmark = QUuid::createUuid();
    w->onPluginConnectToBookmarkRequest(bookmark, static_cast<PluginConnectTab>(tab), &handler);
    QCOMPARE(m_bookmarks->byUuid.size(), 1);
    // The flag is true for a new tab. Bookmarks therefore follow the same choice as plain
    // addresses, row by row.
    QCOMPARE(m_bookmarks->byUuid.first().second, where == QLatin1String("connect in new tab"));
}

void MainWindowTest::pluginsNameSoundPacksByDisplayName() {
    // Without the notifications service there is no list to give.
    makeWindow();
    // A start value that could not be right, to show that the call sets the index to -1 when it
    // fails.
    int current = 5;
    char** names = nullptr;
    QCOMPARE(pluginhost::getProfileList(PLUGIN_GUI_SOUNDPACK, &current, &names), 0x704u);
    QCOMPARE(current, -1);
    // The second window needs the new service at its start, and only one window may live at a
    // time.
    delete m_window.data();

    MainWindowSeams::current().notifications = std::make_shared<TwoSoundPacks>();
    makeWindow();
    QCOMPARE(pluginhost::getProfileList(PLUGIN_GUI_SOUNDPACK, &current, &names), 0u);
    QVERIFY(names != nullptr);
    QStringList listed;
    // The list ends with a null pointer. Each name and then the list itself are separate blocks,
    // and all go back through vmxclient_freeMemory().
    for (char** name = names; *name != nullptr; ++name) {
        listed << QString::fromUtf8(*name);
        vmxclient_freeMemory(*name);
    }
    vmxclient_freeMemory(names);
    QCOMPARE(listed, QStringList({QStringLiteral("Calm voice"), QStringLiteral("Loud bells")}));
    // The index counts within the returned list: "bells" is current and stands second, so it is 1.
    QCOMPARE(current, 1);

    // A connection gets the pack named, the current one when none is named,
    // none for a name no pack has.
    const auto connectWith = [this](const char* pack) {
        uint64 handler = 0;
        const unsigned int error =
            pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, "", "host.example:1234", "", "Nick", "", "", "", "", "",
                                      pack, "", "", "", &handler);
        return error == 0 && !m_manager->connected.isEmpty() ? m_manager->connected.last().soundPack
                                                              : QStringLiteral("error %1").arg(error);
    };
    // Plug-ins give the display name, and the connection has to get the folder: "Calm voice"
    // becomes "calm".
    QCOMPARE(connectWith("Calm voice"), QStringLiteral("calm"));
    QCOMPARE(connectWith(""), QStringLiteral("bells"));
    QCOMPARE(connectWith("No such pack"), QString());
}

void MainWindowTest::linkWithoutNicknameUsesFallback() {
    MainWindow* w = makeWindow();
    ConnectInfo link;
    link.address = QStringLiteral("voice.example.org");
    link.identity = QStringLiteral("Unknown identity");
    w->connectWithConnectInfo(link, false);
    // No identity exists at first and the link names one that is unknown. One is created, and the
    // connection uses it under the name "Default" rather than the name from the link.
    QCOMPARE(m_identities->created, 1);
    QCOMPARE(m_manager->connected.size(), 1);
    QCOMPARE(m_manager->connected.first().nickname, QStringLiteral("VocameshUser"));
    QCOMPARE(m_manager->connected.first().identity, QStringLiteral("Default"));

    // A default identity with a nickname gives that one.
    m_identities->defaultNickname = QStringLiteral("Marta");
    // With the current tab established, the second link has to open a tab of its own, which the
    // last journal entry confirms.
    m_manager->view(0)->status = 4;
    w->connectWithConnectInfo(link, false);
    QCOMPARE(m_manager->connected.last().nickname, QStringLiteral("Marta"));
    QCOMPARE(m_journal.events.last(), QStringLiteral("connect in new tab"));
}

void MainWindowTest::awayMenu_data() {
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("subMenu");
    // The number after a preset is the value the entry carries for its "exec" mark: 1 in the main
    // menu, 2 in the menu for the current server. It tells one handler which of the two was meant,
    // although the texts are the same.
    QTest::newRow("one tab") << 1
                             << QStringList{"&Set Globally Away", "&Set Globally Away Status", "&Online",
                                            "&Online on all servers", "|", "Lunch:1", "Meeting:1"}
                             << QStringList{};
    // The entry for a single server appears only with more than one tab, since with one there
    // would be no difference between it and the global entries.
    QTest::newRow("two tabs") << 2
                              << QStringList{"&Set Globally Away", "&Set Globally Away Status",
                                             "Away on this server", "&Online", "&Online on all servers", "|",
                                             "Lunch:1", "Meeting:1"}
                              << QStringList{"&Set Away", "&Set Away Status", "|", "Lunch:2", "Meeting:2"};
}

void MainWindowTest::awayMenu() {
    QFETCH(int, tabs);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, subMenu);
    // Presets have to be there before the window is made, because the menu may be filled during
    // construction.
    m_statusModel->presets = {QStringLiteral("Lunch"), QStringLiteral("Meeting")};
    MainWindow* w = makeWindow(tabs);
    auto entries = [](QMenu* m) {
        QStringList out;
        for (QAction* action : m->actions()) {
            QString text = action->isSeparator() ? QStringLiteral("|") : action->text();
            // Only entries that carry the mark get a number. "Lunch" with the value 1 is written
            // as "Lunch:1", while "&Online" stays as it is.
            if (MainWindow::hasActionDataValue(action, QStringLiteral("exec")))
                text += QLatin1Char(':') +
                        MainWindow::actionDataValue(action, QStringLiteral("exec"), 0).toString();
            out << text;
        }
        return out;
    };
    // Twice: the refresh starts from an empty menu each time.
    w->updateAwayMenu();
    w->updateAwayMenu();
    QCOMPARE(entries(w->awayMenu()), menu);
    if (!subMenu.isEmpty()) QCOMPARE(entries(w->awayOnActiveServerMenu()), subMenu);
}

void MainWindowTest::multipleConnectionOnlyActions() {
    // Two tabs from the start, so the constructor itself has to set the visibility; no signal
    // about the number of tabs has been sent yet.
    MainWindow* w = makeWindow(2);
    QAction* muteAll = actionByText(w, QStringLiteral("Mute Speakers/Headphones on all servers"));
    QAction* onlineAll = actionByText(w, QStringLiteral("&Online on all servers"));
    QVERIFY(muteAll && onlineAll);
    // Two tabs at start: shown by the constructor.
    QVERIFY(muteAll->isVisible());
    w->onSingleOrMultipleServersChanged(false);
    QVERIFY(!muteAll->isVisible());
    w->onSingleOrMultipleServersChanged(true);
    QVERIFY(muteAll->isVisible());
    // Marked with another mode: left alone here.
    QVERIFY(!onlineAll->isVisible());
}

void MainWindowTest::subscribeModeActionFromDefault_data() {
    QTest::addColumn<bool>("autosubscribeAll");
    QTest::addColumn<QString>("current");
    QTest::newRow("subscribe all (default)") << true << "Subscribe all";
    QTest::newRow("subscribe selected") << false << "Subscribe selected";
}

void MainWindowTest::subscribeModeActionFromDefault() {
    QFETCH(bool, autosubscribeAll);
    QFETCH(QString, current);
    // Stored before the window exists, because the text of the action is composed when it is made.
    SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("AutosubscribeAll"), autosubscribeAll);
    // No tab exists while the actions are made.
    MainWindow* w = makeWindow(0);
    // Looked up by number because the text is what the test is about. The table holds plain
    // objects, hence the cast, which gives null for a missing entry.
    QAction* subscribe = qobject_cast<QAction*>(w->toolbarActions().value(0x3050004));
    QVERIFY(subscribe != nullptr);
    QCOMPARE(subscribe->text(), QStringLiteral("Toggle Subscribe Mode for this server\nCurrent: ") + current);
}

void MainWindowTest::defaultProfilesCreatedWhenMissing() {
    // One of the three defaults is already present and must be left alone; only the other two may
    // turn up in the list of created profiles.
    m_profiles->defaults.insert(QStringLiteral("Playback"), QStringLiteral("Speakers"));
    makeWindow();
    QCOMPARE(m_profiles->created, QStringList({QStringLiteral("Capture"), QStringLiteral("Hotkeys")}));
    QCOMPARE(m_profiles->defaults.value(QStringLiteral("Capture")), QStringLiteral("Default"));
    // The current tab runs on the default hotkey profile.
    QCOMPARE(m_manager->view(0)->hotkeyProfile, QStringLiteral("Default"));
}

void MainWindowTest::windowOpacity_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<double>("opacity");
    // -1 again means that nothing is written. An unset value has to give a fully opaque window and
    // not an invisible one.
    QTest::newRow("not stored") << -1 << 1.0;
    QTest::newRow("100") << 100 << 1.0;
    QTest::newRow("50") << 50 << 0.5;
}

void MainWindowTest::windowOpacity() {
    QFETCH(int, stored);
    QFETCH(double, opacity);
    if (stored >= 0) SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("WindowOpacity"), stored);
    MainWindow* w = makeWindow();
    // Qt keeps the opacity in 255 steps: 0.5 is held as 127 and read back as about 0.498. An exact
    // comparison would fail.
    QVERIFY(qAbs(w->windowOpacity() - opacity) < 0.01);
}

void MainWindowTest::connectionsMenuFollowsTabs_data() {
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("all");
    // "Current" is on when the first tab has a status other than 0 or is trying to connect. "All"
    // needs at least two tabs with such a status: {0, 4} has one and leaves it off, {1, 0, 4} has
    // two and turns it on.
    QTest::newRow("one idle tab") << QList<int>{0} << false << false << false;
    QTest::newRow("one tab trying to connect") << QList<int>{0} << true << true << false;
    QTest::newRow("one connected tab") << QList<int>{4} << false << true << false;
    QTest::newRow("two connected tabs") << QList<int>{4, 2} << false << true << true;
    QTest::newRow("current idle, one other connected") << QList<int>{0, 4} << false << false << false;
    QTest::newRow("three, two connected") << QList<int>{1, 0, 4} << false << true << true;
}

void MainWindowTest::connectionsMenuFollowsTabs() {
    QFETCH(QList<int>, statuses);
    QFETCH(bool, connecting);
    QFETCH(bool, current);
    QFETCH(bool, all);
    MainWindow* w = makeWindow(statuses.size());
    // The fields are set directly, without a signal, so the menu learns of them only through the
    // explicit refresh below.
    for (int i = 0; i < statuses.size(); ++i) m_manager->view(i)->status = statuses.at(i);
    m_manager->view(0)->connecting = connecting;
    m_manager->setCurrentIndex(0);
    w->onUpdateConnectionsMenu();
    QCOMPARE(actionByText(w, QStringLiteral("&Disconnect from Current"))->isEnabled(), current);
    QCOMPARE(actionByText(w, QStringLiteral("&Disconnect from All"))->isEnabled(), all);
}

void MainWindowTest::permissionMenuFollowsAdvancedSwitch() {
    MainWindow* w = makeWindow();
    auto entries = [w] {
        QStringList out;
        for (QAction* action : w->permissionsMenu()->actions()) out << (action->isSeparator() ? "|" : action->text());
        return out;
    };
    // Eleven entries with the advanced switch on. The basic list is the same without the client,
    // channel and channel client permissions, which leaves eight; no separator may be left
    // doubled.
    const QStringList full = {"&Server Groups", "&Client Permissions", "&Channel Permissions", "&Channel Groups",
                              "&Channel Client Permissions", "|", "Channel &Groups of Client", "&List All Clients",
                              "|", "&Privilege Keys", "Use &Privilege Key"};
    const QStringList basic = {"&Server Groups", "&Channel Groups", "|", "Channel &Groups of Client",
                               "&List All Clients", "|", "&Privilege Keys", "Use &Privilege Key"};
    QCOMPARE(entries(), basic);
    m_permissions->advanced = true;
    w->onUpdatePermissionMenu();
    QCOMPARE(entries(), full);
    // A second refresh without a change must give the same list. If the menu were not emptied
    // first, it would hold every entry twice.
    w->onUpdatePermissionMenu();
    QCOMPARE(entries(), full);
    m_permissions->advanced = false;
    w->onUpdatePermissionMenu();
    QCOMPARE(entries(), basic);
}

void MainWindowTest::permissionActionsFollowPermissions() {
    MainWindow* w = makeWindow();
    TestServerView* view = m_manager->view(0);
    // Two permissions only. They are enough for the privilege key list and the ban list, while
    // using a key and the complaints list must stay off even on an established connection.
    view->permissions = {QStringLiteral("b_virtualserver_token_add"), QStringLiteral("b_client_ban_create")};
    QAction* keys = actionByText(w, QStringLiteral("&Privilege Keys"));
    QAction* use = actionByText(w, QStringLiteral("Use &Privilege Key"));
    QAction* groups = actionByText(w, QStringLiteral("&Server Groups"));
    QAction* bans = actionByText(w, QStringLiteral("Ban List"));
    QAction* complaints = actionByText(w, QStringLiteral("Complaints List"));
    // Not established: nothing per-server is offered.
    view->status = 2;
    w->updateAllActions();
    QVERIFY(!keys->isEnabled());
    QVERIFY(!groups->isEnabled());
    QVERIFY(!bans->isEnabled());
    // The permissions have been there all along; only the status changes from 2 to 4 between the
    // two checks.
    view->status = 4;
    w->updateAllActions();
    QVERIFY(keys->isEnabled());
    QVERIFY(!use->isEnabled());
    QVERIFY(groups->isEnabled());
    QVERIFY(bans->isEnabled());
    QVERIFY(!complaints->isEnabled());
}

void MainWindowTest::startupRequestsReachConnections() {
    MainWindow* w = makeWindow();
    // The start-up code knows the window only through this interface, so the requests are made
    // through it here too.
    MainWindowHost* host = w;
    QCOMPARE(host->widget(), static_cast<QWidget*>(w));
    // Holds as soon as the constructor has returned, so a request from the command line need not
    // wait for the event loop.
    QVERIFY(host->readyForRequests());
    const QUuid bookmark = QUuid::createUuid();
    // An idle current tab takes the bookmark; a busy one leaves it to a new tab.
    host->connectToBookmark(bookmark.toString());
    // Status 1 is already busy for a start-up request, which then goes to a new tab. Plug-in
    // requests differ: with "new if connected" they still use such a tab.
    m_manager->view(0)->status = 1;
    host->connectToBookmark(bookmark.toString());
    QCOMPARE(m_bookmarks->byUuid, (QList<QPair<QUuid, bool>>{{bookmark, false}, {bookmark, true}}));

    ConnectInfo link;
    link.address = QStringLiteral("voice.example.org");
    link.nickname = QStringLiteral("Ana");
    host->connectWithInfo(link, false);
    QCOMPARE(m_journal.events.last(), QStringLiteral("connect in new tab"));
    QCOMPARE(m_manager->connected.last().nickname, QStringLiteral("Ana"));

    // Not connected but with an attempt under way or about to start (a host
    // name being resolved, a tab just opened for an address): taking the
    // request there would lose it or the tab's own, so a new tab gets it.
    m_manager->view(0)->status = 0;
    // The status alone says disconnected here. This flag is the only sign of the attempt, so both
    // ways in, address and bookmark, have to look at it.
    m_manager->view(0)->connecting = true;
    link.nickname = QStringLiteral("Bea");
    host->connectWithInfo(link, false);
    QCOMPARE(m_journal.events.last(), QStringLiteral("connect in new tab"));
    QCOMPARE(m_manager->connected.last().nickname, QStringLiteral("Bea"));
    host->connectToBookmark(bookmark.toString());
    QCOMPARE(m_bookmarks->byUuid.last(), (QPair<QUuid, bool>{bookmark, true}));
    // Idle again, the current tab takes it.
    m_manager->view(0)->connecting = false;
    link.nickname = QStringLiteral("Cid");
    host->connectWithInfo(link, false);
    QCOMPARE(m_journal.events.last(), QStringLiteral("connect in current"));
}

void MainWindowTest::missingIconPackWarnsOnce() {
    SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("IconPack"), QStringLiteral("nosuchpack"));
    MainWindow* w = makeWindow();
    // Exactly one warning for the whole start, even though many icons are looked up in the missing
    // pack.
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(m_warnings.first().contains(QStringLiteral("\"nosuchpack\"")));
    QVERIFY(m_warnings.first().contains(QStringLiteral("choose another icon pack")));
    // Construction went on with that pack.
    QVERIFY(w->isVisible());
    // The stored name is kept. The pack is not swapped for the default behind the user's back, so
    // it works again once it has been put back in place.
    QCOMPARE(SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("IconPack")).toString(),
             QStringLiteral("nosuchpack"));
}

void MainWindowTest::libraryLogTypes() {
    MainWindow* w = makeWindow();
    // The cast is valid because init() installs this type in the seam.
    auto* converter = static_cast<TestEvtConverter*>(MainWindowSeams::current().evtConverter.get());
    // The window hands all nine of its callbacks over, and the log folder
    // inside the configuration folder.
    const MainWindowLibraryCallbacks& c = converter->callbacks;
    QVERIFY(c.onUserLoggingMessageEvent == &MainWindow::onUserLoggingMessageEvent);
    QVERIFY(c.onFileTransferStatusEvent == &MainWindow::onFileTransferStatusEvent);
    QVERIFY(c.onSoundDeviceListChangedEvent == &MainWindow::onSoundDeviceListChangedEvent);
    QVERIFY(c.onEditPlaybackVoiceDataEvent == &MainWindow::onEditPlaybackVoiceDataEvent);
    QVERIFY(c.onEditPostProcessVoiceDataEvent == &MainWindow::onEditPostProcessVoiceDataEvent);
    QVERIFY(c.onEditMixedPlaybackVoiceDataEvent == &MainWindow::onEditMixedPlaybackVoiceDataEvent);
    QVERIFY(c.onCustom3dRolloffCalculationClientEvent == &MainWindow::onCustom3dRolloffCalculationClientEvent);
    QVERIFY(c.onCustom3dRolloffCalculationWaveEvent == &MainWindow::onCustom3dRolloffCalculationWaveEvent);
    QVERIFY(c.onEditCapturedVoiceDataEvent == &MainWindow::onEditCapturedVoiceDataEvent);
    // Both paths are resolved first, because temporary folders are often reached through a link
    // and the plain texts could then differ.
    QCOMPARE(QDir(converter->logFolder).canonicalPath(), QDir(m_config.path() + QStringLiteral("/logs")).canonicalPath());
    // With the window's callbacks the value is 5, and with an empty set it is 1. The 4 in between
    // comes from what the window hands over.
    QCOMPARE(StandInEvtConverter::logTypes(c), 5u);
    QCOMPARE(StandInEvtConverter::logTypes(MainWindowLibraryCallbacks()), 1u);
    Q_UNUSED(w);
}

void MainWindowTest::statusBarWidgets_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("shown");
    // The displays for counts, errors and messages exist from the start but stay hidden until
    // there is something to report. Only the server status is shown at once.
    QTest::newRow("character count") << "StatusCharCountDisplay" << false;
    QTest::newRow("whisper") << "StatusWhisperDisplay" << false;
    QTest::newRow("error") << "StatusErrorDisplay" << false;
    QTest::newRow("warning") << "StatusWarningDisplay" << false;
    QTest::newRow("offline messages") << "StatusOfflineMessagesDisplay" << false;
    QTest::newRow("transfer") << "StatusTransferDisplay" << false;
    QTest::newRow("server status") << "ServerStatusWidget" << true;
}

void MainWindowTest::statusBarWidgets() {
    QFETCH(QString, className);
    QFETCH(bool, shown);
    MainWindow* w = makeWindow();
    QList<QWidget*> found;
    for (QWidget* child : w->statusBar()->findChildren<QWidget*>()) {
        // Compared by class name, so one table of texts can cover all displays without a test for
        // each type.
        if (QLatin1String(child->metaObject()->className()) == className) found << child;
    }
    QCOMPARE(found.size(), 1);
    // isVisibleTo() asks whether the widget would show along with the window, whatever the state
    // of the window itself.
    QCOMPARE(found.first()->isVisibleTo(w), shown);
}

void MainWindowTest::serverStatusFollowsCurrentTab() {
    MainWindow* w = makeWindow();
    auto* widget = w->statusBar()->findChild<ServerStatusWidget*>();
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->label()->text(), QStringLiteral("Disconnected"));

    auto* view = qobject_cast<TestServerView*>(m_manager->getCurrentServerView());
    QVERIFY(view != nullptr);
    // Changes the field only. The label keeps its old text until the signal below makes it ask the
    // current tab again.
    view->status = ServerViewBase::Connecting;
    emit m_manager->tabsModified(0);
    QCOMPARE(widget->label()->text(), QStringLiteral("Connecting"));

    // A status change of another handler leaves the label alone.
    emit m_manager->serverStatusChanged(view->getServerConnectionHandlerID() + 1, ServerViewBase::Disconnected);
    QCOMPARE(widget->label()->text(), QStringLiteral("Connecting"));
    // The view itself still says Connecting at this point. The new text therefore has to come from
    // the status sent along with the signal.
    emit m_manager->serverStatusChanged(view->getServerConnectionHandlerID(), ServerViewBase::Disconnected);
    QCOMPARE(widget->label()->text(), QStringLiteral("Disconnected"));
}

// A bar hidden in an earlier run stays hidden at the next start, and the
// menu's check mark says the same.
void MainWindowTest::statusBarFollowsStoredState_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shown");
    // An invalid value stands for "nothing stored"; in that case the key is not written and the
    // bar is shown.
    QTest::newRow("not stored") << QVariant() << true;
    QTest::newRow("shown") << QVariant(true) << true;
    QTest::newRow("hidden") << QVariant(false) << false;
}

void MainWindowTest::statusBarFollowsStoredState() {
    QFETCH(QVariant, stored);
    QFETCH(bool, shown);
    if (stored.isValid()) SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("StatusBarVisible"), stored);
    MainWindow* w = makeWindow();
    QAction* action = actionByText(w, QStringLiteral("Status Bar"));
    QVERIFY(action != nullptr);
    QCOMPARE(action->isChecked(), shown);
    QCOMPARE(w->statusBar()->isVisibleTo(w), shown);
    // The menu entry still switches it.
    action->trigger();
    // Works from both states: a bar that started hidden is shown, and one that was shown is
    // hidden.
    QCOMPARE(w->statusBar()->isVisibleTo(w), !shown);
}

// A minimised Bookmarks Manager comes back normal on the next request, as
// the other tool windows do; there is still only the one.
void MainWindowTest::bookmarksManagerComesBackNormal() {
    m_bookmarks->makeManagers = true;
    MainWindow* w = makeWindow();
    w->onBookmarksManagerRequest();
    QCOMPARE(m_bookmarks->managers.size(), 1);
    // Guarded, so that a manager which was replaced and deleted would show up as null and not as a
    // stale address.
    QPointer<QWidget> manager = m_bookmarks->managers.first();
    QVERIFY(manager);
    QVERIFY(manager->isVisible());
    manager->showMinimized();
    QVERIFY(manager->isMinimized());
    w->onBookmarksManagerRequest();
    // Still one manager: the second request has brought back the existing one instead of making
    // another.
    QCOMPARE(m_bookmarks->managers.size(), 1);
    QVERIFY(manager->isVisible());
    QVERIFY(!manager->isMinimized());
    // The test removes the manager itself, while the guarded pointer still tells whether it is
    // there.
    delete manager.data();
}

// Without a bookmarks manager each of the three offers logs the broken
// invariant under the window's path and its own line, and offers nothing.
void MainWindowTest::offersWithoutBookmarksManager_data() {
    QTest::addColumn<QString>("offer");
    QTest::addColumn<int>("line");
    // The number ends the logged message. For the first row the expected text closes with
    // "mainwindow:814", which is how the three offers can be told apart in the log.
    QTest::newRow("server tab") << "tab" << 814;
    QTest::newRow("server link") << "link" << 838;
    QTest::newRow("server list") << "list" << 867;
}
void MainWindowTest::offersWithoutBookmarksManager() {
    QFETCH(QString, offer);
    QFETCH(int, line);
    m_bookmarks->makeManagers = false;
    MainWindow* w = makeWindow();
    QStringList lines;
    // Installed after the window has been made, so messages from the start-up are not collected.
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    // Declared after the list, so it runs first on the way out. The observer, which writes into
    // that list, is gone before the list is.
    const auto restore = qScopeGuard([] { uilog::setObserverForTesting({}); });
    if (offer == QLatin1String("tab")) {
        w->addBookmark(static_cast<ServerViewBase*>(nullptr));
    } else if (offer == QLatin1String("link")) {
        ConnectInfo info;
        info.address = QStringLiteral("voice.example.org");
        QVERIFY(!w->addBookmarkFromConnectInfo(info));
    } else {
        w->addBookmarkFromServerList(QStringLiteral("voice.example.org"), 9987, QStringLiteral("Example"));
    }
    // The message has to be there as a whole, but other messages may stand beside it. On failure
    // everything collected is printed.
    QVERIFY2(lines.contains(QStringLiteral("Assertion \"m_pBookmarksManager\" failed at client/clientui/UI_qt/mainwindow:") +
                            QString::number(line)),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// The emoticons come from the active icon pack; a pack without its own
// definitions takes the default pack's, as its icons do.
void MainWindowTest::emoticonsFromTheActivePack_data() {
    QTest::addColumn<bool>("packHasEmoticons");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("images");
    // In the settings reader's (sorted) key order.
    QTest::newRow("pack with its own") << true << QStringList{QStringLiteral("8)"), QStringLiteral(":p")}
                                       << QStringList{QStringLiteral("cool.png"), QStringLiteral("tongue.png")};
    QTest::newRow("pack without: default") << false << QStringList{QStringLiteral(":)")}
                                           << QStringList{QStringLiteral("smile.png")};
}

void MainWindowTest::emoticonsFromTheActivePack() {
    QFETCH(bool, packHasEmoticons);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, images);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    // Writes one pack's file at gfx/<pack>/emoticons/emoticons.txt below the given program folder.
    // The file is closed when the function returns, so its content is on disk before the window
    // reads it.
    auto writeDefinitions = [&](const QString& pack, const QByteArray& body) {
        const QString folder = program.filePath(QStringLiteral("gfx/") + pack + QStringLiteral("/emoticons"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/emoticons.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + body);
    };
    writeDefinitions(QStringLiteral("default"), "smile.png=\":)\"\n");
    // "tongue.png" is written before "cool.png", but the expected lists have them the other way
    // round: the reader returns the keys sorted. Without definitions the pack still gets its
    // folder, so it exists and lacks only the emoticons.
    if (packHasEmoticons)
        writeDefinitions(QStringLiteral("other"), "tongue.png=\":p\"\ncool.png=\"8)\"\n");
    else
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("gfx/other"))));
    IconManager::setProgramFolderForTesting(program.path());
    // Folder and pack are static settings of the icon manager and would otherwise still point to
    // the temporary folder in later tests, after it has been removed.
    const auto restore = qScopeGuard([] {
        IconManager::setProgramFolderForTesting(QString());
        IconManager::setIconPack(QStringLiteral("default"));
    });
    // Pack, program folder and chat double all have to be set before makeWindow(), because the
    // table is handed over during construction.
    SettingsDatabase::instance()->setValue(kApplication, QStringLiteral("IconPack"), QStringLiteral("other"));
    auto chat = std::make_shared<EmoticonRecordingChatTabs>();
    MainWindowSeams::current().chatTabs = chat;
    makeWindow();
    QCOMPARE(chat->codes, codes);
    QCOMPARE(chat->images, images);
}

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared. The included file below holds the generated code for the Q_OBJECT classes defined in
// this source file; without it the program does not link.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
