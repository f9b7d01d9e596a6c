// The own client as a server view reads and sets it, end to end on the
// loopback server through the real library: the mute flags count only the
// value 1, the channel of any client comes from the tree, the away state
// taken over at connect is silent, the recorder's start and stop follow the
// server's recording flag (with their assertions), and the hotkey profile
// set before the last change is kept. Also the named stages of building a
// view, in their order.

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include "foundation/scopedtimer.h"
#include "foundation/uilog.h"
#include "librarylog.h"
#include "liveviewfixture.h"
#include "serverviewtreesupport.h"

using namespace liveview;

namespace {

struct Line {
    int level = 0;
    QString text;
    QString channel;
};

// Every line the interface writes through its own log while it lives.
class LogLines {
public:
    LogLines() {
        uilog::setObserverForTesting(
            [this](int level, const QString& text, const QString& channel) { lines.append({level, text, channel}); });
    }
    ~LogLines() { uilog::setObserverForTesting({}); }
    QList<Line> lines;
};


// The other tabs are away: a tab that connects takes the state over.
class AwayTabs : public SvServerTabs {
public:
    int commonAwayStatus() const override { return 1; }
    QString commonAwayMessage() const override { return QStringLiteral("back soon"); }
};

// The recorder as the view sees it: what is pending and what records, and
// the starts and stops the view asked for.
class RecorderNotes : public RecordingNotifications {
public:
    bool isRecording(uint64) const override { return recording; }
    bool isRecordingStartPending(uint64) const override { return startPending; }
    bool isRecordingStopPending(uint64) const override { return stopPending; }
    bool startRecording(uint64, QString*) override {
        ++starts;
        startPending = false;
        return true;
    }
    void stopRecording(uint64) override {
        ++stops;
        stopPending = false;
    }
    bool recording = false;
    bool startPending = false;
    bool stopPending = false;
    int starts = 0;
    int stops = 0;
};

int played(const RecordingNotifications& notes, uint64 handler, int id) {
    return static_cast<int>(notes.playedIds(handler).count(id));
}

}  // namespace

// Notes the 3D sound's re-placing of a client whose channel group changed.
class GroupChangeNotes : public RecordingNotifications {
public:
    explicit GroupChangeNotes(QStringList& order) : m_order(order) {}
    void onChannelGroupChanged(uint64, uint64, uint64, anyID) override { m_order << QStringLiteral("3d sound"); }

private:
    QStringList& m_order;
};

class TestServerViewOwnClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void assertionLinesNameTheirSourceFile_data();
    void assertionLinesNameTheirSourceFile();
    void stagesOfBuildingAView();
    void muteFlagsCountOnlyOne();
    void disconnectedTabAnswersWithoutErrorLines();
    void channelOfAClient();
    void queryViewPowersEndWithTheConnection();
    void awayTakenOverAtConnectIsSilent();
    void recordingFlagStartsAndStopsTheRecorder_data();
    void recordingFlagStartsAndStopsTheRecorder();
    void previousHotkeyProfileKept();
    void channelGroupChangeSignalsBeforeThe3DSound();
};

void TestServerViewOwnClient::initTestCase() {
    Process::get();
    QVERIFY(!Process::get().ownUid.isEmpty());
}

// With a clock that makes every stage slow, each stage logs its name once,
// in the order the view is built.
void TestServerViewOwnClient::stagesOfBuildingAView() {
    RecordingSeams seams;
    qint64 now = 0;
    ScopedTimer::setClockForTesting([&now] { return now += 1000; });
    LogLines log;
    auto* view = new ServerView(nullptr, nullptr, ConnectInfo());
    ScopedTimer::setClockForTesting({});
    QStringList stages;
    for (const Line& l : log.lines) {
        static const QRegularExpression stage(QStringLiteral("^\\*\\*\\* Time \\[(\\w+)\\]: \\d+$"));
        const QRegularExpressionMatch m = stage.match(l.text);
        if (m.hasMatch()) stages << m.captured(1);
    }
    delete view;
    const QStringList expected{"SPAWNSCHANDLER", "ERRORCALLBACKS",  "AVATARMANAGER", "PERMISSIONSMANAGER",
                               "REMOTEICONSMANAGER", "EVENTCONVERTER", "PLAYBACKPROFILE", "TREE",
                               "INFOFRAME",      "BUILD_GUI",       "SERVERVIEW_ACTIONS", "CHATTAB",
                               "FINAL"};
    QCOMPARE(stages, expected);
}

