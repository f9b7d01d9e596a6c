// The server log window on a real server view logged in to the loopback
// server through the real library: the newest page of a scripted log of 250
// lines, older pages above it, the request buttons' one-second block, the
// refusal without the right and the empty log.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "liveviewfixture.h"
#include "serverviewsupport.h"
#include "serverlogtestsupport.h"
#include "toolwindows/logtypesetter.h"
#include "toolwindows/serverlogview.h"
#include "toolwindows/toolwindowsseams.h"
#include "ui_serverlogview.h"

namespace {

constexpr int kScripted = 250;

std::string scriptedLine(int i)
{
    return QStringLiteral("2020-01-01 00:%1:%2.000000|INFO    |VirtualServer |   1|scripted line %3")
        .arg(i / 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i, 3, 10, QLatin1Char('0'))
        .toStdString();
}

QString messageOf(const QString& viewLine) { return viewLine.section(QLatin1Char('\t'), 3, 3); }

}  // namespace

class TestServerLogLive : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<liveview::LiveView> m_live;
    std::unique_ptr<ServerLogTimers> m_timers;
    QPointer<ServerLogView> m_window;

    ServerView* view() const { return m_live->view; }
    int requests() const { return m_live->commands("logview").size(); }
    // Opens the window as the Tools menu does and connects the tab's log
    // signals as the main window does with its own.
    ServerLogView* open()
    {
        ToolWindowsProgramSeam seam;
        QWidget* made = seam.showServerLog(view());
        m_window = qobject_cast<ServerLogView*>(made);
        if (m_window.isNull()) return nullptr;
        connect(view(), &ServerView::serverLogMessage, m_window.data(), &ServerLogView::onServerLogMessage);
        connect(view(), &ServerView::serverLogMessageFinished, m_window.data(),
                &ServerLogView::onServerLogMessageFinished);
        return m_window;
    }
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text, Qt::CaseInsensitive)) return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        m_config = std::make_unique<QTemporaryDir>();
        SettingsDatabase::destroy();
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
        liveview::Process::get();
        m_live = std::make_unique<liveview::LiveView>();
        QVERIFY(m_live->connect());
        std::vector<std::string> log;
        for (int i = 0; i < kScripted; ++i) log.push_back(scriptedLine(i));
        m_live->server->setServerLog(log);
    }
    void init()
    {
        // The rebuild's 10 ms timer runs for real; the 1 s unblock is fired by the test.
        m_timers = std::make_unique<ServerLogTimers>(QList<int>{ServerLogView::kRebuildDelayMs});
        m_live->server->setServerLogError(0);
    }
    void cleanup()
    {
        if (m_window) {
            m_window->close();
            QTRY_VERIFY(m_window.isNull());
        }
        m_timers.reset();
    }
    void cleanupTestCase() { m_live.reset(); }

    void newestPageThenOlderPages();
    void openedOnce();
    void refusedWithoutTheRight();
    void emptyLogIsQuiet();
    void screenshot();
    // Last: it takes the tab away.
    void closingTheTabClosesTheWindow();
    // After the tab is gone: a server of its own.
    void olderServerIsNotAsked();
};

void TestServerLogLive::newestPageThenOlderPages()
{
    const int before = requests();
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    QCOMPARE(w->windowTitle(), QStringLiteral("Server Log - Loopback Server"));
    const auto first = m_live->waitCommand("logview", before + 1);
    QVERIFY(first.has_value());
    QCOMPARE(first->get("lines").value_or(""), std::string("100"));
    QCOMPARE(first->get("begin_pos").value_or(""), std::string("0"));
    QCOMPARE(first->get("reverse").value_or(""), std::string("1"));
    QCOMPARE(first->get("instance").value_or(""), std::string("0"));
    // Blocked for a second after the request.
    QVERIFY(!w->form()->reloadButton->isEnabled());
    QVERIFY(!w->form()->olderButton->isEnabled());
    QCOMPARE(m_timers->count(ServerLogView::kUnblockMs), 1);

    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
    QCOMPARE(messageOf(viewLines(w).first()), QStringLiteral("scripted line 150"));
    QCOMPARE(messageOf(viewLines(w).last()), QStringLiteral("scripted line 249"));
    QScrollBar* scroll = w->form()->logTextEdit->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    const uint64 pos = w->lastPosition();
    QVERIFY(pos != 0);
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);

    m_timers->fire(ServerLogView::kUnblockMs);
    QVERIFY(w->form()->reloadButton->isEnabled());
    QVERIFY(w->form()->olderButton->isEnabled());

    // The page before the oldest entry appears above, the view at its top.
    QTest::mouseClick(w->form()->olderButton, Qt::LeftButton);
    const auto second = m_live->waitCommand("logview", before + 2);
    QVERIFY(second.has_value());
    QCOMPARE(second->get("begin_pos").value_or(""), std::to_string(pos));
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 200, 20000);
    QCOMPARE(messageOf(viewLines(w).first()), QStringLiteral("scripted line 050"));
    QCOMPARE(messageOf(viewLines(w).at(100)), QStringLiteral("scripted line 150"));
    QCOMPARE(scroll->value(), 0);

    m_timers->fire(ServerLogView::kUnblockMs);
    w->on_olderButton_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 250, 20000);
    QCOMPARE(messageOf(viewLines(w).first()), QStringLiteral("scripted line 000"));
    QCOMPARE(w->lastPosition(), quint64(0));
    // Nothing older: the button stays off after the second and does nothing.
    m_timers->fire(ServerLogView::kUnblockMs);
    QVERIFY(w->form()->reloadButton->isEnabled());
    QVERIFY(!w->form()->olderButton->isEnabled());
    const int sent = requests();
    w->on_olderButton_clicked();
    QCOMPARE(m_timers->count(ServerLogView::kUnblockMs), 0);  // no request was made
    QCOMPARE(requests(), sent);

    // Reload starts again from the newest page.
    QTest::mouseClick(w->form()->reloadButton, Qt::LeftButton);
    const auto reload = m_live->waitCommand("logview", sent + 1);
    QVERIFY(reload.has_value());
    QCOMPARE(reload->get("begin_pos").value_or(""), std::string("0"));
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
    QCOMPARE(messageOf(viewLines(w).first()), QStringLiteral("scripted line 150"));

    // A reconnection of the tab reloads too.
    emit view()->connected(m_live->handler());
    QVERIFY(m_live->waitCommand("logview", sent + 2).has_value());
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
}

