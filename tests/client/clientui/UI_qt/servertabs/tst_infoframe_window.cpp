// The program's wiring of description images: the real main window with
// the real bridge gets the library's transfer status and its signals reach
// the info frame of a real server tab, which then shows the picture the
// loopback server's file store sent.
#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "bridgeevtconverterseam.h"
#include "channelfilestore.h"
#include "infoframe.h"
#include "loopbackserver.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "foundation/settings/settingsdatabase.h"
#include "treemodel.h"

namespace {

// The number is written out again in the channel description's link and in the "/20/" of the last
// page check, so all three must change together.
constexpr uint64 kPictures = 20;

// Returns one identity whatever name is asked for and drops what is stored, so the login depends
// on nothing kept from earlier runs.
class OneIdentity : public SvIdentities {
public:
    QString identity;
    QString getIdentity(const QString&) override { return identity; }
    void setIdentity(const QString&, const QString&) override {}
};

// The format name must be passed to save(), because a buffer has no file suffix from which QImage
// could pick the encoder.
QByteArray png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Qt Test runs initTestCase() first, then the one test slot, which walks a single chain: start the
// program, log in, show the channel page, wait for the download, disconnect. A failed check leaves
// the slot at once, so later steps can rely on earlier ones.
class TstInfoFrameWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QVERIFY(SettingsDatabase::instance() != nullptr);
        // Queued connections look argument types up by the name written in the signal, so the
        // typedef names need their own registration.
        qRegisterMetaType<uint64>("uint64");
        qRegisterMetaType<anyID>("anyID");
    }
    void windowTransferSignalsReachTheFrame();

private:
    // Lives as long as the test object, so the settings folder outlasts the test slots and is
    // removed afterwards.
    QTemporaryDir m_config;
};

void TstInfoFrameWindow::windowTransferSignalsReachTheFrame() {
    // Starts from default seams, so that just the three set below differ from the program's own.
    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        return new servertabs::ServerViewManager(window, nullptr);
    };
    // The program's start-up: the window is the application's, which is
    // how the library's transfer events find it.
    VMXApplication* app = VMXApplication::instance();
    app->setSingleInstanceEnabled(false);
    // Set before init(), since the window is looked up right after it.
    app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
    app->init({QStringLiteral("vmxclient")});
    // Becomes null if the window is destroyed elsewhere, which keeps the delete at the end from
    // hitting a dead object.
    QPointer<MainWindow> window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    QVERIFY(window != nullptr);
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager());
    QVERIFY(tabs != nullptr);

    auto identity = std::make_shared<OneIdentity>();
    char* made = nullptr;
    // The library allocates the string. It is copied into a QString and then given back through
    // the library's own free function.
    QCOMPARE(vmxclient_createIdentity(&made), 0u);
    identity->identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    ServerViewSeams::current().identities = identity;

    const QByteArray picture = png();
    auto files = std::make_shared<vmx::loopback::ChannelFileStore>();
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    files->put(kPictures, "/pic.png", std::string(picture.constData(), static_cast<size_t>(picture.size())), 1000);
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 120000;
    config.extraServerProperties = {{"virtualserver_unique_identifier", "windowServer="}};
    vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec pictures{kPictures, 0, "Pictures"};
    pictures.order = 1;
    // Name, channel and path of the link together must match the file stored above: "/pic.png" in
    // channel 20.
    pictures.properties = {{"channel_description", "see [IMG]vmximage://pic.png?channel=20&path=/[/IMG]"}};
    config.channels = {lobby, pictures};
    config.fileStore = files;
    vmx::loopback::LoopbackServer server(config);
    server.start();

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = server.port();
    info.nickname = QStringLiteral("Window Tester");
    tabs->addServerView(info);
    ServerView* view = tabs->getCurrentServerView();
    QVERIFY(view != nullptr);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QVERIFY(QTest::qWaitFor([view] { return view->treeModel()->getChannelItem(kPictures) != nullptr; }, 20000));
    // After the login the tree selects the own client; the channel page is
    // asked for once that has settled.
    QTest::qWait(300);
    QVERIFY(QTest::qWaitFor([view] { return view->subscribeOperation() == 0; }, 20000));

    auto* frame = view->findChild<InfoFrame*>();
    QVERIFY(frame != nullptr);
    frame->showChannelInfo(view->getServerConnectionHandlerID(), view->treeModel()->getChannelItem(kPictures));
    // Checked before this test returns to the event loop, so the page should still show the
    // placeholder.
    QVERIFY2(frame->lastHtml().contains("200x200_loading_image.png"), qPrintable(frame->lastHtml()));
    // Proves that the picture was requested from the server and not taken from an earlier copy.
    QVERIFY(server.awaitCommand("ftinitdownload", 0, 1, 20000).has_value());
    // The library reports the end to the window; the window's signal makes
    // the frame show the downloaded copy.
    QVERIFY2(QTest::qWaitFor([frame] { return frame->lastHtml().contains("/20/pic.png\">"); }, 30000),
             qPrintable(frame->lastHtml()));
    QCOMPARE(frame->runningImageDownloads(), 0);

    view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    // The window goes after the disconnect has finished and while the server still runs. The view
    // and the frame must not be used from here on.
    delete window.data();
    server.stop();
}

int main(int argc, char** argv) {
    // Created by hand instead of through QTEST_MAIN, because the test needs
    // VMXApplication::instance() to be the program's application class.
    VMXApplication app(argc, argv);
    TstInfoFrameWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_infoframe_window.moc"
