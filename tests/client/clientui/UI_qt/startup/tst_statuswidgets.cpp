// The status-bar indicators: transfer counts and the tray lines, error and
// warning displays clearing each other and opening the log once, the
// whisper display, the offline-messages display's visibility.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QAction>

#include "shell/serverstatussource.h"
#include "shell/statuscharcountdisplay.h"
#include "shell/statusdisplay.h"
#include "shell/statusofflinemessagesdisplay.h"
#include "shell/statustransferdisplay.h"
#include "shell/statuswhisperdisplay.h"

namespace {

// Source whose status and own client id are plain public fields, so a test can change them between
// two calls of updateFromServerView. It starts out connected with client id 0; the other answers
// are fixed.
class Tabs : public ServerStatusSource {
public:
    bool hasCurrentTab() const override { return true; }
    uint64 currentHandlerId() const override { return 99; }
    int currentStatus() const override { return status; }
    anyID ownClientId() const override { return clientId; }
    QString ownNickname() const override { return {}; }
    QString identityName() const override { return {}; }
    int status = STATUS_CONNECTION_ESTABLISHED;
    anyID clientId = 0;
};

}  // namespace

class StatusWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set before any display is created, so that code reading this variable is pointed at the
        // temporary folder.
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        // A signal spy finds parameter types by their spelled name, so a typedef like uint64 must
        // be registered before a spy records a signal carrying it.
        qRegisterMetaType<uint64>("uint64");
    }

    void transfers_data() {
        QTest::addColumn<QList<int>>("counts");  // downloads, uploads, queued, dl %, ul %
        QTest::addColumn<QStringList>("speeds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tray");
        QTest::addColumn<bool>("visible");
        // With nothing to report the tray text is the bare title, without a line break after it.
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0} << QStringList{"", ""} << "" << "Title" << false;
        // The percentage leads in the status bar text but follows the speed in the tray line.
        QTest::newRow("two downloads at 45%") << QList<int>{2, 0, 0, 45, 0} << QStringList{"1.2 MiB/s", ""}
                                              << "45% of 2 download(s)  (1.2 MiB/s)"
                                              << "Title\n2 down - 1.2 MiB/s (45%)" << true;
        QTest::newRow("only queued") << QList<int>{0, 0, 3, 0, 0} << QStringList{"", ""} << "3 queued"
                                     << "Title\n3 queued" << true;
        // -1 and 101 lie just outside 0 to 100: both texts drop the percentage but keep the count
        // and the speed.
        QTest::newRow("percent out of range") << QList<int>{1, 1, 0, -1, 101} << QStringList{"a", "b"}
                                              << "1 download(s)  (a), 1 upload(s)  (b)"
                                              << "Title\n1 down - a\n1 up - b" << true;
    }
    void transfers() {
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, speeds);
        QFETCH(QString, text);
        QFETCH(QString, tray);
        QFETCH(bool, visible);
        QWidget top;
        QString toolTip;
        // The parent deletes the display. It must also be shown, because isVisible() stays false
        // for a child of a hidden window, whatever the display decides.
        auto* display = new StatusTransferDisplay(&top, {[] { return QStringLiteral("Title"); },
                                                         [&](const QString& t) { toolTip = t; }});
        top.show();
        // The percentages, counts[3] and counts[4], go in after the speeds, not in list order.
        display->onUpdateTransferCount(counts[0], counts[1], counts[2], speeds[0], speeds[1], counts[3], counts[4]);
        QCOMPARE(display->text(), text);
        QCOMPARE(toolTip, tray);
        QCOMPARE(display->isVisible(), visible);
    }

    void lastSpeedShownAgain() {
        QString toolTip;
        // The title callback is left empty, which is why the expected tray text begins with the
        // line break.
        StatusTransferDisplay display(nullptr, {{}, [&](const QString& t) { toolTip = t; }});
        display.onUpdateTransferCount(1, 0, 0, QStringLiteral("5 KiB/s"), QString(), 10, 0);
        // An empty speed for a running download keeps the last one, 5 KiB/s, while the percentage
        // still moves from 10 to 20.
        display.onUpdateTransferCount(1, 0, 0, QString(), QString(), 20, 0);
        QCOMPARE(display.text(), QStringLiteral("20% of 1 download(s)  (5 KiB/s)"));
        QCOMPARE(toolTip, QStringLiteral("\n1 down - 5 KiB/s (20%)"));
    }

    void errorAndWarningClearEachOther() {
        QWidget top;
        auto* error = new StatusErrorDisplay(&top, 18);
        auto* warning = new StatusWarningDisplay(&top, 18);
        // Each display clears the other only through these two connections; the checks on the
        // opposite display below depend on them.
        connect(error, &StatusDisplay::clearOtherStatusDisplay, warning, &StatusDisplay::onClear);
        connect(warning, &StatusDisplay::clearOtherStatusDisplay, error, &StatusDisplay::onClear);
        top.show();
        error->show();
        error->increment();
        error->increment();
        warning->show();
        warning->increment();
        QCOMPARE(error->toolTip(), QStringLiteral("2 new error message(s)"));
        QCOMPARE(error->kind(), 1);
        QCOMPARE(warning->kind(), 2);

        QSignalSpy log(error, &StatusDisplay::showLogDisplay);
        QTest::mouseDClick(error, Qt::LeftButton);
        // The first double click has already started a request for the log; this second one must
        // not add another.
        QTest::mouseDClick(error, Qt::LeftButton);
        QVERIFY(!error->isVisible());
        QVERIFY(!warning->isVisible());
        QCOMPARE(error->count(), 0);
        QCOMPARE(warning->count(), 0);
        // The signal comes from the event loop after a delay, not from within the click. Waiting
        // three more delays afterwards gives a surplus second signal time to show up in the count.
        QVERIFY(log.wait(5000));
        QTest::qWait(3 * StatusDisplay::kShowDelayMs);
        QCOMPARE(log.size(), 1);

        // "Show" clears the other one only.
        error->show();
        error->increment();
        warning->show();
        warning->increment();
        // Triggers the action directly, so no context menu has to be opened.
        warning->showAction()->trigger();
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->count(), 1);
        QVERIFY(!error->isVisible());

        // A single left click does nothing.
        warning->show();
        QTest::mouseClick(warning, Qt::LeftButton);
        QVERIFY(warning->isVisible());
    }

    void whisperClickAsksForHistory() {
        QWidget top;
        auto* display = new StatusWhisperDisplay(&top, 18);
        top.show();
        // Showing the parent also showed this child, so it is hidden first; being visible later is
        // then due to the whisper alone.
        display->hide();
        QSignalSpy history(display, &StatusWhisperDisplay::showWhisperHistory);
        display->onWhisperReceived(42);
        QVERIFY(display->isVisible());
        // The request is emitted during the click itself, so no waiting is needed, and it carries
        // the id given to onWhisperReceived.
        QTest::mouseClick(display, Qt::MiddleButton);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().first().toULongLong(), 42ull);
        QVERIFY(!display->isVisible());
    }

    void offlineMessagesVisibility() {
        QWidget top;
        auto* display = new StatusOfflineMessagesDisplay(&top, 18);
        top.show();
        Tabs tabs;
        // Shown beforehand so that "unchanged" can be told apart from hidden.
        display->show();
        tabs.clientId = 0;
        display->updateFromServerView(&tabs);
        QVERIFY2(display->isVisible(), "own client id 0: unchanged");
        // The client id is still 0 here, so the connecting status hides the display even where the
        // id alone would have left it as it was.
        tabs.status = STATUS_CONNECTING;
        display->updateFromServerView(&tabs);
        QVERIFY(!display->isVisible());
        display->setUnreadCount(3);
        QVERIFY(display->toolTip().contains("<strong>3</strong>"));
        QSignalSpy show(display, &StatusOfflineMessagesDisplay::showLogDisplay);
        display->show();
        // Here too the signal arrives later, but unlike the error display this one stays visible
        // after the double click.
        QTest::mouseDClick(display, Qt::LeftButton);
        QVERIFY(show.wait(5000));
        QVERIFY(display->isVisible());
    }

    void charCountLabel() {
        StatusCharCountDisplay display(nullptr);
        // Style sheets and findChild match on object names, so a renamed one would break such
        // lookups without a compile error.
        QCOMPARE(display.label()->objectName(), QStringLiteral("StatusCharCountDisplayLabel"));
        QCOMPARE(display.objectName(), QStringLiteral("StatusCharCountDisplay"));
    }

private:
    // Deletes its folder when destroyed; as a member it outlasts every test function.
    QTemporaryDir m_config;
};

// Creates the application object that widgets need before they can be constructed.
QTEST_MAIN(StatusWidgetsTest)
#include "tst_statuswidgets.moc"
