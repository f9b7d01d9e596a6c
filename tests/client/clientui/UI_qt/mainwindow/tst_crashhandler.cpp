// The crash handler in children that really die: each one leaves a named
// 0600 report in its documents folder (made at start-up when missing, the
// temp folder when it cannot be made), starts the stub reporter in its own
// folder with ("0", <report path>) and ends with status 255; a child that
// corrupted its heap ends so too, instead of hanging in its handler.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "shell/crashhandler.h"

class CrashHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void reportNameIsFormattedByHand_data() {
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<int>("micros");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("name");
        // 2024-05-01 12:45:10 UTC
        QTest::newRow("offset +1h") << qint64(1714567510) << 123456 << 3600
                                    << "vmx_clientui-linux_amd64-42-2024-05-01 13_45_10.123456.dmp";
        QTest::newRow("zero padded") << qint64(1714567510) << 7 << 0
                                     << "vmx_clientui-linux_amd64-42-2024-05-01 12_45_10.000007.dmp";
        // Negative offset crossing midnight back into April.
        QTest::newRow("previous day") << qint64(1714521600) << 0 << -3600
                                      << "vmx_clientui-linux_amd64-42-2024-04-30 23_00_00.000000.dmp";
        QTest::newRow("leap day") << qint64(1709164800) << 999999 << 0
                                  << "vmx_clientui-linux_amd64-42-2024-02-29 00_00_00.999999.dmp";
    }
    void reportNameIsFormattedByHand() {
        QFETCH(qint64, utc);
        QFETCH(int, micros);
        QFETCH(int, offset);
        QFETCH(QString, name);
        QCOMPARE(crashhandler::reportFileName(42, utc, micros, offset), name);
        // The same as Qt's formatting of that local moment.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
        QVERIFY(name.contains(local.toString(QStringLiteral("yyyy-MM-dd HH_mm_ss"))));
    }

    void childDiesAndReports_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("signalName");
        // "present": the documents folder exists; "missing": it does not
        // yet; "unusable": it cannot be made (a file stands in its way).
        QTest::addColumn<QString>("folder");
        QTest::newRow("SIGSEGV") << "segv" << "SIGSEGV" << "present";
        QTest::newRow("SIGABRT") << "abort" << "SIGABRT" << "present";
        QTest::newRow("SIGFPE") << "fpe" << "SIGFPE" << "present";
        QTest::newRow("SIGBUS") << "bus" << "SIGBUS" << "present";
        QTest::newRow("SIGILL") << "ill" << "SIGILL" << "present";
        QTest::newRow("uncaught exception") << "throw" << "Uncaught exception" << "present";
        QTest::newRow("double free") << "doublefree" << "SIGABRT" << "present";
        QTest::newRow("no documents folder") << "segv" << "SIGSEGV" << "missing";
        QTest::newRow("double free, no documents folder") << "doublefree" << "SIGABRT" << "missing";
        QTest::newRow("documents folder cannot be made") << "abort" << "SIGABRT" << "unusable";
    }
    void childDiesAndReports() {
        QFETCH(QString, how);
        QFETCH(QString, signalName);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The documents folder has a blank in its name: the path must stay
        // one argument.
        QString documents = dir.filePath(QStringLiteral("My Documents"));
        if (folder == QLatin1String("present")) QVERIFY(QDir().mkpath(documents));
        if (folder == QLatin1String("unusable")) {
            QFile blocker(dir.filePath(QStringLiteral("plain file")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            documents = blocker.fileName() + QStringLiteral("/My Documents");
        }
        const QString temp = dir.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(temp));
        const QString reportFolder = folder == QLatin1String("unusable") ? temp : documents;
        const QString got = dir.filePath(QStringLiteral("reporter-args"));
        const QString reporter = dir.filePath(QStringLiteral("vmx_crashreport"));
        {
            QFile script(reporter);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Its arguments, then the folder it was started in.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" \"$(pwd -P)\" > \"" + QFile::encodeName(got) +
                         ".tmp\" && mv \"" + QFile::encodeName(got) + ".tmp\" \"" + QFile::encodeName(got) + "\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The sanitizers must leave the signals to the program's handler.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
                                  "allow_user_segv_handler=1:detect_leaks=0"));
        env.insert(QStringLiteral("TMPDIR"), temp);
        child.setProcessEnvironment(env);
        // The crashed program runs elsewhere: the reporter still starts in
        // its own (the program's) folder.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        child.setWorkingDirectory(elsewhere.path());
        child.start(QStringLiteral(CRASH_HELPER), {how, documents, reporter});
        // A handler that hangs never ends the child: the bound is only
        // there so that the test ends too.
        QVERIFY2(child.waitForFinished(60000), "the crashed child did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 255);

        const QStringList reports = QDir(reportFolder).entryList({QStringLiteral("vmx_clientui-*")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        static const QRegularExpression pattern(QStringLiteral(
            R"(^vmx_clientui-linux_amd64-1234567-\d{4}-\d\d-\d\d \d\d_\d\d_\d\d\.\d{6}\.dmp$)"));
        QVERIFY2(pattern.match(reports.first()).hasMatch(), qPrintable(reports.first()));
        const QString reportPath = QDir(reportFolder).filePath(reports.first());

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(reportPath).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QFile report(reportPath);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY2(text.contains(signalName), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Backtrace:")));

        // The reporter runs detached: wait for what it wrote.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(got); }, 60000));
        QFile args(got);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{QStringLiteral("2"), QStringLiteral("0"), reportPath,
                                     QDir(dir.path()).canonicalPath()}));
    }

    void missingReporterStillEndsWith255() {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_abort=0:detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(CRASH_HELPER), {QStringLiteral("abort"), dir.path(), dir.filePath("none")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 255);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("vmx_clientui-*")}, QDir::Files).size(), 1);
    }
};

QTEST_GUILESS_MAIN(CrashHandlerTest)
#include "tst_crashhandler.moc"