void TestServerLogLive::openedOnce()
{
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    ToolWindowsProgramSeam seam;
    QCOMPARE(seam.showServerLog(view()), nullptr);  // raised, not made again
    QCOMPARE(ServerLogView::instance(m_live->handler()), w);
    QCOMPARE(seam.showServerLog(nullptr), nullptr);
    // The answer is awaited: lines carry no request, so a page still on its
    // way would land in the next test's window.
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
}

void TestServerLogLive::refusedWithoutTheRight()
{
    m_live->seams.notifications->clear();
    m_live->server->setServerLogError(0x0a08);
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->serverLogInfoLabel->text().contains(
                                 QStringLiteral("Insufficient permissions to view Server Log")),
                             20000);
    QVERIFY(w->form()->serverLogInfoLabel->text().startsWith(QStringLiteral("<span style=\"color:red\">")));
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w->entries().empty());
    // The tab reports the refusal as well.
    // The tab reports the refusal as well (its report starts with the
    // notification; the fixture's tab has no sound pack to print through).
    QVERIFY(m_live->seams.notifications->playedIds(m_live->handler()).contains(NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS));
}

void TestServerLogLive::emptyLogIsQuiet()
{
    m_live->seams.notifications->clear();
    m_live->server->setServerLogError(0x0501);
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->serverLogInfoLabel->text().contains(QStringLiteral("No log entries available")),
                             20000);
    QVERIFY(w->form()->serverLogInfoLabel->text().contains(QStringLiteral("color:red")));
    // The answer's message was emptied in the same call that set the label.
    const QList<int> played = m_live->seams.notifications->playedIds(m_live->handler());
    QVERIFY(!played.contains(NOTIFY_SERVER_ERROR));
    QVERIFY(!chatMentions(QStringLiteral("database empty result set")));
}

void TestServerLogLive::screenshot()
{
    // The newest lines in white on dark red.
    const QColor background(Qt::darkRed);
    SettingsDatabase::instance()->setValue(
        QStringLiteral("ServerLogView"), QStringLiteral("Highlight"),
        LogTypeSetter::highlightSetting({{QStringLiteral("scripted line 24"), QColor(Qt::white), background}}));
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
    w->resize(900, 420);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    (void)QTest::qWaitFor([&] { return !w->form()->logTextEdit->viewport()->size().isEmpty(); });
    const QImage image = w->grab().toImage();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) found = image.pixelColor(x, y) == background;
    QVERIFY2(found, "the highlighted lines' background is not in the window's pixels");
    SettingsDatabase::instance()->remove(QStringLiteral("ServerLogView"), QStringLiteral("Highlight"));
    // Kept for review from the run on a real X server.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + QStringLiteral("/server_log.png")));
    }
}

void TestServerLogLive::closingTheTabClosesTheWindow()
{
    QPointer<ServerLogView> w = open();
    QVERIFY(w);
    QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 100, 20000);
    ServerView* tab = view();
    const uint64 handler = m_live->handler();
    tab->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([tab] { return tab->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    m_live->view = nullptr;
    delete tab;
    QTRY_VERIFY(w.isNull());
    QCOMPARE(ServerLogView::instance(handler), nullptr);
}

void TestServerLogLive::olderServerIsNotAsked()
{
    m_live.reset();
    m_live = std::make_unique<liveview::LiveView>();
    m_live->config.serverVersion = "3.0.0 [Build: 1316695879]";
    QVERIFY(m_live->connect());
    m_live->server->setServerLog({scriptedLine(0)});
    ServerLogView* w = open();
    QVERIFY(w != nullptr);
    QCOMPARE(w->form()->serverLogInfoLabel->text(),
             QStringLiteral("<span style=\"color:red\">Server Log not supported by this server version</span>"));
    QCOMPARE(m_timers->count(ServerLogView::kUnblockMs), 0);
    QVERIFY(w->form()->reloadButton->isEnabled());
    QCOMPARE(requests(), 0);
}

QTEST_MAIN(TestServerLogLive)
#include "tst_serverloglive.moc"
