// The server and client connection-info windows on a live connection: the
// figures the server sent, the own client's counters, another client's
// withheld values, freezing and closing, and the month's quota.

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <limits>

#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "connectioninfodialog.h"
#include "foundation/clienthelpers.h"
#include "infoframeservices.h"
#include "richtextservices.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverconnectioninfodialog.h"
#include "serverwindowsfixture.h"

using serverwindows::Fixture;
using serverwindows::textOf;

namespace {

// The avatar service of the connection: the file it has for a client (none
// until the test puts one there) and its announcement that a file arrived.
class AvatarSource : public QObject {
    Q_OBJECT
signals:
    // Emitted by the test itself, to choose the moment at which the file counts as arrived.
    void avatarAvailable(uint64 scHandlerID, uint64 clientID, short type);
};

// Answers the avatar questions itself and leaves the others to the services it was built around,
// so the rest of the program keeps working while it is installed.
class AvatarFiles : public ForwardingInfoFrameServices {
public:
    using ForwardingInfoFrameServices::ForwardingInfoFrameServices;
    QString path;
    QString ignoring;
    // Each hash the window asks for, kept so a test can tell that it asked even when there was no
    // file to give.
    QStringList askedHashes;
    QString avatarPath(uint64, anyID, const QString& hash) override {
        askedHashes << hash;
        // The same answer for every client and hash; a test changes `path` to make the file
        // appear.
        return path;
    }
    bool contact(const QString& uid, InfoContact* entry) const override {
        if (uid != ignoring) return false;
        // Only this field is filled in; the rest of the entry stays as the caller passed it.
        entry->ignoreAvatar = true;
        return true;
    }
};

class AvatarManagerOf : public ForwardingRichTextServices {
public:
    using ForwardingRichTextServices::ForwardingRichTextServices;
    AvatarSource source;
    // The method is const, which makes `source` const here, but callers need a mutable object to
    // connect to. The pointer is still owned by this double, so the double must outlive the
    // windows that connect to it.
    QObject* avatarManager(uint64) const override { return const_cast<AvatarSource*>(&source); }
};

}  // namespace

class TestConnectionInfoWindows : public QObject {
    Q_OBJECT

private slots:
    // Touches the shared process object before the first case, so that its set-up does not fall
    // into a case's own waiting times.
    void initTestCase() { liveview::Process::get(); }

    void serverWindowShowsTheServersFiguresAndRaisesOnSecondRequest();
    void serverWindowRefusedByTheServerCloses();
    void serverWindowCannotAskWhileDisconnectedStaysHiddenAndGreyed();
    void serverWindowClosesOnConnectionLoss();

    void otherClientOmittedValues_data();
    void otherClientOmittedValues();
    void otherClientAddressShownAsSent_data();
    void otherClientAddressShownAsSent();
    void otherClientLeavingFreezesAndUnknownClientFreezesSilently();
    void ownClientCountersLieBetweenReadsAndLossCloses();
    void ownClientWindowFillsEveryPageWithoutLogComplaints();
    void ownClientQuota_data();
    void ownClientQuota();
    void copyClientAddress_data();
    void copyClientAddress();
    void avatarShownWhenItArrivesScaledAndIgnoredByContact();
};