// Only 1 is muted: another value the library holds (2) is not.
void TestServerViewOwnClient::muteFlagsCountOnlyOne() {
    LiveView live;
    QVERIFY(live.connect());
    LibraryLog log;
    const uint64 h = live.handler();
    struct Case {
        int value;
        bool muted;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
        QCOMPARE(vmxclient_setClientSelfVariableAsInt(h, client_input_muted, c.value), 0u);
        QCOMPARE(vmxclient_setClientSelfVariableAsInt(h, client_output_muted, c.value), 0u);
        QVERIFY2(live.view->isInputMuted() == c.muted, qPrintable(QString::number(c.value)));
        QVERIFY2(live.view->isOutputMuted() == c.muted, qPrintable(QString::number(c.value)));
    }
    QVERIFY2(log.lines().filter(QStringLiteral("ERROR|")).isEmpty(), qPrintable(log.lines().join(u'\n')));
}

// The tab manager walks every tab, the disconnected ones too: they write no
// error. A disconnected tab keeps the mute and away flags set on it (muting
// or going away on all tabs reaches it too).
void TestServerViewOwnClient::disconnectedTabAnswersWithoutErrorLines() {
    RecordingSeams seams;
    auto* view = new ServerView(nullptr, nullptr, ConnectInfo());
    LibraryLog log;
    QCOMPARE(view->getAwayStatus(), 0);
    QVERIFY(!view->isInputMuted());
    QVERIFY(!view->isOutputMuted());
    view->setOutputMuted(true);
    QVERIFY(view->isOutputMuted());
    view->setInputMuted(true);
    QVERIFY(view->isInputMuted());
    // Away on all tabs reaches it as well, and it answers away.
    view->setAway(true, QStringLiteral("gone"));
    QCOMPARE(view->getAwayStatus(), 1);
    view->setAway(false, QString());
    QCOMPARE(view->getAwayStatus(), 0);
    QVERIFY2(log.lines().filter(QStringLiteral("ERROR|")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    delete view;
}

void TestServerViewOwnClient::channelOfAClient() {
    LiveView live;
    QVERIFY(live.connect());
    LibraryLog log;
    QCOMPARE(live.view->getCurrentChannelID(kFriend), kParent);
    QCOMPARE(live.view->getCurrentChannelID(kStranger), kOther);
    // 0 is the own client: its channel, without a lookup.
    QVERIFY(live.view->getCurrentChannelID() != 0);
    QCOMPARE(live.view->getCurrentChannelID(anyID{0}), live.view->getCurrentChannelID());
    // A client the tree does not hold.
    QCOMPARE(live.view->getCurrentChannelID(anyID{99}), uint64{0});
    const QString handler = QString::number(live.handler());
    QCOMPARE(log.lines().filter(QStringLiteral("getCurrentChannelID")),
             QStringList{QStringLiteral("WARNING|ClientUI|%1|ServerView::getCurrentChannelID() - Failed to get client item")
                             .arg(handler)});
}

// The away state taken over from the other tabs plays no sound; the next
// change the user makes does.
// While connected, a client's needed server-query view power read once
// still answers when a later read fails (the client has just left); once the
// connection ended nothing of it is left: the next connection may give that
// client id to someone else.
void TestServerViewOwnClient::queryViewPowersEndWithTheConnection() {
    LiveView live;
    QVERIFY(live.connect());
    QVERIFY(live.view->isServerQueryClientVisible(kFriend));
    live.view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getConnectStatus(), int(STATUS_DISCONNECTED), kLiveWaitMs);
    QVERIFY(!live.view->isServerQueryClientVisible(kFriend));
}

void TestServerViewOwnClient::awayTakenOverAtConnectIsSilent() {
    LiveView live;
    ServerViewSeams::current().serverTabs = std::make_shared<AwayTabs>();
    QVERIFY(live.connect());
    const uint64 h = live.handler();
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getAwayStatus(), 1, kLiveWaitMs);
    // The library's change events reach the view in order: the taken-over
    // one first, then the user's.
    live.view->setAway(false, QString());
    QTRY_COMPARE_WITH_TIMEOUT(played(*live.seams.notifications, h, STATUS_SET_PRESENT), 1, kLiveWaitMs);
    QCOMPARE(played(*live.seams.notifications, h, STATUS_SET_AWAY), 0);
    live.view->setAway(true, QStringLiteral("gone"));
    QTRY_COMPARE_WITH_TIMEOUT(played(*live.seams.notifications, h, STATUS_SET_AWAY), 1, kLiveWaitMs);
}

// The server's own recording flag turns a pending start or stop into the
// recorder's start or stop; a recorder already in the state asked for is
// an assertion, and the start or stop still happens.
void TestServerViewOwnClient::recordingFlagStartsAndStopsTheRecorder_data() {
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("assertion");
    QTest::newRow("start") << true << false << QString();
    QTest::newRow("start while recording")
        << true << true << QStringLiteral("!Recorder::getInstance()->isRecording(m_scHandlerID)");
    QTest::newRow("stop") << false << true << QString();
    QTest::newRow("stop while not recording")
        << false << false << QStringLiteral("Recorder::getInstance()->isRecording(m_scHandlerID)");
}

