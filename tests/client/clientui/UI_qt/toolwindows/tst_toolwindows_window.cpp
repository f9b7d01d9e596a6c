// The tool windows in the real main window, with the real library, the
// loopback server, the local update service, a local web server for the
// change log and the stand-in list service: the automatic check and its
// news, the outdated-server notice, the server list's connect and
// bookmark, Help > Check for Update through to the update program, the
// server log window (pages, refusals, a new connection, the tab's end), the
// client log with the warning mark, and screenshots of the windows with
// their geometry checked.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QScreen>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksprogramhost.h"
#include "bookmarks/bookmarksseam.h"
#include "bookmarks/connectionservices.h"
#include "bridgeevtconverterseam.h"
#include "chat/chatprogram.h"
#include "chat/chattab.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "fakeserverlistservice.h"
#include "httpimageserver.h"
#include "loopbackserver.h"
#include "toolwindows/serverlogview.h"
#include "ui_serverlogview.h"
#include "serverview.h"
#include "seams/serverviewseams.h"
#include "seams/svnotifications.h"
#include "seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/newsbanner.h"
#include "shell/quitsequence.h"
#include "shell/statusdisplay.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "toolwindows/aboutdialog.h"
#include "toolwindows/changelogviewer.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/clientlogview.h"
#include "toolwindows/toolwindowsseams.h"
#include "toolwindows/updatechecker.h"
#include "toolwindows/updatedialog.h"
#include "toolwindows/updater.h"
#include "toolwindows/webserverlist.h"
#include "ui_updatedialog.h"
#include "ui_webserverlist.h"
#include "updatefixture.h"
#include "widgets/dialogprompts.h"

#include <vmxclient/vmxclient.h>

namespace {

class OneIdentity : public SvIdentities {
public:
    QString identity;
    QString getIdentity(const QString&) override { return identity; }
    void setIdentity(const QString&, const QString&) override {}
};

class WindowPrompts : public DialogPrompts {
public:
    void information(QWidget*, const QString& title, const QString& text) const override {
        informations << QStringList{title, text};
    }
    void warning(QWidget*, const QString& title, const QString& text) const override {
        warnings << QStringList{title, text};
    }
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) const override {
        return QMessageBox::Yes;
    }
    int exec(QDialog* dialog) const override {
        ++execs;
        return onExec ? onExec(dialog) : int(QDialog::Rejected);
    }
    std::function<int(QDialog*)> onExec;
    mutable QList<QStringList> informations;
    mutable QList<QStringList> warnings;
    mutable int execs = 0;
};

QString ownBuild() {
    uint64 own = 0;
    vmxclient_getClientLibVersionNumber(&own);
    return QString::number(own);
}

QString screenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// The widget's picture as the screen shows it, saved for review.
void saveScreenshot(QWidget* widget, const QString& name) { widget->grab().save(screenshotPath(name)); }

}  // namespace

class TestToolWindowsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void automaticCheckBringsNews();
    void outdatedServerNotice();
    void serverLogThroughTheToolsMenu();
    void serverLogRefusals_data();
    void serverLogRefusals();
    void serverListConnectsAndBookmarks();
    void aboutScreenshot();
    void clientLogShowsLibraryWarnings();
    void serverLogGoesWithItsTab();
    void checkForUpdateRunsTheUpdater();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    std::unique_ptr<UpdateServiceFixture> m_update;
    std::unique_ptr<HttpImageServer> m_web;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    WindowPrompts m_prompts;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
};

