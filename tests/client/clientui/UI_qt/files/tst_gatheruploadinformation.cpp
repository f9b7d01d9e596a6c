// The upload gatherer on temporary trees: the records and their remote
// folders, names it skips, hidden entries, link loops, pipes and devices,
// paths from several folders, the countdown and Cancel.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtTest>

#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "filebrowsertestsupport.h"
#include "files/gatheruploadinformation.h"
#include "foundation/uilog.h"

namespace {

// Creates the missing parent folders first, then a file of `bytes` times the letter x. A failure
// is not reported here and shows up in the checks of the row that needed the file.
void touch(const QString& path, int bytes = 1) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(bytes, 'x'));
}

using Row = QPair<QString, QString>;  // local path relative to the tree, remote folder

// A bound local socket at `path`; -1 when it could not be made.
int boundSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The name must leave room for its terminating zero, which memcpy does not write and the
    // zeroed structure supplies. With a sun_path of 108 bytes, a name of 107 fits and one of 108
    // is refused.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path) return -1;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return fd;
}

// The lines the walker logs on its own thread.
struct WalkerLog {
    QMutex lock;
    QStringList lines;
    WalkerLog() {
        // The observer captures this object, so the log must stay in place while it is installed;
        // the destructor takes it out again before the lines are gone.
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            QMutexLocker locked(&lock);
            // Level, channel and text joined by bars. An empty channel leaves two bars side by
            // side, as in "4||Upload skipped".
            lines << QString::number(level) + QLatin1Char('|') + channel + QLatin1Char('|') + text;
        });
    }
    ~WalkerLog() { uilog::setObserverForTesting({}); }
};

}  // namespace

// Each row works on a tree, settings and a recording transfer manager of its own. Most rows gather
// paths, wait for Ready, start the upload, wait until the window has deleted itself and then
// compare what the manager recorded.
class TestGatherUpload : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void remoteFolders_data();
    void remoteFolders();
    void walkRecords();
    void skippedNamesAndHiddenEntries();
    void pathsFromSeveralFolders();
    void folderAndItsSubfolderTwice();
    void vanishedPathGetsARecord();
    void linkLoopPipesAndDevices();
    void specialFilesAreNoBadNames_data();
    void specialFilesAreNoBadNames();
    void countdown_data();
    void countdown();
    void cancelDuringTheWalk();

private:
    GatherUploadInformation* gather(const QStringList& paths, const QString& target);
    QList<Row> recorded(const QString& root) const;

    std::unique_ptr<TempSettings> m_settings;
    // Shared with the installed seam, so the batches can still be read after the gatherer is gone.
    std::shared_ptr<RecordingTransfers> m_transfers;
    std::unique_ptr<QTemporaryDir> m_tree;
    QString m_root;
};

void TestGatherUpload::init() {
    m_settings = std::make_unique<TempSettings>();
    m_transfers = std::make_shared<RecordingTransfers>();
    TransferManagerSeam::install(m_transfers);
    m_tree = std::make_unique<QTemporaryDir>();
    // Links in the temporary path are resolved once here, because recorded() recognises the tree
    // by comparing the beginning of each path with m_root.
    m_root = QDir(m_tree->path()).canonicalPath();
    // With the timers off, time moves only through tickForTesting(), so a slow machine cannot
    // start an upload early. The switch is static and outlives the row, which is why cleanup()
    // sets it back.
    GatherUploadInformation::setTimersForTesting(false);
}

void TestGatherUpload::cleanup() {
    GatherUploadInformation::setTimersForTesting(true);
    TransferManagerSeam::install(nullptr);
    m_tree.reset();
    m_settings.reset();
}

// The window has no parent and nobody here deletes it. Callers keep it in a QPointer, which turns
// null when the window deletes itself, and wait for that as the sign that the run is over.
GatherUploadInformation* TestGatherUpload::gather(const QStringList& paths, const QString& target) {
    auto* g = new GatherUploadInformation(1, 2, nullptr);
    g->start(paths, target);
    return g;
}

// Flattens all batches in the order they arrived. With the root /tmp/t, /tmp/t/data/b.txt becomes
// /data/b.txt, while a source outside the tree keeps its full path.
QList<Row> TestGatherUpload::recorded(const QString& root) const {
    QList<Row> rows;
    for (const auto& batch : m_transfers->batches)
        for (const TransferItem& r : batch.records)
            rows << Row(r.source.startsWith(root) ? r.source.mid(root.size()) : r.source, r.targetFolder);
    return rows;
}

