// A real server view and the real library against the loopback server:
// the tab is a horizontal splitter of tree and info panel that takes up the
// stored splitter layout; what the tab prints, plays and does at each step of a connection, how every
// way a connection ends is told and followed (reconnect, next server or
// idle), and the server's answers through the bridge's C callbacks.

#include <QAbstractButton>
#include <QApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "bridgetestserver.h"
#include "errorcallbacklist.h"
#include "evtconverter.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "serverview.h"
#include "serverviewsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "treemodel.h"
#include "treeview.h"

using vmx::loopback::LoopbackServer;
using vmx::loopback::ServerConfig;

namespace {

constexpr int kWaitMs = 60000;

quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

ServerConfig baseConfig()
{
    ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    // A retry after a refused login starts a new handshake from the same address.
    config.newSessionOnNewHandshake = true;
    vmx::loopback::ChannelSpec def;
    def.cid = 1;
    def.name = "Default Channel";
    def.isDefault = true;
    vmx::loopback::ChannelSpec named;
    named.cid = bridgetest::kNamedChannel;
    named.name = "Lounge";
    named.order = 1;
    config.channels = {def, named};
    config.otherClients = {{bridgetest::kFakeClient, bridgetest::kNamedChannel, "Other"}};
    return config;
}

ConnectInfo infoFor(const QString& address, quint16 port)
{
    ConnectInfo info;
    info.address = address;
    info.port = port;
    info.nickname = QStringLiteral("Core Tester");
    info.soundPack = QStringLiteral("default");
    return info;
}

// One view with its statuses recorded in arrival order.
struct ViewUnderTest {
    explicit ViewUnderTest(const ConnectInfo& info) : view(new ServerView(nullptr, nullptr, info))
    {
        QObject::connect(view.get(), &ServerView::statusChanged, view.get(),
                         [this](uint64, int status) { statuses.append(status); });
    }
    ~ViewUnderTest()
    {
        if (view->getConnectStatus() != STATUS_DISCONNECTED) {
            view->onDisconnectRequest(false);
            (void)QTest::qWaitFor([this] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 10000);
        }
    }
    bool waitFor(int status, int fromIndex = 0)
    {
        return QTest::qWaitFor([&] { return statuses.indexOf(status, fromIndex) >= 0; }, kWaitMs);
    }
    uint64 id() const { return view->getServerConnectionHandlerID(); }
    std::unique_ptr<ServerView> view;
    QList<int> statuses;
};

QStringList linesOfKind(const SvChat& chat, uint64 h, int kind)
{
    QStringList out;
    for (const SvChat::Line& l : chat.linesOf(h)) {
        if (l.kind == kind) out.append(l.text);
    }
    return out;
}

bool anyLineContains(const SvChat& chat, uint64 h, const QString& part, int kind = -1)
{
    for (const SvChat::Line& l : chat.linesOf(h)) {
        if ((kind < 0 || l.kind == kind) && l.text.contains(part)) return true;
    }
    return false;
}

QString dump(const SvChat& chat, uint64 h, const QList<int>& statuses)
{
    QString out = QStringLiteral("statuses:");
    for (int st : statuses) out += QLatin1Char(' ') + QString::number(st);
    for (const SvChat::Line& l : chat.linesOf(h)) out += QStringLiteral("\n  [%1] %2").arg(l.kind).arg(l.text);
    return out;
}

// Bookmarks that remember another identity for every server, and record
// what the view writes back.
class RememberingBookmarks : public TableLookup {
public:
    QString bookmarkServerUID(const QUuid&) const override { return QStringLiteral("remembered-uid"); }
    void setServerUID(uint64, const QString& serverUID, const QUuid&) override { written.append(serverUID); }
    QStringList written;
};

// The open "Server changed" question of a view (null when none).
QMessageBox* serverChangedBox(ServerView& view)
{
    for (QMessageBox* box : view.findChildren<QMessageBox*>())
        if (box->windowTitle() == QLatin1String("Server changed")) return box;
    return nullptr;
}

// Answers the question as the user does, by its button: 0 Yes, 1 No.
void clickButton(QMessageBox* box, int index)
{
    for (QAbstractButton* b : box->buttons())
        if (b->property("svIndex").toInt() == index) b->click();
}
void clickNo(QMessageBox* box) { clickButton(box, 1); }

}  // namespace

class TestServerViewConnect : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void viewIsTheSplitterOfTreeAndPanel_data();
    void viewIsTheSplitterOfTreeAndPanel();
    void connectLines_data();
    void connectLines();
    void failedLookupLetsTheNextConnectThrough();
    void nameServerPortOutOfRangeIsRefused_data();
    void nameServerPortOutOfRangeIsRefused();
    void connectWhileConnectedGoesToTheNextServer();
    void reusedTabIsNamedAfterTheNewServer();
    void namesAndAddressFollowTheConnection();
    void emptyHotkeyProfileNameLoadsTheTabsOwn();
    void tabIsBusyFromItsOpeningToItsFirstAttempt();
    void disconnectEntriesFollowTheAttempt_data();
    void disconnectEntriesFollowTheAttempt();
    void disconnectTable_data();
    void disconnectTable();
    void droppedServerIsRejoinedOnceBack();
    void requestedDisconnectSendsTheCutQuitMessage();
    void wrongServerPasswordIsAskedForOnce_data();
    void wrongServerPasswordIsAskedForOnce();
    void errorPhases_data();
    void errorPhases();
    void fullDefaultChannel_data();
    void fullDefaultChannel();
    void hostMessageModes_data();
    void hostMessageModes();
    void unreadOfflineMessageCounts();
    void outdatedServerWarningDoesNotBlock_data();
    void outdatedServerWarningDoesNotBlock();
    void serverChangedAnswerBelongsToItsConnection_data();
    void serverChangedAnswerBelongsToItsConnection();
    void waitingSubscribeSwitchEndsWithItsConnection();

private:
    std::unique_ptr<LoopbackServer> startServer(const std::function<void(ServerConfig&)>& tweak = {});
    QTemporaryDir m_logs;
    std::unique_ptr<RecordingSeams> m_seams;
};

void TestServerViewConnect::initTestCase()
{
    QVERIFY(m_logs.isValid());
    QVERIFY(QDir().mkpath(m_logs.filePath(QStringLiteral("config"))));
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_logs.filePath(QStringLiteral("config"))));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    bridgetest::createBridge(m_logs.path());
}

void TestServerViewConnect::cleanupTestCase() { EvtConverter::destroy(); }