void TestConnectionInfoWindows::serverWindowShowsTheServersFiguresAndRaisesOnSecondRequest()
{
    Fixture f;
    // The ampersand must reach the label as it is, neither doubled nor dropped.
    f.config.serverName = "A&B Server";
    // The figures sit on the edges of the formatting: 3725 s is 1 h 2 min 5 s, a loss of 0.0123 is
    // 1.23 %, packets count in thousands (1500 is 1.50 k) and bytes in 1024s (2048 is 2.00 KiB).
    // 1023 stays in bytes while 1024 becomes 1.00 KiB, and 1048576 still shows as 1024.00 KiB.
    f.config.serverConnectionInfo = {{"connection_ping", "48"},
                                     {"connection_packetloss_total", "0.0123"},
                                     {"connection_connected_time", "3725"},
                                     {"connection_packets_sent_total", "1500"},
                                     {"connection_bytes_sent_total", "2048"},
                                     {"connection_packets_received_total", "999"},
                                     {"connection_bytes_received_total", "1048576"},
                                     {"connection_bandwidth_sent_last_second_total", "1023"},
                                     {"connection_bandwidth_sent_last_minute_total", "1024"},
                                     {"connection_bandwidth_received_last_second_total", "10"},
                                     {"connection_bandwidth_received_last_minute_total", "20"},
                                     {"connection_filetransfer_bandwidth_sent", "30"},
                                     {"connection_filetransfer_bandwidth_received", "40"},
                                     {"connection_filetransfer_bytes_received_total", "5000"},
                                     {"connection_filetransfer_bytes_sent_total", "6000"}};
    QVERIFY(f.connect());
    f.windows().showServerConnectionInfo(f.handler());
    // A QPointer becomes null when the dialog is deleted, which is how the cases here notice that
    // a window has closed.
    QPointer<ServerConnectionInfoDialog> window = ServerConnectionInfoDialog::instance(f.handler());
    QVERIFY(window);
    // The pointer is tested inside the wait too, because the window may delete itself while events
    // are being handled.
    QVERIFY(QTest::qWaitFor([&] { return window && window->isVisible(); }, 20000));
    const auto request = f.waitCommand("serverrequestconnectioninfo");
    QVERIFY(request && request->has("return_code"));

    const QList<QPair<const char*, QString>> expected = {
        {"nameLabel", QStringLiteral("A&B Server")},
        {"platformLabel", QStringLiteral("Linux")},
        {"licenseLabel", QStringLiteral("Unknown")},
        {"uptimeLabel", QStringLiteral("1 hour(s) 2 minute(s) 5 second(s)")},
        {"pingLabel", QStringLiteral("48 ms")},
        {"packetlossLabel", QStringLiteral("1.23 %")},
        {"packetsSentTotalLabel", QStringLiteral("1.50 k")},
        {"bytesSentTotalLabel", QStringLiteral("2.00 KiB")},
        {"packetsReceivedTotalLabel", QStringLiteral("999")},
        {"bytesReceivedTotalLabel", QStringLiteral("1024.00 KiB")},
        {"bandwidthSentLastSecLabel", QStringLiteral("1023 Bytes/s")},
        {"bandwidthSentLastMinLabel", QStringLiteral("1.00 KiB/s")},
        {"bandwidthReceivedLastSecLabel", QStringLiteral("10 Bytes/s")},
        {"bandwidthReceivedLastMinLabel", QStringLiteral("20 Bytes/s")},
        {"filetransferBandwidthSent", QStringLiteral("30 Bytes/s")},
        {"filetransferBandwidthReceived", QStringLiteral("40 Bytes/s")},
        {"filetransferBytesReceived", QStringLiteral("4.88 KiB")},
        {"filetransferBytesSent", QStringLiteral("5.86 KiB")},
        {"ipLabel", QStringLiteral("127.0.0.1:%1").arg(f.server->port())},
    };
    // textOf gives "<no label ...>" for a name it cannot find, so a renamed label fails with its
    // name in the message and does not crash the test.
    for (const auto& [name, text] : expected) QCOMPARE(textOf(window, QLatin1String(name)), text);
    QVERIFY(textOf(window, QStringLiteral("versionLabel")).startsWith(QStringLiteral("3.0.0")));
    QVERIFY(!textOf(window, QStringLiteral("versionLabel")).contains(QStringLiteral("[Build:")));

    // The window asks again every second; a second request only raises it.
    QVERIFY(f.waitCommandCount("serverrequestconnectioninfo", 2));
    f.windows().showServerConnectionInfo(f.handler());
    QCOMPARE(ServerConnectionInfoDialog::instance(f.handler()), window.data());
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Looking at the top-level widgets also finds a second dialog that instance() does not know
    // about.
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* w) { return qobject_cast<ServerConnectionInfoDialog*>(w) != nullptr; }),
             1);
    window->close();
    // The deletion may come only after close() has returned, so it is waited for. Afterwards
    // instance() must have forgotten the window as well, or a later request would raise a dead
    // one.
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    QVERIFY(!ServerConnectionInfoDialog::instance(f.handler()));
}

void TestConnectionInfoWindows::serverWindowRefusedByTheServerCloses()
{
    Fixture f;
    QVERIFY(f.connect());
    // Set up before the window is opened, because the refusal has to meet the window's first
    // request.
    f.server->failNext("serverrequestconnectioninfo", 0x0a08, "insufficient client permissions");
    f.windows().showServerConnectionInfo(f.handler());
    QPointer<ServerConnectionInfoDialog> window = ServerConnectionInfoDialog::instance(f.handler());
    QVERIFY(window);
    // A refused window goes away by itself. The pointer turning null shows it was deleted and not
    // merely hidden.
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
    QVERIFY(!ServerConnectionInfoDialog::instance(f.handler()));
}

