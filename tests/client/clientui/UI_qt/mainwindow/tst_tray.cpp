// Close and quit: a critical log line starts the crash-report program once
// with an argument list, the transfer question, and the bounded waits.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "foundation/configlocation.h"
#include "shell/quitsequence.h"

class TrayTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_program;

private slots:
    // Replaces the sources of the program's paths before any slot runs, so the tests depend
    // neither on the real environment nor on an installed copy.
    void initTestCase() {
        QVERIFY(m_program.isValid());
        ConfigLocation::Inputs inputs;
        // Laid out as installed: the program in bin/, its data in
        // share/vmxclient/, so the two folders differ.
        QVERIFY(QDir(m_program.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(m_program.path()).mkpath(QStringLiteral("share/vmxclient/gfx")));
        // The path ends in a slash, and the folders below are formed by appending to it.
        const QString program = m_program.path() + QStringLiteral("/bin/");
        // The lambdas copy the path because they are kept and called after this function has
        // returned.
        inputs.environmentValue = [program] { return program + QStringLiteral("config"); };
        inputs.arguments = [] { return QStringList(); };
        inputs.recordFolder = [program](ConfigLocation::RecordScope) { return program + QStringLiteral("none/"); };
        inputs.applicationDir = [program] { return program; };
        inputs.homeConfigPath = [program] { return program + QStringLiteral("home/"); };
        ConfigLocation::setInputsForTesting(inputs);
    }

    void criticalStartsReporterOnceWithArgumentList() {
        QList<QPair<QString, QStringList>> starts;
        // The fake starter only records the call and reports success, so no process runs in this
        // test.
        UserLoggingRelay::setStarter([&](const QString& program, const QStringList& arguments) {
            starts.append({program, arguments});
            return true;
        });
        QStringList others;
        UserLoggingRelay::setLogSink([&](const char* message, int level, const char*, std::uint64_t, const char*,
                                         const char*) {
            others.append(QString::number(level) + QLatin1Char(':') + QString::fromUtf8(message));
        });
        // The once-only state is static and would carry over from an earlier critical line. The
        // reset leaves the starter and the sink set above in place.
        UserLoggingRelay::resetForTesting();

        // Quotes, a semicolon, backslashes and $(x) would be split or expanded by a shell. The
        // message must arrive unchanged as a single list element.
        const char* nasty = "it broke \"; rm -rf ~ #\\\" $(x)";
        // Level 0 is the critical one. The first line starts the reporter, the second is swallowed
        // because a start was already made, and the level 4 line goes to the sink.
        UserLoggingRelay::onUserLoggingMessageEvent(nasty, 0, "Lib", 1, "t", "line");
        UserLoggingRelay::onUserLoggingMessageEvent("again", 0, "Lib", 2, "t", "line");
        UserLoggingRelay::onUserLoggingMessageEvent("plain", 4, "Lib", 3, "t", "line");

        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().first, m_program.path() + QStringLiteral("/bin/vmx_crashreport"));
        QCOMPARE(starts.first().second, (QStringList{QStringLiteral("1"), QString::fromUtf8(nasty)}));
        // Critical lines go nowhere else; the others go on to the sink.
        QCOMPARE(others, QStringList{"4:plain"});
        // Both lambdas refer to locals of this slot. An empty starter also brings back the real
        // process start, which the next test relies on.
        UserLoggingRelay::setStarter({});
        UserLoggingRelay::setLogSink({});
    }

    // The real start: a stub reporter records where it was started and what
    // it got. It runs in the program's folder, where it lies.
    void realReporterGetsTheMessageAsOneArgument() {
        const QString got = m_program.filePath(QStringLiteral("got"));
        QFile script(m_program.filePath(QStringLiteral("bin/vmx_crashreport")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The printf format is reused for each argument, so every value ends in a bar. Writing to
        // a .tmp file and renaming it means that the file waited for below is complete as soon as
        // it exists.
        script.write("#!/bin/sh\nprintf '%s|' \"$(pwd -P)\" \"$#\" \"$@\" > \"" + QFile::encodeName(got) + ".tmp\"; mv \"" +
                     QFile::encodeName(got) + ".tmp\" \"" + QFile::encodeName(got) + "\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        UserLoggingRelay::setLogSink([](const char*, int, const char*, std::uint64_t, const char*, const char*) {});
        // The test before has used up the one start, so without this reset the stub would not run.
        UserLoggingRelay::resetForTesting();
        UserLoggingRelay::onUserLoggingMessageEvent("two words \"quoted\"", 0, "Lib", 1, "t", "line");
        // The reporter is a separate process whose end isn't signalled here, so its result file is
        // polled for.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(got); }, 60000));
        QFile result(got);
        QVERIFY(result.open(QIODevice::ReadOnly));
        // The 2 is the argument count, followed by the two arguments; a message split at its
        // spaces would raise it. The canonical path matches pwd -P, which resolves links in the
        // temporary folder.
        QCOMPARE(QString::fromUtf8(result.readAll()),
                 QFileInfo(m_program.filePath(QStringLiteral("bin"))).canonicalFilePath() + QStringLiteral("|2|1|two words \"quoted\"|"));
        UserLoggingRelay::setLogSink({});
    }

    void confirmQuit_data() {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        // With nothing active the question isn't asked, so the -1 is never returned as an answer.
        QTest::newRow("no transfers: no question") << 0 << -1 << true << QStringList{};
        QTest::newRow("No") << 2 << int(QuitConfirmation::Answer::No) << false << QStringList{"ask 2"};
        QTest::newRow("Yes") << 2 << int(QuitConfirmation::Answer::Yes) << true << QStringList{"ask 2", "stop"};
        // The order matters to the check: the transfers are marked and saved before they are
        // stopped.
        QTest::newRow("Save") << 1 << int(QuitConfirmation::Answer::Save) << true
                              << QStringList{"ask 1", "wait", "save", "stop"};
    }
    void confirmQuit() {
        QFETCH(int, active);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        // The agreement is kept in static state, so each row starts and ends with a reset.
        QuitConfirmation::resetForTesting();
        QStringList seen;
        QuitConfirmation::Transfers transfers;
        transfers.activeCount = [&] { return active; };
        transfers.markWaitingForUser = [&] { seen.append(QStringLiteral("wait")); };
        transfers.saveForResume = [&] { seen.append(QStringLiteral("save")); };
        transfers.stopAll = [&] { seen.append(QStringLiteral("stop")); };
        const auto ask = [&](int n) {
            seen.append(QStringLiteral("ask %1").arg(n));
            return QuitConfirmation::Answer(answer);
        };
        QCOMPARE(QuitConfirmation::confirmQuit(transfers, ask), result);
        QCOMPARE(seen, calls);
        // Once agreed, the repeated close after the disconnects asks nothing.
        seen.clear();
        // Only an agreed question is remembered. After No the next close has to ask again, and
        // without transfers there was nothing to agree to.
        if (result && active > 0) {
            QVERIFY(QuitConfirmation::confirmQuit(transfers, ask));
            QVERIFY(seen.isEmpty());
        }
        QuitConfirmation::resetForTesting();
    }

    void closeWaitEndsOnSignalOrBound() {
        int proceeded = 0;
        // The bound of 60000 ms is far too long to pass here, so the single step forward comes
        // from the first signal. The second must not count again.
        BoundedCloseWait answered([&] { ++proceeded; }, 60000);
        answered.signalled();
        answered.signalled();
        QCOMPARE(proceeded, 1);
        QVERIFY(!answered.timedOut());

        int silent = 0;
        // Nobody signals this one, so its 50 ms bound must do it. qWaitFor keeps the event loop
        // turning meanwhile, which timers need.
        BoundedCloseWait device([&] { ++silent; }, 50);
        QVERIFY(QTest::qWaitFor([&] { return silent == 1; }, 60000));
        QVERIFY(device.timedOut());
        device.signalled();  // a late signal changes nothing
        QCOMPARE(silent, 1);
    }
};

QTEST_GUILESS_MAIN(TrayTest)
#include "tst_tray.moc"