void TestServerViewConnect::init() { m_seams = std::make_unique<RecordingSeams>(); }

void TestServerViewConnect::cleanup() { m_seams.reset(); }

std::unique_ptr<LoopbackServer> TestServerViewConnect::startServer(const std::function<void(ServerConfig&)>& tweak)
{
    ServerConfig config = baseConfig();
    if (tweak) tweak(config);
    auto server = std::make_unique<LoopbackServer>(config);
    server->start();
    return server;
}

// ---- the view object

// A splitter layout as the main window stores it: hex of a splitter's state.
// The handle width marks it: no style draws handles of this width.
namespace {
constexpr int kStoredHandleWidth = 13;

QString storedSplitterState()
{
    QSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.setHandleWidth(kStoredHandleWidth);
    return QString::fromLatin1(splitter.saveState().toHex());
}
}  // namespace

void TestServerViewConnect::viewIsTheSplitterOfTreeAndPanel_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("applied");
    QTest::newRow("no stored layout") << false << QString() << false;
    QTest::newRow("stored layout") << true << storedSplitterState() << true;
    QTest::newRow("empty value") << true << QString() << false;
    QTest::newRow("not hex") << true << QStringLiteral("zz not a state") << false;
    QTest::newRow("hex of no state") << true << QStringLiteral("0123456789abcdef") << false;
}

// The tab is the splitter itself: tree on the left, the panel of banner,
// info frame and preview on the right, nothing else; the stored layout
// ("Global"/"InfoAreaWidth") is applied to it, a missing or broken one
// leaves the splitter's own.
void TestServerViewConnect::viewIsTheSplitterOfTreeAndPanel()
{
    QFETCH(bool, stored);
    QFETCH(QString, value);
    QFETCH(bool, applied);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->remove(QStringLiteral("Global"), QStringLiteral("InfoAreaWidth"));
    if (stored) db->setValue(QStringLiteral("Global"), QStringLiteral("InfoAreaWidth"), value);

    ServerView view(nullptr, nullptr, ConnectInfo());  // no address: an idle tab
    db->remove(QStringLiteral("Global"), QStringLiteral("InfoAreaWidth"));
    auto* splitter = qobject_cast<QSplitter*>(&view);
    QVERIFY(splitter != nullptr);
    QCOMPARE(static_cast<QWidget*>(splitter), static_cast<QWidget*>(&view));
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(0), static_cast<QWidget*>(view.treeView()));
    QCOMPARE(view.focusProxy(), static_cast<QWidget*>(view.treeView()));
    QWidget* panel = splitter->widget(1);
    QVERIFY(panel != nullptr);
    QWidget* frame = view.infoFrame();
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->parentWidget(), panel);
    QWidget* preview = panel->findChild<QWidget*>(QStringLiteral("PreviewWidget"));
    QVERIFY(preview != nullptr);
    QVERIFY(preview->isHidden());
    auto* panelLayout = qobject_cast<QVBoxLayout*>(panel->layout());
    QVERIFY(panelLayout != nullptr);
    QCOMPARE(panelLayout->spacing(), 1);
    QCOMPARE(panelLayout->contentsMargins(), QMargins());
    QCOMPARE(panelLayout->count(), 3);
    QCOMPARE(panelLayout->itemAt(1)->widget(), frame);
    QCOMPARE(panelLayout->itemAt(2)->widget(), preview);

    QSplitter fresh(Qt::Horizontal);
    QCOMPARE(splitter->handleWidth(), applied ? kStoredHandleWidth : fresh.handleWidth());
    // The main window stores what the tab shows.
    QCOMPARE(view.splitterState(), splitter->saveState());
}

// ---- connecting

void TestServerViewConnect::connectLines_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("realPort");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("ip literal") << "127.0.0.1" << true << true
                                << QStringList{"Trying to connect to server on <span class='TextMessage_HostName'>127.0.0.1:%1</span>",
                                               "Connected to Server: "};
    QTest::newRow("ip with blanks around") << "  127.0.0.1 " << true << true
                                           << QStringList{"Trying to connect to server on <span class='TextMessage_HostName'>127.0.0.1:%1</span>"};
    QTest::newRow("host name") << "loopback.test" << true << true
                               << QStringList{"Trying to resolve hostname <span class='TextMessage_HostName'>loopback.test</span>",
                                              "Trying to connect to server on <span class='TextMessage_HostName'>loopback.test:%1</span>",
                                              "Connected to Server: "};
    QTest::newRow("unknown host name") << "nowhere.test" << true << false
                                       << QStringList{"Failed to resolve hostname 'nowhere.test'"};
    QTest::newRow("port 0") << "127.0.0.1" << false << false
                            << QStringList{"Invalid server address: <span class='TextMessage_HostName'>127.0.0.1:0</span>"};
    QTest::newRow("markup in the address") << "<b>x</b>" << false << false
                                           << QStringList{"Invalid server address: <span class='TextMessage_HostName'>&lt;b&gt;x&lt;/b&gt;:0</span>"};
}

void TestServerViewConnect::connectLines()
{
    QFETCH(QString, address);
    QFETCH(bool, realPort);
    QFETCH(bool, connects);
    QFETCH(QStringList, lines);
    auto server = startServer();
    m_seams->lookup->resolves(QStringLiteral("loopback.test"), QStringLiteral("127.0.0.1"));
    ViewUnderTest v(infoFor(QStringLiteral("placeholder"), 0));
    v.view->onConnectToServer(infoFor(address, realPort ? server->port() : 0), false);
    if (connects) {
        QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
        QCOMPARE(v.statuses.mid(0, 5), (QList<int>{1, 2, 3, 4}).mid(0, 4));
        QCOMPARE(v.view->connectInfo().address, address.trimmed());
        QVERIFY(m_seams->notifications->playedIds(v.id()).contains(NOTIFY_CONNECTION_CONNECTED));
    } else {
        QTest::qWait(200);
        QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
        QVERIFY(!v.view->isLookupInProgress());
    }
    const QList<SvChat::Line> printed = m_seams->chat->linesOf(v.id());
    int at = 0;
    for (const QString& expected : lines) {
        const QString text = expected.contains(QLatin1String("%1")) ? expected.arg(server->port()) : expected;
        while (at < printed.size() && !printed.at(at).text.startsWith(text)) ++at;
        QVERIFY2(at < printed.size(), qPrintable(QStringLiteral("missing line: ") + text));
        ++at;
    }
}