void TestConnectionInfoWindows::serverWindowCannotAskWhileDisconnectedStaysHiddenAndGreyed()
{
    // This fixture is never connected; only its construction and its lifetime matter here.
    liveview::LiveView f;
    ServerView view(nullptr, nullptr, ConnectInfo());  // no address: never connects
    // Called on the dialog directly, since this view is not one of the two that Fixture's window
    // lookup knows.
    ServerConnectionInfoDialog::showInstance(&view);
    QPointer<ServerConnectionInfoDialog> window = ServerConnectionInfoDialog::instance(view.getServerConnectionHandlerID());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isRefreshing());
    // Every label must be greyed, and the message names the first one that is not.
    for (QLabel* label : window->findChildren<QLabel*>()) QVERIFY2(!label->isEnabled(), qPrintable(label->objectName()));
    // A later request shows it as it is.
    ServerConnectionInfoDialog::showInstance(&view);
    QVERIFY(window->isVisible());
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("pingLabel"))->isEnabled());
    // The window was opened for the local `view`, so it is deleted before that view goes out of
    // scope.
    delete window;
}

void TestConnectionInfoWindows::serverWindowClosesOnConnectionLoss()
{
    Fixture f;
    QVERIFY(f.connect());
    f.windows().showServerConnectionInfo(f.handler());
    QPointer<ServerConnectionInfoDialog> window = ServerConnectionInfoDialog::instance(f.handler());
    // Waits for the first answer, so that the loss hits a window that is already showing figures.
    QVERIFY(QTest::qWaitFor([&] { return window && window->isVisible(); }, 20000));
    f.view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
}

void TestConnectionInfoWindows::otherClientOmittedValues_data()
{
    QTest::addColumn<QString>("omitted");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stopped");  // the rows after it keep their first text
    // A withheld address has its own text and does not end the refresh: the rows after it are
    // still filled.
    QTest::newRow("address withheld") << "connection_client_ip" << "clientIPLabel" << "Hidden" << false;
    QTest::newRow("ping not there") << "connection_ping" << "pingLabel" << "Calculating" << false;
    // The figures are read in order and most reads end the refresh when they fail. This one fails
    // on the last page, so its label keeps the empty text it started with.
    QTest::newRow("incoming loss not there") << "connection_server2client_packetloss_control" << "packetlossIn_3" << ""
                                            << true;
    // The ping label is written only once ping and deviation are both known. A missing ping gives
    // "Calculating" and the refresh goes on, but a missing deviation ends it with the first text
    // still in place.
    QTest::newRow("deviation not there") << "connection_ping_deviation" << "pingLabel" << "retrieving data" << true;
    QTest::newRow("packets not there") << "connection_packets_received_speech" << "packetsIn_1" << "" << true;
}