void TestGatherUpload::remoteFolders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("remote");
    // The trailing slash marks a folder, which keeps its own name: "photos/" is left after the
    // base and lands at "/docs/photos/".
    QTest::newRow("folder below the base") << "/data/photos/" << "/data" << "/docs" << "/docs/photos/";
    // A file gives the folder that holds it, without a slash at the end. Directly below the base,
    // as in the next row, no folder name is left and the result is the target with a slash.
    QTest::newRow("file in that folder") << "/data/photos/a.jpg" << "/data" << "/docs" << "/docs/photos";
    QTest::newRow("chosen file") << "/data/b.txt" << "/data" << "/docs" << "/docs/";
    QTest::newRow("root target") << "/x/f" << "/x" << "/" << "/";
    QTest::newRow("root target, folder") << "/x/d/" << "/x" << "/" << "/d/";
    QTest::newRow("target with a slash") << "/x/d/" << "/x" << "/docs/" << "/docs/d/";
    // The base is cut off once, at the front. Removing every "/data" would lose the two inner
    // folders and give "/t/".
    QTest::newRow("base text again further down") << "/data/data/data/" << "/data" << "/t" << "/t/data/data/";
    QTest::newRow("base at the root") << "/top/" << "/" << "/t" << "/t/top/";
}

void TestGatherUpload::remoteFolders() {
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, target);
    QTEST(GatherUploadInformation::remoteFolderFor(path, base, target), "remote");
}

void TestGatherUpload::walkRecords() {
    touch(m_root + "/data/b.txt", 3);
    touch(m_root + "/data/photos/a.jpg", 5);
    touch(m_root + "/data/photos/B.jpg", 7);
    touch(m_root + "/data/photos/deep/c.png", 11);
    QPointer<GatherUploadInformation> g = gather({m_root + "/data/b.txt", m_root + "/data/photos"}, "/docs");
    // The wait runs the event loop, through which the walk's results reach the window.
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    QVERIFY(g->isVisible());  // a chosen folder shows the window
    QCOMPARE(g->filesCountLabel->text(), QStringLiteral("Files: 4"));
    // The chosen folder itself counts: photos and deep make two.
    QCOMPARE(g->dirsCountLabel->text(), QStringLiteral("Directories: 2"));
    g->pushButtonStart->click();
    QTRY_VERIFY(g.isNull());
    // Chosen paths keep their order, and a folder's record comes before its contents, files ahead
    // of subfolders. a.jpg stands before B.jpg because case is ignored; byte order would put B.jpg
    // first.
    const QList<Row> expected{{"/data/b.txt", "/docs/"},
                              {"/data/photos/", "/docs/photos/"},
                              {"/data/photos/a.jpg", "/docs/photos"},
                              {"/data/photos/B.jpg", "/docs/photos"},
                              {"/data/photos/deep/", "/docs/photos/deep/"},
                              {"/data/photos/deep/c.png", "/docs/photos/deep"}};
    QCOMPARE(recorded(m_root), expected);
    const TransferItem& file = m_transfers->batches.at(0).records.at(0);
    QCOMPARE(file.size, 3);
    QVERIFY(file.upload);
    // Record 1 is the folder photos, and folders carry size 0.
    QCOMPARE(m_transfers->batches.at(0).records.at(1).size, 0);
}

void TestGatherUpload::skippedNamesAndHiddenEntries() {
    touch(m_root + "/up/ok.txt");
    touch(m_root + "/up/.hidden");
    touch(m_root + "/up/.hiddendir/inside.txt");
    touch(m_root + "/up/a:b/fine/x.txt");
    touch(m_root + QString::fromUtf8("/up/no\u00a0break.txt"));
    touch(m_root + "/up/q?.txt");
    QPointer<GatherUploadInformation> g = gather({m_root + "/up"}, "/");
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    g->onStart();
    QTRY_VERIFY(g.isNull());
    // No record exists for the hidden file, the hidden folder and what it holds, the names with a
    // no-break space or a question mark, or the folder "a:b" itself.
    const QList<Row> expected{{"/up/", "/up/"},
                              {"/up/ok.txt", "/up"},
                              {"/up/a:b/fine/", "/up/a:b/fine/"},  // a skipped folder's valid children stay
                              {"/up/a:b/fine/x.txt", "/up/a:b/fine"}};
    QCOMPARE(recorded(m_root), expected);
}

void TestGatherUpload::pathsFromSeveralFolders() {
    touch(m_root + "/one/a.txt");
    touch(m_root + "/two/deeper/b.txt");
    QPointer<GatherUploadInformation> g = gather({m_root + "/one/a.txt", m_root + "/two/deeper/b.txt"}, "/t");
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    QVERIFY(!g->isVisible());  // files only: never shown
    // The timers are off, so the tick has to be given by hand; a single one starts the upload.
    g->tickForTesting();       // the 100 ms start of a hidden window
    QTRY_VERIFY(g.isNull());
    // Each below its own parent: no local folder names reach the server.
    QCOMPARE(recorded(m_root), (QList<Row>{{"/one/a.txt", "/t/"}, {"/two/deeper/b.txt", "/t/"}}));
}

