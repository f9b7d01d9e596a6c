// "transfers.dat": the byte layout against a fixture written by hand, the
// round trip, and damaged files (cut at every byte, counts the data does
// not hold, null strings) that must read as the whole lists before the
// damage, without a crash or a giant allocation. The manager's read of the
// file in the configuration folder: an existing file it cannot open, and
// its check that the main window exists.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "files/transferthreadmanager.h"
#include "files/unfinishedtransfer.h"
#include "foundation/uilog.h"
#include "widgets/widgetseams.h"

namespace {

QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xff);
    return b;
}
QByteArray be64(quint64 v) { return be32(quint32(v >> 32)) + be32(quint32(v)); }
QByteArray str(const QString& s) {
    QByteArray b = be32(quint32(s.size() * 2));
    for (QChar c : s) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xff));
    }
    return b;
}
QByteArray entry(quint64 channel, const QString& source, bool upload, qint32 state, const QString& folder) {
    return be64(channel) + str(source) + QByteArray(1, upload ? 1 : 0) + be32(quint32(state)) + str(folder);
}

UnfinishedTransfer e(quint64 channel, const QString& source, bool upload, int state, const QString& folder) {
    UnfinishedTransfer t;
    t.channelID = channel;
    t.source = source;
    t.upload = upload;
    t.state = state;
    t.targetFolder = folder;
    return t;
}

// Two servers, three lists, the second server's list between the first
// server's two.
UnfinishedTransferTable twoServers() {
    UnfinishedTransferTable t;
    t.add(QStringLiteral("QUJD"), {e(5, QStringLiteral("/docs/a.txt"), false, 1, QStringLiteral("/home/u/dl/")),
                                   e(5, QStringLiteral("/docs/b.txt"), false, 0, QStringLiteral("/home/u/dl/"))});
    t.add(QStringLiteral("WFla"), {e(9, QStringLiteral("/home/u/up.bin"), true, 2, QStringLiteral("/"))});
    t.add(QStringLiteral("QUJD"), {e(0x1'0000'0001ULL, QStringLiteral("/\u00e9"), false, 3, QStringLiteral("/x/"))});
    return t;
}

QByteArray twoServersFixture() {
    QByteArray b = be32(3);
    b += be32(2) + str(QStringLiteral("QUJD"));
    b += entry(5, QStringLiteral("/docs/a.txt"), false, 1, QStringLiteral("/home/u/dl/"));
    b += entry(5, QStringLiteral("/docs/b.txt"), false, 0, QStringLiteral("/home/u/dl/"));
    b += be32(1) + str(QStringLiteral("WFla"));
    b += entry(9, QStringLiteral("/home/u/up.bin"), true, 2, QStringLiteral("/"));
    b += be32(1) + str(QStringLiteral("QUJD"));
    b += entry(0x1'0000'0001ULL, QStringLiteral("/\u00e9"), false, 3, QStringLiteral("/x/"));
    return b;
}

class TestShell : public ShellSeam {
public:
    QWidget* mainWindow() const override { return window; }
    QWidget* window = nullptr;
};

// Makes `path`, which exists, a file this process cannot open for reading:
// without read permission, or (for root, whom permissions do not stop) a
// link to a write-only kernel setting. False when neither works here.
bool makeUnopenable(const QString& path) {
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) return true;
    probe.close();
    const QString writeOnly = QStringLiteral("/proc/sys/vm/compact_memory");
    QFile kernel(writeOnly);
    if (!QFileInfo(writeOnly).isFile() || kernel.open(QIODevice::ReadOnly)) return false;
    return QFile::remove(path) && QFile::link(writeOnly, path);
}

int assertionLines(const QList<QString>& lines, const QString& expression) {
    int n = 0;
    for (const QString& l : lines)
        if (uilog::isAssertionLineOf(l, expression)) ++n;
    return n;
}

bool sameEntries(const QList<UnfinishedTransfer>& a, const QList<UnfinishedTransfer>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.channelID != y.channelID || x.source != y.source || x.upload != y.upload || x.state != y.state ||
            x.targetFolder != y.targetFolder)
            return false;
    }
    return true;
}

}  // namespace