void TestToolWindowsWindow::initTestCase() {
    QVERIFY(m_config.isValid() && m_program.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    // The program folder: the real one's contents (sound backends, icons,
    // styles) seen through links, plus the update program and the mirrors.
    const QDir real(QCoreApplication::applicationDirPath());
    for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFile::link(real.absoluteFilePath(entry), m_program.path() + "/" + entry);
    const QString program = m_program.path() + "/";
    ConfigLocation::Inputs inputs;
    const QString config = m_config.path() + "/";
    inputs.environmentValue = [config] { return config; };
    inputs.applicationDir = [program] { return program; };
    ConfigLocation::setInputsForTesting(inputs);
    QFile script(program + "vmxclient-update");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments.tmp\"\n"
                 "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments.txt\"\n");
    script.close();
    QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_web = std::make_unique<HttpImageServer>();
    m_web->addRoute("/logs/999999/changelog_client.txt", HttpImageServer::text("Version 9.9\n- faster\n- smaller"));
    QFile mirrors(program + "mirrors.ini");
    QVERIFY(mirrors.open(QIODevice::WriteOnly));
    mirrors.write(("[mirrors]\nsize=1\n1\\mirror=local\n[local]\nurl=" + m_web->url("/logs")).toUtf8());
    mirrors.close();

    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    DialogPrompts::setCurrent(&m_prompts);
    UpdateChecker::setAnswerTimeoutForTesting(2000);
    m_update = std::make_unique<UpdateServiceFixture>();

    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    seams.warningBox = [](QWidget*, const QString&) {};
    // As the program composes it: the tabs reach the window (and its
    // updater, for the version notice) through the adapter.
    seams.makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        return new servertabs::ServerViewManager(window, nullptr);
    };
    // Bookmarks as the program has them (the list's Add to Bookmarks).
    static BookmarksProgramHost bookmarksHost;
    BookmarksHost::setCurrent(&bookmarksHost);
    seams.bookmarks = std::make_shared<BookmarksMainWindowSeam>();
    connectionservices::install(seams);
    // The chat as the program has it: the tab reports a server's answer there,
    // in the server tab, where a sound pack puts server errors.
    chatprogram::install();
    class ServerTabTexts : public SvNotifications {
    public:
        int getTextLocation(const QString&, int) const override { return ServerTab; }
    };
    ServerViewSeams::current().notifications = std::make_shared<ServerTabTexts>();
    seams.updater = std::make_shared<UpdaterProgramSeam>(QStringLiteral("127.0.0.1"), m_update->port());
    seams.styleSheetHelper = std::make_shared<StyleSheetHelperProgramSeam>();
    seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>();
    seams.clientLog = ClientLogData::createInstance();
    // The automatic check at start finds an answer it must not take yet.
    SettingsDatabase::instance()->setValue("General", "LastUpdateCheck", QDateTime::currentDateTime());

    VMXApplication* app = VMXApplication::instance();
    app->setSingleInstanceEnabled(false);
    app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
    app->init({QStringLiteral("vmxclient")});
    m_window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    auto identity = std::make_shared<OneIdentity>();
    char* made = nullptr;
    QCOMPARE(vmxclient_createIdentity(&made), 0u);
    identity->identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    ServerViewSeams::current().identities = identity;

    vmx::loopback::ServerConfig serverConfig;
    serverConfig.puzzleLevel = 20;
    serverConfig.runTimeMs = 300000;
    serverConfig.protocolVersion = 6;
    serverConfig.serverVersion = "3.0.0 <b>old</b> [Build: 1500000000]";
    // A tab connecting again from the same socket starts a new visit.
    serverConfig.newSessionOnNewHandshake = true;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(serverConfig);
    m_server->start();
}

void TestToolWindowsWindow::cleanupTestCase() {
    // The last case closed the window for good, taking its tabs along.
    if (m_window && m_tabs != nullptr) {
        m_tabs->blockAutoReconnectForAll();
        m_tabs->disconnectAll(false);
        (void)QTest::qWaitFor([this] { return m_tabs->isAllDisconnected(); }, 20000);
    }
    delete WebServerList::instance();
    delete m_window.data();
    if (m_server) m_server->stop();
    DialogPrompts::setCurrent(nullptr);
}

// "LastUpdateCheck" yesterday: the window asks for the versions ("3"), a
// new news version brings the news request ("*"), and the banner shows it.
void TestToolWindowsWindow::automaticCheckBringsNews() {
    SettingsDatabase::instance()->setValue("General", "LastUpdateCheck", QDateTime::currentDateTime().addDays(-1));
    m_update->requests.clear();
    m_update->script({{(ownBuild() + ",b,a,1600000000#3.1.0,n9").toLatin1()}, {QByteArray("Breaking <b>news</b>")}});
    QVERIFY(QMetaObject::invokeMethod(m_window, "onAutoCheckUpdate"));
    // The banner has no meta-object of its own: found by its name.
    const auto banner = [this] {
        return static_cast<NewsBanner*>(m_window->findChild<QWidget*>(QStringLiteral("NewsBanner")));
    };
    QTRY_VERIFY_WITH_TIMEOUT(banner() != nullptr && banner()->document()->toPlainText().contains("Breaking"), 20000);
    QCOMPARE(m_update->requests, (QList<QByteArray>{"3", "*"}));
    QTRY_VERIFY_WITH_TIMEOUT(!Updater::exists(), 10000);
    QCOMPARE(SettingsDatabase::instance()->getValue("News", "NewsVersion").toString(), QString("n9"));
    QCOMPARE(m_prompts.execs, 0);
    // The server release it reported is scheduled a week ahead.
    QVERIFY(SettingsDatabase::instance()->getValue("General", "Versions").toString().startsWith("LatestVersion=3.1.0"));
}

