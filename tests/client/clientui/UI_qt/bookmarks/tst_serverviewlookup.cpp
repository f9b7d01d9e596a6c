// A server tab connecting by name, in a network namespace of its own with a
// real name server: the tab's lookup goes through the program's VMDNS, SRV
// and DNS lookup; an SRV record's port or a VMDNS service's answer leads to
// the loopback server, the window's set of resolved names follows, and a
// name nobody knows, or one a VMDNS service does not know, gives the tab's
// line and no connection. Then the same through the real main window:
// its connect dialog fills the current tab and a new one.

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <QLineEdit>
#include <QPushButton>

#include "bookmarksserverviewseam.h"
#include "connectdialog.h"
#include "connectionservices.h"
#include "liveviewfixture.h"
#include "namespacetest.h"
#include "seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/mainwindowseams.h"
#include "vmdnstestsupport.h"
#include "vmdnswrapper.h"

using namespace liveview;

namespace {

QString g_skipReason;
// The SRV record of "game.test" names this port on 127.0.0.3.
constexpr quint16 kSrvPort = 9100;

// The real lookup, with the window's resolved set recorded.
class ProgramLookup : public SvBookmarks {
public:
    void lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done) override {
        ++lookups;
        m_real.lookup(address, port, known, receiver, std::move(done));
    }
    int lookups = 0;

private:
    BookmarksServerViewSeam m_real;
};

class ResolvedSet : public StoredMode {
public:
    QSet<QString> resolved;
    bool isResolvedAddress(const QString& a) const override { return resolved.contains(a); }
    void setResolvedAddress(const QString& a, bool r) override {
        if (r)
            resolved.insert(a);
        else
            resolved.remove(a);
    }
};

template <typename T>
T* child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QLatin1String(name));
}

// Connects through the window's connect dialog, as a user types it.
void connectThroughDialog(MainWindow& window, const QString& address, bool newTab) {
    window.onConnectRequest();
    auto* dialog = window.findChild<ConnectDialog*>();
    QVERIFY(dialog != nullptr);
    child<QLineEdit>(dialog, "ipLineEdit")->setText(address);
    child<QLineEdit>(dialog, "nickLineEdit")->setText(QStringLiteral("Dialog Tester"));
    child<QPushButton>(dialog, newTab ? "connectNewTabButton" : "connectButton")->click();
}

bool hasLine(LiveView& live, uint64 handler, const QString& text) {
    for (const SvChat::Line& line : live.chat().linesOf(handler))
        if (line.text.contains(text)) return true;
    return false;
}

}  // namespace

class TestServerViewLookup : public QObject {
    Q_OBJECT

    QProcess m_dnsmasq;
    QTemporaryDir m_dir;
    // VMDNS services named by the "_vmdns._tcp." records: one that knows
    // its name, one that answers it does not.
    std::unique_ptr<VmdnsServiceDouble> m_knowing;
    std::unique_ptr<VmdnsServiceDouble> m_notKnowing;

private slots:
    void initTestCase() {
        if (!g_skipReason.isEmpty()) VMX_SERVICE_MISSING_QT(qPrintable(g_skipReason));
        QVERIFY(m_dir.isValid());
        QVERIFY(namespacetest::useOwnResolvConf(m_dir.path()));
        m_knowing = std::make_unique<VmdnsServiceDouble>(VmdnsServiceDouble::Mode::Whole,
                                                         "127.0.0.3:" + std::to_string(kSrvPort));
        m_notKnowing = std::make_unique<VmdnsServiceDouble>(VmdnsServiceDouble::Mode::Whole, "404");
        namespacetest::startDnsmasq(m_dnsmasq, {
            "--host-record=srv.game.test,127.0.0.3",
            "--host-record=plain.test,127.0.0.4",
            "--host-record=vmdns.test,127.0.0.1",
            QStringLiteral("--srv-host=_vmx._udp.game.test,srv.game.test,%1,0,0").arg(kSrvPort),
            QStringLiteral("--srv-host=_vmdns._tcp.known.test,vmdns.test,%1,0,0").arg(m_knowing->port()),
            QStringLiteral("--srv-host=_vmdns._tcp.unknown.test,vmdns.test,%1,0,0").arg(m_notKnowing->port()),
        });
        QVERIFY(m_dnsmasq.waitForStarted());
        Process::get();
    }

    void cleanupTestCase() {
        VMDNSWrapper::destroy();
        namespacetest::stopDnsmasq(m_dnsmasq);
    }

    void connectsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<quint16>("serverPort");  // 0: the tab's own port
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("line");

