// The per-server state files against byte fixtures of their format, and a
// save that fails half-way keeps the old file.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

#include "foundation/uilog.h"
#include "shell/serverstatefiles.h"

namespace {

// Two entries: A (name "x", mode 1) and B (name "y", mode 0).
const QByteArray kEntryA = QByteArray::fromHex("00000002" "0041" "00000002" "0078" "0001");
// Each string is a 32-bit byte count followed by big-endian UTF-16 text, so 00000002 0042 is the
// single character B. The last two bytes are the mode.
const QByteArray kEntryB = QByteArray::fromHex("00000002" "0042" "00000002" "0079" "0000");
// The leading 32-bit number counts entries, not bytes. With 14 bytes per entry the fixture is 4 +
// 14 + 14 = 32 bytes long.
const QByteArray kTwoEntries = QByteArray::fromHex("00000002") + kEntryA + kEntryB;

// A short write counts as failure. The file is closed by the destructor, so its content is flushed
// before the caller hands the path to the loader.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, so a comparison with a non-empty fixture fails for a
// missing file too.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ServerStateTest : public QObject {
    Q_OBJECT

private:
    // One folder serves every slot, so each test uses file names of its own. The names none.dat
    // and none2.dat must stay unwritten, because missingFileIsQuiet relies on their absence.
    QTemporaryDir m_dir;
    QString path(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void subscribeModesRoundTrip() {
        QVERIFY(writeBytes(path("subscribemode.dat"), kTwoEntries));
        SubscribeModeTable table;
        ServerStateFiles::loadSubscribeModes(path("subscribemode.dat"), table);
        QCOMPARE(table.size(), 2);
        QCOMPARE(table.value("A"), (SubscribeModeEntry{"x", 1}));
        QCOMPARE(table.value("B"), (SubscribeModeEntry{"y", 0}));

        QVERIFY(ServerStateFiles::saveSubscribeModes(path("saved.dat"), table));
        const QByteArray saved = readBytes(path("saved.dat"));
        // The order of the entries carries no meaning.
        QVERIFY(saved == kTwoEntries || saved == QByteArray::fromHex("00000002") + kEntryB + kEntryA);
    }

    void cutOffFileGivesEmptyTable() {
        // Dropping one byte leaves entry A whole and cuts B in the middle of its mode. The loader
        // must then give up A as well instead of keeping the part it could read.
        QVERIFY(writeBytes(path("short.dat"), kTwoEntries.left(kTwoEntries.size() - 1)));
        // The entry put in beforehand shows that a failed load clears the table and doesn't leave
        // old content standing.
        SubscribeModeTable table{{"old", {"o", 1}}};
        ServerStateFiles::loadSubscribeModes(path("short.dat"), table);
        QVERIFY(table.isEmpty());
    }

    void laterDuplicateWins() {
        // Both entries have the key A: first name x with mode 1, then name z with mode 0. The
        // second must replace name and mode together.
        const QByteArray again = QByteArray::fromHex("00000002" "00000002" "0041" "00000002" "0078" "0001"
                                                     "00000002" "0041" "00000002" "007A" "0000");
        QVERIFY(writeBytes(path("dup.dat"), again));
        SubscribeModeTable table;
        ServerStateFiles::loadSubscribeModes(path("dup.dat"), table);
        QCOMPARE(table.value("A"), (SubscribeModeEntry{"z", 0}));
    }

    void missingFileIsQuiet() {
        QStringList lines;
        uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
        SubscribeModeTable table;
        QSet<QString> resolved;
        ServerStateFiles::loadSubscribeModes(path("none.dat"), table);
        ServerStateFiles::loadResolvedAddresses(path("none2.dat"), resolved);
        // The observer holds a reference to the local list, and a failed check leaves the slot at
        // once, so it is removed before the checks.
        uilog::setObserverForTesting({});
        QVERIFY(table.isEmpty() && resolved.isEmpty());
        QVERIFY(lines.isEmpty());
    }

    void stringEncodings() {
        SubscribeModeTable table;
        // An empty string and a null string are encoded differently, so the two must not be
        // swapped here. The mode is a signed 16-bit value, which makes -2 come out as FFFE.
        table.insert(QStringLiteral(""), SubscribeModeEntry{QString(), -2});
        // Empty key: length 0 and no data; null name: 0xFFFFFFFF; mode -2.
        QCOMPARE(ServerStateFiles::encodeSubscribeModes(table),
                 QByteArray::fromHex("00000001" "00000000" "FFFFFFFF" "FFFE"));
        QCOMPARE(ServerStateFiles::encodeResolvedAddresses({}), QByteArray::fromHex("00000000"));
        // The length counts bytes and not characters: two UTF-16 units give 4.
        QCOMPARE(ServerStateFiles::encodeResolvedAddresses({QStringLiteral("h\u00e9")}),
                 QByteArray::fromHex("00000001" "00000004" "006800E9"));
    }

    void resolvedRoundTrip() {
        const QSet<QString> addresses{QStringLiteral("voice.example"), QStringLiteral("[::1]:9987")};
        QVERIFY(ServerStateFiles::saveResolvedAddresses(path("resolved.dat"), addresses));
        // The stale address must be gone after loading, so the loader replaces the set and doesn't
        // merge into it.
        QSet<QString> back{QStringLiteral("stale")};
        ServerStateFiles::loadResolvedAddresses(path("resolved.dat"), back);
        QCOMPARE(back, addresses);
        // Saving an empty set over the longer file must leave just the four count bytes, with
        // nothing of the earlier content behind them.
        QVERIFY(ServerStateFiles::saveResolvedAddresses(path("resolved.dat"), {}));
        QCOMPARE(readBytes(path("resolved.dat")), QByteArray::fromHex("00000000"));
    }

    void renameUpdatesOnlyExistingEntries() {
        SubscribeModeTable table{{"A", {"x", 1}}};
        // The result tells whether the table changed. Only the name is replaced; mode 1 survives.
        QVERIFY(ServerStateFiles::renameServer(table, "A", "new"));
        QCOMPARE(table.value("A"), (SubscribeModeEntry{"new", 1}));
        // The same name again, an unknown key and an empty key each report no change, and none of
        // them may insert an entry.
        QVERIFY(!ServerStateFiles::renameServer(table, "A", "new"));
        QVERIFY(!ServerStateFiles::renameServer(table, "B", "other"));
        QVERIFY(!ServerStateFiles::renameServer(table, "", "other"));
        QCOMPARE(table.size(), 1);
    }

    // The disk fills up during the save (a file size limit stands in for
    // it): the old table stays as it was.
    void failedWriteKeepsOldFile() {
        const QString file = path("keep.dat");
        QVERIFY(writeBytes(file, kTwoEntries));
        SubscribeModeTable big;
        // The smallest entry takes 4 + 16 + 4 + 8 + 2 = 34 bytes, so 2000 of them need over 68000
        // bytes, far beyond the 4096 allowed below.
        for (int i = 0; i < 2000; ++i) big.insert(QStringLiteral("server-%1").arg(i), {QStringLiteral("name"), 1});

        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails
        // with an error that the save can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QStringList lines;
        uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
        const bool saved = ServerStateFiles::saveSubscribeModes(file, big);
        uilog::setObserverForTesting({});
        // The limit holds for the whole process. It is lifted before the checks, because a failing
        // one returns at once and would leave it in force for whatever is written later.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QCOMPARE(readBytes(file), kTwoEntries);
        QCOMPARE(lines, QStringList{"Failed to open subscribemode file for writing"});
    }
};

// The tests need no display, so a plain core application is enough. The moc include is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(ServerStateTest)
#include "tst_serverstate.moc"
