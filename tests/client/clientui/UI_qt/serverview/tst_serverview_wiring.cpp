// A connected server view receiving its connection's events through the
// bridge's C callbacks: all 93 in one burst from a library-like thread, in
// order, the pass-through ones re-emitted unchanged; and the view's timers
// driven by the events that start and stop them.

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "bridgetestserver.h"
#include "evtconverter.h"
#include "jumppad.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "serverview.h"
#include "serverviewsupport.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Each wait ends as soon as its condition holds, so the full 60 seconds pass only when one fails.
// mutedWarningFollowsTheTalkStatus waits four times, counting the wait in connect, so it can last
// about 240 seconds at worst.
constexpr int kWaitMs = 60000;

// Counts the queued slot calls a view receives.
class MetaCallCounter : public QObject {
public:
    // Grows when an event is delivered, not when it is posted, so its value at any moment tells
    // how many queued calls have been handed to the view so far.
    std::atomic<int> calls{0};
    // Returning false passes the event on to the view; true would swallow the slot call and the
    // view would never act on it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt delivers a queued signal and a queued invokeMethod alike, as one MetaCall event on
        // the receiver, so both raise the count.
        if (event->type() == QEvent::MetaCall) ++calls;
        return false;
    }
};

// Every event of the library's three tables once, in the bridge's order.
void burst(const EvtConverter::CallbackTables& t, uint64 h, anyID other)
{
    // 33 calls go through the events table, 59 through extra and one through privateChannel, which
    // makes 93. A call added or dropped here must agree with VMX_JUMPPAD_SIGNAL_COUNT, or the
    // count in burstOfAll93InOrder no longer matches.
    const auto& e = t.events;
    const auto& x = t.extra;
    // One of the two channels init gives the server, and the one the other client sits in. The id
    // 9999 used below belongs to neither.
    const uint64 ch = bridgetest::kNamedChannel;
    e.onConnectStatusChangeEvent(h, STATUS_CONNECTION_ESTABLISHED, 0);
    e.onServerProtocolVersionEvent(h, 5);
    e.onNewChannelEvent(h, ch, 0);
    e.onNewChannelCreatedEvent(h, ch, 0, other, "Other", "uid7");
    // The deletion names 9999 and not ch, because many of the later calls still refer to ch.
    e.onDelChannelEvent(h, 9999, other, "Other", "uid7");
    e.onChannelMoveEvent(h, 9999, 0, other, "Other", "uid7");
    e.onUpdateChannelEvent(h, ch);
    e.onUpdateChannelEditedEvent(h, ch, other, "Other", "uid7");
    e.onUpdateClientEvent(h, other, other, "Other", "uid7");
    // Old and new channel are both ch here and in the move, kick and ban calls below, so none of
    // them reports the client in a different channel.
    e.onClientMoveEvent(h, other, ch, ch, RETAIN_VISIBILITY, "");
    e.onClientMoveSubscriptionEvent(h, other, ch, ch, RETAIN_VISIBILITY);
    e.onClientMoveTimeoutEvent(h, other, ch, ch, RETAIN_VISIBILITY, "t");
    e.onClientMoveMovedEvent(h, other, ch, ch, RETAIN_VISIBILITY, other, "Other", "uid7", "m");
    e.onClientKickFromChannelEvent(h, other, ch, ch, RETAIN_VISIBILITY, other, "Other", "uid7", "k");
    e.onClientKickFromServerEvent(h, other, ch, ch, RETAIN_VISIBILITY, other, "Other", "uid7", "k");
    e.onClientIDsEvent(h, "uid7", other, "Other");
    e.onClientIDsFinishedEvent(h);
    e.onServerEditedEvent(h, other, "Other", "uid7");
    e.onServerUpdatedEvent(h);
    e.onServerErrorEvent(h, "command not found", 0x0100, "", "");
    // Only the notice is made up: the loopback server keeps running, more events follow, and the
    // test expects the view to be still connected at the end.
    e.onServerStopEvent(h, "");
    e.onTextMessageEvent(h, TextMessageTarget_CHANNEL, 0, other, "Other", "uid7", "hello");
    e.onTalkStatusChangeEvent(h, 0, 0, other);
    e.onIgnoredWhisperEvent(h, other);
    e.onConnectionInfoEvent(h, other);
    e.onServerConnectionInfoEvent(h);
    e.onChannelSubscribeEvent(h, ch);
    e.onChannelSubscribeFinishedEvent(h);
    e.onChannelUnsubscribeEvent(h, 9999);
    e.onChannelUnsubscribeFinishedEvent(h);
    e.onChannelDescriptionUpdateEvent(h, 9999);
    e.onChannelPasswordChangedEvent(h, 9999);
    e.onPlaybackShutdownCompleteEvent(h);
    x.onClientBanFromServerEvent(h, other, ch, ch, RETAIN_VISIBILITY, other, "Other", "uid7", 0, "b");
    x.onClientPokeEvent(h, other, "Other", "uid7", "poke");
    x.onClientSelfVariableUpdateEvent(h, 1, "a", "a");
    x.onFileListEvent(h, ch, "/", "f", 1, 2, 1, 0, "");
    x.onFileListFinishedEvent(h, ch, "/");
    x.onFileInfoEvent(h, ch, "/f", 1, 2);
    x.onServerGroupListEvent(h, 1, "g", 1, 0, 1, 0, 0, 0, 0, 0);
    x.onServerGroupListFinishedEvent(h);
    x.onServerGroupByClientIDEvent(h, "g", 1, 1);
    x.onServerGroupPermListEvent(h, 1, 1, 1, 0, 0);
    x.onServerGroupPermListFinishedEvent(h, 1);
    x.onServerGroupClientListEvent(h, 1, 1, "n", "u");
    x.onChannelGroupListEvent(h, 1, "g", 1, 0, 1, 0, 0, 0, 0, 0);
    x.onChannelGroupListFinishedEvent(h);
    // The first of the eight events whose re-emission is checked. With ch being 2 it must come out
    // as "channelGroupClientList 2 11 12".
    x.onChannelGroupClientListEvent(h, ch, 11, 12);
    x.onChannelGroupClientListFinishedEvent(h);
    x.onChannelGroupPermListEvent(h, 1, 1, 1, 0, 0);
    x.onChannelGroupPermListFinishedEvent(h, 1);
    x.onChannelPermListEvent(h, ch, 1, 1, 0, 0);
    x.onChannelPermListFinishedEvent(h, ch);
    x.onClientPermListEvent(h, 1, 1, 1, 0, 0);
    x.onClientPermListFinishedEvent(h, 1);
    x.onChannelClientPermListEvent(h, ch, 1, 1, 1, 0, 0);
    x.onChannelClientPermListFinishedEvent(h, ch, 1);
    x.onClientChannelGroupChangedEvent(h, 1, ch, other, other, "Other", "uid7");
    x.onServerPermissionErrorEvent(h, "command not found", 0x0100, "", 1);
    x.onPermissionListGroupEndIDEvent(h, 1);
    x.onPermissionListEvent(h, 1, "p", "d");
    x.onPermissionListFinishedEvent(h);
    x.onPermissionOverviewEvent(h, 1, ch, 0, 1, 0, 1, 1, 0, 0, "");
    x.onPermissionOverviewFinishedEvent(h);
    x.onServerGroupClientAddedEvent(h, other, "Other", "uid7", 1, other, "Other", "uid7");
    x.onServerGroupClientDeletedEvent(h, other, "Other", "uid7", 1, other, "Other", "uid7");
    x.onClientNeededPermissionsEvent(h, 1, 1);
    x.onClientNeededPermissionsFinishedEvent(h);
    x.onClientChatClosedEvent(h, other, "uid7");
    x.onClientChatComposingEvent(h, other, "uid7");
    x.onServerLogEvent(h, "log");
    x.onServerLogFinishedEvent(h, 1, 2);
    x.onMessageListEvent(h, 1, "uid7", "s", 1, 0);
    x.onMessageGetEvent(h, 1, "uid7", "s", "m", 1);
    x.onClientDBIDfromUIDEvent(h, "uid7", 1);
    x.onClientNamefromUIDEvent(h, "uid7", 1, "Other");
    x.onClientNamefromDBIDEvent(h, "uid7", 1, "Other");
    x.onClientUIDfromClientIDEvent(h, other, "uid7", "Other");
    x.onComplainListEvent(h, 1, "a", 2, "b", "r", 3);
    x.onBanListEvent(h, 1, "ip", "n", "u", 1, 2, "i", 3, "iu", "r", 4, "l");
    x.onClientServerQueryLoginPasswordEvent(h, "pw");
    x.onPluginCommandEvent(h, "nobody", "cmd");
    x.onPrivilegeKeyAddEvent(h, "key+1");
    // The bytes c3 a4 are the UTF-8 form of U+00E4. The expected line holds that one character, so
    // decoding the text as anything but UTF-8 fails the comparison.
    x.onPrivilegeKeyListEvent(h, "key+2", 1, 2, 3, 4, "desc \xc3\xa4");
    x.onPrivilegeKeyListFinishedEvent(h);
    // The test records only the id 21, the two names and the address. The values 1, 2, 3 and "d"
    // are passed along but not compared.
    x.onClientDatabaseListEvent(h, 21, "u21", "n21", 1, 2, 3, "d", "1.2.3.4");
    x.onClientDatabaseListFinishedEvent(h);
    x.onClientFindDBEvent(h, 22, "u22", "n22", 5, 6, "5.6.7.8");
    x.onClientFindDBFinishedEvent(h);
    x.onIncomingClientQueryEvent(h, "query");
    x.onClientDebugPacketEvent(h, 1, "packet");
    x.onServerTemporaryPasswordListEvent(h, "n", "u", "d", "p", 1, 2, ch, "cp");
    t.privateChannel.onPrivateChannelCreatedEvent(h, ch, "tmp", other, "Other", "uid7");
}

}  // namespace