// A server of protocol version 6 whose build is below the release in
// force shows the notice, its version escaped.
void TestToolWindowsWindow::outdatedServerNotice() {
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    SettingsDatabase::instance()->setValue("General", "Versions",
                                           "LatestVersion=3.1.0\n" + yesterday + "=1600000000");
    m_prompts.informations.clear();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Notice Tester");
    m_tabs->addServerView(info);
    ServerView* view = m_tabs->getCurrentServerView();
    QVERIFY(view != nullptr);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.informations.isEmpty(), 20000);
    QCOMPARE(m_prompts.informations.first().at(0), QString("New server version available"));
    const QString text = m_prompts.informations.first().at(1);
    QVERIFY2(text.contains("running version (3.0.0 &lt;b&gt;old&lt;/b&gt;)"), qPrintable(text));
    QVERIFY(text.contains("A new version (3.1.0)"));
    // The tab stays connected: the server list's connection gets a new one.
}

// Tools > Server Log on the connected tab: the main window's log signals
// reach the window once, however often the menu opens it.
void TestToolWindowsWindow::serverLogThroughTheToolsMenu() {
    ServerView* view = m_tabs->getCurrentServerView();
    QVERIFY(view != nullptr && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED);
    std::vector<std::string> log;
    for (int i = 0; i < 250; ++i)
        log.push_back("2020-01-01 00:00:00.000000|INFO|VirtualServer|1|menu line " + std::to_string(i));
    m_server->setServerLog(log);
    QVERIFY(QMetaObject::invokeMethod(m_window, "onServerLogRequest"));
    QPointer<ServerLogView> window = ServerLogView::instance(view->getServerConnectionHandlerID());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "Server Log - " + view->getServerNameCached());
    const auto lines = [&window] {
        QStringList out;
        for (const auto& e : window->entries()) out << e->message;
        return out;
    };
    // The newest page, its oldest line at the top.
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 100, 20000);
    QCOMPARE(lines().first(), QStringLiteral("menu line 150"));
    QCOMPARE(lines().last(), QStringLiteral("menu line 249"));
    QVERIFY(QMetaObject::invokeMethod(m_window, "onServerLogRequest"));
    QCOMPARE(ServerLogView::instance(view->getServerConnectionHandlerID()), window.data());
    // Show Older puts the page before it above.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->olderButton->isEnabled(), 20000);
    QCOMPARE(window->form()->olderButton->text(), QStringLiteral("Show &Older"));
    window->form()->olderButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 200, 20000);
    QCOMPARE(lines().first(), QStringLiteral("menu line 50"));
    QCOMPARE(lines().at(100), QStringLiteral("menu line 150"));
    // Connected twice, every line of the next page would come twice.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->reloadButton->isEnabled(), 20000);
    window->form()->reloadButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 100, 20000);
    QCOMPARE(window->entries().size(), size_t(100));
    // A new connection of the tab reloads from the newest page.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->olderButton->isEnabled(), 20000);
    window->form()->olderButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 200, 20000);
    // Connecting the connected tab again leaves the server and logs in anew.
    m_tabs->connectInView(view->connectInfo(), view);
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 100, 60000);
    QCOMPARE(lines().first(), QStringLiteral("menu line 150"));
    QCOMPARE(view->getConnectStatus(), STATUS_CONNECTION_ESTABLISHED);
    window->close();
    QTRY_VERIFY(window.isNull());
}

