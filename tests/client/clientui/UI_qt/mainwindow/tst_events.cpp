// Status and event slots: the file-transfer status table, hoster button
// addresses, the stopwatch on an injected clock, the update check and the
// log indicators.

#include <QtTest>

#include "foundation/uilog.h"
#include "shell/statusevents.h"
#include "shell/stopwatch.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Feeds plain values into the status helpers and compares what comes back, without a window or a
// server. Where a test has a table, its _data method supplies the rows and the method of the same
// name runs once per row. The recorder of log lines serves the URL and stopwatch tests, and the
// hand-driven clock makes elapsed time exact. The exit test is the exception: it forks a real
// process and judges it by its stderr and by how it ended.
class ManualClock : public StopwatchClock {
public:
    // In nanoseconds. It moves only when a test adds to it, so the measured time is exactly the
    // amount added.
    std::int64_t now = 1000;
    std::int64_t nowNanoseconds() const override { return now; }
};

// Keeps every log line as "<level> <text>" while it lives and drops the observer's third argument.
// The observer captures this, so the object must stay where it was built.
struct LogLines {
    QStringList lines;
    LogLines() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
            lines.append(QString::number(level) + QLatin1Char(' ') + text);
        });
    }
    // Installing an empty observer is essential: the old one would write through a dangling this
    // at the next log call.
    ~LogLines() { uilog::setObserverForTesting({}); }
};

}  // namespace

class EventsTest : public QObject {
    Q_OBJECT

private slots:
    void transferStatus_data() {
        QTest::addColumn<unsigned int>("status");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("sender");
        QTest::addColumn<quint64>("handler");
        QTest::addColumn<bool>("receiverHandles");
        QTest::addColumn<QString>("outcome");
        // The outcome column lists words in the order transferStatus() appends them, so a new row
        // must keep that order to match.
        QTest::newRow("complete upload with record") << kTransferComplete << true << true << quint64(1) << false
                                                     << "done cleared uploadFinished";
        QTest::newRow("complete download with record") << kTransferComplete << true << false << quint64(1) << false
                                                       << "done cleared";
        QTest::newRow("complete without record") << kTransferComplete << false << false << quint64(1) << false
                                                 << "completed";
        QTest::newRow("canceled with record") << kTransferCanceled << true << false << quint64(1) << false
                                              << "stopped";
        QTest::newRow("file exists without record") << kTransferFileExists << false << false << quint64(1) << false
                                                    << "failed exists";
        // With a record the failure ends the entry and produces chat text, but it does not count
        // as "failed", so no receiver is asked.
        QTest::newRow("error with record prints") << 0x0806u << true << false << quint64(1) << false
                                                  << "done error message";
        QTest::newRow("error handled by a receiver") << 0x0806u << false << true << quint64(1) << true << "failed";
        // The entry is still marked done with an error, but handler 0 leaves no place for the chat
        // text: "noHandler" replaces "message".
        QTest::newRow("handler 0") << 0x0806u << true << false << quint64(0) << false << "done error noHandler";
        // A download refused for its channel password waits for the retry
        // after the password question: not done, nothing printed.
        QTest::newRow("wrong channel password of a download record")
            << kTransferInvalidChannelPassword << true << false << quint64(1) << false << "";
        // An upload is not asked again: it fails like any refusal.
        QTest::newRow("wrong channel password of an upload record")
            << kTransferInvalidChannelPassword << true << true << quint64(1) << false << "done error message";
        // The old request of a download already asked again, or another
        // requester's: receivers hear of it, the chat does not.
        QTest::newRow("wrong channel password without record")
            << kTransferInvalidChannelPassword << false << false << quint64(1) << false << "failed";
        QTest::newRow("refused start of a download record") << 0x0803u << true << false << quint64(1) << false
                                                            << "done error message";
    }
    void transferStatus() {
        QFETCH(unsigned int, status);
        QFETCH(bool, record);
        QFETCH(bool, sender);
        QFETCH(quint64, handler);
        QFETCH(bool, receiverHandles);
        QFETCH(QString, outcome);
        FileTransferStatusEvent event;
        event.status = status;
        // The non-ASCII letters show that the server's text reaches the chat line undamaged.
        event.statusMessage = QStringLiteral("Größe");
        event.handlerID = handler;
        event.fileName = QStringLiteral("a.txt");
        event.sender = sender;
        event.hasRecord = record;
        event.hasTab = true;
        event.notifyInChat = true;
        // Counts calls of the receiver callback, because when it is called matters as much as what
        // it answers.
        int asked = 0;
        const FileTransferStatusOutcome out = StatusEvents::fileTransferStatus(event, [&] {
            ++asked;
            return receiverHandles;
        });
        // Turns the outcome's flags and texts into words, so that a flag set unexpectedly fails a
        // row just as a missing one does.
        QStringList parts;
        if (out.setDone) parts << "done";
        if (out.clearStoppedAndQueued) parts << "cleared";
        if (out.setStopped) parts << "stopped";
        if (!out.errorText.isEmpty()) parts << "error";
        if (out.uploadFinished) parts << "uploadFinished";
        if (out.transferCompleted) parts << "completed";
        if (out.transferFailed) parts << "failed";
        if (out.fileExists) parts << "exists";
        if (out.logNoHandler) parts << "noHandler";
        if (!out.serverMessage.isEmpty()) parts << "message";
        QCOMPARE(parts.join(QLatin1Char(' ')), outcome);
        // Receivers are asked exactly once for a failed transfer and not at all otherwise; a
        // canceled download with a record, for example, must leave the count at 0.
        QCOMPARE(asked, out.transferFailed ? 1 : 0);
        if (!out.serverMessage.isEmpty())
            QCOMPARE(out.serverMessage, QStringLiteral("Transfer \"a.txt\" reports: (Größe)"));
    }