void TestConnectionInfoWindows::otherClientOmittedValues()
{
    QFETCH(QString, omitted);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(bool, stopped);
    Fixture f;
    // Leaving a value out wins over giving it one: the ping row omits the same "connection_ping"
    // that the next line sets to 48.
    f.config.omitConnectionInfo = {omitted.toStdString()};
    f.config.connectionInfo = {{"connection_ping", "48"}, {"connection_ping_deviation", "0.42"}};
    QVERIFY(f.connect());
    // Returns only once the first view sees the second client, which must be there before a window
    // can be opened for it.
    QVERIFY(f.connectOther());
    f.windows().showClientConnectionInfo(f.view, f.otherId(), QStringLiteral("Other Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.otherId());
    QVERIFY(window);
    QVERIFY(!window->isOwnClient());
    // The month volumes of another client are asked for once per window.
    auto volumeRequests = [&] {
        int n = 0;
        // The same command is also sent for the own client, so only requests that name the other
        // client count.
        for (const auto& c : f.commands("clientgetvariables"))
            n += c.get("clid") == std::to_string(f.otherId()) ? 1 : 0;
        return n;
    };
    QVERIFY(QTest::qWaitFor([&] { return volumeRequests() == 1; }, 20000));
    // Two answers have come back once the third request goes out.
    QVERIFY(f.waitCommandCount("getconnectioninfo", 3));
    // The command count tells what the server has received; the pause gives answers still on their
    // way time to reach the labels.
    QTest::qWait(300);
    QCOMPARE(textOf(window, label), shown);
    // The last value of the last page: untouched when a read stopped the refresh.
    const QString last = textOf(window, QStringLiteral("bandwidthLastMinuteIn_3"));
    // One label tells both cases apart: it is the end of the reading order, so it has text only if
    // no read before it gave up.
    if (stopped) {
        QCOMPARE(last, QString());
    } else {
        QVERIFY(!last.isEmpty());
        // The deviation is rounded to one decimal: 48 and 0.42 show as "48 ms ± 0.4".
        QCOMPARE(textOf(window, QStringLiteral("pingLabel")),
                 omitted == "connection_ping" ? QStringLiteral("Calculating")
                                              : QStringLiteral("48 ms %1 0.4").arg(QChar(0x00B1)));
        // Comparing the two truth values covers every row: the label must start with the address
        // exactly when the address was not withheld.
        QCOMPARE(textOf(window, QStringLiteral("clientIPLabel")).startsWith(QStringLiteral("127.0.0.1:")),
                 omitted != "connection_client_ip");
        // Without an address there is nothing to copy, so the button follows the same condition.
        QCOMPARE(window->findChild<QToolButton*>(QStringLiteral("copyClientIPButton"))->isEnabled(),
                 omitted != "connection_client_ip");
        // Pages 1 to 3 have no file-transfer values.
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("filetransferBandwidthIn_2"))->isHidden());
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("filetransferBandwidthIn_0"))->isHidden());
    }
    // Another client's server address and quota limits are not shown.
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("serverIPLabel"))->isHidden());
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("quotaAvailableDownloadLabel"))->isHidden());
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("quotaDownloadedLabel"))->isHidden());
    // Still one after at least three rounds of connection info, so the refresh does not repeat
    // this request for another client.
    QCOMPARE(volumeRequests(), 1);
    window->close();
}

// The client's address and port exactly as the server reported them; an
// address that holds a "%" followed by a digit (an IPv6 zone index) keeps it.
void TestConnectionInfoWindows::otherClientAddressShownAsSent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ipv4") << "10.1.2.3" << "10.1.2.3:50123";
    // Guards against filling the text in two steps. With "%1:%2", inserting this address first
    // gives "fe80::1%2:%2", and the port would then replace both marks, giving
    // "fe80::150123:50123".
    QTest::newRow("ipv6 with zone index") << "fe80::1%2" << "fe80::1%2:50123";
    // Here the address brings its own "%1". A second step would replace that one, the lowest mark,
    // and leave the real place for the port unfilled: "fe80::750123:%2".
    QTest::newRow("zone index 1") << "fe80::7%1" << "fe80::7%1:50123";
}