// The server's refusals of the log, shown in red in the window's label.
void TestToolWindowsWindow::serverLogRefusals_data() {
    QTest::addColumn<uint>("error");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<bool>("tabReports");
    // The refused right is the tab's error too; an empty log is the window's
    // business only.
    QTest::newRow("no right") << 0x0a08u << QStringLiteral("Insufficient permissions to view Server Log")
                              << QStringLiteral("insufficient client permissions") << true;
    QTest::newRow("empty log") << 0x0501u << QStringLiteral("No log entries available")
                               << QStringLiteral("database empty result set") << false;
}

void TestToolWindowsWindow::serverLogRefusals() {
    QFETCH(uint, error);
    QFETCH(QString, label);
    QFETCH(QString, serverText);
    QFETCH(bool, tabReports);
    ServerView* view = m_tabs->getCurrentServerView();
    QVERIFY(view != nullptr && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED);
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat != nullptr && chat->widget() != nullptr);
    ChatTab* serverTab = chat->widget()->getServerTab(view->getServerConnectionHandlerID());
    QVERIFY(serverTab != nullptr);
    const int before = serverTab->toPlainText().count(serverText);
    m_server->setServerLogError(error);
    QVERIFY(QMetaObject::invokeMethod(m_window, "onServerLogRequest"));
    QPointer<ServerLogView> window = ServerLogView::instance(view->getServerConnectionHandlerID());
    // A failed row leaves neither the refusal nor the window to the next.
    struct Reset {
        vmx::loopback::LoopbackServer* server;
        QPointer<ServerLogView>& window;
        ~Reset() {
            server->setServerLogError(0);
            if (window) window->close();
            (void)QTest::qWaitFor([this] { return window.isNull(); });
        }
    } reset{m_server.get(), window};
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->serverLogInfoLabel->text().contains(label), 20000);
    QVERIFY(window->form()->serverLogInfoLabel->text().contains(QStringLiteral("color:red")));
    QVERIFY(window->entries().empty());
    // The tab prints in the same answer that set the label, so its absence
    // is settled by now.
    QCOMPARE(serverTab->toPlainText().count(serverText), before + (tabReports ? 1 : 0));
    window->close();
    QTRY_VERIFY(window.isNull());
}

void TestToolWindowsWindow::serverListConnectsAndBookmarks() {
    serverlisttest::FakeWorld world = serverlisttest::FakeWorld::standard();
    world.servers.push_back({100, "Loopback Listed", 100, 50, 0x2, {127, 0, 0, 1}, m_server->port()});
    serverlisttest::FakeServerListService service(world);
    WebServerList::setServiceForTesting("127.0.0.1", service.port());
    // Opened over a main window at the screen's right edge, in a large
    // font: the window is placed at the size it is shown with, its tool
    // box's width (measured at the first show) included.
    const QRect area = m_window->screen()->availableGeometry();
    const QPoint mainWindowAt = m_window->pos();
    m_window->move(area.right() - m_window->frameGeometry().width() + 1, m_window->y());
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(font.pointSize() * 2);
    QApplication::setFont(large);
    QVERIFY(QMetaObject::invokeMethod(m_window, "onWebServerList"));
    WebServerList* list = WebServerList::instance();
    QVERIFY(list != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QApplication::setFont(font);
    QTRY_VERIFY2(area.contains(list->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                .arg(list->frameGeometry().x())
                                .arg(list->frameGeometry().y())
                                .arg(list->frameGeometry().width())
                                .arg(list->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
    m_window->move(mainWindowAt);
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 1, 20000);
    QCOMPARE(list->model()->item(0, 0)->text(), QString("Loopback Listed"));
    list->resize(900, 500);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    saveScreenshot(list, "server_list.png");
    QTableView* table = list->form()->serverListTableView;
    QVERIFY(table->geometry().right() < list->form()->toolBox->geometry().left());
    QVERIFY(list->form()->toolBox->minimumWidth() > 30);
    // A double-click connects; the current tab is connected, so in a new
    // one.
    const int tabsBefore = m_tabs->count();
    list->on_serverListTableView_doubleClicked(list->model()->index(0, 0));
    QCOMPARE(m_tabs->count(), tabsBefore + 1);
    ServerView* view = m_tabs->getCurrentServerView();
    QVERIFY(view != nullptr);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QCOMPARE(view->connectInfo().port, m_server->port());
    QCOMPARE(view->connectInfo().address, QString("127.0.0.1"));
    // Add to Bookmarks stores it; the next list shows the row grey.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    list->onTableContextMenuRequested(table->visualRect(list->model()->index(0, 0)).center());
    list->onContextBookmark();
    // The bookmark manager opens with the new entry; its OK stores it.
    QPushButton* ok = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT([&ok] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("BookmarksManager") && w->isVisible()) ok = w->findChild<QPushButton*>("okButton");
        return ok != nullptr;
    }(), 10000);
    ok->click();
    QTRY_VERIFY_WITH_TIMEOUT(Bookmarks::instance()->hasBookmark("Loopback Listed", "127.0.0.1", m_server->port()),
                             10000);
    list->onReload();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 1 &&
                                 list->model()->item(0, 0)->background().color() == QColor(Qt::lightGray),
                             20000);
    m_tabs->blockAutoReconnectForAll();
    m_tabs->disconnectAll(false);
    QVERIFY(QTest::qWaitFor([this] { return m_tabs->isAllDisconnected(); }, 20000));
    list->close();
    QTRY_VERIFY(WebServerList::instance() == nullptr);
}

