// Single-instance hand-over: the server name, the private socket folder,
// the receiver's reading rules, and two real processes handing over.

#include "shell/singleinstancechecker.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat() looks at a link itself and not at its target. A missing path gives 0, which matches none
// of the modes expected here.
mode_t folderMode(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Drops the file type and keeps the permission, set-id and sticky bits: 040700 becomes 0700.
    return info.st_mode & 07777;
}

// False for a missing path and also for a link that leads to a socket.
bool isSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A listening checker in a folder of its own, with a spy on what it is
// handed over.
struct Receiver {
    // The order of the members matters: the folder must exist before the checker listens in it,
    // and the spy needs the checker. They are destroyed in reverse, so the folder goes last.
    QTemporaryDir dir;
    const QString path = dir.path() + "/s";
    SingleInstanceChecker checker{path, nullptr};
    QSignalSpy spy{&checker, &SingleInstanceChecker::otherInstanceActivate};
};

// Works although the receiver lives in the same thread: the system completes the connection as
// soon as the socket listens, before the receiver has accepted it.
bool connectTo(QLocalSocket& socket, const QString& path) {
    socket.connectToServer(path);
    return socket.waitForConnected(10000);
}

// A helper process started with its own HOME and runtime folder.
class Helper {
public:
    Helper(const QString& home, const QString& runtimeDir) {
        // Starts from the test's own environment so the helper still finds its libraries, and then
        // replaces the two values that decide the socket's name and folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        m_process.setProcessEnvironment(env);
        // The helper's errors appear in the test's output, while its standard output stays free
        // for the lines that readLine() parses.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Helper() {
        // A test that fails halfway leaves through here, so no listener outlives it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Starts "listen" and returns whether the helper listens.
    bool listen() {
        m_process.start(QStringLiteral(SHELL_INSTANCE_HELPER), {QStringLiteral("listen")});
        if (!m_process.waitForStarted(10000))
            return false;
        const QByteArray line = readLine();
        // Any other line, or silence, counts as not listening.
        return line == "LISTENING 1";
    }
    // Runs "send" to the end; the exit code.
    int send(const QString& message) {
        m_process.start(QStringLiteral(SHELL_INSTANCE_HELPER), {QStringLiteral("send"), message});
        if (!m_process.waitForFinished(30000))
            return -1;
        // A crash or timeout gives -1, to keep it apart from the helper's own answers: 0 for
        // handed over, 1 for nobody there.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Expects "MESSAGE " (8 characters) followed by Base64, which keeps any text on one line.
    // Otherwise the line itself is returned inside a marker, so the failed comparison shows what
    // came.
    QString nextMessage() {
        const QByteArray line = readLine();
        if (!line.startsWith("MESSAGE "))
            return QStringLiteral("<no message: %1>").arg(QString::fromUtf8(line));
        return QString::fromUtf8(QByteArray::fromBase64(line.mid(8)));
    }
    // SIGKILL leaves the process no chance to remove its socket file. The wait makes sure that it
    // is gone before the test goes on.
    void killHard() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    // Loops because data may arrive in parts of a line. An empty result means 30 seconds without
    // output or that the helper has ended.
    QByteArray readLine() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QByteArray();
        }
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

}  // namespace

// The first tests check names and folders as plain function results. The next ones use a Receiver
// in this process and write to its socket, so the event loop must run before anything is reported.
// The last ones start helper processes, each with its own HOME and runtime folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void serverName_data();
    void serverName();
    void differentHomesDifferentNames();
    void folderUnderRuntimeDir();
    void folderInTempWhenNoRuntimeDir();
    void tempFolderMustBeOurs_data();
    void tempFolderMustBeOurs();
    void receivesUtf8Message();
    void messageInPiecesArrivesWhole();
    void newConnectionKeepsEarlierOne();
    void emptyConnectionIsIgnored();
    void otherUserIsRefused();
    void otherUserProcessIsRefused();
    void tooLongHandOverIsNotSent();
    void tooLongMessageIsDropped();
    void unfinishedMessageIsDroppedAfterTimeout();
    void noListenerMeansNotDelivered();
    void handOverBetweenProcesses();
    void staleSocketAfterKillIsReplaced();
};

void SingleInstanceTest::serverName_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("name");
    // "/" and ":" are removed and the text lower-cased before the CRC-16
    // (X.25); "123456789" is that CRC's check string, 0x906E.
    QTest::newRow("check string") << "/1/2/3:4/5/6789" << "VMXClient906e";
    // The expected name comes from the same function, so these two rows check only that different
    // spellings give one name: both reduce to "cusersanna".
    QTest::newRow("case does not matter") << "C:/Users/Anna" << SingleInstanceChecker::localServerName("c:/users/anna");
    QTest::newRow("same bytes as cusersanna") << "C:/Users/Anna" << SingleInstanceChecker::localServerName("cusersanna");
}