class TestUnfinishedTransfers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void encodesTheFixtureBytes();
    void fixtureReadsBackListByList();
    void targetFolderGetsItsSlash();
    void countsOneServerOverItsLists();
    void cutAtEveryByteKeepsWholeListsOnly();
    void hostileCountsAndStrings_data();
    void hostileCountsAndStrings();
    void fileWrittenReplacedAndRemoved();
    void unopenableFileLeavesTheTable();
    void unreadFileIsKeptBesideTheNextWrite_data();
    void unreadFileIsKeptBesideTheNextWrite();
    void missingMainWindowIsAnAssertion_data();
    void missingMainWindowIsAnAssertion();
    void cleanupTestCase();

private:
    QTemporaryDir m_config;
};

void TestUnfinishedTransfers::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
}

void TestUnfinishedTransfers::encodesTheFixtureBytes() { QCOMPARE(twoServers().encode(), twoServersFixture()); }

void TestUnfinishedTransfers::fixtureReadsBackListByList() {
    UnfinishedTransferTable read;
    QVERIFY(read.decode(twoServersFixture()));
    const UnfinishedTransferTable want = twoServers();
    QCOMPARE(read.lists.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read.lists[i].serverKey, want.lists[i].serverKey);
        QVERIFY2(sameEntries(read.lists[i].entries, want.lists[i].entries), qPrintable(QString::number(i)));
    }
    QCOMPARE(read.listsOf(QStringLiteral("QUJD")).size(), 2);
}

void TestUnfinishedTransfers::targetFolderGetsItsSlash() {
    UnfinishedTransferTable t;
    t.add(QStringLiteral("k"), {e(1, QStringLiteral("/a"), false, 0, QStringLiteral("C:/dl"))});
    QCOMPARE(t.encode(), be32(1) + be32(1) + str(QStringLiteral("k")) +
                             entry(1, QStringLiteral("/a"), false, 0, QStringLiteral("C:/dl/")));
}

void TestUnfinishedTransfers::countsOneServerOverItsLists() {
    UnfinishedTransferTable t;
    QList<UnfinishedTransfer> three(3, e(1, QStringLiteral("/a"), false, 0, QStringLiteral("/d/")));
    QList<UnfinishedTransfer> four(4, e(2, QStringLiteral("/b"), true, 0, QStringLiteral("/")));
    t.add(QStringLiteral("A"), three);
    t.add(QStringLiteral("B"), four + four);
    t.add(QStringLiteral("A"), four);
    QCOMPARE(t.countEntries(QStringLiteral("A")), 7);
    QCOMPARE(t.takeLists(QStringLiteral("A")).size(), 2);
    QCOMPARE(t.lists.size(), 1);
    QCOMPARE(t.countEntries(QStringLiteral("A")), 0);
}

void TestUnfinishedTransfers::cutAtEveryByteKeepsWholeListsOnly() {
    const QByteArray full = twoServersFixture();
    const UnfinishedTransferTable want = twoServers();
    // Where a list ends (the list count is not checked by the reader).
    QList<qsizetype> boundaries{0, 4};
    for (int k = 1; k <= 3; ++k) {
        UnfinishedTransferTable prefix;
        prefix.lists = want.lists.mid(0, k);
        boundaries.append(prefix.encode().size());
    }
    for (qsizetype n = 0; n < full.size(); ++n) {
        UnfinishedTransferTable read;
        const bool whole = read.decode(full.left(n));
        // Whatever came back is a prefix of the lists, each list complete.
        QVERIFY2(read.lists.size() <= want.lists.size(), qPrintable(QString::number(n)));
        for (qsizetype i = 0; i < read.lists.size(); ++i) {
            QCOMPARE(read.lists[i].serverKey, want.lists[i].serverKey);
            QVERIFY2(sameEntries(read.lists[i].entries, want.lists[i].entries), qPrintable(QString::number(n)));
        }
        // A cut inside a value is reported, one between lists is not.
        QCOMPARE(whole, boundaries.contains(n));
    }
}

