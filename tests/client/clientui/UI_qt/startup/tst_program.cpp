// The real program under a private X server: it starts and shows its
// window, answers on its single-instance socket, takes a second start's
// link without logging its password, lets "-nosingleinstance" run a second
// client, listens again after being killed, refuses another user's
// hand-over, and ends with code 0 on SIGTERM, removing its socket, also
// while a first-start question is open. Its system and session bus are a
// private D-Bus daemon where the test owns the logind and screen-saver
// names: the program holds a sleep delay and lets go of it for standby.
// "-console" and "-ingame" change nothing.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

#include "fakelogind.h"
#include "shell/singleinstancechecker.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

constexpr int kStartTimeoutMs = 60000;

class Program {
public:
    Program(const QString& configDir, const QStringList& arguments, const QString& screenshot = QString())
        : m_configDir(configDir),
          m_oldLogs(QDir(configDir + "/logs").entryList({"*.log"}, QDir::Files)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VMX_CONFIG_DIR", configDir);
        if (!screenshot.isEmpty()) env.insert("VMX_SCREENSHOT", screenshot);
        const QString supp = qEnvironmentVariable("VMX_SOURCE_DIR") + "/tests/lsan.supp";
        if (QFile::exists(supp) && !env.contains("LSAN_OPTIONS"))
            env.insert("LSAN_OPTIONS", "suppressions=" + supp + ":print_suppressions=0");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(QStringLiteral(VMX_PROGRAM), arguments);
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Standard output and the library's log files of the configuration.
    QByteArray everything() const {
        QByteArray all = output;
        const QDir logs(m_configDir + "/logs");
        for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
            if (m_oldLogs.contains(name)) continue;
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly)) all += file.readAll();
        }
        return all;
    }
    bool waitFor(const QByteArray& text) {
        QDeadlineTimer deadline(kStartTimeoutMs);
        while (!everything().contains(text)) {
            if (process.state() == QProcess::NotRunning || deadline.hasExpired()) return everything().contains(text);
            process.waitForReadyRead(200);
        }
        return true;
    }
    bool waitReady() { return waitFor("Using configuration location: "); }
    int terminate() {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        return finish();
    }
    int finish() {
        if (!process.waitForFinished(kStartTimeoutMs)) return -1;
        output += process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QProcess process;
    QByteArray output;

private:
    QString m_configDir;
    // Log files of earlier runs; the library starts a new one per run.
    QStringList m_oldLogs;
};

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // A plain secrets file: no master password, no first-start setup.
        QFile secrets(m_config.path() + "/vmxclientui_qt.secrets.conf");
        QVERIFY(secrets.open(QIODevice::WriteOnly));
        secrets.close();
        // The association question belongs to its own test.
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        SettingsDatabase::instance()->setValue("Ask", "NoFileAssocUtility", true);
        SettingsDatabase::destroy();

        // Every program of this test talks to this bus only.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(m_daemon.waitForStarted(10000), "dbus-daemon is not installed (scripts/install-deps installs dbus)");
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), kService);
        QVERIFY(service.isConnected());
        QVERIFY(service.registerObject("/org/freedesktop/login1", &m_logind, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.login1")));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(kService);
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }

    // The delay lock is taken at start, let go once the standby disconnects
    // went out, taken again on waking, and ends with the process.
    void sleepDelayHeldAndLetGo() {
        const qsizetype before = m_logind.inhibitModes.size();
        Program program(m_config.path(), {});
        QVERIFY2(program.waitReady(), program.everything().constData());
        QTRY_COMPARE_WITH_TIMEOUT(m_logind.inhibitModes.size(), before + 1, kStartTimeoutMs);
        QCOMPARE(m_logind.inhibitModes.last(), QStringLiteral("sleep:delay"));
        QTRY_VERIFY_WITH_TIMEOUT(m_logind.newestLockHeld(), kStartTimeoutMs);

        prepareForSleep(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_logind.newestLockHeld(), kStartTimeoutMs);
        prepareForSleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind.inhibitModes.size(), before + 2, kStartTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_logind.newestLockHeld(), kStartTimeoutMs);

        QCOMPARE(program.terminate(), 0);
        QVERIFY(!m_logind.newestLockHeld());
    }

    void startsShowsWindowAndHandsOver() {
        const QString shots = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + "/screenshots";
        QDir().mkpath(shots);
        const QString shot = shots + "/startup-program.png";
        QFile::remove(shot);
        Program first(m_config.path(), {}, shot);
        QVERIFY2(first.waitReady(), first.everything().constData());
        const QString socket = SingleInstanceChecker::socketPath();
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#")));

        QVERIFY2(first.waitFor("Screenshot: "), first.output.constData());
        QImage image(shot);
        QVERIFY(!image.isNull());
        int lit = 0;
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16) lit += qGray(image.pixel(x, y)) > 100;
        QVERIFY2(lit > 100, "the root window shows the main window");

        // A second start with a link hands it over and ends with 0.
        Program second(m_config.path(), {"vmxserver://127.0.0.1:1?nickname=b&password=hunter\\&2"});
        QCOMPARE(second.finish(), 0);
        QVERIFY2(first.waitFor("vmxserver: 127.0.0.1:1?nickname=b&password="), first.output.constData());
        QVERIFY(!first.everything().contains("hunter"));
        QVERIFY(!second.output.contains("hunter"));

        // "-nosingleinstance": a second client of its own.
        Program third(m_config.path(), {"-nosingleinstance"});
        QVERIFY2(third.waitReady(), third.output.constData());
        QCOMPARE(third.terminate(), 0);
        QVERIFY2(QFileInfo::exists(socket), "the first client still listens");

        QCOMPARE(first.terminate(), 0);
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(!SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#")));
    }

    void listensAgainAfterKill() {
        {
            Program killed(m_config.path(), {});
            QVERIFY(killed.waitReady());
            killed.process.kill();
            killed.process.waitForFinished(10000);
        }
        Program next(m_config.path(), {});
        QVERIFY(next.waitReady());
        QVERIFY(SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#")));
        const int code = next.terminate();
        QVERIFY2(code == 0, next.everything().right(3000).constData());
    }

    // A process of another user that reaches the socket is refused by the
    // peer check: its link never arrives, the owner's next one does.
    void otherUserIsRefused() {
#ifndef SHELL_INSTANCE_HELPER
        QSKIP("the hand-over helper is not built");
#else
        if (::geteuid() != 0) QSKIP("needs root to start a process of another user");
        Program program(m_config.path(), {});
        QVERIFY(program.waitReady());
        const QString socket = SingleInstanceChecker::socketPath();
        QVERIFY(QFileInfo::exists(socket));
        // Open the way for the stranger: every folder above the socket and
        // the socket itself, so only the peer check stands between.
        QList<QPair<QByteArray, mode_t>> opened;
        for (QString at = QFileInfo(socket).absolutePath(); at.size() > 1 && at != QDir::tempPath();
             at = QFileInfo(at).absolutePath()) {
            struct stat st {};
            const QByteArray native = QFile::encodeName(at);
            if (::stat(native.constData(), &st) != 0 || (st.st_mode & 0001) != 0) break;
            opened.append({native, st.st_mode & 07777});
            QVERIFY(::chmod(native.constData(), (st.st_mode & 07777) | 0711) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0777) == 0);
        QProcess stranger;
        stranger.start(QStringLiteral(SHELL_INSTANCE_HELPER),
                       {QStringLiteral("send-as"), QStringLiteral("65534"), socket,
                        QStringLiteral("#vmxserver://127.0.0.1:2?nickname=stranger#")});
        const bool finished = stranger.waitForFinished(kStartTimeoutMs);
        for (const auto& [path, mode] : opened) ::chmod(path.constData(), mode);
        QVERIFY(finished);
        // 0: the hand-over was refused and the raw bytes went out anyway.
        QCOMPARE(stranger.exitCode(), 0);
        QVERIFY(SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#vmxserver://127.0.0.1:3?nickname=own#")));
        QVERIFY2(program.waitFor("vmxserver: 127.0.0.1:3"), program.everything().right(3000).constData());
        QVERIFY(!program.everything().contains("stranger"));
        QCOMPARE(program.terminate(), 0);
#endif
    }

    // "-console" and "-ingame" are accepted and change nothing: the program
    // starts as usual, takes no link from them and ends with 0.
    void consoleAndIngameChangeNothing() {
        Program program(m_config.path(), {"-console", "-ingame"});
        QVERIFY2(program.waitReady(), program.everything().constData());
        QVERIFY(SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#")));
        QCOMPARE(program.terminate(), 0);
        QVERIFY(!program.everything().contains("vmxserver: "));
    }

    void sigintEndsInOrder() {
        Program program(m_config.path(), {});
        QVERIFY(program.waitReady());
        ::kill(static_cast<pid_t>(program.process.processId()), SIGINT);
        QCOMPARE(program.finish(), 0);
        QVERIFY(!QFileInfo::exists(SingleInstanceChecker::socketPath()));
    }

    // A first start asks about the plug-in file type before the main loop
    // runs; a SIGTERM while that question is open still ends the program.
    // A new user's setup wizard waits for the question (under the modal
    // wizard it could not be answered); a SIGTERM while the wizard is open
    // ends the program too (closing it asks whether to abort the setup,
    // which held the quit).
    void sigtermDuringFirstStartQuestion_data() {
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<bool>("question");
        QTest::newRow("question") << false << true;
        QTest::newRow("question of a new user, the wizard waiting") << true << true;
        QTest::newRow("setup wizard of a new user") << true << false;
    }
    void sigtermDuringFirstStartQuestion() {
        QFETCH(bool, newUser);
        QFETCH(bool, question);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        if (!newUser) {
            QFile secrets(config.path() + "/vmxclientui_qt.secrets.conf");
            QVERIFY(secrets.open(QIODevice::WriteOnly));
            secrets.close();
        }
        // The shared configuration's settings say not to ask.
        if (!question) QVERIFY(QFile::copy(m_config.path() + "/settings.db", config.path() + "/settings.db"));
        Program program(config.path(), {});
        QVERIFY2(program.waitReady(), program.everything().constData());
        if (newUser && question)
            QVERIFY2(program.waitFor("First start: the setup wizard waits for an open question"),
                     program.everything().constData());
        if (newUser && !question)
            QVERIFY2(program.waitFor("First start: showing the setup wizard"), program.everything().constData());
        const int code = program.terminate();
        QVERIFY2(code == 0, (QByteArray::number(code) + "\n" + program.everything()).constData());
        QVERIFY(!QFileInfo::exists(SingleInstanceChecker::socketPath()));
        if (question) QVERIFY(!program.everything().contains("First start: showing the setup wizard"));
    }

private:
    void prepareForSleep(bool start) {
        QDBusMessage message = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"));
        message.setArguments({start});
        QVERIFY(QDBusConnection(kService).send(message));
    }

    const QString kService = QStringLiteral("fakeservices");
    QTemporaryDir m_config;
    QProcess m_daemon;
    FakeLogind m_logind;
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
