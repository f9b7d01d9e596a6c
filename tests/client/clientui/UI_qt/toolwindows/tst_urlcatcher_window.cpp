// The URL catcher end to end in the real main window: two server tabs of
// two identities (A and B) on one loopback server through the real
// library, the chat and the tool windows installed as the program does.
// B's chat line with [URL]www.example.org/[/URL] reaches A's open
// "Collected URLs" as http://www.example.org by B, the action raises the
// same window again, and the link survives the window's end (urls.dat) and
// the next start; with "Clear URLs on exit" applied on the Security page
// the next end leaves no file. Between the same tabs: the overlay entry of
// the badges, sent at login and read from the other client.
//
// The slots run in their declared order.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient.h>

#include "chatwindowsetup.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "options/securitysetupdialog.h"
#include "toolwindows/overwolf.h"
#include "toolwindows/toolwindowsseams.h"
#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatcherviewer.h"

namespace {
UrlCatcherViewer* openViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<UrlCatcherViewer*>(w)) return viewer;
    return nullptr;
}

QStringList rowOf(UrlCatcherViewer* viewer, const QString& link) {
    const QAbstractItemModel* model = viewer->tableView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == link)
            return {model->index(row, 0).data().toString(), model->index(row, 3).data().toString()};
    return {};
}
}  // namespace

class TestUrlCatcherWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chatLinkReachesTheOpenWindow();
    void overlayBadgesBetweenTheTabs();
    void survivesTheEndOfTheWindow();
    void clearOnCloseFromTheSecurityPage();

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        ConnectInfo info;
    };
    bool connectSide(Side& side, const QString& nickname, const QString& identityName);

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    Side m_a;
    Side m_b;
};

void TestUrlCatcherWindow::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + "/"));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    // The seams as the program's start installs them.
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start(
        [](MainWindowSeams& seams) { seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>(); });
    ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    auto identities = std::make_shared<chatwindowsetup::NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), chatwindowsetup::newIdentity()},
                          {QStringLiteral("B"), chatwindowsetup::newIdentity()}};
    ServerViewSeams::current().identities = identities;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 300000;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_window->show();
    QVERIFY(connectSide(m_a, QStringLiteral("Anna"), QStringLiteral("A")));
    QVERIFY(connectSide(m_b, QStringLiteral("Bert"), QStringLiteral("B")));
}

bool TestUrlCatcherWindow::connectSide(Side& side, const QString& nickname, const QString& identityName) {
    side.info.address = QStringLiteral("127.0.0.1");
    side.info.port = m_server->port();
    side.info.nickname = nickname;
    side.info.identity = identityName;
    return chatwindowsetup::connectTab(m_tabs, side.info, side.view, side.handler);
}

void TestUrlCatcherWindow::cleanupTestCase() {
    if (m_window) {
        chatwindowsetup::disconnectTab(m_a.view);
        chatwindowsetup::disconnectTab(m_b.view);
        delete m_window.data();
    }
    UrlCatcher::destroyInstance();
    if (m_server) m_server->stop();
}

void TestUrlCatcherWindow::chatLinkReachesTheOpenWindow() {
    QVERIFY(!UrlCatcher::exists());
    QVERIFY(QMetaObject::invokeMethod(m_window, "onUrlCatcherRequest"));
    UrlCatcherViewer* viewer = openViewer();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->tableView->model()->rowCount(), 0);

    const QByteArray line = "Look: [URL]www.example.org/[/URL]";
    QCOMPARE(vmxclient_requestSendServerTextMsg(m_b.handler, line.constData(), nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(!rowOf(viewer, "http://www.example.org").isEmpty(), 30000);
    QCOMPARE(rowOf(viewer, "http://www.example.org").at(1), QString("Bert"));

    // The action again: the same window, raised; no second one.
    viewer->showMinimized();
    QVERIFY(QMetaObject::invokeMethod(m_window, "onUrlCatcherRequest"));
    QCOMPARE(openViewer(), viewer);
    QVERIFY(!(viewer->windowState() & Qt::WindowMinimized));
    int viewers = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) viewers += qobject_cast<UrlCatcherViewer*>(w) ? 1 : 0;
    QCOMPARE(viewers, 1);
}