void TestServerViewConnect::failedLookupLetsTheNextConnectThrough()
{
    auto server = startServer();
    ViewUnderTest v(infoFor(QStringLiteral("placeholder"), 0));
    v.view->onConnectToServer(infoFor(QStringLiteral("nowhere.test"), server->port()), false);
    QVERIFY(v.view->isLookupInProgress());
    // A second request while the lookup runs is refused.
    v.view->onConnectToServer(infoFor(QStringLiteral("127.0.0.1"), server->port()), false);
    QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
    QVERIFY(QTest::qWaitFor([&] { return !v.view->isLookupInProgress(); }, kWaitMs));
    QVERIFY(anyLineContains(*m_seams->chat, v.id(), QStringLiteral("Failed to resolve hostname 'nowhere.test'")));
    // Once answered, the tab takes the next request.
    v.view->onConnectToServer(infoFor(QStringLiteral("127.0.0.1"), server->port()), false);
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QCOMPARE(m_seams->lookup->lookups(), 1);
}

// A name server's answer may name any whole number as the port; one that is
// no port is refused with a line in the tab, never cut to 16 bits (70000
// would connect to 4464, -1 to 65535).
void TestServerViewConnect::nameServerPortOutOfRangeIsRefused_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("70000") << 70000;
    QTest::newRow("65536") << 65536;
    QTest::newRow("-1") << -1;
}

void TestServerViewConnect::nameServerPortOutOfRangeIsRefused()
{
    QFETCH(int, port);
    m_seams->lookup->resolves(QStringLiteral("named.test"), QStringLiteral("127.0.0.1"));
    m_seams->lookup->answersPort(port);
    ViewUnderTest v(infoFor(QStringLiteral("placeholder"), 0));
    v.view->onConnectToServer(infoFor(QStringLiteral("named.test"), 9987), false);
    QTRY_VERIFY_WITH_TIMEOUT(!v.view->isLookupInProgress(), kWaitMs);
    QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
    const QString told = QStringLiteral("The name server gave 'named.test' the port %1, which does not exist: ports go "
                                        "from 0 to 65535.")
                             .arg(port);
    QVERIFY2(anyLineContains(*m_seams->chat, v.id(), told, TextMessageType_ServerError),
             qPrintable(dump(*m_seams->chat, v.id(), v.statuses)));
}

void TestServerViewConnect::connectWhileConnectedGoesToTheNextServer()
{
    auto first = startServer();
    auto second = startServer([](ServerConfig& c) { c.serverName = "Second Server"; });
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), first->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QSignalSpy done(v.view.get(), &ServerView::disconnectedSucessfully);
    const int from = v.statuses.size();
    v.view->onConnectToServer(infoFor(QStringLiteral("127.0.0.1"), second->port()), false);
    QCOMPARE(v.view->nextConnectInfo().port, second->port());
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED, from));
    QCOMPARE(v.statuses.mid(from), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(v.view->connectInfo().port, second->port());
    QCOMPARE(v.view->nextConnectInfo().port, quint16(0));
    QCOMPARE(v.view->getServerName(), QStringLiteral("Second Server"));
    QCOMPARE(done.count(), 0);
}

// A tab used again for another server is named "No server" until the new
// server names itself: never after the server it gave up on.
void TestServerViewConnect::reusedTabIsNamedAfterTheNewServer()
{
    auto server = startServer([](ServerConfig& c) { c.ignoreClientStep = 0; });
    ViewUnderTest v(infoFor(QStringLiteral("placeholder"), 0));
    QSignalSpy names(v.view.get(), &ServerView::serverNameChanged);
    v.view->onConnectToServer(infoFor(QStringLiteral("nowhere.test"), server->port()), false);
    QTRY_VERIFY_WITH_TIMEOUT(!v.view->isLookupInProgress(), kWaitMs);
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.last().at(1).toString(), QStringLiteral("No server"));
    v.view->onConnectToServer(infoFor(QStringLiteral("127.0.0.1"), server->port()), false);
    QCOMPARE(v.view->getConnectStatus(), int(STATUS_CONNECTING));
    QCOMPARE(names.last().at(1).toString(), QStringLiteral("No server"));
}

// What a tab says of its server follows the connection: no name and no
// address while disconnected; connected, the server's name, or the
// bookmark's name where the tab came from one; a channel link only for a
// channel of the tree.
void TestServerViewConnect::namesAndAddressFollowTheConnection()
{
    auto server = startServer();
    ConnectInfo info = infoFor(QStringLiteral("127.0.0.1"), server->port());
    info.label = QStringLiteral("My Bookmark");
    ViewUnderTest v(info);
    QString host = QStringLiteral("unset");
    quint16 port = 1;
    v.view->getServerAddress(host, port);
    QCOMPARE(host, QString());
    QCOMPARE(port, quint16(0));
    QCOMPARE(v.view->getServerName(), QStringLiteral("No server"));
    QCOMPARE(v.view->getServerNameCached(), QStringLiteral("No server"));
    QCOMPARE(v.view->getChannelLink(1), QString());

    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QTRY_VERIFY_WITH_TIMEOUT(v.view->treeModel()->getChannelItem(1) != nullptr, kWaitMs);
    v.view->getServerAddress(host, port);
    QCOMPARE(host, QStringLiteral("127.0.0.1"));
    QCOMPARE(port, server->port());
    QCOMPARE(v.view->getServerName(), QStringLiteral("Loopback Server"));
    QCOMPARE(v.view->getServerNameCached(), QStringLiteral("My Bookmark"));
    QVERIFY(!v.view->getChannelLink(1).isEmpty());
    QCOMPARE(v.view->getChannelLink(999), QString());
}