void TestToolWindowsWindow::aboutScreenshot() {
    QVERIFY(QMetaObject::invokeMethod(m_window, "onAboutRequest"));
    AboutDialog* about = AboutDialog::instance();
    QVERIFY(about != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    saveScreenshot(about, "about.png");
    QWidget* logo = about->findChild<QWidget*>("vocameshUrlClickLabel");
    QVERIFY(logo != nullptr);
    QVERIFY(logo->width() >= 160 && logo->height() >= 200);
    QVERIFY(about->rect().contains(logo->mapTo(about, logo->rect().bottomRight())));
    about->close();
}

// A WARNING the library logs lights the status bar's warning mark and
// shows in the client log window that the mark opens.
void TestToolWindowsWindow::clientLogShowsLibraryWarnings() {
    StatusWarningDisplay* mark = m_window->findChild<StatusWarningDisplay*>();
    QVERIFY(mark != nullptr);
    const int before = mark->count();
    QCOMPARE(vmxclient_logMessage("careful: \u202e<b>not bold</b>", LogLevel_WARNING, "TestWarn", 0), 0u);
    QTRY_COMPARE(mark->count(), before + 1);
    QVERIFY(mark->isVisible());
    // The mark opens the window, as a click on it does.
    QVERIFY(QMetaObject::invokeMethod(mark, "showLogDisplay"));
    ClientLogView* view = ClientLogView::instance();
    QVERIFY(view != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QString text = view->logTextEdit->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("\tTestWarn\tWarning\tcareful: \u202e<b>not bold</b>\t")), qPrintable(text.right(400)));
    // Further lines arrive in the open window.
    QCOMPARE(vmxclient_logMessage("an error later", LogLevel_ERROR, "TestErr", 0), 0u);
    QTRY_VERIFY(view->logTextEdit->toPlainText().contains(QStringLiteral("\tTestErr\tError\tan error later\t")));
    // A critical line never reaches the log or the marks: it starts the
    // crash reporter (here a recorder), and the library ends the process.
    // Handed to the window's log callback as the library would.
    QList<QStringList> reports;
    UserLoggingRelay::resetForTesting();
    UserLoggingRelay::setStarter([&reports](const QString&, const QStringList& arguments) {
        reports << arguments;
        return true;
    });
    const int marked = mark->count();
    MainWindow::onUserLoggingMessageEvent("fatal thing", 0, "TestCrit", 0, "2026-12-30 00:00:00.000000",
                                          "2026-12-30 00:00:00.000000|CRITICAL|TestCrit|0|fatal thing");
    QCOMPARE(vmxclient_logMessage("after the critical one", LogLevel_WARNING, "TestWarn", 0), 0u);
    QTRY_VERIFY(view->logTextEdit->toPlainText().contains(QStringLiteral("after the critical one")));
    QTRY_COMPARE(mark->count(), marked + 1);
    QVERIFY(!view->logTextEdit->toPlainText().contains(QStringLiteral("fatal thing")));
    QCOMPARE(reports, QList<QStringList>{(QStringList{QStringLiteral("1"), QStringLiteral("fatal thing")})});
    UserLoggingRelay::setStarter({});
    UserLoggingRelay::resetForTesting();
    saveScreenshot(view, "client_log.png");
    view->close();
    QTRY_VERIFY(ClientLogView::instance() == nullptr);
}