        QTest::newRow("SRV record") << "game.test" << "127.0.0.3" << kSrvPort << true << QString();
        QTest::newRow("address record") << "plain.test" << "127.0.0.4" << quint16(0) << true << QString();
        QTest::newRow("unknown name") << "nosuch.test" << "127.0.0.1" << quint16(0) << false
                                      << "Failed to resolve hostname 'nosuch.test'";
        QTest::newRow("VMDNS answer") << "known.test" << "127.0.0.3" << kSrvPort << true << QString();
        QTest::newRow("VMDNS does not know") << "unknown.test" << "127.0.0.1" << quint16(0) << false
                                             << "The VMDNS server 'vmdns.test' does not know 'unknown.test'";
    }

    void connectsByName() {
        QFETCH(QString, name);
        QFETCH(QString, serverAddress);
        QFETCH(quint16, serverPort);
        QFETCH(bool, connects);
        QFETCH(QString, line);

        LiveView live;
        auto lookup = std::make_shared<ProgramLookup>();
        auto window = std::make_shared<ResolvedSet>();
        ServerViewSeams::current().bookmarks = lookup;
        ServerViewSeams::current().mainWindow = window;
        live.config.address = serverAddress.toStdString();
        live.config.port = serverPort;
        live.server = std::make_unique<LoopbackServer>(live.config);
        live.server->start();

        ConnectInfo info;
        info.address = name;
        // The typed port; an SRV record replaces it.
        info.port = serverPort == 0 ? live.server->port() : quint16(9987);
        info.nickname = QStringLiteral("Lookup Tester");
        live.view = new ServerView(nullptr, nullptr, info);
        const uint64 handler = live.handler();
        QVERIFY(QTest::qWaitFor([&] { return hasLine(live, handler, QStringLiteral("Trying to resolve hostname")); },
                                20000));
        if (connects) {
            QVERIFY(QTest::qWaitFor(
                [&] { return live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
            QCOMPARE(live.server->sessionCount(), size_t(1));
            // Found without VMDNS, the window remembers the name (the next
            // lookup waits less); found by VMDNS, it forgets it.
            QCOMPARE(window->resolved.contains(name), !name.startsWith(QLatin1String("known.")));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return hasLine(live, handler, line); }, 30000));
            QCOMPARE(live.view->getConnectStatus(), int(STATUS_DISCONNECTED));
            QVERIFY(!window->resolved.contains(name));
            QCOMPARE(live.server->sessionCount(), size_t(0));
            // The tab takes the next connect (the lookup mark is cleared).
            live.view->onConnectToServer();
            QVERIFY(QTest::qWaitFor([&] { return lookup->lookups == 2; }, 20000));
        }
        QCOMPARE(lookup->lookups, connects ? 1 : 2);
    }

    // The window's connect dialog: a name in the current tab, an address in
    // a new one; both log in to their servers.
    void connectDialogFillsTabs() {
        LiveView live;
        // The SRV name's server, and one for a typed address in a new tab.
        ServerConfig srvConfig = live.config;
        srvConfig.address = "127.0.0.3";
        srvConfig.port = kSrvPort;
        LoopbackServer bySrv(srvConfig);
        bySrv.start();
        LoopbackServer byAddress(live.config);
        byAddress.start();

        MainWindowSeams& seams = MainWindowSeams::current();
        seams = MainWindowSeams();
        seams.warningBox = [](QWidget*, const QString&) {};
        servertabs::ServerViewManager* tabs = nullptr;
        seams.makeServerViewManager = [&tabs](QWidget* window) -> ::ServerViewManager* {
            if (auto* mainWindow = qobject_cast<MainWindow*>(window))
                ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
            tabs = new servertabs::ServerViewManager(window, nullptr);
            return tabs;
        };
        connectionservices::install(seams);
        auto window = std::make_unique<MainWindow>();
        QVERIFY(tabs != nullptr);
        const auto established = [&tabs](int count) {
            int n = 0;
            for (ServerViewBase* view : tabs->serverViews())
                n += view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED ? 1 : 0;
            return n == count;
        };

        connectThroughDialog(*window, QStringLiteral("game.test"), false);
        QVERIFY(QTest::qWaitFor([&] { return established(1); }, 60000));
        QCOMPARE(tabs->serverViews().size(), 1);
        QCOMPARE(bySrv.sessionCount(), size_t(1));
        QVERIFY(window->isResolvedAddress(QStringLiteral("game.test")));

        connectThroughDialog(*window, QStringLiteral("127.0.0.1:%1").arg(byAddress.port()), true);
        QVERIFY(QTest::qWaitFor([&] { return established(2); }, 60000));
        QCOMPARE(tabs->serverViews().size(), 2);
        QCOMPARE(byAddress.sessionCount(), size_t(1));
        QCOMPARE(bySrv.sessionCount(), size_t(1));

        window.reset();
        connectionhooks::connectDialogFactory() = {};
        connectionhooks::lookupHousekeeping() = {};
        seams = MainWindowSeams();
        bySrv.stop();
        byAddress.stop();
    }
};

int main(int argc, char** argv) {
    namespacetest::enterNamespace(argc, argv, g_skipReason);
    QApplication app(argc, argv);
    TestServerViewLookup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverviewlookup.moc"
