// The settings store on real files in a temporary folder: what reaches the
// file (read back through the SQLite C interface), the bulk writer, keys,
// table names that carry SQL, a store that could not open, and the change
// notice between running copies.
#include <QBitArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QSignalSpy>

#include <cstring>
#include <QTemporaryDir>
#include <QtTest>

#include "settingstestsupport.h"
#include "withoutpermissionbypass.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Base of the fake clock. Each test starts here and adds small offsets, such as kClockStart + 77,
// so the exact second a write stores can be compared.
const quint32 kClockStart = 1700000000u;

// A running second copy of the program (see settingsnotifier_helper.cpp).
class Copy {
public:
    // start() returns before the helper is up, so a caller must wait for its "ready" line before
    // relying on it. The folder reaches the copy only through the environment; give the same
    // folder as the test's own store to make both work on one file.
    explicit Copy(const QString& configDir, const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VMX_CONFIG_DIR"), configDir + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=false"));
        m_process.setProcessEnvironment(env);
        // Only standard output is captured for line matching. The copy's error output goes
        // straight to the test's own, so a warning is never taken for an answer.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VMX_NOTIFIER_HELPER), arguments);
    }
    // A copy that finish() has already ended skips all this. Otherwise closing its input asks it
    // to end, and it is killed only if it still runs after 30 seconds.
    ~Copy() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(30000)) m_process.kill();
        }
    }

    // Waits until a line equal to `line` has arrived.
    bool waitFor(const QString& line, int timeoutMs = 30000) {
        // Lines stay in m_lines once read, so a line that arrived during an earlier wait satisfies
        // this one at once. To wait for a repeat of a line already seen, use waitForCount.
        QElapsedTimer timer;
        timer.start();
        while (!m_lines.contains(line)) {
            // The limit is checked only between reads that block for up to 200 ms, so the real
            // wait can overrun it by about that much.
            if (timer.elapsed() > timeoutMs) return false;
            m_process.waitForReadyRead(200);
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            // A copy that has ended prints nothing more, so the wait fails now instead of running
            // to the timeout. Lines still buffered, and those read just above, are considered
            // first.
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine() &&
                !m_lines.contains(line))
                return false;
        }
        return true;
    }
    bool waitForPrefix(const QString& prefix, QString* line) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (const QString& l : m_lines)
                if (l.startsWith(prefix)) {
                    *line = l;
                    return true;
                }
            if (timer.elapsed() > 30000 || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(200);
            while (m_process.canReadLine()) m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        }
    }
    // Takes in only what QProcess has already buffered and does not block, so the number can lag
    // behind what the copy has printed.
    qsizetype count(const QString& line) {
        while (m_process.canReadLine()) m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return m_lines.count(line);
    }
    // n is a total over the copy's whole life, not a number of new lines. To wait for one more,
    // take count() first and pass that plus one: with 2 seen so far, ask for 3.
    bool waitForCount(const QString& line, qsizetype n) {
        QElapsedTimer timer;
        timer.start();
        while (count(line) < n) {
            if (timer.elapsed() > 30000 || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(200);
        }
        return true;
    }
    // write() only queues the bytes, and a later wait on the process pushes them out. Follow a
    // command with waitFor on its answer before depending on its effect.
    void send(const QByteArray& command) { m_process.write(command + '\n'); }
    // Ends the copy and returns everything it printed.
    QStringList finish() {
        // The input is closed before the wait, since a copy still expecting commands would have no
        // reason to end and the wait would use up its 30 seconds.
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        while (m_process.canReadLine()) m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        // canReadLine() does not report a last line that lacks its line feed, so whatever remains
        // is taken whole and added as one entry.
        const QByteArray rest = m_process.readAll();
        if (!rest.isEmpty()) m_lines << QString::fromUtf8(rest).trimmed();
        return m_lines;
    }

private:
    QProcess m_process;
    // Output so far, one trimmed line per entry in order of arrival. The reading methods append
    // and none removes, so a count covers everything since the start.
    QStringList m_lines;
};

// Drops the "ready" and "written" answers, so the notices of a whole run can be compared with an
// exact list, even an empty one.
QStringList changedLines(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("changed "))) out << l;
    return out;
}

// Repeats and order are kept, so a test can check how often a table was reported as well as
// whether it was.
QStringList spiedTables(const QSignalSpy& spy) {
    QStringList tables;
    for (const QList<QVariant>& call : spy) tables << call.at(0).toString();
    return tables;
}

}  // namespace