// Closing a tab closes its server log window.
void TestToolWindowsWindow::serverLogGoesWithItsTab() {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Log Closer");
    m_tabs->addServerView(info);
    ServerView* view = m_tabs->getCurrentServerView();
    QVERIFY(view != nullptr && m_tabs->count() >= 2);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    const uint64 handler = view->getServerConnectionHandlerID();
    QVERIFY(QMetaObject::invokeMethod(m_window, "onServerLogRequest"));
    QPointer<ServerLogView> window = ServerLogView::instance(handler);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->entries().size(), size_t(100), 20000);
    view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    m_tabs->removeServerView(view);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
    QCOMPARE(ServerLogView::instance(handler), nullptr);
}

// Help > Check for Update: the dialog is offered, View Changes shows the
// mirror's text, Update runs the update program with the exact arguments
// and the window closes.
void TestToolWindowsWindow::checkForUpdateRunsTheUpdater() {
    m_update->requests.clear();
    // The same news version: the stored text, with its inner quotes, goes
    // to the update program as one argument.
    SettingsDatabase::instance()->setValue("News", "NewsText", "Say \"hi\", friends");
    m_update->script({{QByteArray("999999#9.9 \"beta\",b,a,1600000000#3.1.0,n9")}});
    QString changeLog;
    QString headline;
    m_prompts.onExec = [&](QDialog* dialog) {
        auto* update = qobject_cast<UpdateDialog*>(dialog);
        if (update == nullptr) return int(QDialog::Rejected);
        update->show();
        (void)QTest::qWaitForWindowExposed(update);
        headline = update->findChild<QLabel*>("updateMsgLabel")->text();
        saveScreenshot(update, "update_dialog.png");
        auto* button = update->findChild<QPushButton*>("changelogButton");
        const QRect buttonRect(button->mapTo(update, QPoint(0, 0)), button->size());
        if (!update->rect().contains(buttonRect)) return int(QDialog::Rejected);
        button->click();
        (void)QTest::qWaitFor([] {
            return ChangeLogViewer::onlineViewer() != nullptr &&
                   ChangeLogViewer::onlineViewer()->textEdit()->toPlainText().startsWith("Version 9.9");
        }, 15000);
        if (ChangeLogViewer* viewer = ChangeLogViewer::onlineViewer()) {
            changeLog = viewer->textEdit()->toPlainText();
            if (viewer->parentWidget() != update) changeLog = "wrong parent";
            (void)QTest::qWaitForWindowExposed(viewer);
            saveScreenshot(viewer, "changelog.png");
            // Fitted to its longest line, inside the screen, the text filling it.
            const QRect screen = viewer->screen()->availableGeometry();
            QTextEdit* edit = viewer->textEdit();
            if (viewer->width() > screen.width() || viewer->height() > screen.height() ||
                edit->width() < viewer->width() / 2 || !viewer->rect().contains(edit->geometry()))
                changeLog = "bad geometry";
        }
        return int(QDialog::Accepted);
    };
    const QString arguments = m_program.path() + "/arguments.txt";
    QList<QAction*> actions = m_window->findChildren<QAction*>();
    QAction* check = nullptr;
    for (QAction* a : actions)
        if (a->text() == "Check for &Update") check = a;
    QVERIFY(check != nullptr);
    check->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arguments), 20000);
    QCOMPARE(m_prompts.execs, 1);
    QCOMPARE(headline, QString("<span style=\"font-weight:bold;\">Vocamesh 9.9 &quot;beta&quot; is available.</span>"));
    QCOMPARE(changeLog, QString("Version 9.9\n- faster\n- smaller"));
    QFile file(arguments);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QString("--nouser\nclient_linux_amd64\n999999\n9.9 \"beta\"\n\"Say \"hi\", friends\"\n"));
    // The change log closed with the dialog; the window closes for good.
    QVERIFY(ChangeLogViewer::onlineViewer() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull() || m_window->hasClosed(), 30000);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestToolWindowsWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_toolwindows_window.moc"