    void hosterUrls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("logged");
        QTest::newRow("https") << "https://host.example/x" << "https://host.example/x" << "";
        // Only the scheme's case changes. The row shows that the scheme check must not depend on
        // how the user typed it.
        QTest::newRow("HTTP any case") << "HTTP://host.example" << "http://host.example" << "";
        QTest::newRow("no scheme") << "host.example/page" << "http://host.example/page"
                                   << "4 Opening URL has no scheme, suggesting http://";
        // Begins with "http" but is another scheme, so a mere prefix test would wrongly let it
        // through.
        QTest::newRow("httpx refused") << "httpx://host.example" << ""
                                       << "2 Opening URL prevented because of wrong scheme: \"httpx\"";
        QTest::newRow("ftp refused") << "ftp://host.example" << ""
                                     << "2 Opening URL prevented because of wrong scheme: \"ftp\"";
        QTest::newRow("local file refused") << "file:///etc/passwd" << ""
                                            << "2 Opening URL prevented because of wrong scheme: \"file\"";
        QTest::newRow("empty") << "" << "" << "4 Invalid hoster button url: ";
    }
    void hosterUrls() {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QFETCH(QString, logged);
        LogLines log;
        const QUrl url = StatusEvents::hosterButtonUrl(text);
        // An invalid URL is compared as an empty string, which is how the refused rows spell
        // "nothing opened".
        QCOMPARE(url.isValid() ? url.toString() : QString(), opened);
        // Only the first line is compared; an empty column demands that nothing was logged at all.
        QCOMPARE(log.lines.isEmpty() ? QString() : log.lines.first(), logged);
    }

    void stopwatchOnInjectedClock_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<qint64>("elapsedNs");
        QTest::addColumn<QString>("line");
        // 12'400'000 ns are reported as 12 whole milliseconds, which is more than 10, so a line
        // appears.
        QTest::newRow("12 ms over 10") << 10 << qint64(12'400'000) << "4 LIMSTOPWATCH hook: 12 ms 10";
        // The fraction is cut off before comparing: 10'999'999 ns count as 10 ms, and 10 is not
        // over 10. Rounding would give 11 and log a line.
        QTest::newRow("exactly at the limit") << 10 << qint64(10'999'999) << "";
        QTest::newRow("under") << 10 << qint64(3'000'000) << "";
        // Even 0 ms is logged under a negative limit, and with a different prefix from that of an
        // exceeded limit.
        QTest::newRow("negative limit always") << -1 << qint64(0) << "4 STOPWATCH1 hook: 0 ms -1";
    }
    void stopwatchOnInjectedClock() {
        QFETCH(int, limit);
        QFETCH(qint64, elapsedNs);
        QFETCH(QString, line);
        ManualClock clock;
        LogLines log;
        {
            // The stopwatch reports when it is destroyed, so the inner block has to end before the
            // log is read.
            Stopwatch watch("hook", limit, clock);
            clock.now += elapsedNs;
        }
        QCOMPARE(log.lines.isEmpty() ? QString() : log.lines.join(QLatin1Char('|')), line);
    }

    // An audio thread can still be timing a hook while exit() runs the static
    // destructors. The child process keeps a thread doing that and exits; it
    // must end normally, without a pure virtual call or a sanitizer report.
    void steadyClockOutlivesTheExit() {
        // Carries the child's stderr to the parent, where a failed check can print it.
        int err[2];
        QVERIFY(::pipe(err) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::dup2(err[1], STDERR_FILENO);
            ::close(err[0]);
            // Static, so that the detached thread can use it without a capture and without
            // depending on this stack frame.
            static std::atomic<bool> running{false};
            std::thread([] {
                for (;;) {
                    // Without a clock argument the stopwatch uses its default clock, the one that
                    // has to survive exit(). The large limit keeps the loop from logging.
                    Stopwatch watch("hook", 1000000);
                    running.store(true);
                }
            }).detach();
            while (!running.load()) std::this_thread::yield();
            // exit() and not _exit(): the static destructors must run while the thread is still
            // timing.
            std::exit(0);
        }
        ::close(err[1]);
        QByteArray output;
        char buffer[4096];
        // Reads until the child's end closes, which works only because the parent closed its own
        // write end first. Draining before waitpid() also keeps a child with much output from
        // blocking on a full pipe.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) output.append(buffer, int(n));
        ::close(err[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A pure virtual call normally aborts, so it would show up here as death by a signal.
        QVERIFY2(!WIFSIGNALED(status), output.constData());
        QVERIFY2(!output.contains("pure virtual"), output.constData());
        QVERIFY2(!output.contains("runtime error"), output.constData());
    }

    // The calendar day decides, not 24 hours: 23:59 to 00:05 is six minutes but a new day, so a
    // check is due, while 00:01 to 00:05 on one day is not. A null time, meaning no earlier check,
    // is due at once.
    void dailyUpdateCheck() {
        const QDateTime now(QDate(2024, 5, 2), QTime(0, 5));
        QVERIFY(StatusEvents::updateCheckDue(QDateTime(), now));
        QVERIFY(StatusEvents::updateCheckDue(QDateTime(QDate(2024, 5, 1), QTime(23, 59)), now));
        QVERIFY(!StatusEvents::updateCheckDue(QDateTime(QDate(2024, 5, 2), QTime(0, 1)), now));
    }

    void logIndicators() {
        // add() tells whether the level was counted: 1 goes to the errors and 2 to the warnings.
        // Levels 0 and 4 return false and must leave both counts alone.
        LogIndicatorCounts counts;
        QVERIFY(counts.add(1));
        QVERIFY(counts.add(2));
        QVERIFY(counts.add(2));
        QVERIFY(!counts.add(0));
        QVERIFY(!counts.add(4));
        QCOMPARE(counts.errors(), 1);
        QCOMPARE(counts.warnings(), 2);
    }
};

QTEST_GUILESS_MAIN(EventsTest)
#include "tst_events.moc"