// Fixture around the one store that SettingsDatabase::instance() hands out. init gives each test
// an empty folder and a fixed clock, open or reopen starts the store there, and cleanup closes it.
// Most tests write through the store and read the file back over a second connection, so they see
// what was really committed. The later ones start further copies of the program and compare the
// notices each side receives.
class TestSettingsDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_dir = nullptr;
    // The clock function reads this member at each call, so assigning to it is enough to change
    // the time of the next write.
    quint32 m_clock = kClockStart;

    QString dbFile() const { return m_dir->path() + QStringLiteral("/settings.db"); }

    // The folder must be set before instance(), which opens the store there. The same store then
    // stays in use until destroy().
    SettingsDatabase* open() {
        useConfigFolder(m_dir->path());
        return SettingsDatabase::instance();
    }

    // Creates the file, closes it again, and opens it as an existing one.
    SettingsDatabase* reopen() {
        // The first opening creates the file, the second finds it and so is not marked new. Tests
        // in which this process has to hear of changes need that, because the creator of the file
        // does not poll.
        open();
        SettingsDatabase::destroy();
        return SettingsDatabase::instance();
    }

private slots:
    // Qt Test calls this before each test and each data row, so no row sees what another one
    // wrote.
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_clock = kClockStart;
        SettingsDatabase::setClockForTesting([this] { return m_clock; });
    }

    // Also runs after a failed check, so tests may return early with the store open. The store is
    // closed first, while its folder and the clock function still exist.
    void cleanup() {
        SettingsDatabase::destroy();
        SettingsDatabase::setClockForTesting({});
        delete m_dir;
        m_dir = nullptr;
    }

    void newFolderHoldsOnlyTheDirectoryTable() {
        SettingsDatabase* db = open();
        QVERIFY(db->database().isOpen());
        QVERIFY(db->m_newDatabase);
        RawDatabase raw(dbFile());
        QVERIFY(raw.isOpen());
        QCOMPARE(raw.schema("table"), QStringList{QStringLiteral("VMXTables")});
        // Index names follow the pattern index_<table>_key, for the directory table as for the
        // tables made later.
        QCOMPARE(raw.schema("index"), QStringList{QStringLiteral("index_VMXTables_key")});
        // The file is the user's alone, whatever the umask.
        QCOMPARE(QFile::permissions(dbFile()) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

        SettingsDatabase::destroy();
        // The directory table written by the first opening is already there, so the second opening
        // does not count as new.
        QVERIFY(!SettingsDatabase::instance()->m_newDatabase);
    }

    void existingFileWithWideModeIsTightened() {
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Owner read and write, group read, others read and write: mode 0646. The three bits
        // beyond the owner's are the ones that must be gone after opening.
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther | QFile::WriteOther));
        SettingsDatabase* db = open();
        QVERIFY(db->database().isOpen());
        QVERIFY(db->m_newDatabase);  // an empty file counts as new
        QCOMPARE(QFile::permissions(dbFile()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void valuesAreStoredAsText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        // The bytes as they lie in the file, so 1.5 must be the three characters "1.5" and not an
        // SQLite number.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("true") << QVariant(true) << "text" << QByteArray("true");
        QTest::newRow("false") << QVariant(false) << "text" << QByteArray("false");
        QTest::newRow("int") << QVariant(5) << "text" << QByteArray("5");
        QTest::newRow("negative") << QVariant(qint64(-12)) << "text" << QByteArray("-12");
        QTest::newRow("double") << QVariant(1.5) << "text" << QByteArray("1.5");
        QTest::newRow("string") << QVariant(QStringLiteral("x y")) << "text" << QByteArray("x y");
        // Bytes stay a blob here, and 0xff, which is not valid UTF-8, comes through unchanged. The
        // bulk writer stores the same value as hex text instead.
        QTest::newRow("bytes") << QVariant(QByteArray("\x0a\xff", 2)) << "blob" << QByteArray("\x0a\xff", 2);
        // An invalid QVariant still makes a row; its value is SQL null.
        QTest::newRow("null") << QVariant() << "null" << QByteArray();
    }

    void valuesAreStoredAsText() {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QByteArray, stored);
        SettingsDatabase* db = open();
        QVERIFY(db->setValue(QStringLiteral("Application"), QStringLiteral("k"), value));
        RawDatabase raw(dbFile());
        const StoredCell cell = raw.cell(QStringLiteral("Application"), QStringLiteral("k"));
        // Checked on its own, because a null value and a missing row would both give empty bytes.
        QVERIFY(cell.found);
        QCOMPARE(cell.type, type);
        QCOMPARE(cell.bytes, stored);
        // Only the text rows have a text form to compare with what getValue returns.
        if (type == QLatin1String("text"))
            QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("k")).toString(),
                     QString::fromUtf8(stored));
    }

    void boolReadsBack() {
        SettingsDatabase* db = open();
        db->setValue(QStringLiteral("Application"), QStringLiteral("on"), true);
        db->setValue(QStringLiteral("Application"), QStringLiteral("off"), false);
        // Each default is the opposite of the stored value, so a read that fell back to the
        // default would fail the check.
        QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("on"), false).toBool(), true);
        QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("off"), true).toBool(), false);
        // A missing key and a missing table both end in the caller's default.
        QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("missing"), 42).toInt(), 42);
        QCOMPARE(db->getValue(QStringLiteral("NoSuchTable"), QStringLiteral("on"), 7).toInt(), 7);
    }

    void keyLosesLineFeedsOnWriteOnly() {
        SettingsDatabase* db = open();
        QVERIFY(db->setValue(QStringLiteral("T"), QStringLiteral("a\nb"), 1));
        RawDatabase raw(dbFile());
        QCOMPARE(raw.text(QStringLiteral("T"), QStringLiteral("ab")), QStringLiteral("1"));
        QVERIFY(!raw.cell(QStringLiteral("T"), QStringLiteral("a\nb")).found);
        // Writing stored the key as "ab", but reading looks for "a\nb" unchanged, finds no such
        // row and returns the default.
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("a\nb"), QStringLiteral("def")).toString(),
                 QStringLiteral("def"));
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("ab")).toString(), QStringLiteral("1"));
    }

    void firstWriteCreatesTableIndexAndDirectoryRow() {
        SettingsDatabase* db = open();
        // Moved on after opening, so the timestamps below can only come from the write and not
        // from the creation of the file.
        m_clock = kClockStart + 77;
        // An empty key asks about the table itself rather than about a row in it.
        QVERIFY(!db->exists(QStringLiteral("Global"), QString()));
        QVERIFY(db->setValue(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(db->exists(QStringLiteral("Global"), QString()));
        QVERIFY(db->exists(QStringLiteral("Global"), QStringLiteral("k")));
        QVERIFY(!db->exists(QStringLiteral("global"), QString()));  // case-sensitive
        RawDatabase raw(dbFile());
        QVERIFY(raw.schema("index").contains(QStringLiteral("index_Global_key")));
        // The directory holds one row per table, keyed by the table's name, and it carries the
        // same time as the row just written.
        QCOMPARE(raw.integer(QStringLiteral("VMXTables"), QStringLiteral("Global"), QStringLiteral("timestamp")),
                 qint64(kClockStart + 77));
        QCOMPARE(raw.integer(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("timestamp")),
                 qint64(kClockStart + 77));
    }

    void setAllStoresTextForms_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("stored");
        // Items are joined with a line feed, so a line feed inside an item is removed first:
        // "x\ny" and "z" become "xy\nz", which splits back into two items and not three.
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("x\ny"), QStringLiteral("z")})
                              << QByteArray("xy\nz");
        // Two lower-case hex digits per byte: 0x0a and 0xff give "0aff".
        QTest::newRow("bytes") << QVariant(QByteArray("\x0a\xff", 2)) << QByteArray("0aff");
        QBitArray bits(3);
        bits.setBit(0);
        bits.setBit(2);
        // One character per bit: bits 0 and 2 set and bit 1 clear give "101".
        QTest::newRow("bits") << QVariant(bits) << QByteArray("101");
        QTest::newRow("bool") << QVariant(true) << QByteArray("true");
        QTest::newRow("int") << QVariant(7) << QByteArray("7");
    }

    void setAllStoresTextForms() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);
        SettingsDatabase* db = open();
        // The bulk writer strips line feeds from keys too, so the row is looked up as "k1" below.
        QVERIFY(db->setAll(QStringLiteral("Bulk"), QStringLiteral("k\n1"), value));
        RawDatabase raw(dbFile());
        const StoredCell cell = raw.cell(QStringLiteral("Bulk"), QStringLiteral("k1"));
        QVERIFY(cell.found);
        QCOMPARE(cell.type, QStringLiteral("text"));
        QCOMPARE(cell.bytes, stored);
    }

    void setAllKeepsExistingKey() {
        SettingsDatabase* db = open();
        QVERIFY(db->setAll(QStringLiteral("Bulk"), QStringLiteral("k"), QStringLiteral("first")));
        // The bulk writer only inserts. A key that exists makes it return false and leaves the
        // first value in place.
        QVERIFY(!db->setAll(QStringLiteral("Bulk"), QStringLiteral("k"), QStringLiteral("second")));
        QCOMPARE(db->getValue(QStringLiteral("Bulk"), QStringLiteral("k")).toString(), QStringLiteral("first"));
        // setValue replaces.
        QVERIFY(db->setValue(QStringLiteral("Bulk"), QStringLiteral("k"), QStringLiteral("third")));
        QCOMPARE(db->getValue(QStringLiteral("Bulk"), QStringLiteral("k")).toString(), QStringLiteral("third"));
    }

    void bulkWriteInOneTransaction() {
        SettingsDatabase* db = open();
        db->setValue(QStringLiteral("Bulk"), QStringLiteral("old"), 1);
        // An empty key drops the whole table, so the first bulk row below has to create it again
        // inside the transaction.
        QVERIFY(db->remove(QStringLiteral("Bulk"), QString()));
        db->beginTransaction();
        for (int i = 0; i < 50; ++i) QVERIFY(db->setAll(QStringLiteral("Bulk"), QString::number(i), i * 2));
        db->commitTransaction();
        QStringList keys = db->getKeys(QStringLiteral("Bulk"));
        QCOMPARE(keys.size(), 50);
        QVERIFY(!keys.contains(QStringLiteral("old")));
        const SettingsDatabase::KeyValueList all = db->getAll(QStringLiteral("Bulk"));
        QCOMPARE(all.size(), 50);
        // Values come back as text and are converted for the comparison; key "49" must carry 98.
        for (const auto& [key, value] : all) QCOMPARE(value.toInt(), key.toInt() * 2);
        // Committed: another connection sees the rows.
        RawDatabase raw(dbFile());
        QCOMPARE(raw.text(QStringLiteral("Bulk"), QStringLiteral("49")), QStringLiteral("98"));
    }

    // A bulk commit that fails because another copy is reading leaves the
    // rows pending; the next bulk row that is refused (its key exists) still
    // asks for the commit, and that completes them.
    void refusedBulkRowCompletesAFailedBulkCommit() {
        SettingsDatabase* db = open();
        QVERIFY(db->setAll(QStringLiteral("Bulk"), QStringLiteral("k"), QStringLiteral("first")));

        // Another copy in the middle of a read holds the file's shared lock.
        sqlite3* reader = nullptr;
        // A separate connection with no tie to the store, so SQLite treats it just as it would
        // another process.
        QCOMPARE(sqlite3_open_v2(dbFile().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* reading = nullptr;
        QCOMPARE(sqlite3_prepare_v2(reader, "SELECT key FROM \"Bulk\"", -1, &reading, nullptr), SQLITE_OK);
        // Stopping at the first row leaves the statement unfinished, and with it the shared lock.
        // A commit needs that lock released before it can write the file.
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);

        db->beginTransaction();
        QVERIFY(db->setAll(QStringLiteral("Bulk"), QStringLiteral("a"), QStringLiteral("1")));
        // Waits out the driver's busy time, then gives up.
        QVERIFY(!db->commitTransaction());

        // Finalizing ends the read and frees the lock. It comes before the close, which SQLite
        // refuses while a statement is still open.
        sqlite3_finalize(reading);
        sqlite3_close(reader);

        // The result is false because "k" exists, yet the commit this call asks for also carries
        // the pending row "a".
        QVERIFY(!db->setAll(QStringLiteral("Bulk"), QStringLiteral("k"), QStringLiteral("again")));
        // The store's own connection would show "a" even while it is pending; only a second
        // connection proves that it was committed.
        RawDatabase raw(dbFile());
        QCOMPARE(raw.text(QStringLiteral("Bulk"), QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(raw.text(QStringLiteral("Bulk"), QStringLiteral("k")), QStringLiteral("first"));
    }

    void renameKey() {
        SettingsDatabase* db = open();
        db->setValue(QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("va"));
        db->setValue(QStringLiteral("T"), QStringLiteral("c"), QStringLiteral("vc"));
        // A rename stamps the row with the current time, so the clock moves on to tell the
        // rename's time from that of the first write.
        m_clock = kClockStart + 500;
        QVERIFY(db->renameKey(QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(!db->exists(QStringLiteral("T"), QStringLiteral("a")));
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("b")).toString(), QStringLiteral("va"));
        RawDatabase raw(dbFile());
        QCOMPARE(raw.integer(QStringLiteral("T"), QStringLiteral("b"), QStringLiteral("timestamp")),
                 qint64(kClockStart + 500));

        // Collision: the unique key refuses the update and nothing changes.
        QVERIFY(!db->renameKey(QStringLiteral("T"), QStringLiteral("b"), QStringLiteral("c")));
        // Both rows keep their values, so a refused rename neither loses the old key nor
        // overwrites the one in its way.
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("b")).toString(), QStringLiteral("va"));
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("c")).toString(), QStringLiteral("vc"));
    }

    void removeKeyAndTable() {
        SettingsDatabase* db = open();
        db->setValue(QStringLiteral("T"), QStringLiteral("a"), 1);
        db->setValue(QStringLiteral("T"), QStringLiteral("b"), 2);
        QVERIFY(db->remove(QStringLiteral("T"), QStringLiteral("a")));
        QVERIFY(db->remove(QStringLiteral("T"), QStringLiteral("nothing")));  // no row is still success
        QCOMPARE(db->getKeys(QStringLiteral("T")), QStringList{QStringLiteral("b")});
        QVERIFY(db->remove(QStringLiteral("T"), QString()));
        QVERIFY(!db->exists(QStringLiteral("T"), QString()));
        // Unlike a missing key, a missing table is reported as a failure.
        QVERIFY(!db->remove(QStringLiteral("T"), QString()));  // already gone
        RawDatabase raw(dbFile());
        QVERIFY(!raw.cell(QStringLiteral("VMXTables"), QStringLiteral("T"), QStringLiteral("timestamp")).found);
        // Dropping the table takes its index and its directory row with it, so the file is back to
        // the state of a new one.
        QCOMPARE(raw.schema("table"), QStringList{QStringLiteral("VMXTables")});
    }

    void tableNameCarryingSqlIsOnlyAName() {
        SettingsDatabase* db = open();
        // Pasted unchanged into a quoted identifier, the quote in this name would end the
        // identifier and the rest would run as SQL. Each call below has to treat it as a plain
        // name.
        const QString hostile = QStringLiteral("a\"; DROP TABLE VMXTables; --");
        QVERIFY(db->setValue(hostile, QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(db->getValue(hostile, QStringLiteral("k")).toString(), QStringLiteral("v"));
        QVERIFY(db->setAll(hostile, QStringLiteral("k2"), QStringLiteral("v2")));
        QVERIFY(db->renameKey(hostile, QStringLiteral("k2"), QStringLiteral("k3")));
        // The two rows are "k" and "k3", as "k2" was renamed.
        QCOMPARE(db->getKeys(hostile).size(), 2);
        QVERIFY(db->exists(hostile, QString()));
        {
            // The block ends this second connection's life before the table is dropped below.
            RawDatabase raw(dbFile());
            QVERIFY(raw.cell(QStringLiteral("VMXTables"), hostile, QStringLiteral("timestamp")).found);
            QVERIFY(raw.schema("table").contains(QStringLiteral("VMXTables")));
            QVERIFY(raw.schema("table").contains(hostile));
            QCOMPARE(raw.text(hostile, QStringLiteral("k")), QStringLiteral("v"));
        }
        QVERIFY(db->remove(hostile, QString()));
        RawDatabase raw(dbFile());
        QCOMPARE(raw.schema("table"), QStringList{QStringLiteral("VMXTables")});
    }

    void closedDatabaseGivesDefaultsAndRefusesWrites() {
        // A folder that does not exist cannot hold the file, also for root.
        useConfigFolder(m_dir->path() + QStringLiteral("/missing/deeper"));
        SettingsDatabase* db = SettingsDatabase::instance();
        QVERIFY(!db->database().isOpen());
        // A store that failed to open does not count as new, although no file was there before.
        QVERIFY(!db->m_newDatabase);
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("k"), 9).toInt(), 9);
        QVERIFY(!db->setValue(QStringLiteral("T"), QStringLiteral("k"), 1));
        QVERIFY(!db->setAll(QStringLiteral("T"), QStringLiteral("k"), 1));
        QVERIFY(!db->exists(QStringLiteral("T"), QString()));
        QVERIFY(!db->remove(QStringLiteral("T"), QStringLiteral("k")));
        QVERIFY(!db->renameKey(QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("l")));
        QVERIFY(!db->createTable(QStringLiteral("T")));
        QVERIFY(db->getKeys(QStringLiteral("T")).isEmpty());
        QVERIFY(db->getAll(QStringLiteral("T")).isEmpty());
        // Neither call has anything to work on here; the test needs them only to return.
        db->beginTransaction();
        db->commitTransaction();
        // Neither the failed opening nor the refused writes created the folder.
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/missing")));
    }

    void notFileOfADatabaseStaysClosedForWrites() {
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A run of 'x' lacks the header SQLite expects at the start of a database, so the file is
        // not taken for one. It is not empty either, so it is not treated as new.
        f.write(QByteArray(4096, 'x'));
        f.close();
        SettingsDatabase* db = open();
        QVERIFY(!db->database().isOpen());
        QCOMPARE(db->getValue(QStringLiteral("T"), QStringLiteral("k"), 3).toInt(), 3);
        QVERIFY(!db->setValue(QStringLiteral("T"), QStringLiteral("k"), 1));
        QFile same(dbFile());
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), QByteArray(4096, 'x'));  // left as it was
    }

    void damagedPageStaysClosedForWrites() {
        SettingsDatabase* db = open();
        for (int i = 0; i < 20; ++i)
            QVERIFY(db->setValue(QStringLiteral("Bookmarks"), QString::number(i), QString(200, QLatin1Char('b'))));
        QVERIFY(db->setValue(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("v")));
        // Closed before the file is changed by hand, so that its content is complete and no open
        // connection still holds the old pages in memory.
        SettingsDatabase::destroy();
        int rootPage = 0;
        int pageSize = 0;
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open_v2(dbFile().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            // sqlite_master records the number of the page at which each table's tree starts.
            // Overwriting that page loses Bookmarks and leaves Global readable.
            if (sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name = 'Bookmarks'", -1, &st,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                rootPage = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            if (sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                pageSize = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            sqlite3_close(raw);
        }
        // Page 1 holds the file header and the schema. Damage there would be another case, a file
        // that does not open at all.
        QVERIFY(rootPage > 1);
        QVERIFY(pageSize > 0);
        // One page of the file lost, the rest as it was: the file still
        // opens and its other tables read.
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so page n starts at (n - 1) * pageSize: page 4 with
        // 4096-byte pages starts at 12288.
        QVERIFY(f.seek(qint64(rootPage - 1) * pageSize));
        QCOMPARE(f.write(QByteArray(pageSize, '\xa5')), qint64(pageSize));
        QVERIFY(f.seek(0));
        // Read after the damage is written, as the reference for the comparison at the end.
        const QByteArray damaged = f.readAll();
        f.close();

        db = SettingsDatabase::instance();
        // One damaged table closes the whole store, so the intact Global gives the default 3 below
        // instead of its stored "v".
        QVERIFY(!db->database().isOpen());
        QCOMPARE(db->getValue(QStringLiteral("Global"), QStringLiteral("k"), 3).toInt(), 3);
        QVERIFY(!db->setValue(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("w")));
        // Closed before the comparison, so that anything written while closing would show up as
        // well.
        SettingsDatabase::destroy();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);  // left for the user to recover
    }

    void readOnlyStoreIsNotWritable() {
        SettingsDatabase* db = open();
        QVERIFY(db->isWritable());
        QVERIFY(db->setValue(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("v")));
        SettingsDatabase::destroy();
        // Both modes are kept so they can be put back; a folder without write permission could not
        // be emptied by cleanup.
        const QFile::Permissions fileMode = QFile::permissions(dbFile());
        const QFile::Permissions folderMode = QFile::permissions(m_dir->path());
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner));
        // The folder loses write permission too, since SQLite creates its journal next to the
        // database file.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        {
            WithoutPermissionBypass asUser;
            db = SettingsDatabase::instance();
            // Results go into locals and are checked only after the modes are restored. A failing
            // QVERIFY returns at once and would otherwise leave the folder locked.
            const bool opened = db->database().isOpen();
            const bool writable = db->isWritable();
            const QString read = db->getValue(QStringLiteral("Global"), QStringLiteral("k")).toString();
            const bool written = db->setValue(QStringLiteral("Global"), QStringLiteral("k"), QStringLiteral("w"));
            SettingsDatabase::destroy();
            QFile::setPermissions(m_dir->path(), folderMode);
            QFile::setPermissions(dbFile(), fileMode);
            QVERIFY(opened);  // SQLite falls back to reading
            QVERIFY(!writable);
            QCOMPARE(read, QStringLiteral("v"));
            QVERIFY(!written);
        }
        // With the modes restored the same file is writable again, and the "v" read below shows
        // that the refused "w" never reached it.
        db = SettingsDatabase::instance();
        QVERIFY(db->isWritable());
        QVERIFY(!db->exists(QStringLiteral("VMXWriteProbe"), QString()));  // the probe leaves nothing
        QCOMPARE(db->getValue(QStringLiteral("Global"), QStringLiteral("k")).toString(), QStringLiteral("v"));
    }

    void notifierKeyIsPerFolder() {
        QTemporaryDir other;
        const QString a = SettingsDatabase::notifierKey(m_dir->path() + QLatin1Char('/'));
        QVERIFY(a.startsWith(QLatin1String("vmxDatabaseNotifier_")));
        // Two spellings of one folder must give one key, or copies started with different paths
        // would use separate segments and miss each other's notices.
        QCOMPARE(SettingsDatabase::notifierKey(m_dir->path() + QStringLiteral("/./")), a);
        QVERIFY(SettingsDatabase::notifierKey(other.path() + QLatin1Char('/')) != a);
    }

    // A copy that ends with the store still open, its own or its
    // application's doing, takes its notice segment with it: left behind,
    // such segments pile up until the system has no more to give, and then
    // no copy hears of another's changes.
    void endingCopyLeavesNoSegment() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString key = SettingsDatabase::notifierKey(folder.path() + QLatin1Char('/'));
        // The first round creates the file and ends with the store closed. The second finds the
        // file, hence new=0, and ends with the store left open.
        for (const bool leaveOpen : {false, true}) {
            Copy copy(folder.path(), leaveOpen ? QStringList{QStringLiteral("--leave-open")} : QStringList());
            QVERIFY(copy.waitFor(QStringLiteral("ready new=%1 open=1").arg(leaveOpen ? 0 : 1)));
            // Attaching while the copy runs proves that the key is right and the segment exists;
            // without this, the failed attach at the end would mean nothing.
            QSharedMemory whileRunning(key);
            QVERIFY(whileRunning.attach());
            // On Unix systems a shared segment can live on as long as a process is attached, so
            // the test must let go before the copy ends.
            whileRunning.detach();
            copy.finish();
            QSharedMemory afterwards(key);
            QVERIFY2(!afterwards.attach(), leaveOpen ? "left open" : "closed");
        }
    }

    // The shared table list in the data-stream layout of Qt 4.8: count, then
    // per table the UTF-16BE name with its byte length and the time.
    void segmentLayout() {
        // Reopened so that this process polls the segment and notices the lists written into it by
        // hand.
        SettingsDatabase* a = reopen();
        QSharedMemory segment(SettingsDatabase::notifierKey(m_dir->path() + QLatin1Char('/')));
        QVERIFY(segment.attach());
        QCOMPARE(segment.size(), 4096);

        auto put = [&segment](const QByteArray& bytes) {
            // The lock keeps the store from reading a list that is only half written.
            QVERIFY(segment.lock());
            // Zeroed first, so a short list does not leave the tail of a longer one behind it.
            std::memset(segment.data(), 0, size_t(segment.size()));
            std::memcpy(segment.data(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), segment.size())));
            segment.unlock();
        };
        // Connected before the first list is written, so no notice is missed. That list is one
        // table, a name of 4 bytes, 0046 006f for "Fo", and then its time.
        QSignalSpy spy(a, &SettingsDatabase::tableChanged);
        // {"Fo": 0x01020304}
        put(QByteArray::fromHex("00000001" "00000004" "0046006f" "01020304"));
        QVERIFY(spy.wait(30000));
        QCOMPARE(spiedTables(spy), QStringList{QStringLiteral("Fo")});

        // Unreadable lists (a count beyond the bytes, an odd name length)
        // read as empty; the same list again is no change.
        put(QByteArray::fromHex("00000002" "00000004" "0046006f" "01020304"));
        // The time here is one higher than before, so if this list were accepted in spite of its
        // odd name length, "Fo" would be reported a second time.
        put(QByteArray::fromHex("00000001" "00000003" "0046006f" "01020305"));
        // A valid list with the known time for "Fo"; the two spare bytes after the last table are
        // ignored.
        put(QByteArray::fromHex("00000001" "00000004" "0046006f" "01020304" "ffff"));
        // A marker proves at least one poll ran after the lists above.
        put(QByteArray::fromHex("00000002" "00000004" "0046006f" "01020304" "00000002" "004d" "00000001"));
        QTRY_VERIFY_WITH_TIMEOUT(spiedTables(spy).contains(QStringLiteral("M")), 30000);
        // Exactly two notices: one for "Fo" from the first list and one for "M", the only new
        // entry in the marker list.
        QCOMPARE(spiedTables(spy), (QStringList{QStringLiteral("Fo"), QStringLiteral("M")}));

        // A write publishes the copy's whole list.
        m_clock = 0x0a0b0c0d;
        // This write creates the table, so both "Ab" and the directory table take the new time.
        QVERIFY(a->setValue(QStringLiteral("Ab"), QStringLiteral("k"), 1));
        QVERIFY(segment.lock());
        // Copied while locked, so decoding can go on after the lock is released.
        const QByteArray bytes(static_cast<const char*>(segment.constData()), segment.size());
        segment.unlock();
        QDataStream in(bytes);
        quint32 count = 0;
        in >> count;
        QHash<QString, quint32> list;
        // Decoded by hand instead of through QString's stream operator, so the check covers the
        // bytes themselves: 00 46 gives 'F', high byte first.
        for (quint32 i = 0; i < count; ++i) {
            quint32 length = 0;
            in >> length;
            QByteArray name(int(length), '\0');
            in.readRawData(name.data(), int(length));
            quint32 time = 0;
            in >> time;
            QString decoded;
            for (int c = 0; c + 1 < name.size(); c += 2)
                decoded += QChar(ushort((uchar(name[c]) << 8) | uchar(name[c + 1])));
            list.insert(decoded, time);
        }
        // Ok shows that the count and the name lengths led through the list without running past
        // its end.
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(list.value(QStringLiteral("Ab")), 0x0a0b0c0du);
        QCOMPARE(list.value(QStringLiteral("VMXTables")), 0x0a0b0c0du);
        // This process knows "Fo" and "M" only from the segment. They must be passed on with their
        // times, or a write by one copy would wipe out the entries of others.
        QCOMPARE(list.value(QStringLiteral("Fo")), 0x01020304u);
        QCOMPARE(list.value(QStringLiteral("M")), 1u);
    }

    // A on an existing file and B on the same folder are told of each
    // other's writes, once; a copy that created the file does not poll; a
    // copy on another folder hears nothing.
    void runningCopiesAreToldOfChanges() {
        // A's writes carry invented times, so they never fall into the same
        // second as B's (which would look like one change).
        QTemporaryDir otherDir;
        QVERIFY(otherDir.isValid());

        // The creator of the file: never polls.
        Copy creator(m_dir->path());
        // Waiting here settles who creates the file. Were B started at the same time, either one
        // could be the creator and the new= flags would be left to chance.
        QVERIFY(creator.waitFor(QStringLiteral("ready new=1 open=1")));
        Copy b(m_dir->path());
        QVERIFY(b.waitFor(QStringLiteral("ready new=0 open=1")));
        {
            // This copy only creates the other folder's file and ends with the block. The next one
            // there then opens an existing file and does poll, so its silence is due to the folder
            // alone.
            Copy prepare(otherDir.path());
            QVERIFY(prepare.waitFor(QStringLiteral("ready new=1 open=1")));
        }
        Copy other(otherDir.path());
        QVERIFY(other.waitFor(QStringLiteral("ready new=0 open=1")));

        SettingsDatabase* a = open();
        QVERIFY(!a->m_newDatabase);
        QSignalSpy spyA(a, &SettingsDatabase::tableChanged);

        QVERIFY(a->setValue(QStringLiteral("First"), QStringLiteral("k"), 1));
        QVERIFY(b.waitFor(QStringLiteral("changed First")));
        // A later change is seen on a later poll: by then a repeat of the
        // first would have been printed.
        m_clock = kClockStart + 1;
        // The time has to differ from that of the first write, because changes are recognised by
        // their time.
        QVERIFY(a->setValue(QStringLiteral("Second"), QStringLiteral("k"), 2));
        QVERIFY(b.waitFor(QStringLiteral("changed Second")));

        // B writes; A hears of it, and never of its own writes.
        b.send("write Third k 3");
        // The answer confirms that B's write succeeded before A is expected to hear of it.
        QVERIFY(b.waitFor(QStringLiteral("written Third 1")));
        QTRY_VERIFY_WITH_TIMEOUT(spiedTables(spyA).contains(QStringLiteral("Third")), 30000);
        QVERIFY(!spiedTables(spyA).contains(QStringLiteral("First")));
        QVERIFY(!spiedTables(spyA).contains(QStringLiteral("Second")));
        QCOMPARE(spiedTables(spyA).count(QStringLiteral("Third")), 1);

        // Ending B first collects all it printed, so the counts also include notices that came
        // after the last wait.
        const QStringList bLines = changedLines(b.finish());
        QCOMPARE(bLines.count(QStringLiteral("changed First")), 1);
        QCOMPARE(bLines.count(QStringLiteral("changed Second")), 1);
        QVERIFY(!bLines.contains(QStringLiteral("changed Third")));
        // The creator ran through every write above and must not have printed a single notice.
        QCOMPARE(changedLines(creator.finish()), QStringList());
        QCOMPARE(changedLines(other.finish()), QStringList());
    }

    void droppedTableIsReportedAsDirectoryChange() {
        SettingsDatabase* a = reopen();
        // Written before B starts, so "Gone" is in the shared list from B's beginning.
        a->setValue(QStringLiteral("Gone"), QStringLiteral("k"), 1);
        Copy b(m_dir->path());
        QVERIFY(b.waitFor(QStringLiteral("ready new=0 open=1")));
        // Wait for B's first poll to have taken in the current list.
        b.send("write Marker k 1");
        QVERIFY(b.waitFor(QStringLiteral("written Marker 1")));
        QSignalSpy spyA(a, &SettingsDatabase::tableChanged);
        QTRY_VERIFY_WITH_TIMEOUT(spiedTables(spyA).contains(QStringLiteral("Marker")), 30000);

        // Earlier writes may already have been reported as directory changes, so the wait below is
        // for one more than this count.
        const qsizetype before = b.count(QStringLiteral("changed VMXTables"));
        // Without a new time, the drop would look the same as the last directory change and B
        // would not report it.
        m_clock = kClockStart + 5;
        QVERIFY(a->remove(QStringLiteral("Gone"), QString()));
        QVERIFY(b.waitForCount(QStringLiteral("changed VMXTables"), before + 1));
        // The dropped table has left the list, so B hears only of the directory and must look
        // there to learn what is gone.
        QVERIFY(!changedLines(b.finish()).contains(QStringLiteral("changed Gone")));
    }
};

// Supplies the event loop that polling and the signal waits need, without requiring a display.
QTEST_GUILESS_MAIN(TestSettingsDatabase)
#include "tst_settingsdatabase.moc"