void TestConnectionInfoWindows::otherClientAddressShownAsSent()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    Fixture f;
    // Takes the place of the real loopback address in the server's answer, so the text on show can
    // only come from what was sent.
    f.config.connectionInfo = {{"connection_client_ip", address.toStdString()},
                               {"connection_client_port", "50123"}};
    QVERIFY(f.connect());
    QVERIFY(f.connectOther());
    f.windows().showClientConnectionInfo(f.view, f.otherId(), QStringLiteral("Other Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.otherId());
    QVERIFY(window);
    // Waits for any change from the first text and compares afterwards, so a wrong address is
    // reported with both texts and not as a timeout.
    QVERIFY(QTest::qWaitFor(
        [&] { return textOf(window, QStringLiteral("clientIPLabel")) != QStringLiteral("retrieving data"); }, 20000));
    QCOMPARE(textOf(window, QStringLiteral("clientIPLabel")), shown);
    window->close();
}

void TestConnectionInfoWindows::otherClientLeavingFreezesAndUnknownClientFreezesSilently()
{
    Fixture f;
    QVERIFY(f.connect());
    QVERIFY(f.connectOther());
    f.windows().showClientConnectionInfo(f.view, f.otherId(), QStringLiteral("Other Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.otherId());
    // The window must have its figures before the client leaves, so that freezing is seen on a
    // filled window.
    QVERIFY(QTest::qWaitFor([&] { return textOf(window, QStringLiteral("clientIPLabel")).startsWith("127.0.0.1:"); },
                            20000));
    // Opening again raises the same window.
    f.windows().showClientConnectionInfo(f.view, f.otherId(), QStringLiteral("Other Tester"));
    QCOMPARE(ConnectionInfoDialog::instance(f.handler(), f.otherId()), window.data());

    f.other->onDisconnectRequest(false);
    // When another client leaves, its window stops asking but stays open and greyed, so the last
    // figures can still be read. The own client's window closes instead, as a later case checks.
    QVERIFY(QTest::qWaitFor([&] { return !window->isRefreshing(); }, 20000));
    QVERIFY(window->isVisible());
    for (QLabel* label : window->findChildren<QLabel*>()) QVERIFY(!label->isEnabled());

    // The fake client has no connection the server could report on: it
    // answers "invalid clientID", the window freezes, nothing is printed.
    const int errorsBefore = f.seams.chat->linesOf(f.handler()).size();
    f.windows().showClientConnectionInfo(f.view, liveview::kFriend, QStringLiteral("Friend"));
    QPointer<ConnectionInfoDialog> friendWindow = ConnectionInfoDialog::instance(f.handler(), liveview::kFriend);
    QVERIFY(friendWindow);
    QVERIFY(QTest::qWaitFor([&] { return !friendWindow->isRefreshing(); }, 20000));
    QVERIFY(friendWindow->isVisible());
    // Leaves time for a late chat line to arrive before the lines are counted again.
    QTest::qWait(200);
    QCOMPARE(f.seams.chat->linesOf(f.handler()).size(), errorsBefore);
    friendWindow->close();
    window->close();
}

void TestConnectionInfoWindows::ownClientCountersLieBetweenReadsAndLossCloses()
{
    Fixture f;
    QVERIFY(f.connect());
    f.windows().showClientConnectionInfo(f.view, f.ownId(), QStringLiteral("Chat Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.ownId());
    // The own client's window takes its counters from the library, which is what the reads below
    // compare with.
    QVERIFY(window && window->isOwnClient());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("Chat Tester")));
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("serverIPLabel"))->isHidden());

    // A failed read warns and gives 0. That merely loosens a lower bound, but as an upper bound it
    // fails the case, since the number sent must be above 0.
    auto read = [&](int property) {
        uint64 value = 0;
        const unsigned int error = vmxclient_getConnectionVariableAsUInt64(f.handler(), f.ownId(), property, &value);
        if (error != 0) qWarning("read %d failed: %u", property, error);
        return value;
    };
    for (int round = 0; round < 3; ++round) {
        // The counters keep moving on a live connection, so no exact value can be expected. A read
        // on each side of the refresh brackets it: with 40 before and 42 after, the label may show
        // 40, 41 or 42.
        const uint64 sentBefore = read(connection_packets_sent_total);
        const uint64 receivedBefore = read(connection_packets_received_total);
        // Called directly so that the labels are written between the two reads, without waiting
        // for the window's own timer.
        window->refresh();
        const uint64 sentAfter = read(connection_packets_sent_total);
        const uint64 receivedAfter = read(connection_packets_received_total);
        // toULongLong accepts plain digits only and gives 0 for text such as "1.50 k". The check
        // for more than 0 below therefore also fails when the label is empty or not a bare number.
        const uint64 sentShown = textOf(window, QStringLiteral("packetsOut_0")).toULongLong();
        const uint64 receivedShown = textOf(window, QStringLiteral("packetsIn_0")).toULongLong();
        QVERIFY2(sentBefore <= sentShown && sentShown <= sentAfter,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sentBefore).arg(sentShown).arg(sentAfter)));
        QVERIFY(receivedBefore <= receivedShown && receivedShown <= receivedAfter);
        QVERIFY(sentShown > 0);
        // Lets some traffic pass and the window refresh by itself before the next round.
        QTest::qWait(300);
    }
    QVERIFY(textOf(window, QStringLiteral("serverIPLabel")).endsWith(QStringLiteral(":%1").arg(f.server->port())));

    // Losing the connection closes the own client's window, unlike the window of another client
    // who leaves.
    f.view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
}

