// The main window with the real client library (brought up by the bridge's
// stand-in) and a real connection to the loopback server, where the window
// reads the own client's state from the library and the own mute reaches
// the server, and where a second window of the same process connects again.

#include "loopbackconnection.h"
#include "shell/trayicon.h"
#include "foundation/settings/settingsdatabase.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// The remote image fetcher's answer: the picture is there already.
class HosterImages : public RemoteImageSeam {
public:
    QString requestHosterImage(uint64, const QString& url) override {
        asked << url;
        return file;
    }
    QString file;
    QStringList asked;
};

class MainWindowLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QVERIFY(SettingsDatabase::instance() != nullptr);
    }

    void trayToolTipNamesOwnNickname() {
        Journal journal;
        TestServerViewManager* manager = nullptr;
        auto converter = std::make_shared<StandInEvtConverter>();
        loopbackconnection::useWindowSeams(converter, &journal, &manager);
        auto hosterImages = std::make_shared<HosterImages>();
        MainWindowSeams::current().remoteImages = hosterImages;
        QPointer<MainWindow> w = new MainWindow;
        QCOMPARE(converter->lastInitResult(), 0u);

        vmx::loopback::LoopbackServer server(loopbackconnection::serverConfig());
        server.start();
        const uint64 handler =
            loopbackconnection::connect(server.port(), QStringLiteral("Tr\u00e4ger \u96ea").toUtf8());
        QVERIFY(handler != 0);

        auto* view = new TestServerView(&journal, handler, manager);
        manager->addTab(view, QStringLiteral("connected"));
        view->serverName = QStringLiteral("Loopback");

        view->status = ServerViewBase::Established;
        w->updateTrayToolTip(view);
        const QString expected =
            TrayIcon::trayTitle() + QStringLiteral("\n") + QStringLiteral("Tr\u00e4ger \u96ea on Loopback");
        QCOMPARE(w->trayToolTip(), expected);
        QCOMPARE(w->getTrayIcon()->toolTip(), expected);

        // A tab the window takes as disconnected shows the title alone,
        // whatever the library knows.
        view->status = ServerViewBase::Disconnected;
        w->updateTrayToolTip(view);
        QCOMPARE(w->trayToolTip(), TrayIcon::trayTitle());

        // Mute Microphone: the server hears of it, and the action offers the
        // unmute once the window has read the state back.
        view->status = ServerViewBase::Established;
        manager->setCurrentWidget(view);
        QAction* mute = nullptr;
        for (QAction* action : w->findChildren<QAction*>())
            if (action->text() == QStringLiteral("Mute M&icrophone")) mute = action;
        QVERIFY(mute != nullptr);
        mute->trigger();
        const auto update = server.awaitCommand("clientupdate", 0, 1, 60000);
        QVERIFY(update.has_value());
        QVERIFY2(update->raw.find("client_input_muted=1") != std::string::npos, update->raw.c_str());
        QCOMPARE(mute->text(), QStringLiteral("Unmute M&icrophone"));
        QVERIFY(mute->isChecked());
        mute->trigger();
        QCOMPARE(mute->text(), QStringLiteral("Mute M&icrophone"));

        // The hoster button follows the server's values: the fetched
        // picture, the tool tip as text, shown only with an address.
        QTemporaryDir pictures;
        const QString picture = pictures.filePath("host.png");
        QImage red(24, 24, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        hosterImages->file = picture;
        QVERIFY(server.sendCommand("notifyserveredited invokerid=0 invokername=Server reasonid=10 "
                                   "virtualserver_hostbutton_tooltip=Our\\shost "
                                   "virtualserver_hostbutton_url=https:\\/\\/example.org\\/ "
                                   "virtualserver_hostbutton_gfx_url=https:\\/\\/example.org\\/b.png"));
        QVERIFY(QTest::qWaitFor(
            [handler] {
                char* text = nullptr;
                if (vmxclient_getServerVariableAsString(handler, virtualserver_hostbutton_url, &text) != 0) return false;
                const bool arrived = text != nullptr && QByteArray(text) == "https://example.org/";
                vmxclient_freeMemory(text);
                return arrived;
            },
            60000));
        w->updateHosterButton(handler);
        QAction* hoster = nullptr;
        for (QAction* action : w->findChildren<QAction*>())
            if (action->text() == QStringLiteral("Our host")) hoster = action;
        QVERIFY(hoster != nullptr);
        QVERIFY(hoster->isVisible());
        QCOMPARE(hosterImages->asked, QStringList{"https://example.org/b.png"});
        QCOMPARE(hoster->icon().pixmap(24, 24).toImage().pixelColor(12, 12), QColor(Qt::red));
        // The same picture address is not asked for again.
        w->updateHosterButton(handler);
        QCOMPARE(hosterImages->asked.size(), 1);

        loopbackconnection::disconnect(handler);
        server.stop();
        delete w.data();
    }

    // The window's teardown destroys the library after the server tabs and
    // before the plug-ins are unloaded, so no connection outlives the
    // window; a later window of the process starts the library again and
    // logs in on it.
    void windowTeardownEndsTheLibraryAndALaterWindowStartsIt() {
        vmx::loopback::LoopbackServer server(loopbackconnection::serverConfig());
        server.start();
        auto converter = std::make_shared<StandInEvtConverter>();
        for (int round = 1; round <= 2; ++round) {
            Journal journal;
            loopbackconnection::useWindowSeams(converter, &journal);
            QPointer<MainWindow> w = new MainWindow;
            QCOMPARE(converter->lastInitResult(), 0u);
            QVERIFY(converter->isStarted());
            const QByteArray nickname = "Window " + QByteArray::number(round);
            const uint64 handler = loopbackconnection::connect(server.port(), nickname);
            QVERIFY2(handler != 0, nickname.constData());
            const auto login = server.awaitCommand("clientinit", size_t(round - 1), 1, 60000);
            QVERIFY(login.has_value());
            QVERIFY2(login->raw.find("client_nickname=Window\\s" + std::to_string(round)) != std::string::npos,
                     login->raw.c_str());
            journal.events.clear();
            delete w.data();
            QVERIFY(!converter->isStarted());
            uint64 spawned = 0;
            QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &spawned), ERROR_client_library_not_initialized);
        }
        // Shut down already: a second shutdown does nothing.
        converter->shutDown();
        QVERIFY(!converter->isStarted());
        MainWindowSeams::current() = MainWindowSeams();
        server.stop();
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(MainWindowLibraryTest)
#include "tst_mainwindowlibrary.moc"