// A tab opened for an address counts as connecting from the start, before
// its first attempt runs: the window then gives the next link to a new tab
// instead of starting it here, which the scheduled attempt would overrun.
void TestServerViewConnect::tabIsBusyFromItsOpeningToItsFirstAttempt()
{
    auto server = startServer([](ServerConfig& c) { c.ignoreClientStep = 0; });
    ViewUnderTest idle(infoFor(QString(), 0));
    QVERIFY(!idle.view->isConnecting());
    ViewUnderTest opened(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QCOMPARE(opened.view->getConnectStatus(), int(STATUS_DISCONNECTED));
    QVERIFY(opened.view->isConnecting());
    QVERIFY(opened.waitFor(STATUS_CONNECTING));
    QVERIFY(opened.view->isConnecting());
    opened.view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(opened.view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    QVERIFY(!opened.view->isConnecting());
}

// Loading the hotkeys without a name takes the tab's own hotkey profile;
// the name the tab keeps does not change either way.
void TestServerViewConnect::emptyHotkeyProfileNameLoadsTheTabsOwn()
{
    ConnectInfo info;
    info.hotkeyProfile = QStringLiteral("Talk");
    ServerView idle(nullptr, nullptr, info);
    idle.loadHotkeyProfile(QString());
    QCOMPARE(idle.hotkeySet()->profile(), QStringLiteral("Talk"));
    idle.loadHotkeyProfile(QStringLiteral("Other"));
    QCOMPARE(idle.hotkeySet()->profile(), QStringLiteral("Other"));
    QCOMPARE(idle.getHotkeyProfileName(), QStringLiteral("Talk"));
}

// The window's refreshes of its disconnect entries, each with what the
// window would read from the tab at that moment: whether it counts as
// connecting (a status above disconnected or a lookup under way).
class DisconnectEntriesProbe : public SvMainWindow {
public:
    QPointer<ServerView> view;
    QList<bool> seen;
    void updateDisconnectActions() override { record(); }
    void updateAllActions() override { record(); }

private:
    void record()
    {
        if (view) seen.append(view->getConnectStatus() != STATUS_DISCONNECTED || view->isConnecting());
    }
};

void TestServerViewConnect::disconnectEntriesFollowTheAttempt_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("ip literal") << "127.0.0.1" << true;
    QTest::newRow("host name") << "loopback.test" << true;
    QTest::newRow("unknown host name") << "nowhere.test" << false;
}

// "Disconnect from Current" and its Ctrl+D are enabled by the window's
// refresh only: a tab that starts an attempt must ask for one, or the entry
// stays disabled until the user happens to open the menu, and a stalled
// attempt cannot be cancelled from the keyboard.
void TestServerViewConnect::disconnectEntriesFollowTheAttempt()
{
    QFETCH(QString, address);
    QFETCH(bool, resolves);
    // A server that never answers the handshake: the tab stays connecting.
    auto server = startServer([](ServerConfig& c) { c.ignoreClientStep = 0; });
    m_seams->lookup->resolves(QStringLiteral("loopback.test"), QStringLiteral("127.0.0.1"));
    auto probe = std::make_shared<DisconnectEntriesProbe>();
    ServerViewSeams::current().mainWindow = probe;
    ViewUnderTest v(infoFor(QStringLiteral("placeholder"), 0));
    probe->view = v.view.get();
    v.view->onConnectToServer(infoFor(address, server->port()), false);
    if (resolves) {
        QTRY_VERIFY_WITH_TIMEOUT(v.view->getConnectStatus() == STATUS_CONNECTING && !probe->seen.isEmpty() &&
                                     probe->seen.last(),
                                 kWaitMs);
        v.view->onDisconnectRequest(false);
        QTRY_COMPARE_WITH_TIMEOUT(v.view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!v.view->isLookupInProgress(), kWaitMs);
        QVERIFY(probe->seen.contains(true));
    }
    // Once the attempt is over the entries are refreshed for an idle tab.
    QTRY_VERIFY_WITH_TIMEOUT(!probe->seen.isEmpty() && !probe->seen.last(), kWaitMs);
}

// ---- how a connection ends

namespace {
enum class Ending { Kick, Ban, ServerStop, TimeOut, FailedInit, ClientTooOld, Other };
enum class After { Idle, Reconnect };
}  // namespace
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(After)

void TestServerViewConnect::disconnectTable_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lineKind");
    QTest::addColumn<int>("sound");
    QTest::addColumn<After>("after");

    QTest::newRow("kick") << Ending::Kick << "Disconnected from server" << int(TextMessageType_Disconnected) << 0
                          << After::Idle;
    QTest::newRow("ban") << Ending::Ban << "Disconnected from server" << int(TextMessageType_Disconnected) << 0
                         << After::Idle;
    QTest::newRow("server stop") << Ending::ServerStop << "Disconnected from server" << int(TextMessageType_Disconnected)
                                 << int(NOTIFY_CONNECTION_DISCONNECTED) << After::Reconnect;
    QTest::newRow("server gone") << Ending::TimeOut << "Connection to server lost" << int(TextMessageType_Disconnected)
                                 << int(NOTIFY_CONNECTION_LOST_CONNECTION) << After::Reconnect;
    QTest::newRow("failed initialization") << Ending::FailedInit << "Failed to connect to server"
                                           << int(TextMessageType_ServerError) << int(NOTIFY_SERVER_ERROR) << After::Idle;
    QTest::newRow("client too old") << Ending::ClientTooOld << QString() << -1 << 0 << After::Idle;
    QTest::newRow("other") << Ending::Other << "Disconnected from server (" << int(TextMessageType_Disconnected)
                           << int(NOTIFY_CONNECTION_DISCONNECTED) << After::Idle;
}

