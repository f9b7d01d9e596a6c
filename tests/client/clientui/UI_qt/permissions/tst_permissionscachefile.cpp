// The permission cache file's bytes and its file on disk: golden files
// written by hand load, what the writer makes decodes by hand, and every
// malformed or hostile file is rejected whole, never read past its end,
// never followed through a link or waited on as a FIFO.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

#include "permdatbytes.h"
#include "permissions/permissionscachefile.h"

using namespace permdat;

// The expected bytes are put together from the permdat helpers rather than by the encoder, so an
// error made alike in encode() and decode() does not cancel itself out.
class TestPermissionsCacheFile : public QObject {
    Q_OBJECT
private slots:
    void goldenFilesLoad_data();
    void goldenFilesLoad();
    void writtenFileDecodesByHand();
    void hostileBytesAreRejected_data();
    void hostileBytesAreRejected();
    void everyCutIsRejected();
    void fileKinds();
    void linkIsReplacedNotFollowed();
};

void TestPermissionsCacheFile::goldenFilesLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<int>("ends");
    const QList<quint32> ends = newEnds();
    // The numbered form passes a null pointer for the end IDs, so its file has no such block and
    // the loaded list must be empty.
    QTest::newRow("numbered form") << file(QStringLiteral("1352201071"), oldEntries(), nullptr,
                                           QStringLiteral("voice.example"), 9987)
                                   << false << 0;
    QTest::newRow("grouped form") << file(QStringLiteral("1352201072"), newEntries(), &ends,
                                          QStringLiteral("voice.example"), 9987)
                                  << true << 3;
}

void TestPermissionsCacheFile::goldenFilesLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, grouped);
    QFETCH(int, ends);
    PermissionsCacheContents c;
    QString error;
    QVERIFY2(permissionscachefile::decode(bytes, grouped, &c, &error), qPrintable(error));
    QCOMPARE(c.names.size(), 3);
    QCOMPARE(c.ids.size(), 3);
    const QList<Entry> entries = grouped ? newEntries() : oldEntries();
    // Both maps are checked, since the file stores the pairs twice, once from ID to name and once
    // from name to ID.
    for (const Entry& e : entries) {
        QCOMPARE(c.names.value(e.id), e.name);
        QCOMPARE(c.ids.value(e.name), e.id);
    }
    QCOMPARE(c.groupEndIDs.size(), ends);
    QCOMPARE(c.host, QStringLiteral("voice.example"));
    QCOMPARE(c.port, quint16(9987));
    // The other form's reading of the same bytes fails rather than
    // misreading the address as end IDs or the end IDs as the address.
    QVERIFY(!permissionscachefile::decode(bytes, !grouped, &c, &error));
    // The contents were full from the first decode, so the empty map shows that a failed decode
    // clears what the caller passed in.
    QVERIFY(c.names.isEmpty());
}