// The tabs log in with the overlay entry in their badges; when B's badges
// say that B runs the overlay, A sees it, and B's own update takes it back.
void TestUrlCatcherWindow::overlayBadgesBetweenTheTabs() {
    for (size_t session : {size_t(0), size_t(1)}) {
        const auto init = m_server->awaitCommand("clientinit", session);
        QVERIFY(init.has_value());
        QCOMPARE(QString::fromStdString(init->get("client_badges").value_or("<none>")), QStringLiteral("Overwolf=0"));
    }
    anyID bert = 0;
    QCOMPARE(vmxclient_getClientID(m_b.handler, &bert), 0u);
    QVERIFY(!Overwolf::OverwolfMonitor::clientHasOverwolf(m_a.handler, bert));
    QCOMPARE(vmxclient_setClientSelfVariableAsString(m_b.handler, client_badges, "x=1:overwolf=1"), 0u);
    QCOMPARE(vmxclient_flushClientSelfUpdates(m_b.handler, nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(Overwolf::OverwolfMonitor::clientHasOverwolf(m_a.handler, bert), 20000);
    // B's own reading follows the server's answer, which may come after A's.
    const auto ownBadges = [this, bert] {
        char* text = nullptr;
        if (vmxclient_getClientVariableAsString(m_b.handler, bert, client_badges, &text) != 0) return QString();
        const QString out = QString::fromUtf8(text);
        vmxclient_freeMemory(text);
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(ownBadges(), QStringLiteral("x=1:overwolf=1"), 20000);
    // What B's tab does at every start or stop of its overlay.
    ServerViewSeams::current().toolWindows->updateOwnBadges(m_b.handler, bert);
    QTRY_VERIFY_WITH_TIMEOUT(!Overwolf::OverwolfMonitor::clientHasOverwolf(m_a.handler, bert), 20000);
    char* badges = nullptr;
    QCOMPARE(vmxclient_getClientVariableAsString(m_a.handler, bert, client_badges, &badges), 0u);
    QCOMPARE(QString::fromUtf8(badges), QStringLiteral("x=1:Overwolf=0"));
    vmxclient_freeMemory(badges);
}

void TestUrlCatcherWindow::survivesTheEndOfTheWindow() {
    QVERIFY(chatwindowsetup::disconnectTab(m_a.view));
    QVERIFY(chatwindowsetup::disconnectTab(m_b.view));
    QPointer<UrlCatcherViewer> viewer(openViewer());
    QVERIFY(!viewer.isNull());
    delete m_window.data();
    // The window took the URL window and the catcher along and wrote the file.
    QVERIFY(viewer.isNull());
    QVERIFY(!UrlCatcher::exists());
    QVERIFY(QFile::exists(m_config.path() + "/urls.dat"));
    // The next start.
    const CaughtUrls urls = UrlCatcher::instance()->urls();
    const QString key = UrlCatcher::keyFor(QStringLiteral("http://www.example.org"));
    QVERIFY(urls.contains(key));
    QCOMPARE(urls.value(key).mentionedBy, QStringList{"Bert"});
}

void TestUrlCatcherWindow::clearOnCloseFromTheSecurityPage() {
    SecuritySetupDialog page;
    QVERIFY(!page.clearURLsOnCloseCheckBox->isChecked());
    page.clearURLsOnCloseCheckBox->click();
    page.apply();
    UrlCatcher::instance()->parseText(QStringLiteral("http://new.example"), QStringLiteral("Anna"));
    UrlCatcher::destroyInstance();
    QVERIFY(!QFile::exists(m_config.path() + "/urls.dat"));
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestUrlCatcherWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_urlcatcher_window.moc"