// A folder and one of its subfolders chosen together, the subfolder first:
// only the chosen folders are tested against the list, so the subfolder and
// the folders below it are listed twice and their files get two records.
void TestGatherUpload::folderAndItsSubfolderTwice() {
    touch(m_root + "/top/sub/f.txt");
    touch(m_root + "/top/sub/inner/g.txt");
    QPointer<GatherUploadInformation> g = gather({m_root + "/top/sub", m_root + "/top"}, "/");
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    // sub and inner from the first chosen path, then top, sub and inner from the second.
    QCOMPARE(g->dirsCountLabel->text(), QStringLiteral("Directories: 5"));
    g->onStart();
    QTRY_VERIFY(g.isNull());
    QStringList locals;
    for (const Row& r : recorded(m_root)) locals << r.first;
    QCOMPARE(locals, (QStringList{"/top/sub/", "/top/sub/f.txt", "/top/sub/inner/", "/top/sub/inner/g.txt", "/top/",
                                  "/top/sub/", "/top/sub/f.txt", "/top/sub/inner/", "/top/sub/inner/g.txt"}));
}

// A chosen file that is gone by the time of the walk still gets its
// record (size 0); the upload then reports it.
void TestGatherUpload::vanishedPathGetsARecord() {
    touch(m_root + "/here.txt", 6);
    QPointer<GatherUploadInformation> g = gather({m_root + "/gone.txt", m_root + "/here.txt"}, "/t");
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    g->onStart();
    QTRY_VERIFY(g.isNull());
    QCOMPARE(recorded(m_root), (QList<Row>{{"/gone.txt", "/t/"}, {"/here.txt", "/t/"}}));
    QCOMPARE(m_transfers->batches.at(0).records.at(0).size, 0);
    QCOMPARE(m_transfers->batches.at(0).records.at(1).size, 6);
}

void TestGatherUpload::linkLoopPipesAndDevices() {
    touch(m_root + "/loop/real.txt");
    // The link points to the folder that contains it, so a walk that followed it would go on
    // through again/again without end.
    QVERIFY(QFile::link(m_root + "/loop", m_root + "/loop/again"));
    // Opening a pipe for reading blocks while nobody writes to it, and /dev/zero never ends; a
    // walk that read either would not reach Ready.
    QVERIFY(::mkfifo((m_root + "/loop/pipe").toLocal8Bit().constData(), 0600) == 0);
    QDir().mkpath(m_root + "/loop/locked");
    touch(m_root + "/loop/locked/unseen.txt");
    ::chmod((m_root + "/loop/locked").toLocal8Bit().constData(), 0);
    QPointer<GatherUploadInformation> g =
        gather({m_root + "/loop", m_root + "/loop/pipe", QStringLiteral("/dev/zero")}, "/");
    QTRY_COMPARE_WITH_TIMEOUT(g->state(), GatherUploadInformation::Ready, 20000);
    g->onStart();
    QTRY_VERIFY(g.isNull());
    ::chmod((m_root + "/loop/locked").toLocal8Bit().constData(), 0700);
    QStringList locals;
    for (const Row& r : recorded(m_root)) locals << r.first;
    // The mode of the locked folder is back before these checks, since a failing check leaves the
    // function at once and the tree has to be removable. Nothing is asked about unseen.txt,
    // because root can read the folder even with mode 0.
    QVERIFY(locals.contains("/loop/real.txt"));
    QVERIFY(!locals.contains("/loop/pipe"));
    QVERIFY(!locals.contains("/dev/zero"));
    QVERIFY(!locals.contains("/loop/again/"));  // the link is not entered
    for (const QString& l : locals) QVERIFY2(!l.contains("again/again"), qPrintable(l));
}

// A chosen pipe, device or socket is skipped with its own notice and log
// line; the notice for a bad name stays the name's. The regular file beside
// it is still reported.
void TestGatherUpload::specialFilesAreNoBadNames_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("device") << "device";
    QTest::newRow("socket") << "socket";
}