void TestServerViewConnect::disconnectTable()
{
    QFETCH(Ending, ending);
    QFETCH(QString, line);
    QFETCH(int, lineKind);
    QFETCH(int, sound);
    QFETCH(After, after);

    std::unique_ptr<LoopbackServer> server;
    quint16 port = 0;
    if (ending == Ending::FailedInit) {
        port = freeUdpPort();
    } else {
        server = startServer([ending](ServerConfig& c) {
            if (ending == Ending::ClientTooOld) c.minInitVersion = 0xffffffffu;
            if (ending == Ending::Other) {
                c.refuseAtStep = 1;
                c.refuseStatus = 0x0502;
            }
        });
        port = server->port();
    }
    m_seams->prompts->answer(QStringLiteral("outdatedClient"), 1);
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), port));
    QSignalSpy failed(v.view.get(), &ServerView::connectionFailed);
    QSignalSpy idle(v.view.get(), &ServerView::disconnectedSucessfully);
    QSignalSpy lost(v.view.get(), &ServerView::connectionLost);

    const bool connectsFirst = ending == Ending::Kick || ending == Ending::Ban || ending == Ending::ServerStop ||
                               ending == Ending::TimeOut;
    if (connectsFirst) {
        QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
        m_seams->notifications->clear();
        const int reason = ending == Ending::Kick ? 5 : ending == Ending::Ban ? 6 : ending == Ending::ServerStop ? 11 : 3;
        QVERIFY(server->removeClient(0, reason, "for a test", ending == Ending::Ban ? 60 : 0));
    }
    const int from = connectsFirst ? v.statuses.lastIndexOf(STATUS_CONNECTION_ESTABLISHED) + 1 : 0;
    QVERIFY(v.waitFor(STATUS_DISCONNECTED, from));
    QVERIFY(lost.count() >= 1);
    QCOMPARE(v.view->getClientID(), anyID(0));

    if (!line.isEmpty()) {
        QVERIFY2(anyLineContains(*m_seams->chat, v.id(), line, lineKind),
                 qPrintable(line + QLatin1Char('\n') + dump(*m_seams->chat, v.id(), v.statuses)));
    }
    const QList<int> played = m_seams->notifications->playedIds(v.id());
    if (sound != 0) QVERIFY2(played.contains(sound), qPrintable(QString::number(sound, 16)));
    if (ending == Ending::Kick || ending == Ending::Ban) {
        // The kick's own line and sound come with the move event; the end of
        // the connection adds no disconnect sound.
        QVERIFY(!played.contains(NOTIFY_CONNECTION_DISCONNECTED));
        QVERIFY(v.view->isKickedOrBanned());
    }
    if (ending == Ending::ClientTooOld) {
        QVERIFY(failed.count() >= 1);
        QVERIFY(m_seams->prompts->askedKeys().contains(QStringLiteral("outdatedClient")));
    }

    if (after == After::Idle) {
        QVERIFY(idle.count() == 1 || idle.wait(kWaitMs));
        QTest::qWait(1500);
        QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
        QCOMPARE(v.statuses.count(STATUS_CONNECTING), 1);
    } else {
        // The server's own session of this client has ended: it comes back
        // as a new server process on the same port, as after a restart.
        const ServerConfig restarted = [&] {
            ServerConfig c = baseConfig();
            c.port = port;
            return c;
        }();
        server->stop();
        server = std::make_unique<LoopbackServer>(restarted);
        server->start();
        QVERIFY2(v.waitFor(STATUS_CONNECTION_ESTABLISHED, from), qPrintable(dump(*m_seams->chat, v.id(), v.statuses)));
        QCOMPARE(idle.count(), 0);
        QVERIFY(anyLineContains(*m_seams->chat, v.id(), QStringLiteral("Connected to Server: ")));
    }
}

void TestServerViewConnect::droppedServerIsRejoinedOnceBack()
{
    auto server = startServer();
    const quint16 port = server->port();
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), port));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QVERIFY(server->removeClient(0, 3, "gone"));
    server->stop();
    server.reset();
    const int from = v.statuses.size();
    QVERIFY(v.waitFor(STATUS_DISCONNECTED, from));
    // Attempts against the dead address fail and are retried.
    QVERIFY(QTest::qWaitFor([&] { return v.statuses.mid(from).count(STATUS_CONNECTING) >= 2; }, kWaitMs));
    QVERIFY(anyLineContains(*m_seams->chat, v.id(), QStringLiteral("Failed to connect to server"),
                            TextMessageType_ServerError));
    // The server comes back on the same port. It is held where the first
    // one was, so that it outlives the view: the view's disconnect at the
    // end is answered, not left to the closing time-out of a gone server.
    server = startServer([port](ServerConfig& c) { c.port = port; });
    QCOMPARE(server->port(), port);
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED, from));
    QVERIFY(!v.view->isReconnect());
}

void TestServerViewConnect::requestedDisconnectSendsTheCutQuitMessage()
{
    // 79 letters and a character outside the basic plane: cutting at 80
    // units would split it.
    const QString message = QString(79, QLatin1Char('q')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail");
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(QStringLiteral("Messages"), QStringLiteral("Disconnect"), message);
    else
        QSKIP("no settings database in this test process");
    auto server = startServer();
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QSignalSpy idle(v.view.get(), &ServerView::disconnectedSucessfully);
    v.view->onDisconnectRequest(false);
    const auto sent = server->awaitCommand("clientdisconnect", 0, 1, kWaitMs);
    QVERIFY(sent.has_value());
    QCOMPARE(QString::fromStdString(sent->get("reasonmsg").value_or("")), QString(79, QLatin1Char('q')));
    QVERIFY(idle.wait(kWaitMs));
    QTest::qWait(1200);
    QCOMPARE(v.statuses.count(STATUS_CONNECTING), 1);
}

void TestServerViewConnect::wrongServerPasswordIsAskedForOnce_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("right password typed") << true;
    QTest::newRow("question cancelled") << false;
}

void TestServerViewConnect::wrongServerPasswordIsAskedForOnce()
{
    QFETCH(bool, answers);
    auto server = startServer([](ServerConfig& c) { c.loginRules.serverPassword = "s3cret"; });
    if (answers)
        m_seams->prompts->answer(QStringLiteral("serverPassword"), 0, QStringLiteral("s3cret"));
    else
        m_seams->prompts->answer(QStringLiteral("serverPassword"), -1);
    ConnectInfo info = infoFor(QStringLiteral("127.0.0.1"), server->port());
    info.serverPassword = QStringLiteral("wrong");
    ViewUnderTest v(info);
    QSignalSpy failed(v.view.get(), &ServerView::connectionFailed);
    QVERIFY(QTest::qWaitFor([&] { return m_seams->prompts->askedKeys().contains(QStringLiteral("serverPassword")); },
                            kWaitMs));
    QCOMPARE(int(m_seams->prompts->asked().last().request.echoMode), int(QLineEdit::Password));
    QVERIFY(anyLineContains(*m_seams->chat, v.id(), QStringLiteral("Invalid server password."), TextMessageType_ServerError));
    QCOMPARE(failed.count(), 1);
    if (answers) {
        QVERIFY2(v.waitFor(STATUS_CONNECTION_ESTABLISHED), qPrintable(dump(*m_seams->chat, v.id(), v.statuses)));
        QCOMPARE(v.view->connectInfo().serverPassword, QStringLiteral("s3cret"));
    } else {
        QTest::qWait(1500);
        QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
    }
    QCOMPARE(m_seams->prompts->askedKeys().count(QStringLiteral("serverPassword")), 1);
}

// ---- server errors through the library's callback