void TestUnfinishedTransfers::hostileCountsAndStrings_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("lists");
    QTest::addColumn<int>("entries");  // of the first list
    QTest::addColumn<bool>("whole");
    const QByteArray one = entry(1, QStringLiteral("/a"), false, 0, QStringLiteral("/d/"));
    QTest::newRow("entry count 0x7FFFFFFF, one entry") << be32(1) + be32(0x7FFFFFFF) + str("k") + one << 0 << 0 << false;
    QTest::newRow("negative entry count") << be32(1) + be32(0xFFFFFFFF) + str("k") << 0 << 0 << false;
    QTest::newRow("string longer than the data") << be32(1) + be32(1) + be32(0x7FFFFFF0) + QByteArray("ab") << 0 << 0
                                                 << false;
    QTest::newRow("good list then junk") << be32(2) + be32(1) + str("k") + one + QByteArray("\x01\x02", 2) << 1 << 1
                                         << false;
    QByteArray nulls = be32(1) + be32(1) + be32(0xFFFFFFFF) + be64(7) + be32(0xFFFFFFFF) + QByteArray(1, 0) + be32(0) +
                       be32(0xFFFFFFFF);
    QTest::newRow("null strings read as empty") << nulls << 1 << 1 << true;
    QTest::newRow("empty list kept") << be32(1) + be32(0) + str("k") << 1 << 0 << true;
    QTest::newRow("only the list count") << be32(5) << 0 << 0 << true;
}

void TestUnfinishedTransfers::hostileCountsAndStrings() {
    QFETCH(QByteArray, data);
    QFETCH(int, lists);
    QFETCH(int, entries);
    QFETCH(bool, whole);
    UnfinishedTransferTable read;
    QCOMPARE(read.decode(data), whole);
    QCOMPARE(read.lists.size(), lists);
    if (lists > 0) {
        QCOMPARE(read.lists[0].entries.size(), entries);
        for (const UnfinishedTransfer& t : read.lists[0].entries) {
            QVERIFY(t.source.isEmpty() || t.source == QStringLiteral("/a"));
        }
    }
}

void TestUnfinishedTransfers::fileWrittenReplacedAndRemoved() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("transfers.dat"));
    UnfinishedTransferTable empty;
    QVERIFY(empty.writeFile(path));  // nothing there: no error
    QVERIFY(!QFile::exists(path));
    QVERIFY(twoServers().writeFile(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), twoServersFixture());
    f.close();
    UnfinishedTransferTable read;
    QVERIFY(read.readFile(path));
    QCOMPARE(read.lists.size(), 3);
    // Nothing but the file itself is left in the folder (no temporary).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("transfers.dat")});
    QVERIFY(empty.writeFile(path));
    QVERIFY(!QFile::exists(path));
    // A missing file reads as no stored transfers.
    QVERIFY(read.readFile(path));
    QVERIFY(read.isEmpty());
}

// An existing file that cannot be opened reads as nothing stored, and the
// table handed in keeps what it held (a damaged file would have been
// replaced by what could be read of it).
void TestUnfinishedTransfers::unopenableFileLeavesTheTable() {
    const QString path = unfinishedTransfersFilePath();
    QVERIFY2(path.startsWith(m_config.path()), qPrintable(path));
    QVERIFY(twoServers().writeFile(path));
    if (!makeUnopenable(path)) QSKIP("no file here that this process cannot open");

    UnfinishedTransferTable table;
    table.add(QStringLiteral("HELD"), {e(3, QStringLiteral("/held.txt"), false, 0, QStringLiteral("/dl/"))});
    QList<QString> lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    TransferThreadManager::instance()->readTransfersFile(0, table, QString());
    uilog::setObserverForTesting({});
    QCOMPARE(table.lists.size(), 1);
    QCOMPARE(table.lists.first().serverKey, QStringLiteral("HELD"));
    QCOMPARE(table.countEntries(QStringLiteral("HELD")), 1);
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("damaged")));
    QVERIFY(QFileInfo(path).isFile());
    QFile::remove(path);
}

// What the save and the restore write holds only what could be read of the
// file: a damaged or unreadable file is first moved to "transfers.dat.unread"
// (".unread.2" when that is taken) byte for byte, and the log says where.
// Written over, it lost other servers' stored transfers.
void TestUnfinishedTransfers::unreadFileIsKeptBesideTheNextWrite_data() {
    QTest::addColumn<QString>("damage");     // "cut" or "unopenable"
    QTest::addColumn<bool>("restore");       // restore this server's entries, else a save without batches
    QTest::addColumn<bool>("earlierCopy");   // a file of the first kept name exists already
    QTest::addColumn<int>("listsWritten");   // lists in the new "transfers.dat" (-1: none there)
    QTest::newRow("damaged, save") << QStringLiteral("cut") << false << false << 1;
    QTest::newRow("damaged, restore") << QStringLiteral("cut") << true << false << -1;
    QTest::newRow("damaged, earlier copy kept") << QStringLiteral("cut") << false << true << 1;
    QTest::newRow("unopenable, save") << QStringLiteral("unopenable") << false << false << -1;
}