void TestGatherUpload::specialFilesAreNoBadNames() {
    QFETCH(QString, kind);
    touch(m_root + "/real.txt", 4);
    touch(m_root + "/bad:name", 1);
    QString special = m_root + "/special";
    int socketFd = -1;
    if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(special.toLocal8Bit().constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // The device exists already, so nothing is created, and the name in the notice is "null".
        special = QStringLiteral("/dev/null");
    } else {
        socketFd = boundSocket(special);
        QVERIFY(socketFd >= 0);
    }
    // Closes the socket on every way out, including a failed check; for the pipe and the device
    // the descriptor stays -1 and nothing is closed.
    const auto closeSocket = qScopeGuard([socketFd] {
        if (socketFd >= 0) ::close(socketFd);
    });
    const QString name = QFileInfo(special).fileName();
    // The thread is used without its window, so the signals are checked as the walker sends them.
    GatherInfoThread walker({special, m_root + "/real.txt", m_root + "/bad:name"});
    QSignalSpy messages(&walker, &GatherInfoThread::informationServerMessage);
    QSignalSpy reported(&walker, &GatherInfoThread::informationProcessCurrentFilePath);
    // Installed before start(), so that no line of the walk is missed.
    WalkerLog log;
    walker.start();
    // The spies and the log are read only after the thread has ended, so the lines need no lock
    // below.
    QVERIFY(walker.wait(60000));
    QStringList texts;
    for (const QList<QVariant>& m : messages) texts << m.at(0).toString();
    // The notices follow the order of the chosen paths. The regular file between the two causes
    // none.
    QCOMPARE(texts, (QStringList{QStringLiteral("Skipping upload \"%1\": not a regular file").arg(name),
                                 QStringLiteral("Upload contains bad character, skipping upload \"bad:name\"")}));
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), m_root + "/real.txt");
    QCOMPARE(log.lines, (QStringList{QStringLiteral("4||Upload skipped, not a regular file: ") + special,
                                     QStringLiteral("4||Upload contains bad character, skipping upload")}));
}

void TestGatherUpload::countdown_data() {
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("toggle");
    QTest::newRow("autostart off") << false << false;
    // The toggle column matters only with autostart on, as the other case returns early in
    // countdown().
    QTest::newRow("autostart on") << true << false;
    QTest::newRow("toggled during the countdown") << true << true;
}

void TestGatherUpload::countdown() {
    QFETCH(bool, autostart);
    QFETCH(bool, toggle);
    // Stored before the gatherer is made, so that its window finds the value.
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("autostartUpload"), autostart);
    touch(m_root + "/dir/f.txt");
    QPointer<GatherUploadInformation> g = gather({m_root + "/dir"}, "/");
    QTRY_COMPARE(g->state(), GatherUploadInformation::Ready);
    QCOMPARE(g->currentDirLabel->text(), QStringLiteral("Ready"));
    QVERIFY(g->pushButtonStart->isEnabled());
    if (!autostart) {
        QVERIFY(!g->countdownRunning());
        QCOMPARE(g->pushButtonStart->text(), QStringLiteral("Start"));
        // Closing a window that is Ready deletes it without handing over any records.
        g->close();  // from the title bar: nothing starts
        QTRY_VERIFY(g.isNull());
        QVERIFY(m_transfers->batches.isEmpty());
        return;
    }
    QVERIFY(g->countdownRunning());
    g->tickForTesting();
    // The first tick already shows 4.
    QCOMPARE(g->pushButtonStart->text(), QStringLiteral("Start (4)"));
    if (toggle) {
        g->autostartCheckBox->setChecked(false);
        QVERIFY(!g->countdownRunning());
        QCOMPARE(g->pushButtonStart->text(), QStringLiteral("Start"));
        // The box writes the setting at once, without waiting for the upload to start.
        QCOMPARE(SettingsDatabase::instance()->getValue("FileTransfer", "autostartUpload").toBool(), false);
        // Checking the box again restarts the count, so the next tick shows 4 and not 3.
        g->autostartCheckBox->setChecked(true);  // counts from 4 again
        g->tickForTesting();
        QCOMPARE(g->pushButtonStart->text(), QStringLiteral("Start (4)"));
    }
    // Ticks two to four show 3, 2 and 1.
    for (int i = 3; i >= 1; --i) {
        g->tickForTesting();
        QCOMPARE(g->pushButtonStart->text(), QStringLiteral("Start (%1)").arg(i));
    }
    // At 1 nothing has been handed over yet; the fifth tick starts the upload, and exactly one
    // batch follows.
    QVERIFY(m_transfers->batches.isEmpty());
    g->tickForTesting();
    QTRY_VERIFY(g.isNull());
    QCOMPARE(m_transfers->batches.size(), 1);
}

void TestGatherUpload::cancelDuringTheWalk() {
    // 40 folders of 25 files make 1000 entries, enough to keep the walk busy while Cancel is
    // pressed.
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 25; ++f) touch(m_root + QStringLiteral("/big/d%1/f%2").arg(d).arg(f));
    QPointer<GatherUploadInformation> g = gather({m_root + "/big"}, "/");
    QSignalSpy cancelled(g.data(), &GatherUploadInformation::cancelSignal);
    // No event loop runs between gather() and this click, so no queued result of the walk can have
    // made the window Ready first.
    g->pushButtonCancel->click();
    // Checked without waiting: the signal is sent within the click itself.
    QCOMPARE(cancelled.size(), 1);
    QTRY_VERIFY(g.isNull());
    QVERIFY(m_transfers->batches.isEmpty());
}

QTEST_MAIN(TestGatherUpload)
#include "tst_gatheruploadinformation.moc"