void TestServerViewConnect::errorPhases_data()
{
    QTest::addColumn<uint>("error");
    QTest::addColumn<QString>("returnCode");
    QTest::addColumn<bool>("permissionError");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("sound");
    QTest::addColumn<bool>("failsConnection");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("server password at connect") << uint(ERROR_invalid_server_password) << QString() << false << QString()
                                                << "Invalid server password." << 0 << true
                                                << QString();
    QTest::newRow("password answer of a request") << uint(ERROR_invalid_server_password) << "9:1" << false << QString()
                                                  << "the message" << int(NOTIFY_SERVER_ERROR) << false << QString();
    QTest::newRow("command not found") << 0x0100u << QString() << false << QString() << QString() << 0 << false
                                       << QString();
    QTest::newRow("clones") << uint(ERROR_too_many_clones_already_connected) << QString() << false << QString()
                            << "Maximum number of connections with the same identity exceeded." << 0 << false << QString();
    QTest::newRow("file not found is silent") << uint(ERROR_file_not_found) << QString() << false << QString()
                                              << "the message" << 0 << false << QString();
    QTest::newRow("insufficient permissions") << uint(ERROR_insufficient_client_permissions) << QString() << false
                                              << QString() << "the message"
                                              << int(NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS) << false << QString();
    QTest::newRow("failed permission named") << uint(ERROR_insufficient_client_permissions) << QString() << true
                                             << QString() << "the message (failed on Invalid permission: 0x2a)"
                                             << int(NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS) << false << QString();
    QTest::newRow("extra message preferred, escaped") << 0x0300u << QString() << false << "<i>extra</i>"
                                                      << "&lt;i&gt;extra&lt;/i&gt;" << int(NOTIFY_SERVER_ERROR) << false
                                                      << QString();
    QTest::newRow("plug-in code of four parts") << 0x0300u << "PR:a:b:1" << false << QString() << "the message"
                                                << int(NOTIFY_SERVER_ERROR) << false << QString();
    QTest::newRow("server full") << uint(ERROR_server_maxclient_reached) << QString() << false << QString()
                                 << "Connection failed because the server reached its maximum amount of clients." << 0
                                 << true << QString();
    QTest::newRow("modal quit") << uint(ERROR_server_modal_quit) << QString() << false << "<title>Bye</title>go"
                                << QString() << 0 << true << "serverModalQuit";
}

void TestServerViewConnect::errorPhases()
{
    QFETCH(uint, error);
    QFETCH(QString, returnCode);
    QFETCH(bool, permissionError);
    QFETCH(QString, extra);
    QFETCH(QString, line);
    QFETCH(int, sound);
    QFETCH(bool, failsConnection);
    QFETCH(QString, prompt);

    auto server = startServer();
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QTest::qWait(300);
    const int linesBefore = m_seams->chat->linesOf(v.id()).size();
    m_seams->notifications->clear();
    QSignalSpy failed(v.view.get(), &ServerView::connectionFailed);

    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    const QByteArray rc = returnCode.toUtf8();
    if (permissionError) {
        tables.extra.onServerPermissionErrorEvent(v.id(), "the message", error, rc.constData(), 42);
    } else {
        tables.events.onServerErrorEvent(v.id(), "the message", error, rc.constData(), extra.toUtf8().constData());
    }
    QTest::qWait(400);
    const QList<SvChat::Line> after = m_seams->chat->linesOf(v.id()).mid(linesBefore);
    if (line.isEmpty()) {
        for (const SvChat::Line& l : after) QVERIFY2(l.kind != TextMessageType_ServerError, qPrintable(l.text));
    } else {
        bool found = false;
        for (const SvChat::Line& l : after) found |= l.kind == TextMessageType_ServerError && l.text.contains(line);
        QVERIFY2(found, qPrintable(line));
    }
    const QList<int> played = m_seams->notifications->playedIds(v.id());
    if (sound != 0) QVERIFY(played.contains(sound));
    if (error == ERROR_file_not_found) QVERIFY(played.isEmpty());
    if (error == ERROR_insufficient_client_permissions) QVERIFY(!played.contains(NOTIFY_SERVER_ERROR));
    QCOMPARE(failed.count() > 0, failsConnection);
    if (!prompt.isEmpty()) QVERIFY(QTest::qWaitFor([&] { return m_seams->prompts->askedKeys().contains(prompt); }, 5000));
    if (error == ERROR_server_modal_quit) {
        QCOMPARE(m_seams->prompts->asked().last().request.title, QStringLiteral("Bye"));
        QVERIFY(v.waitFor(STATUS_DISCONNECTED));
    }
}

// The channel asked for at connect is full: the user may join the server's
// default channel instead, and "Do not show again" makes that the answer
// from then on.
void TestServerViewConnect::fullDefaultChannel_data()
{
    QTest::addColumn<bool>("family");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("joins");

    QTest::newRow("yes") << false << 0 << false << true;
    QTest::newRow("no") << false << 1 << false << false;
    QTest::newRow("closed") << false << -1 << false << false;
    QTest::newRow("family full, yes") << true << 0 << false << true;
    QTest::newRow("yes, not again") << false << 0 << true << true;
    // Ticking while saying no still stops the question: later it is yes.
    QTest::newRow("no, not again") << false << 1 << true << false;
}

void TestServerViewConnect::fullDefaultChannel()
{
    QFETCH(bool, family);
    QFETCH(int, button);
    QFETCH(bool, tick);
    QFETCH(bool, joins);

    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("JoinDefault"), true);
    auto server = startServer([&](ServerConfig& c) {
        vmx::loopback::ChannelSpec full{50, 0, "Full"};
        full.order = bridgetest::kNamedChannel;
        c.channels.push_back(full);
        c.loginRules.fullChannels = {50};
        c.loginRules.fullFamily = family;
    });
    m_seams->prompts->clear();
    m_seams->prompts->answer(QStringLiteral("JoinDefault"), button, QString(), tick);
    ConnectInfo info = infoFor(QStringLiteral("127.0.0.1"), server->port());
    info.defaultChannel = QStringLiteral("Full");
    {
        ViewUnderTest v(info);
        QVERIFY(QTest::qWaitFor([&] { return m_seams->prompts->askedKeys().contains(QStringLiteral("JoinDefault")); },
                                kWaitMs));
        const auto question = m_seams->prompts->asked().last().request;
        QCOMPARE(question.title, QStringLiteral("Maximum reached"));
        QVERIFY(question.offerDoNotShowAgain);
        QVERIFY2(question.text.contains(family ? QStringLiteral("maximum amount of family clients")
                                               : QStringLiteral("maximum amount of clients</strong>")),
                 qPrintable(question.text));
        if (joins) {
            QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
            QCOMPARE(v.view->getCurrentChannelID(), uint64(1));
        } else {
            QTest::qWait(500);
            QVERIFY(v.statuses.indexOf(STATUS_CONNECTION_ESTABLISHED) < 0);
            QCOMPARE(v.view->getConnectStatus(), int(STATUS_DISCONNECTED));
        }
    }
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), QStringLiteral("JoinDefault"), true).toBool(),
             !tick);
    if (!tick) return;

    // Asked no more: the next full channel joins the default one at once.
    m_seams->prompts->clear();
    ViewUnderTest again(info);
    QVERIFY(again.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QCOMPARE(again.view->getCurrentChannelID(), uint64(1));
    QVERIFY(!m_seams->prompts->askedKeys().contains(QStringLiteral("JoinDefault")));
}

