// The connected tab on a private X server: the one-tab server tab widget
// holding a real view logged in to the loopback server, its live tree
// filled, saved as <build>/screenshots/serverview-connected.png.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "bridgetestserver.h"
#include "evtconverter.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "serverview.h"
#include "standinserverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "treemodel.h"

// Connects a real view to an in-process loopback server and grabs the window that shows it. The
// settings folder and the bridge are made once, before the test; the test then starts the server,
// shows the window and connects, since each step uses the one before. It polls connection state
// and tree content with time limits, so the picture is taken only once there is something to see,
// and ends by disconnecting while the server still runs.
class TestServerViewScreenshot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config"))));
        // Set before the settings database is first asked for below, so that it opens in the
        // temporary folder.
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
        bridgetest::createBridge(m_dir.path());
    }
    void cleanupTestCase() { EvtConverter::destroy(); }

    void connectedTab()
    {
        RecordingSeams seams;
        vmx::loopback::ServerConfig config;
        config.puzzleLevel = 20;
        config.runTimeMs = 120000;
        config.serverName = "Loopback Server";
        vmx::loopback::ChannelSpec lobby;
        lobby.cid = 1;
        lobby.name = "Lobby";
        lobby.isDefault = true;
        vmx::loopback::ChannelSpec games;
        games.cid = 2;
        games.name = "Games";
        games.order = 1;
        vmx::loopback::ChannelSpec chess;
        chess.cid = 3;
        // The parent is Games (cid 2), so Chess appears one level below it in the tree.
        chess.cpid = 2;
        chess.name = "Chess";
        config.channels = {lobby, games, chess};
        config.otherClients = {{7, 2, "Alice"}, {8, 3, "Bob"}, {9, 1, "Carol"}};
        vmx::loopback::LoopbackServer server(config);
        server.start();

        // Declared after the server, so the window and the widgets it owns are destroyed first.
        QWidget window;
        window.resize(900, 520);
        auto* layout = new QVBoxLayout(&window);
        auto* tabs = new serverview::StandInServerViewManager(&window, &window);
        layout->addWidget(tabs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = server.port();
        info.nickname = QStringLiteral("Screenshot");
        info.soundPack = QStringLiteral("default");
        tabs->connectInView(info, nullptr);
        ServerView* view = tabs->view();
        QVERIFY(view != nullptr);
        QVERIFY(QTest::qWaitFor([&] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
        // An established connection does not yet mean a filled tree, so this also waits for client
        // 8, Bob, who sits in the nested Chess channel.
        QVERIFY(QTest::qWaitFor([&] { return view->treeModel()->getClientItem(8) != nullptr && view->isPostConnectDone(); },
                                60000));
        QCOMPARE(tabs->tabText(tabs->indexOf(view)), QStringLiteral("Loopback Server"));
        // Keeps the event loop running so that outstanding layout and paint events are handled
        // before the grab.
        QTest::qWait(300);

        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/serverview-connected.png");
        const QImage shot = window.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(path));
        qInfo("Screenshot: %s", qPrintable(path));

        // The disconnect completes through the event loop; the server is stopped only after the
        // view reports it.
        view->onDisconnectRequest(false);
        QVERIFY(QTest::qWaitFor([&] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 10000));
        server.stop();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestServerViewScreenshot)
#include "tst_serverview_screenshot.moc"