namespace {

// What the library's log files hold so far (the bridge writes them below the
// process's log folder).
QString libraryLog()
{
    QString text;
    // Searches the subfolders too and joins all log files into one text. A file that cannot be
    // opened is passed over.
    QDirIterator it(liveview::Process::get().logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

}  // namespace

// The own client's window on a quiet connection: every page is filled, the
// file-transfer row has its figures, the server's answer is read in the
// order it is written and nothing complains in the log while it refreshes.
void TestConnectionInfoWindows::ownClientWindowFillsEveryPageWithoutLogComplaints()
{
    Fixture f;
    QVERIFY(f.connect());
    // Earlier cases in this process have already written to the logs, so only text beyond this
    // length is looked at later.
    const qsizetype logBefore = libraryLog().size();
    QStringList uiComplaints;
    // The observer holds a reference to the local list, so it may stay installed only while this
    // case runs. Lower levels are more severe: the condition keeps warnings and everything worse.
    uilog::setObserverForTesting([&uiComplaints](int level, const QString& text, const QString&) {
        if (level <= LogLevel_WARNING) uiComplaints << text;
    });
    f.windows().showClientConnectionInfo(f.view, f.ownId(), QStringLiteral("Chat Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.ownId());
    QVERIFY(window && window->isOwnClient());
    // The server's own-client answer (address and idle time) has come back.
    QVERIFY(QTest::qWaitFor(
        [&] { return textOf(window, QStringLiteral("clientIPLabel")).startsWith(QStringLiteral("127.0.0.1:")); },
        20000));
    QVERIFY(f.waitCommandCount("getconnectioninfo", 4));
    // One more refresh with the observer still in place, now that the server's answers are there,
    // so the labels checked below come from complete data.
    window->refresh();
    // Removes the observer before its list goes out of scope; what is logged from here on is not
    // counted.
    uilog::setObserverForTesting({});

    // The last row of the last page was reached: no read stopped the refresh.
    for (int page = 0; page < 4; ++page)
        for (const char* name : {"packetlossIn_", "packetsIn_", "packetsOut_", "bytesIn_", "bytesOut_",
                                 "bandwidthLastSecondIn_", "bandwidthLastSecondOut_", "bandwidthLastMinuteIn_",
                                 "bandwidthLastMinuteOut_"}) {
            // The page number is the end of the label's name: "packetsIn_" on page 2 is
            // "packetsIn_2". Nine names on four pages make 36 labels, none of which may be empty
            // or still at its waiting text.
            const QString label = QLatin1String(name) + QString::number(page);
            QVERIFY2(!textOf(window, label).isEmpty() && textOf(window, label) != QStringLiteral("Retrieving"),
                     qPrintable(label));
        }
    // No transfer runs: the engine's figures are zero, not missing.
    QCOMPARE(textOf(window, QStringLiteral("filetransferBandwidthIn_0")), QStringLiteral("0 Bytes/s"));
    QCOMPARE(textOf(window, QStringLiteral("filetransferBandwidthOut_0")), QStringLiteral("0 Bytes/s"));
    // Starts at 1 so that a call reporting success without writing a value is noticed.
    uint64 bytes = 1;
    QCOMPARE(vmxclient_getConnectionVariableAsUInt64(f.handler(), f.ownId(), connection_filetransfer_bytes_sent_total,
                                                     &bytes),
             0u);
    QCOMPARE(bytes, uint64(0));
    QVERIFY(textOf(window, QStringLiteral("idleTimeLabel")) != QStringLiteral("Retrieving"));
    QVERIFY(window->findChild<QToolButton*>(QStringLiteral("copyClientIPButton"))->isEnabled());

    // The copy buttons show a picture, and the column headers stand over
    // their right-aligned numbers.
    for (const char* button : {"copyServerIPButton", "copyClientIPButton"})
        QVERIFY2(!window->findChild<QToolButton*>(QLatin1String(button))->icon().pixmap(16, 16).isNull(), button);
    // The headers are named by column and page, such as "header2_0"; the three number columns of
    // the first page are looked at.
    for (int column = 1; column <= 3; ++column) {
        QLabel* header = window->findChild<QLabel*>(QStringLiteral("header%1_0").arg(column));
        QVERIFY(header);
        // The alignment also holds a vertical part, so the right-aligned bit is tested alone and
        // not compared as a whole.
        QVERIFY(header->alignment() & Qt::AlignRight);
    }

    QCOMPARE(uiComplaints, QStringList());
    // Keeps what the library logged during this case. The whole piece is printed when one of the
    // two messages turns up, which shows what led to it.
    const QString logged = libraryLog().mid(logBefore);
    QVERIFY2(!logged.contains(QStringLiteral("Protocol mismatch")), qPrintable(logged));
    QVERIFY2(!logged.contains(QStringLiteral("Error querying connection info")), qPrintable(logged));
    window->close();
}

namespace {
// A quota permission the server does not list.
constexpr int kQuotaLeftOut = std::numeric_limits<int>::min();
}  // namespace

void TestConnectionInfoWindows::ownClientQuota_data()
{
    // The quota is given in MiB but the downloaded volume in bytes, so the window has to convert
    // before it can subtract.
    QTest::addColumn<int>("quotaMiB");
    QTest::addColumn<qulonglong>("downloaded");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("over the quota") << 100 << qulonglong(150) * 1048576 << "100.00 MiB" << "Exceeded";
    // Using up the quota exactly leaves 0 bytes and does not yet count as exceeded.
    QTest::newRow("exactly the quota") << 100 << qulonglong(100) * 1048576 << "100.00 MiB" << "0 Bytes";
    // 1 MiB is 1048576 bytes, shown as 1024.00 KiB. Less the 1024 bytes downloaded, 1047552
    // remain, which is 1023.00 KiB.
    QTest::newRow("below the quota") << 1 << qulonglong(1024) << "1024.00 KiB" << "1023.00 KiB";
    QTest::newRow("no limit") << -1 << qulonglong(5) << "Unlimited" << "Unlimited";
    // A quota the server leaves out of the needed permissions reads as 0, as
    // everywhere else the program reads one.
    QTest::newRow("left out by the server") << kQuotaLeftOut << qulonglong(5) << "0 Bytes" << "Exceeded";
}

void TestConnectionInfoWindows::ownClientQuota()
{
    QFETCH(int, quotaMiB);
    QFETCH(qulonglong, downloaded);
    QFETCH(QString, available);
    QFETCH(QString, remaining);
    Fixture f;
    // Replaces the whole table and leaves the upload side without a limit, so that the rows vary
    // the download side alone. The table is shared with the managers, so it is filled before the
    // connection exists.
    f.permissions->table->values = {{QStringLiteral("i_ft_quota_mb_upload_per_client"), -1}};
    // Leaving the name out makes the double answer "not known" with the value 0, which is the case
    // the last row is for.
    if (quotaMiB != kQuotaLeftOut)
        f.permissions->table->values.insert(QStringLiteral("i_ft_quota_mb_download_per_client"), quotaMiB);
    f.config.monthBytesDownloaded = downloaded;
    f.config.monthBytesUploaded = 2048;
    QVERIFY(f.connect());
    f.windows().showClientConnectionInfo(f.view, f.ownId(), QStringLiteral("Chat Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.ownId());
    // The used volume comes with a separate answer from the server, so it is waited for first. The
    // expected text uses the program's own formatter because the volume differs from row to row.
    QVERIFY(QTest::qWaitFor(
        [&] { return textOf(window, QStringLiteral("quotaDownloadedLabel")) == formatByteSize(downloaded, true); },
        20000));
    // The limits follow on the next refresh.
    QVERIFY(QTest::qWaitFor([&] { return textOf(window, QStringLiteral("quotaAvailableDownloadLabel")) == available; },
                            20000));
    QCOMPARE(textOf(window, QStringLiteral("quotaRemainingDownloadLabel")), remaining);
    QCOMPARE(textOf(window, QStringLiteral("quotaUploadLabel")), QStringLiteral("2.00 KiB"));
    QCOMPARE(textOf(window, QStringLiteral("quotaRemainingUploadLabel")), QStringLiteral("Unlimited"));
    // The own client's volumes are asked for again after ten refreshes (the
    // view asked once itself after connecting).
    QVERIFY(QTest::qWaitFor([&] { return f.commands("clientgetvariables").size() >= 3; }, 30000));
    window->close();
}

void TestConnectionInfoWindows::copyClientAddress_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("copied");
    // With a single colon, the part after it is the port and is cut off.
    QTest::newRow("address and port") << "10.0.0.1:9987" << "10.0.0.1";
    // With several colons the port cannot be told from the address's last group, so the text is
    // copied whole.
    QTest::newRow("ipv6 with port") << "fe80::1:9987" << "fe80::1:9987";
    QTest::newRow("no port") << "example" << "example";
}

void TestConnectionInfoWindows::copyClientAddress()
{
    QFETCH(QString, shown);
    QFETCH(QString, copied);
    Fixture f;
    QVERIFY(f.connect());
    f.windows().showClientConnectionInfo(f.view, f.ownId(), QStringLiteral("Chat Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.ownId());
    // Without this the next refresh would write the real address over the text set below. The
    // connection itself stays up.
    window->onDisconnected(f.handler(), f.ownId());  // frozen: the label keeps what is set here
    window->findChild<QLabel*>(QStringLiteral("clientIPLabel"))->setText(shown);
    // The slot is called directly, so it does not matter whether the frozen window leaves the
    // button enabled.
    window->on_copyClientIPButton_clicked();
    QCOMPARE(QApplication::clipboard()->text(), copied);
    window->close();
}

// The client's avatar beside the figures: hidden while the service has no
// file, shown once it announces the file (scaled to at most 80 x 80), and
// hidden again for a contact that ignores avatars.
void TestConnectionInfoWindows::avatarShownWhenItArrivesScaledAndIgnoredByContact()
{
    // Both doubles wrap the services installed at this moment, so they are made before either is
    // installed; afterwards they would be asked to forward to themselves.
    auto files = std::make_shared<AvatarFiles>(InfoFrameServices::installedServices());
    auto avatars = std::make_shared<AvatarManagerOf>(RichTextServices::installedServices());
    const std::shared_ptr<InfoFrameServices> previousFiles = InfoFrameServices::installedServices();
    const std::shared_ptr<RichTextServices> previousAvatars = RichTextServices::installedServices();
    InfoFrameServices::install(files);
    RichTextServices::install(avatars);
    // Runs on an early return from a failed check too, since the services are shared by the whole
    // process. It is declared before the fixture and so runs after the fixture is destroyed: the
    // view never outlives the doubles while it may still use them.
    const auto restore = qScopeGuard([&] {
        InfoFrameServices::install(previousFiles);
        RichTextServices::install(previousAvatars);
    });
    QTemporaryDir dir;
    // Twice as wide as high, so that scaling shows whether the proportions are kept.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("avatar.png"));
    QVERIFY(wide.save(file));

    Fixture f;
    QVERIFY(f.connect());
    // The server announces an avatar hash for the own client. The wait that follows makes sure the
    // library knows it before the window opens, because the window looks the hash up to ask for
    // the file.
    QVERIFY(f.server->scriptUpdateClient(f.ownId(), {{"client_flag_avatar", "cafe"}}));
    QVERIFY(QTest::qWaitFor([&] {
        return getClientVariableAsQString(f.handler(), f.ownId(), client_flag_avatar) == QStringLiteral("cafe");
    }, 20000));
    f.windows().showClientConnectionInfo(f.view, f.ownId(), QStringLiteral("Chat Tester"));
    QPointer<ConnectionInfoDialog> window = ConnectionInfoDialog::instance(f.handler(), f.ownId());
    QVERIFY(window);
    auto* area = window->findChild<QWidget*>(QStringLiteral("avatarWidget"));
    auto* label = window->findChild<QLabel*>(QStringLiteral("avatarLabel"));
    QVERIFY(area && label);
    // The window did ask for the file by its hash, so the area is hidden because there was no file
    // and not because nobody looked.
    QVERIFY(files->askedHashes.contains(QStringLiteral("cafe")));
    QVERIFY(area->isHidden());

    // The path is set before the signal goes out, since the window asks for the file again while
    // handling it. No events run between the signal and the checks, so the update must happen
    // within the emit.
    files->path = file;
    emit avatars->source.avatarAvailable(f.handler(), f.ownId(), 2);
    QVERIFY(!area->isHidden());
    // The 200 x 100 picture is scaled by 0.4 to fit the width of 80, which makes the height 40.
    QCOMPARE(label->pixmap().size(), QSize(80, 40));

    // The file is still there; only the contact's setting has changed. The same announcement must
    // now hide the picture that is already on show.
    files->ignoring = f.clientUid(f.ownId());
    emit avatars->source.avatarAvailable(f.handler(), f.ownId(), 2);
    QVERIFY(area->isHidden());
    window->close();
}

QTEST_MAIN(TestConnectionInfoWindows)
#include "tst_connectioninfowindows.moc"