void SingleInstanceTest::serverName() {
    QFETCH(QString, home);
    QFETCH(QString, name);
    QCOMPARE(SingleInstanceChecker::localServerName(home), name);
}

void SingleInstanceTest::differentHomesDifferentNames() {
    QVERIFY(SingleInstanceChecker::localServerName("/home/anna") != SingleInstanceChecker::localServerName("/home/bert"));
    // No leading zeros: the name is "VMXClient" and 1 to 4 hex digits.
    QVERIFY(SingleInstanceChecker::localServerName("/home/anna").size() <= 13);
}

void SingleInstanceTest::folderUnderRuntimeDir() {
    QTemporaryDir runtime;
    QTemporaryDir temp;
    // The temporary folder is offered as well, but must not be used while a runtime folder is
    // given.
    const QString folder = SingleInstanceChecker::socketFolder(runtime.path(), temp.path(), ::geteuid());
    QCOMPARE(folder, runtime.path() + "/vmxclient");
    QCOMPARE(folderMode(folder), mode_t(0700));
    // An existing folder of ours with a looser mode is tightened.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QCOMPARE(SingleInstanceChecker::socketFolder(runtime.path(), temp.path(), ::geteuid()), folder);
    QCOMPARE(folderMode(folder), mode_t(0700));
}

void SingleInstanceTest::folderInTempWhenNoRuntimeDir() {
    QTemporaryDir temp;
    const mode_t oldMask = ::umask(0);  // a created folder is 0700 whatever the umask
    // With the mask at 0 a plain mkdir would leave the folder open to everyone, so the mode has to
    // be set explicitly. The mask belongs to the whole process and is put back straight after the
    // call.
    const QString folder = SingleInstanceChecker::socketFolder(QString(), temp.path(), ::geteuid());
    ::umask(oldMask);
    // The temporary folder is shared between users, so the user id is part of the name.
    QCOMPARE(folder, temp.path() + "/vmxclient-" + QString::number(::geteuid()));
    QCOMPARE(folderMode(folder), mode_t(0700));
}

void SingleInstanceTest::tempFolderMustBeOurs_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("mode 0755") << "loose";
    QTest::newRow("symbolic link to our folder") << "link";
    QTest::newRow("another user's folder") << "foreign";
    QTest::newRow("a plain file") << "file";
}