void TestServerViewOwnClient::recordingFlagStartsAndStopsTheRecorder() {
    QFETCH(bool, start);
    QFETCH(bool, recording);
    QFETCH(QString, assertion);
    LiveView live;
    auto notes = std::make_shared<RecorderNotes>();
    ServerViewSeams::current().notifications = notes;
    QVERIFY(live.connect());
    const anyID own = live.ownId();
    if (!start) {
        // The flag must be set before it can go.
        QVERIFY(live.server->sendCommand("notifyclientupdated clid=" + std::to_string(own) + " client_is_recording=1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int flag = 0;
                return vmxclient_getClientVariableAsInt(live.handler(), own, client_is_recording, &flag) == 0 &&
                       flag == 1;
            }(),
            kLiveWaitMs);
    }
    notes->recording = recording;
    notes->startPending = start;
    notes->stopPending = !start;
    LogLines log;
    QVERIFY(live.server->sendCommand("notifyclientupdated clid=" + std::to_string(own) +
                                     (start ? " client_is_recording=1" : " client_is_recording=0")));
    QTRY_COMPARE_WITH_TIMEOUT(notes->starts + notes->stops, 1, kLiveWaitMs);
    QCOMPARE(notes->starts, start ? 1 : 0);
    QStringList assertions;
    for (const Line& l : log.lines)
        if (l.text.startsWith(QLatin1String("Assertion "))) assertions << l.text;
    if (assertion.isEmpty()) {
        QVERIFY2(assertions.isEmpty(), qPrintable(assertions.join(u'|')));
    } else {
        QCOMPARE(assertions.size(), 1);
        QVERIFY2(uilog::isAssertionLineOf(assertions.first(), assertion), qPrintable(assertions.first()));
    }
}

// A broken invariant is told in the one assertion form: the expression
// alone in the quotes, the source file after "failed at".
void TestServerViewOwnClient::assertionLinesNameTheirSourceFile_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("file");
    QTest::newRow("family of no channel") << "subscribe" << "channel && channel->getType() == Channel"
                                          << "client/clientui/UI_qt/serverview/serverview_subscriptions";
    QTest::newRow("password data not a path") << "password" << "path.canConvert<QString>()"
                                              << "client/clientui/UI_qt/serverview/serverview_files";
}

void TestServerViewOwnClient::assertionLinesNameTheirSourceFile() {
    QFETCH(QString, call);
    QFETCH(QString, expression);
    QFETCH(QString, file);
    RecordingSeams seams;
    auto* view = new ServerView(nullptr, nullptr, ConnectInfo());
    LogLines log;
    if (call == QLatin1String("subscribe"))
        view->subscribeToSubchannels(nullptr, true);
    else
        view->requestFileListPasswordEntered(QStringLiteral("pw"), 5, QVariant::fromValue(QSize(1, 2)));
    QStringList assertions;
    for (const Line& l : log.lines)
        if (l.text.startsWith(QLatin1String("Assertion "))) assertions << l.text;
    QCOMPARE(assertions.size(), 1);
    QVERIFY2(uilog::isAssertionLineOf(assertions.first(), expression, file), qPrintable(assertions.first()));
    delete view;
}

void TestServerViewOwnClient::previousHotkeyProfileKept() {
    RecordingSeams seams;
    ServerViewSeams::current().soundSetup = std::make_shared<RecordingSoundSetup>();
    auto* view = new ServerView(nullptr, nullptr, ConnectInfo());
    view->setHotkeyProfile(QStringLiteral("Talk"));
    view->setHotkeyProfile(QStringLiteral("Default"));
    QCOMPARE(view->getHotkeyProfileName(), QStringLiteral("Default"));
    QCOMPARE(view->previousHotkeyProfile(), QStringLiteral("Talk"));
    // A name that is no profile changes nothing.
    view->setHotkeyProfile(QStringLiteral("Nope"));
    QCOMPARE(view->getHotkeyProfileName(), QStringLiteral("Default"));
    QCOMPARE(view->previousHotkeyProfile(), QStringLiteral("Talk"));
    delete view;
}

// A channel group change of a client out of view plays and prints nothing,
// but its signal goes out and then the 3D sound places the client anew.
void TestServerViewOwnClient::channelGroupChangeSignalsBeforeThe3DSound() {
    RecordingSeams seams;
    QStringList order;
    auto notes = std::make_shared<GroupChangeNotes>(order);
    ServerViewSeams::current().notifications = notes;
    auto* view = new ServerView(nullptr, nullptr, ConnectInfo());
    connect(view, &ServerView::channelGroupChanged, view, [&order] { order << QStringLiteral("signal"); });
    view->onClientChannelGroupChanged(8, 1, 77, QStringLiteral("Gone"), QStringLiteral("uidGone"), 0, QString(),
                                      QString());
    delete view;
    QCOMPARE(order, (QStringList{QStringLiteral("signal"), QStringLiteral("3d sound")}));
    QVERIFY(notes->played().isEmpty());
}

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    TestServerViewOwnClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverviewownclient.moc"
