// The server view's window seam on the real main window: the two per-server
// tables reach the window and its files, the privilege-key prompt opens in
// its first-time form, the outdated-client question waits while the
// window's updater checks, and a window that is gone turns every call into
// nothing.

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "seams/svmainwindowadapter.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/serverstatefiles.h"
#include "shell/statusofflinemessagesdisplay.h"
#include "standinserverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"

// An updater whose check runs while the test says so.
class SwitchedUpdater : public UpdaterSeam {
public:
    bool exists() const override { return running; }
    bool running = false;
};

// A tab that never connected, under a handler id of its own.
class NumberedView : public StandInServerView {
public:
    NumberedView(uint64 id, QWidget* parent) : StandInServerView(parent), m_id(id) {}
    uint64 getServerConnectionHandlerID() const override { return m_id; }

private:
    uint64 m_id;
};

class TestSvMainWindowAdapter : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_prompts;

    MainWindow* makeWindow(std::shared_ptr<UpdaterSeam> updater = {}) {
        MainWindowSeams::current() = MainWindowSeams();
        MainWindowSeams::current().updater = std::move(updater);
        MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
        MainWindowSeams::current().askText = [this](QWidget*, const QString& title, const QString& label,
                                                    QString*) {
            m_prompts << title + QStringLiteral("|") + label;
            return false;
        };
        return new MainWindow;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QVERIFY(SettingsDatabase::instance() != nullptr);
    }

    void tablesReachTheWindowAndItsFiles() {
        QPointer<MainWindow> window = makeWindow();
        MainWindowServerViewAdapter adapter(window);
        QVERIFY(!adapter.isResolvedAddress(QStringLiteral("voice.example")));
        adapter.setResolvedAddress(QStringLiteral("voice.example"), true);
        adapter.setResolvedAddress(QStringLiteral("gone.example"), true);
        adapter.setResolvedAddress(QStringLiteral("gone.example"), false);
        QVERIFY(adapter.isResolvedAddress(QStringLiteral("voice.example")));
        QVERIFY(!adapter.isResolvedAddress(QStringLiteral("gone.example")));

        QCOMPARE(adapter.storedSubscribeMode(QStringLiteral("uid=")), -1);
        adapter.storeSubscribeMode(QStringLiteral("uid="), QStringLiteral("Server & Co"), 1);
        // A server without identifier cannot be told apart from others.
        adapter.storeSubscribeMode(QString(), QStringLiteral("nameless"), 1);
        QCOMPARE(adapter.storedSubscribeMode(QStringLiteral("uid=")), 1);
        QCOMPARE(adapter.storedSubscribeMode(QString()), -1);

        delete window;
        // The window wrote both tables as it went.
        QSet<QString> resolved;
        ServerStateFiles::loadResolvedAddresses(ServerStateFiles::resolvedAddressesPath(), resolved);
        QCOMPARE(resolved, QSet<QString>{QStringLiteral("voice.example")});
        SubscribeModeTable modes;
        ServerStateFiles::loadSubscribeModes(ServerStateFiles::subscribeModesPath(), modes);
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes.value(QStringLiteral("uid=")), (SubscribeModeEntry{QStringLiteral("Server & Co"), 1}));

        // Gone: every call answers the absent value and touches nothing.
        QVERIFY(!adapter.isResolvedAddress(QStringLiteral("voice.example")));
        QCOMPARE(adapter.storedSubscribeMode(QStringLiteral("uid=")), -1);
        adapter.setResolvedAddress(QStringLiteral("x"), true);
        adapter.updateAllActions();
        adapter.updateSelfActionIcons(7);
        adapter.updateTrayToolTip();
        adapter.useToken(nullptr, true);
        adapter.setUnreadOfflineMessages(2);
        QVERIFY(!adapter.updateCheckRunning());

        // A new window reads them back.
        QPointer<MainWindow> again = makeWindow();
        MainWindowServerViewAdapter second(again);
        QVERIFY(second.isResolvedAddress(QStringLiteral("voice.example")));
        QCOMPARE(second.storedSubscribeMode(QStringLiteral("uid=")), 1);
        delete again;
    }

    // The own-status icon goes to the tab that asked for it, also when that
    // tab is in the background (it connected, talks or was muted there).
    void ownStatusIconReachesItsOwnTab() {
        StandInServerViewManager* tabs = nullptr;
        MainWindowSeams::current() = MainWindowSeams();
        MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
        MainWindowSeams::current().makeServerViewManager = [&tabs](QWidget* window) -> ServerViewManager* {
            tabs = new StandInServerViewManager(window);
            return tabs;
        };
        QPointer<MainWindow> window = new MainWindow;
        QVERIFY(tabs != nullptr);
        auto* background = new NumberedView(7, tabs);
        const int at = tabs->addTab(background, QStringLiteral("background"));
        QVERIFY(tabs->currentIndex() != at);
        tabs->setTabIcon(at, QIcon());
        MainWindowServerViewAdapter adapter(window);
        adapter.updateSelfActionIcons(7);
        QVERIFY(!tabs->tabIcon(at).isNull());
        delete window;
    }

    void updateCheckIsTheWindowsUpdaters() {
        auto updater = std::make_shared<SwitchedUpdater>();
        QPointer<MainWindow> window = makeWindow(updater);
        MainWindowServerViewAdapter adapter(window);
        QVERIFY(!adapter.updateCheckRunning());
        updater->running = true;
        QVERIFY(adapter.updateCheckRunning());
        updater->running = false;
        QVERIFY(!adapter.updateCheckRunning());
        delete window;
    }

    void privilegeKeyPromptAndStatusBar() {
        QPointer<MainWindow> window = makeWindow();
        MainWindowServerViewAdapter adapter(window);
        m_prompts.clear();
        // The window asks for the current tab's key; the stand-in manager's
        // first tab is that one.
        ServerViewBase* view = window->serverViewManager()->getCurrentServerView();
        QVERIFY(view != nullptr);
        adapter.useToken(view, true);
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY2(m_prompts.first().startsWith(QStringLiteral("Use Privilege Key|<p>This is a newly configured server")),
                 qPrintable(m_prompts.first()));
        adapter.useToken(view, false);
        QCOMPARE(m_prompts.last(), QStringLiteral("Use Privilege Key|Enter Privilege Key:"));

        adapter.setUnreadOfflineMessages(3);
        auto* display = window->findChild<StatusOfflineMessagesDisplay*>();
        QVERIFY(display != nullptr);
        QVERIFY2(display->toolTip().contains(QStringLiteral("<strong>3</strong>")), qPrintable(display->toolTip()));
        delete window;
    }
};

QTEST_MAIN(TestSvMainWindowAdapter)
#include "tst_svmainwindowadapter.moc"