void SingleInstanceTest::tempFolderMustBeOurs() {
    QFETCH(QString, kind);
    QTemporaryDir temp;
    const uint uid = ::geteuid();
    const QString folder = temp.path() + "/vmxclient-" + QString::number(uid);
    // Differs from our own id only in the "foreign" case.
    uint askedUid = uid;
    if (kind == "loose") {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    } else if (kind == "link") {
        QVERIFY(QDir().mkdir(temp.path() + "/real"));
        // The target is ours and has the right mode, so being a link is the only reason left to
        // refuse it.
        QVERIFY(::chmod(QFile::encodeName(temp.path() + "/real").constData(), 0700) == 0);
        QVERIFY(QFile::link(temp.path() + "/real", folder));
    } else if (kind == "foreign") {
        // The folder is ours; asking for another user's id sees a stranger's.
        askedUid = uid + 1;
        // Carries the id that is asked for, so this folder is found and turned down for its owner,
        // not simply missing.
        const QString other = temp.path() + "/vmxclient-" + QString::number(askedUid);
        QVERIFY(QDir().mkdir(other));
        QVERIFY(::chmod(QFile::encodeName(other).constData(), 0700) == 0);
    } else {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // An empty string means refusal. Unlike the folder under the runtime directory, a loose one
    // here is not tightened, since others can write to the place it lies in.
    QCOMPARE(SingleInstanceChecker::socketFolder(QString(), temp.path(), askedUid), QString());
    // Refusing must leave the folder as it was.
    if (kind == "loose")
        QCOMPARE(folderMode(folder), mode_t(0755));
}

void SingleInstanceTest::receivesUtf8Message() {
    Receiver r;
    QVERIFY(r.checker.isListening());
    // Holds characters of two, three and four bytes in UTF-8, so cutting or decoding by single
    // bytes would show.
    const QString message = QString::fromUtf8("#vmxserver://hôst?nickname=Ж€😀#connectbookmark=x#");
    // The receiver shares this thread and cannot answer during the call, so sending must succeed
    // without a reply from it.
    QVERIFY(SingleInstanceChecker::sendToRunningInstance(r.path, message));
    QVERIFY(r.spy.wait(10000));
    QCOMPARE(r.spy.count(), 1);
    QCOMPARE(r.spy.at(0).at(0).toString(), message);
}

void SingleInstanceTest::messageInPiecesArrivesWhole() {
    Receiver r;
    QLocalSocket sender;
    QVERIFY(connectTo(sender, r.path));
    sender.write("#vmxserver://first");
    QVERIFY(sender.waitForBytesWritten(10000));
    // Let the receiver see the first piece before the rest arrives.
    QTest::qWait(50);
    // The wait ran the event loop, so the first piece could be read, yet nothing may be reported
    // while the sender is still connected.
    QCOMPARE(r.spy.count(), 0);
    sender.write("-half#");
    QVERIFY(sender.waitForBytesWritten(10000));
    sender.disconnectFromServer();
    QVERIFY(r.spy.wait(10000));
    QCOMPARE(r.spy.at(0).at(0).toString(), QStringLiteral("#vmxserver://first-half#"));
}

void SingleInstanceTest::newConnectionKeepsEarlierOne() {
    Receiver r;
    QLocalSocket slow;
    QVERIFY(connectTo(slow, r.path));
    slow.write("#one");
    QVERIFY(slow.waitForBytesWritten(10000));
    QTest::qWait(50);
    // A second start hands over while the first is still sending.
    QVERIFY(SingleInstanceChecker::sendToRunningInstance(r.path, QStringLiteral("#two#")));
    QVERIFY(r.spy.wait(10000));
    slow.write("#");
    QVERIFY(slow.waitForBytesWritten(10000));
    slow.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(r.spy.count(), 2, 10000);
    // The second start finished first and is reported first. The earlier connection keeps its
    // "#one" and completes it with the final "#".
    QCOMPARE(r.spy.at(0).at(0).toString(), QStringLiteral("#two#"));
    QCOMPARE(r.spy.at(1).at(0).toString(), QStringLiteral("#one#"));
}

void SingleInstanceTest::emptyConnectionIsIgnored() {
    Receiver r;
    {
        QLocalSocket probe;
        QVERIFY(connectTo(probe, r.path));
        probe.disconnectFromServer();
    }
    // A message after the empty connection is the only one reported.
    QVERIFY(SingleInstanceChecker::sendToRunningInstance(r.path, QStringLiteral("#")));
    QVERIFY(r.spy.wait(10000));
    // Gives a late report from the empty connection time to arrive before counting.
    QTest::qWait(50);
    QCOMPARE(r.spy.count(), 1);
    QCOMPARE(r.spy.at(0).at(0).toString(), QStringLiteral("#"));
}

void SingleInstanceTest::otherUserIsRefused() {
    Receiver r;
    // An id that is not ours, so this process's own connection looks like a stranger's.
    r.checker.setAcceptedUidForTesting(::geteuid() + 1);
    QLocalSocket sender;
    // Connecting still succeeds, because the peer can be checked only once the connection exists.
    QVERIFY(connectTo(sender, r.path));
    sender.write("#vmxserver://evil#");
    sender.flush();
    // The receiver closes the connection without reading it.
    QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QLocalSocket::UnconnectedState, 10000);
    QTest::qWait(50);
    QCOMPARE(r.spy.count(), 0);
}

void SingleInstanceTest::otherUserProcessIsRefused() {
    if (::geteuid() != 0)
        QSKIP("needs root to start a process of another user");
    // A folder anyone may enter, so only the peer check stands between.
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString path = dir.path() + "/s";
    SingleInstanceChecker checker(path, nullptr);
    QVERIFY(checker.isListening());
    // Connecting needs write permission on the socket file as well as access to its folder.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    QSignalSpy spy(&checker, &SingleInstanceChecker::otherInstanceActivate);
    QProcess stranger;
    stranger.start(QStringLiteral(SHELL_INSTANCE_HELPER),
                   {QStringLiteral("send-as"), QStringLiteral("65534"), path, QStringLiteral("#vmxserver://evil#")});
    QVERIFY(stranger.waitForStarted(10000));
    // The helper blocks in its own connect; the receiver needs the loop.
    QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QProcess::NotRunning, 30000);
    // Without this, an empty spy could just mean that the helper failed before it sent anything.
    QCOMPARE(stranger.exitCode(), 0);
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0);
}

void SingleInstanceTest::tooLongHandOverIsNotSent() {
    Receiver r;
    // Too long to be taken: the second start runs a client of its own.
    QVERIFY(!SingleInstanceChecker::sendToRunningInstance(
        r.path, QString(SingleInstanceChecker::kMaxMessageBytes + 1, QLatin1Char('#'))));
    // The refused message must leave the receiver able to take the next one.
    QVERIFY(SingleInstanceChecker::sendToRunningInstance(r.path, QStringLiteral("#")));
    QVERIFY(r.spy.wait(10000));
    QCOMPARE(r.spy.at(0).at(0).toString(), QStringLiteral("#"));
}