// ---- after the connection is established

void TestServerViewConnect::hostMessageModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("none") << 0 << false << QString() << false;
    QTest::newRow("chat") << 1 << true << QString() << false;
    QTest::newRow("dialog") << 2 << true << "hostMessage" << false;
    QTest::newRow("dialog and leave") << 3 << true << "hostMessage" << true;
}

void TestServerViewConnect::hostMessageModes()
{
    QFETCH(int, mode);
    QFETCH(bool, printed);
    QFETCH(QString, prompt);
    QFETCH(bool, leaves);
    auto server = startServer([mode](ServerConfig& c) {
        // A line feed and the editor's written line break (backslash, n),
        // and a link whose target the converter quotes.
        c.extraServerProperties = {{"virtualserver_hostmessage", "<title>Notice</title>Hello <b>[b]all[/b]\\nsecond\nthird "
                                                                 "[URL=https://example.org/a]rules[/URL] \"quoted\""},
                                   {"virtualserver_hostmessage_mode", std::to_string(mode)}};
    });
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QSignalSpy idle(v.view.get(), &ServerView::disconnectedSucessfully);
    QVERIFY(v.waitFor(STATUS_CONNECTED));
    if (leaves) {
        QVERIFY(v.waitFor(STATUS_DISCONNECTED));
        QVERIFY(idle.wait(kWaitMs));
        // The welcome line belongs to the rest of the set-up, which stops.
        QVERIFY(linesOfKind(*m_seams->chat, v.id(), TextMessageType_Welcome).isEmpty());
    } else {
        QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
        QVERIFY(!linesOfKind(*m_seams->chat, v.id(), TextMessageType_Welcome).isEmpty());
    }
    const QStringList host = linesOfKind(*m_seams->chat, v.id(), TextMessageType_HostMessage);
    QCOMPARE(!host.isEmpty(), printed);
    if (printed) {
        // Server text is escaped before its BBCode is converted.
        QVERIFY2(host.first().contains(QStringLiteral("&lt;b&gt;")), qPrintable(host.first()));
        QVERIFY(!host.first().contains(QStringLiteral("<b>[b]")));
        // Both breaks are breaks; nothing of the backslash is left.
        QVERIFY2(host.first().contains(QStringLiteral("<br />second<br />third")), qPrintable(host.first()));
        QVERIFY2(!host.first().contains(QLatin1Char('\\')), qPrintable(host.first()));
        // The server's quotes are escaped, the link's target stays whole.
        QVERIFY2(host.first().contains(QStringLiteral("&quot;quoted&quot;")), qPrintable(host.first()));
        QVERIFY2(host.first().contains(QStringLiteral("\"https://example.org/a\"")), qPrintable(host.first()));
    }
    const QStringList asked = m_seams->prompts->askedKeys();
    QCOMPARE(asked.contains(QStringLiteral("hostMessage")), !prompt.isEmpty());
    if (!prompt.isEmpty()) {
        const PromptTable::Asked a = m_seams->prompts->asked().at(asked.indexOf(prompt));
        QVERIFY(!a.blocking);
        QCOMPARE(a.request.title, QStringLiteral("Notice"));
        QVERIFY2(a.request.text.contains(QStringLiteral("<br />second<br />third")), qPrintable(a.request.text));
        // The message dialog, an error when the server sends the client away;
        // its links go through the link opener.
        QCOMPARE(int(a.request.kind), leaves ? int(SvPromptRequest::Error) : int(SvPromptRequest::Information));
        QCOMPARE(int(a.request.look), int(SvPromptRequest::MessageDialog));
        QVERIFY(a.request.openExternalLinks);
    }
}

void TestServerViewConnect::unreadOfflineMessageCounts()
{
    auto server = startServer();
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QSignalSpy unread(v.view.get(), &ServerView::unreadOfflineMessages);
    const anyID own = v.view->getClientID();
    auto setCount = [&](int n) {
        QVERIFY(server->sendCommand("notifyclientupdated clid=" + std::to_string(own) +
                                    " client_unread_messages=" + std::to_string(n)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                int value = -1;
                return vmxclient_getClientVariableAsInt(v.id(), own, client_unread_messages, &value) == 0 && value == n;
            },
            kWaitMs));
    };
    struct Step {
        int count;
        bool announced;
        bool signalled;
    };
    const QList<Step> steps{{3, true, true}, {2, false, true}, {2, false, false}, {5, true, true}, {0, false, false}};
    for (const Step& step : steps) {
        m_seams->notifications->clear();
        const int linesBefore = linesOfKind(*m_seams->chat, v.id(), TextMessageType_Connected).size();
        const int signalsBefore = unread.count();
        setCount(step.count);
        v.view->updateUnreadOfflineMessages(0);
        const QStringList lines = linesOfKind(*m_seams->chat, v.id(), TextMessageType_Connected).mid(linesBefore);
        QCOMPARE(m_seams->notifications->playedIds(v.id()).contains(NOTIFY_CHAT_RECEIVED_MESSAGE), step.announced);
        QCOMPARE(!lines.isEmpty() && lines.last().startsWith(QStringLiteral("You have ")), step.announced);
        QCOMPARE(unread.count() > signalsBefore, step.signalled);
        if (step.signalled) QCOMPARE(unread.last().at(0).toInt(), step.count);
        QCOMPARE(v.view->getUnreadOfflineMessages(), quint32(step.count));
    }
    // Right after establishing every count above 0 is told again.
    m_seams->notifications->clear();
    v.view->updateUnreadOfflineMessages(STATUS_CONNECTION_ESTABLISHED);
    QVERIFY(!m_seams->notifications->playedIds(v.id()).contains(NOTIFY_CHAT_RECEIVED_MESSAGE));
    setCount(4);
    v.view->updateUnreadOfflineMessages(STATUS_CONNECTION_ESTABLISHED);
    QVERIFY(m_seams->notifications->playedIds(v.id()).contains(NOTIFY_CHAT_RECEIVED_MESSAGE));
}

void TestServerViewConnect::outdatedServerWarningDoesNotBlock_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("warned");
    QTest::newRow("build 12472") << "3.0.0 [Build: 12472]" << true;
    QTest::newRow("build 12473") << "3.0.0 [Build: 12473]" << false;
    QTest::newRow("no build") << "3.0.0" << false;
}