void TestUnfinishedTransfers::unreadFileIsKeptBesideTheNextWrite() {
    QFETCH(QString, damage);
    QFETCH(bool, restore);
    QFETCH(bool, earlierCopy);
    QFETCH(int, listsWritten);
    const QString path = unfinishedTransfersFilePath();
    const QString firstKept = path + QStringLiteral(".unread");
    const QString kept = earlierCopy ? firstKept + QStringLiteral(".2") : firstKept;
    const auto cleanup = qScopeGuard([&] {
        uilog::setObserverForTesting({});
        for (const QString& f : {path, firstKept, firstKept + QStringLiteral(".2")}) {
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(f);
        }
    });
    if (earlierCopy) {
        QFile earlier(firstKept);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier copy");
    }
    // The stored list of this server (its key is empty without a
    // connection): one upload of a file that is gone, which the restore
    // drops. Then another server's list, cut inside its last entry.
    const QByteArray thisServer = be32(1) + str(QString()) +
                                  entry(2, m_config.filePath(QStringLiteral("gone.bin")), true, 0, QStringLiteral("/"));
    const QByteArray otherServer = be32(2) + str(QStringLiteral("WFla")) +
                                   entry(9, QStringLiteral("/home/u/a.bin"), true, 0, QStringLiteral("/")) +
                                   entry(9, QStringLiteral("/home/u/b.bin"), true, 0, QStringLiteral("/"));
    const QByteArray bytes = be32(2) + thisServer + otherServer.left(otherServer.size() - 3);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // For root the unopenable file is a link to a write-only kernel
    // setting: that link is what must be kept.
    QString linkTarget;
    if (damage == QStringLiteral("unopenable")) {
        if (!makeUnopenable(path)) QSKIP("no file here that this process cannot open");
        if (QFileInfo(path).isSymLink()) linkTarget = QFileInfo(path).symLinkTarget();
    }

    QList<QString> lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    if (restore) {
        UnfinishedTransferTable table;
        TransferThreadManager::instance()->restoreTransfers(0, table);
    } else {
        TransferThreadManager::instance()->saveUnfinishedTransfers(0);
    }
    uilog::setObserverForTesting({});

    QVERIFY2(lines.join(QLatin1Char('\n')).contains(QStringLiteral("it is kept as ") + kept),
             qPrintable(lines.join(QLatin1Char('\n'))));
    if (!linkTarget.isEmpty()) {
        QCOMPARE(QFileInfo(kept).symLinkTarget(), linkTarget);
        QFile::remove(kept);
    } else {
        QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), bytes);
    }
    if (earlierCopy) {
        QFile earlier(firstKept);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier copy"));
    }
    if (listsWritten < 0) {
        QVERIFY(!QFile::exists(path));
    } else {
        UnfinishedTransferTable now;
        QVERIFY(now.readFile(path));
        QCOMPARE(int(now.lists.size()), listsWritten);
    }
}

void TestUnfinishedTransfers::missingMainWindowIsAnAssertion_data() {
    QTest::addColumn<bool>("withMainWindow");
    QTest::addColumn<int>("assertions");
    QTest::newRow("main window") << true << 0;
    QTest::newRow("no main window") << false << 1;
}

void TestUnfinishedTransfers::missingMainWindowIsAnAssertion() {
    QFETCH(bool, withMainWindow);
    QFETCH(int, assertions);
    QWidget window;
    TestShell shell;
    if (withMainWindow) shell.window = &window;
    widgetseams::setShell(&shell);
    const auto restore = qScopeGuard([] {
        widgetseams::setShell(nullptr);
        uilog::setObserverForTesting({});
    });
    QList<QString> lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    UnfinishedTransferTable table;
    TransferThreadManager::instance()->readTransfersFile(0, table, QString());
    QCOMPARE(assertionLines(lines, QStringLiteral("mw")), assertions);
    QCOMPARE(assertionLines(lines, QStringLiteral("vmxApp")), 0);
}

void TestUnfinishedTransfers::cleanupTestCase() { SingletonBase::destroyAll(); }

QTEST_MAIN(TestUnfinishedTransfers)
#include "tst_unfinishedtransfers.moc"