void SingleInstanceTest::tooLongMessageIsDropped() {
    Receiver r;
    QLocalSocket sender;
    QVERIFY(connectTo(sender, r.path));
    // One byte over the limit; exactly the limit is tried further down and must pass.
    sender.write(QByteArray(SingleInstanceChecker::kMaxMessageBytes + 1, '#'));
    // The receiver drops the connection once the limit is passed.
    QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(r.spy.count(), 0);
    // A message of exactly the limit still counts.
    QLocalSocket full;
    QVERIFY(connectTo(full, r.path));
    full.write(QByteArray(SingleInstanceChecker::kMaxMessageBytes, '#'));
    // One wait may cover only a part of the buffer, so it is repeated until nothing is left.
    while (full.bytesToWrite() > 0)
        QVERIFY(full.waitForBytesWritten(10000));
    full.disconnectFromServer();
    QVERIFY(r.spy.wait(10000));
    // '#' is one byte in UTF-8, so the number of characters equals the number of bytes.
    QCOMPARE(r.spy.at(0).at(0).toString().size(), SingleInstanceChecker::kMaxMessageBytes);
}

void SingleInstanceTest::unfinishedMessageIsDroppedAfterTimeout() {
    Receiver r;
    QLocalSocket sender;
    QVERIFY(connectTo(sender, r.path));
    sender.write("#never-closed");
    sender.flush();
    // The sender never closes, so only the receiver's own time limit can end this. The wait here
    // must stay longer than that limit.
    QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QLocalSocket::UnconnectedState, 20000);
    QCOMPARE(r.spy.count(), 0);
}

void SingleInstanceTest::noListenerMeansNotDelivered() {
    QTemporaryDir dir;
    QVERIFY(!SingleInstanceChecker::sendToRunningInstance(dir.path() + "/nobody", QStringLiteral("#")));
    // An empty path has to fail in the same way as one where nobody listens.
    QVERIFY(!SingleInstanceChecker::sendToRunningInstance(QString(), QStringLiteral("#")));
}

void SingleInstanceTest::handOverBetweenProcesses() {
    QTemporaryDir home;
    QTemporaryDir runtime;
    Helper first(home.path(), runtime.path());
    QVERIFY(first.listen());
    const QString folder = runtime.path() + "/vmxclient";
    QCOMPARE(folderMode(folder), mode_t(0700));
    QVERIFY(isSocket(folder + "/" + SingleInstanceChecker::localServerName(home.path())));

    // A second listener of the same user does not take the socket over.
    Helper second(home.path(), runtime.path());
    // The second helper still prints a line, but not "LISTENING 1".
    QVERIFY(!second.listen());

    const QString link = QString::fromUtf8("#vmxserver://[2001:db8::1]:9987?nickname=Zoë 北京 🎧&password=p\\&w#");
    Helper sender(home.path(), runtime.path());
    QCOMPARE(sender.send(link), 0);
    // The first helper gets the message, which also shows that the failed second listener did not
    // disturb its socket.
    QCOMPARE(first.nextMessage(), link);

    // Another home is another user's server: nothing to hand over to.
    QTemporaryDir otherHome;
    Helper stranger(otherHome.path(), runtime.path());
    // The runtime folder is the same, but the other HOME gives another socket name, so the helper
    // finds nobody and ends with 1.
    QCOMPARE(stranger.send(QStringLiteral("#")), 1);
}

void SingleInstanceTest::staleSocketAfterKillIsReplaced() {
    QTemporaryDir home;
    QTemporaryDir runtime;
    const QString socket = runtime.path() + "/vmxclient/" + SingleInstanceChecker::localServerName(home.path());
    {
        Helper first(home.path(), runtime.path());
        QVERIFY(first.listen());
        first.killHard();
    }
    // The killed client left its socket file behind.
    QVERIFY(isSocket(socket));
    Helper sender(home.path(), runtime.path());
    // The file exists but nobody listens behind it, so this has to count as not delivered, just
    // like a missing socket.
    QCOMPARE(sender.send(QStringLiteral("#")), 1);

    Helper next(home.path(), runtime.path());
    // Listening must succeed over the leftover file, in contrast to handOverBetweenProcesses(),
    // where the socket's owner is alive and the second listener has to give way.
    QVERIFY(next.listen());
    Helper again(home.path(), runtime.path());
    QCOMPARE(again.send(QStringLiteral("#vmxserver://host#")), 0);
    // Shows that the new listener is reached under the same name as the killed one.
    QCOMPARE(next.nextMessage(), QStringLiteral("#vmxserver://host#"));
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