void TestServerViewConnect::outdatedServerWarningDoesNotBlock()
{
    QFETCH(QString, version);
    QFETCH(bool, warned);
    auto server = startServer([&](ServerConfig& c) {
        c.serverVersion = version.toStdString();
        c.extraServerProperties = {{"virtualserver_welcomemessage", "<i>hi</i> [b]all[/b]"}};
    });
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QCOMPARE(v.statuses, (QList<int>{1, 2, 3, 4}));
    const QStringList asked = m_seams->prompts->askedKeys();
    QCOMPARE(asked.contains(QStringLiteral("outdatedServer")), warned);
    if (warned) {
        const PromptTable::Asked a = m_seams->prompts->asked().at(asked.indexOf(QStringLiteral("outdatedServer")));
        QVERIFY(!a.blocking);
        QCOMPARE(int(a.request.kind), int(SvPromptRequest::Warning));
    }
    // The welcome text is the server's: escaped, then its BBCode converted.
    const QStringList welcome = linesOfKind(*m_seams->chat, v.id(), TextMessageType_Welcome);
    QCOMPARE(welcome.size(), 1);
    QVERIFY2(welcome.first().contains(QStringLiteral("&lt;i&gt;hi&lt;/i&gt;")), qPrintable(welcome.first()));
    QVERIFY2(!welcome.first().contains(QStringLiteral("[b]")), qPrintable(welcome.first()));
}

// The "Server changed" question is not modal, so the tab may hold another
// connection, or none, when the user answers. The end of the connection it
// was asked for closes it; an answer given after that end neither drops the
// tab's next connection nor writes an empty identity into the bookmarks
// (which would turn the identity check off for them). The new identity was
// written into the bookmarks when the connection began: a connection that
// ends unanswered takes it back as No does, so that the next connection
// asks again; one answered Yes keeps it.
void TestServerViewConnect::serverChangedAnswerBelongsToItsConnection_data()
{
    QTest::addColumn<bool>("nextServer");
    QTest::addColumn<bool>("answeredYes");
    QTest::newRow("connection ended") << false << false;
    QTest::newRow("tab went on to the next server") << true << false;
    QTest::newRow("answered Yes, then ended") << false << true;
}

void TestServerViewConnect::serverChangedAnswerBelongsToItsConnection()
{
    QFETCH(bool, nextServer);
    QFETCH(bool, answeredYes);
    auto bookmarks = std::make_shared<RememberingBookmarks>();
    ServerViewSeams::current().bookmarks = bookmarks;
    auto first = startServer();
    auto second = startServer();
    ConnectInfo info = infoFor(QStringLiteral("127.0.0.1"), first->port());
    info.bookmarkUuid = QUuid::createUuid();
    ViewUnderTest v(info);
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    QTRY_VERIFY_WITH_TIMEOUT(serverChangedBox(*v.view) != nullptr, kWaitMs);
    const QPointer<QMessageBox> box = serverChangedBox(*v.view);
    // What the connection found at its start.
    QCOMPARE(bookmarks->written.size(), 1);
    const QString found = bookmarks->written.first();
    QVERIFY(!found.isEmpty() && found != QStringLiteral("remembered-uid"));
    if (answeredYes) clickButton(box.data(), 0);

    const int from = v.statuses.size();
    if (nextServer) {
        // The next server is no bookmark: it asks nothing of its own.
        v.view->onConnectToServer(infoFor(QStringLiteral("127.0.0.1"), second->port()), false);
        QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED, from));
    } else {
        v.view->onDisconnectRequest(false);
        QVERIFY(v.waitFor(STATUS_DISCONNECTED, from));
    }
    // Where the box is still open, the user's late No.
    if (!box.isNull() && box->isVisible()) clickNo(box.data());
    // Never an empty identity; the remembered one back once, at the end of
    // the unanswered connection (before the next one wrote its own).
    QVERIFY2(!bookmarks->written.contains(QString()), qPrintable(bookmarks->written.join(u'|')));
    QCOMPARE(bookmarks->written.count(QStringLiteral("remembered-uid")), answeredYes ? 0 : 1);
    QCOMPARE(bookmarks->written.first(), found);
    if (!answeredYes) QCOMPARE(bookmarks->written.at(1), QStringLiteral("remembered-uid"));
    QCOMPARE(bookmarks->written.size(), 1 + (answeredYes ? 0 : 1) + (nextServer ? 1 : 0));
    QVERIFY(!v.view->isDisconnectRequested());
    if (nextServer) QCOMPARE(v.view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
    // The box went with its connection.
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), kWaitMs);
}

// A mode switch made while a subscription request runs waits for that
// request's answer; when the connection ends first, the waiting switch goes
// with it: the mode stays as switched, and nothing is sent for it.
void TestServerViewConnect::waitingSubscribeSwitchEndsWithItsConnection()
{
    auto server = startServer();
    ViewUnderTest v(infoFor(QStringLiteral("127.0.0.1"), server->port()));
    QVERIFY(v.waitFor(STATUS_CONNECTION_ESTABLISHED));
    auto loungeSubscribed = [&] {
        int flag = 0;
        return vmxclient_getChannelVariableAsInt(v.id(), bridgetest::kNamedChannel, channel_flag_are_subscribed,
                                                 &flag) == 0 &&
               flag != 0;
    };
    QVERIFY(QTest::qWaitFor([&] { return loungeSubscribed() && v.view->subscribeOperation() == 0; }, kWaitMs));
    QCOMPARE(v.view->getSubscribeMode(), 0);
    auto sent = [&](const std::string& name) {
        const auto commands = server->commands(0);
        return std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.name == name; });
    };
    const auto subscribesBefore = sent("channelsubscribeall");
    // To "selected": the unsubscribe goes out; back to "all": that waits.
    v.view->toggleSubscribeMode();
    QCOMPARE(v.view->getSubscribeMode(), 1);
    QVERIFY(v.view->subscribeOperation() != 0);
    v.view->toggleSubscribeMode();
    QCOMPARE(v.view->getSubscribeMode(), 0);
    QVERIFY(v.view->isSubscribeSwitchWaiting());
    const int from = v.statuses.size();
    v.view->onDisconnectRequest(false);
    QVERIFY(v.waitFor(STATUS_DISCONNECTED, from));
    QVERIFY(!v.view->isSubscribeSwitchWaiting());
    QCOMPARE(v.view->getSubscribeMode(), 0);
    QCOMPARE(sent("channelsubscribeall"), subscribesBefore);
}

QTEST_MAIN(TestServerViewConnect)
#include "tst_serverview_connect.moc"