void TestPermissionsCacheFile::writtenFileDecodesByHand()
{
    PermissionsCacheContents c;
    c.key = QStringLiteral("1352201072");
    for (const Entry& e : newEntries()) {
        c.names.insert(e.id, e.name);
        c.ids.insert(e.name, e.id);
    }
    c.groupEndIDs = newEnds();
    c.host = QStringLiteral("voice.example");
    c.port = 9987;
    const QList<quint32> ends = newEnds();
    // Written in ascending ID and name order, so the bytes are fixed.
    QList<Entry> byName = newEntries();
    // The second table is ordered by name, the first by ID. newEntries() is written as it stands
    // for the first one, so it has to list its entries in ascending ID order.
    std::sort(byName.begin(), byName.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // The layout is the key, a count with ID and name pairs, a count with name and ID pairs, the
    // end IDs in the grouped form, then the address.
    QByteArray expected = text(c.key) + u32(3);
    for (const Entry& e : newEntries()) expected += u32(e.id) + text(e.name);
    expected += u32(3);
    for (const Entry& e : byName) expected += text(e.name) + u32(e.id);
    expected += endIDs(ends) + address(c.host, c.port);
    QCOMPARE(permissionscachefile::encode(c, true), expected);
    // The numbered form has no end IDs.
    const QByteArray old = permissionscachefile::encode(c, false);
    // Only the length is compared: leaving out the end IDs must shorten the file by exactly that
    // block, their count included.
    QCOMPARE(old.size(), expected.size() - endIDs(ends).size());
}

void TestPermissionsCacheFile::hostileBytesAreRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("grouped");
    const QString key = QStringLiteral("1352201072");
    // These pieces are well formed by themselves, so a row can combine them with the one part it
    // spoils.
    const QByteArray addr = address(QStringLiteral("h"), 1);
    const QByteArray ends = endIDs({1});
    const QByteArray one = u32(1) + text(QStringLiteral("b_a"));  // ID 1, "b_a"
    const QByteArray back = text(QStringLiteral("b_a")) + u32(1);
    // The largest positive signed 32-bit number, with a single entry behind it. The next row's
    // 0xffffffff would be -1 if read as signed, so a check made for one of them need not catch the
    // other.
    QTest::newRow("count 0x7fffffff") << (text(key) + u32(0x7fffffff) + one + u32(1) + back + ends + addr) << true;
    QTest::newRow("count 0xffffffff") << (text(key) + u32(0xffffffff) + one) << true;
    // Name lengths count bytes and a character takes two, so 3 bytes, or 5 in the key below,
    // cannot be whole text.
    QTest::newRow("odd name length") << (text(key) + u32(1) + u32(1) + u32(3) + QByteArray("abc") + u32(0) + ends + addr)
                                     << true;
    QTest::newRow("odd key length") << (u32(5) + QByteArray("12345") + u32(0) + u32(0) + ends + addr) << true;
    // QDataStream writes 0xffffffff as the length of a null string. It is a marker and not a size,
    // so it needs its own answer apart from the zero length in the next row.
    QTest::newRow("null name") << (text(key) + u32(1) + u32(1) + u32(0xffffffff) + u32(0) + ends + addr) << true;
    QTest::newRow("empty name") << (text(key) + u32(1) + u32(1) + u32(0) + u32(1) + u32(0) + u32(1) + ends + addr)
                                << true;
    // The length is even, so the test for odd lengths lets it pass and the bound against the
    // remaining bytes has to stop it.
    QTest::newRow("name length past the end") << (text(key) + u32(1) + u32(1) + u32(0x7ffffff0)) << true;
    QTest::newRow("ID 0") << (text(key) + tables({{0, QStringLiteral("b_a")}}) + ends + addr) << true;
    // The first table maps 1 to b_a while the second maps b_a to 2. Each table is readable alone,
    // so the mismatch shows only when they are compared.
    QTest::newRow("tables disagree on the ID")
        << (text(key) + u32(1) + one + u32(1) + text(QStringLiteral("b_a")) + u32(2) + ends + addr) << true;
    QTest::newRow("tables disagree on the name")
        << (text(key) + u32(1) + one + u32(1) + text(QStringLiteral("b_b")) + u32(1) + ends + addr) << true;
    QTest::newRow("name table shorter") << (text(key) + u32(1) + one + u32(0) + ends + addr) << true;
    // The count of 2 matches the two entries present, but they are the same pair, so the first
    // table yields one distinct ID.
    QTest::newRow("ID twice") << (text(key) + u32(2) + one + one + u32(1) + back + ends + addr) << true;
    QTest::newRow("grouped without end IDs") << (text(key) + u32(1) + one + u32(1) + back) << true;
    // At four bytes each, 0x40000000 IDs take 0x100000000 bytes, which wraps to 0 in 32 bits. A
    // bound worked out in 32 bits would let this count through.
    QTest::newRow("end ID count past the end") << (text(key) + u32(1) + one + u32(1) + back + u32(0x40000000) + addr)
                                               << true;
    QTest::newRow("no address") << (text(key) + u32(1) + one + u32(1) + back + ends) << true;
    // A complete file with one byte more: decoding has to end exactly at the end of the data.
    QTest::newRow("bytes after the address") << (text(key) + u32(1) + one + u32(1) + back + ends + addr + "x") << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPermissionsCacheFile::hostileBytesAreRejected()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, grouped);
    PermissionsCacheContents c;
    // Something must be in the contents beforehand, or the empty map checked below would prove
    // nothing.
    c.names.insert(9, QStringLiteral("left over"));
    QString error;
    QVERIFY(!permissionscachefile::decode(bytes, grouped, &c, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(c.names.isEmpty());
    QVERIFY(c.ids.isEmpty());
    QVERIFY(c.groupEndIDs.isEmpty());
}

void TestPermissionsCacheFile::everyCutIsRejected()
{
    const QList<quint32> ends = newEnds();
    const QByteArray whole = file(QStringLiteral("7"), newEntries(), &ends, QStringLiteral("h"), 1);
    PermissionsCacheContents c;
    QString error;
    // The uncut file must load first, so that the failures below come from the cut and not from a
    // bad sample.
    QVERIFY(permissionscachefile::decode(whole, true, &c, &error));
    // The lengths run from 0, the empty file, to one byte short of the whole. Some cuts fall
    // between two fields, where what remains is well formed but incomplete.
    for (int n = 0; n < whole.size(); ++n)
        QVERIFY2(!permissionscachefile::decode(whole.left(n), true, &c, &error), qPrintable(QString::number(n)));
}

void TestPermissionsCacheFile::fileKinds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes;
    QString error;
    // A regular file round-trips.
    const QString path = dir.filePath(QStringLiteral("perm.dat"));
    QVERIFY(permissionscachefile::writeFile(path, "abc", &error));
    QVERIFY(permissionscachefile::readFile(path, &bytes, &error));
    QCOMPARE(bytes, QByteArray("abc"));
    // A FIFO is refused at once (a watchdog would fail a read that waits).
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nothing opens the other end, so an ordinary blocking open for reading would wait here for a
    // writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!permissionscachefile::readFile(fifo, &bytes, &error));
    QVERIFY(!permissionscachefile::writeFile(fifo, "x", &error));
    // A folder is neither read nor replaced.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!permissionscachefile::readFile(folder, &bytes, &error));
    QVERIFY(!permissionscachefile::writeFile(folder, "x", &error));
    // The failed write must also leave the folder in place, not remove it on the way to putting a
    // file there.
    QVERIFY(QFileInfo(folder).isDir());
    // No file, and no path: nothing read.
    QVERIFY(!permissionscachefile::readFile(dir.filePath(QStringLiteral("missing")), &bytes, &error));
    QVERIFY(!permissionscachefile::readFile(QString(), &bytes, &error));
    QVERIFY(!permissionscachefile::writeFile(QString(), "x", &error));
    // Larger than any list: not read into memory.
    const QString big = dir.filePath(QStringLiteral("big"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. Resizing sets the
        // length without the test having to write the data, and the block closes the file before
        // it is read.
        QVERIFY(f.resize(permissionscachefile::kMaxFileSize + 1));
    }
    QVERIFY(!permissionscachefile::readFile(big, &bytes, &error));
    // The buffer held "abc" after the first read, so finding it empty shows that refused reads do
    // not leave old bytes behind.
    QVERIFY(bytes.isEmpty());
}

void TestPermissionsCacheFile::linkIsReplacedNotFollowed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    {
        // The inner block closes the file, so its text is on disk before the link to it is used.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString link = dir.filePath(QStringLiteral("perm.dat"));
    QVERIFY(QFile::link(target, link));
    QByteArray bytes;
    QString error;
    // The target is a regular, readable file, so the refusal is due to the link alone.
    QVERIFY(!permissionscachefile::readFile(link, &bytes, &error));
    QVERIFY(permissionscachefile::writeFile(link, "new", &error));
    // The write has put a regular file where the link was, and so the read that failed above now
    // succeeds on the same path.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(permissionscachefile::readFile(link, &bytes, &error));
    QCOMPARE(bytes, QByteArray("new"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Had the write gone through the link, "new" would stand here in place of the old text.
    QCOMPARE(f.readAll(), QByteArray("precious"));
}

QTEST_GUILESS_MAIN(TestPermissionsCacheFile)
#include "tst_permissionscachefile.moc"