// The bridge and the configuration folder serve the whole run, while init and cleanup give each
// test its own server and seams. Views are locals of the test functions, so they are destroyed
// before cleanup stops the server, also when a check fails and returns early.
class TestServerViewWiring : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls these four by their names, the first two once around the run and the other two
    // around each test; the remaining private slots are the tests.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void burstOfAll93InOrder();
    void everySignalReachesTheViewOnce();
    void lateEventsOfAClosedViewReachNothing();
    void mutedWarningFollowsTheTalkStatus();
    void privateChatCheckRunsFromConstruction();

private:
    // Hides QObject::connect inside this class, which is why the tests write the signal
    // connections with the QObject:: prefix.
    bool connect(std::unique_ptr<ServerView>& view);
    // Removed with the test object, so the configuration folder inside it outlasts every test.
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingSeams> m_seams;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
};

void TestServerViewWiring::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config"))));
    // Set before the settings database and the bridge are first used here, so whatever they read
    // from it names the temporary folder and not a user's own configuration.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    bridgetest::createBridge(m_dir.path());
}

void TestServerViewWiring::cleanupTestCase() { EvtConverter::destroy(); }

void TestServerViewWiring::init()
{
    m_seams = std::make_unique<RecordingSeams>();
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    vmx::loopback::ChannelSpec def;
    def.cid = 1;
    def.name = "Default Channel";
    def.isDefault = true;
    vmx::loopback::ChannelSpec named;
    // Must stay the id that burst uses for ch, and the one the other client is placed in below.
    named.cid = bridgetest::kNamedChannel;
    named.name = "Lounge";
    named.order = 1;
    config.channels = {def, named};
    // The same client id and nickname that burst passes, so its events speak of a client the
    // server really has in that channel.
    config.otherClients = {{bridgetest::kFakeClient, bridgetest::kNamedChannel, "Other"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
}

void TestServerViewWiring::cleanup()
{
    m_server->stop();
    m_server.reset();
    m_seams.reset();
}

// Building the view with a filled ConnectInfo is enough to start connecting; no further call is
// made. The caller's pointer is set before the wait, so it owns the view even when this returns
// false on a timeout.
bool TestServerViewWiring::connect(std::unique_ptr<ServerView>& view)
{
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Wiring Tester");
    info.soundPack = QStringLiteral("default");
    view = std::make_unique<ServerView>(nullptr, nullptr, info);
    // qWaitFor runs the event loop between its checks. Blocking this thread instead would keep the
    // library's queued events from reaching the view, and the status would never change.
    return QTest::qWaitFor([&] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, kWaitMs);
}

void TestServerViewWiring::burstOfAll93InOrder()
{
    std::unique_ptr<ServerView> view;
    QVERIFY(connect(view));
    // Lets the calls that still follow the login drain before the counter is installed; one
    // arriving later would be counted along with the burst.
    QTest::qWait(500);

    // One list for all eight signals, so the comparison covers their order among each other and
    // not only their arguments.
    QStringList passed;
    QObject::connect(view.get(), &ServerView::channelGroupClientList, view.get(),
                     [&](uint64 c, uint64 d, uint64 g) { passed << QStringLiteral("channelGroupClientList %1 %2 %3").arg(c).arg(d).arg(g); });
    QObject::connect(view.get(), &ServerView::tokenAdd, view.get(), [&](const QString& k) { passed << "tokenAdd " + k; });
    QObject::connect(view.get(), &ServerView::tokenList, view.get(),
                     [&](const QString& k, int type, uint64 a, uint64 b, uint64 c, const QString& d) {
                         passed << QStringLiteral("tokenList %1 %2 %3 %4 %5 %6").arg(k).arg(type).arg(a).arg(b).arg(c).arg(d);
                     });
    QObject::connect(view.get(), &ServerView::tokenListFinished, view.get(), [&] { passed << "tokenListFinished"; });
    QObject::connect(view.get(), &ServerView::clientDatabaseList, view.get(),
                     [&](uint64 id, const QString& uid, const QString& nick, uint64, uint64, uint64, const QString&,
                         const QString& ip) { passed << QStringLiteral("clientDatabaseList %1 %2 %3 %4").arg(id).arg(uid, nick, ip); });
    QObject::connect(view.get(), &ServerView::clientDatabaseListFinished, view.get(),
                     [&] { passed << "clientDatabaseListFinished"; });
    QObject::connect(view.get(), &ServerView::clientFindDB, view.get(),
                     [&](uint64 id, const QString& uid, const QString& nick, uint64, uint64, const QString& ip) {
                         passed << QStringLiteral("clientFindDB %1 %2 %3 %4").arg(id).arg(uid, nick, ip);
                     });
    QObject::connect(view.get(), &ServerView::clientFindDBFinished, view.get(), [&] { passed << "clientFindDBFinished"; });

    MetaCallCounter counter;
    view->installEventFilter(&counter);
    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    const uint64 h = view->getServerConnectionHandlerID();
    // Events come from the library's threads, all before the UI runs any.
    std::thread library([&] { burst(tables, h, bridgetest::kFakeClient); });
    // Blocks the thread the view lives in, so no queued call can run until all 93 are posted. It
    // also makes sure the sentinel below is posted after the last of them.
    library.join();
    bool sentinel = false;
    // Qt delivers events of equal priority to one object in the order they were posted, so once
    // this has run, every call of the burst has run before it.
    QMetaObject::invokeMethod(view.get(), [&] { sentinel = true; }, Qt::QueuedConnection);
    int atSentinel = -1;
    QObject::connect(view.get(), &QObject::destroyed, view.get(), [] {});
    QVERIFY(QTest::qWaitFor([&] {
        // Taken once, at the first check that finds the sentinel done; the value of -1 means not
        // taken yet.
        if (sentinel && atSentinel < 0) atSentinel = counter.calls.load();
        return sentinel;
    }, kWaitMs));
    view->removeEventFilter(&counter);
    // 93 slot calls, then the sentinel itself.
    QCOMPARE(atSentinel, VMX_JUMPPAD_SIGNAL_COUNT + 1);
    // Eight lines for 93 events, because only these eight signals are recorded. They stand in the
    // order burst makes the calls.
    const QStringList expected{
        "channelGroupClientList 2 11 12",
        "tokenAdd key+1",
        QStringLiteral("tokenList key+2 1 2 3 4 desc \u00e4"),
        "tokenListFinished",
        "clientDatabaseList 21 u21 n21 1.2.3.4",
        "clientDatabaseListFinished",
        "clientFindDB 22 u22 n22 5.6.7.8",
        "clientFindDBFinished",
    };
    QCOMPARE(passed, expected);
    QCOMPARE(view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
}

void TestServerViewWiring::everySignalReachesTheViewOnce()
{
    std::unique_ptr<ServerView> view;
    QVERIFY(connect(view));
    // The pad is looked up by connection id and can be null, as it is after a view is closed; the
    // check below ends the test before the disconnects would use it.
    JumpPad* pad = EvtConverter::getJumpPad(view->getServerConnectionHandlerID());
    QVERIFY(pad != nullptr);
    // Each connection exists exactly once: the first disconnect finds it,
    // a second finds nothing.
    QStringList missing;
    QStringList twice;
    int wired = 0;
// VMX_JUMPPAD_SIGNALS expands this once per row of its table. Only Name is used: it is pasted into
// the signal and the slot, which must therefore share the name on##Name, and it becomes the text
// reported on failure.
#define VMX_TEST_DISCONNECT(index, Name, table, slot, work, params)                                  \
    if (!QObject::disconnect(pad, &JumpPad::on##Name, view.get(), &ServerView::on##Name)) missing << #Name; \
    if (QObject::disconnect(pad, &JumpPad::on##Name, view.get(), &ServerView::on##Name)) twice << #Name;    \
    ++wired;
    VMX_JUMPPAD_SIGNALS(VMX_TEST_DISCONNECT)
#undef VMX_TEST_DISCONNECT
    QCOMPARE(wired, VMX_JUMPPAD_SIGNAL_COUNT);
    QCOMPARE(missing, QStringList());
    QCOMPARE(twice, QStringList());
}

void TestServerViewWiring::lateEventsOfAClosedViewReachNothing()
{
    std::unique_ptr<ServerView> view;
    QVERIFY(connect(view));
    const uint64 h = view->getServerConnectionHandlerID();
    QSignalSpy tokens(view.get(), &ServerView::tokenAdd);
    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    // Called on the view's own thread, yet only posted: the slot has not run when the view is
    // destroyed on the next line, and Qt discards events still posted to an object that is
    // destroyed.
    tables.extra.onPrivilegeKeyAddEvent(h, "queued before the close");
    view.reset();
    // Closing the view also takes its pad away, so the next callback carries a connection id that
    // leads to no receiver.
    QVERIFY(EvtConverter::getJumpPad(h) == nullptr);
    tables.extra.onPrivilegeKeyAddEvent(h, "after the close");
    // Runs the event loop, so that anything still posted by either callback would be delivered
    // within the test.
    QTest::qWait(200);
}

void TestServerViewWiring::mutedWarningFollowsTheTalkStatus()
{
    std::unique_ptr<ServerView> view;
    QVERIFY(connect(view));
    const uint64 h = view->getServerConnectionHandlerID();
    const anyID own = view->getClientID();
    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    // An id of 0 stands for a timer that is not running; a started Qt timer has a different id.
    QCOMPARE(view->mutedWarningTimerId(), 0);
    // Drops what the login played, so the warnings found below come from the talk events.
    m_seams->notifications->clear();
    // Talking with a muted microphone starts the warning.
    tables.events.onTalkStatusChangeEvent(h, 2, 0, own);
    QVERIFY(QTest::qWaitFor([&] { return view->mutedWarningTimerId() != 0; }, kWaitMs));
    QVERIFY(QTest::qWaitFor(
        [&] { return m_seams->notifications->playedIds(h).contains(NOTIFY_SPECIAL_TALKING_WHILE_MUTED); }, kWaitMs));
    // Another client's talking does not stop it: its events reach the view
    // before the next tick, and that tick still warns.
    tables.events.onTalkStatusChangeEvent(h, 1, 0, bridgetest::kFakeClient);
    tables.events.onTalkStatusChangeEvent(h, 0, 0, bridgetest::kFakeClient);
    // Emitted on this thread, so both are posted already.
    QCoreApplication::sendPostedEvents();
    // No event loop runs between this count and the comparison, so the view's real timer cannot
    // add a warning and the one more must come from the tick sent by hand.
    const qsizetype warned = m_seams->notifications->playedIds(h).count(NOTIFY_SPECIAL_TALKING_WHILE_MUTED);
    // Carries the id of the view's running timer, so the view handles it like a real tick, but at
    // once and inside sendEvent.
    QTimerEvent tick(view->mutedWarningTimerId());
    QCoreApplication::sendEvent(view.get(), &tick);
    QVERIFY(view->mutedWarningTimerId() != 0);
    QCOMPARE(m_seams->notifications->playedIds(h).count(NOTIFY_SPECIAL_TALKING_WHILE_MUTED), warned + 1);
    // The own client stopping ends it at the next tick.
    tables.events.onTalkStatusChangeEvent(h, 0, 0, own);
    // The stop is not immediate: the event loop has to deliver the talk event and then a real tick
    // before the id returns to 0.
    QVERIFY(QTest::qWaitFor([&] { return view->mutedWarningTimerId() == 0; }, kWaitMs));
}

void TestServerViewWiring::privateChatCheckRunsFromConstruction()
{
    // An empty ConnectInfo starts no connection, so the timer checked next depends on construction
    // alone.
    ServerView idle(nullptr, nullptr, ConnectInfo());
    QVERIFY(idle.privateChatLookupTimerId() != 0);
    QCOMPARE(idle.mutedWarningTimerId(), 0);
    QCOMPARE(idle.pushToTalkReleaseTimerId(), 0);
    // A tick while not connected does nothing; a foreign timer id goes on
    // to the base class.
    QTimerEvent tick(idle.privateChatLookupTimerId());
    QCoreApplication::sendEvent(&idle, &tick);
    // The other two timers are 0 here, so an id 1000 above the lookup timer's matches none of the
    // three.
    QTimerEvent foreign(idle.privateChatLookupTimerId() + 1000);
    QCoreApplication::sendEvent(&idle, &foreign);
    QCOMPARE(idle.getConnectStatus(), int(STATUS_DISCONNECTED));
    QVERIFY(m_seams->chat->linesOf(idle.getServerConnectionHandlerID()).isEmpty());
}

// Supplies main with an application object. The moc include after it is needed because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestServerViewWiring)
#include "tst_serverview_wiring.moc"
