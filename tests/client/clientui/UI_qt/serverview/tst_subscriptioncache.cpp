// The subscribed-channels cache file: its bytes, its names and how it is
// replaced.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "serverview/subscriptioncache.h"

namespace {
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}
}  // namespace

class TestSubscriptionCache : public QObject {
    Q_OBJECT
private slots:
    void encodeFixture_data();
    void encodeFixture();
    void decodeFixture_data();
    void decodeFixture();
    void namesByOwnIdentity();
    void oldNameReadUntilOwnFileExists();
    void missingAndUnreadable();
    void writeReplacesByRename();
    void writeIntoMissingFolderFails();
};

void TestSubscriptionCache::encodeFixture_data() {
    QTest::addColumn<QList<quint64>>("ids");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QList<quint64>{} << hex("00000000");
    QTest::newRow("one") << QList<quint64>{5} << hex("00000001" "0000000000000005");
    QTest::newRow("big-endian, ascending")
        << QList<quint64>{0x0102030405060708ULL, 1, 0xFFFFFFFFFFFFFFFFULL}
        << hex("00000003" "0000000000000001" "0102030405060708" "ffffffffffffffff");
}

void TestSubscriptionCache::encodeFixture() {
    QFETCH(QList<quint64>, ids);
    QFETCH(QByteArray, bytes);
    const QSet<quint64> set(ids.cbegin(), ids.cend());
    QCOMPARE(SubscriptionCache::encode(set).toHex(), bytes.toHex());
    QCOMPARE(SubscriptionCache::decode(bytes), set);
}

void TestSubscriptionCache::decodeFixture_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<quint64>>("ids");
    QTest::newRow("no data") << QByteArray() << QList<quint64>{};
    QTest::newRow("short count") << hex("000000") << QList<quint64>{};
    QTest::newRow("count zero, trailing ids ignored") << hex("00000000" "0000000000000007") << QList<quint64>{};
    QTest::newRow("count beyond data") << hex("ffffffff" "0000000000000002" "0000000000000003")
                                       << QList<quint64>{2, 3};
    QTest::newRow("partial last id dropped") << hex("00000002" "0000000000000002" "00000000")
                                             << QList<quint64>{2};
    QTest::newRow("more data than count") << hex("00000001" "0000000000000009" "000000000000000a")
                                          << QList<quint64>{9};
    QTest::newRow("duplicate ids") << hex("00000002" "0000000000000004" "0000000000000004")
                                   << QList<quint64>{4};
}

void TestSubscriptionCache::decodeFixture() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint64>, ids);
    QCOMPARE(SubscriptionCache::decode(bytes), QSet<quint64>(ids.cbegin(), ids.cend()));
}

void TestSubscriptionCache::namesByOwnIdentity() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // "a?>" encodes to "YT8+", "??>" to "Pz8+", "a??" to "YT8/" which becomes "YT8_".
    SubscriptionCache known(folder, QStringLiteral("a??"));
    QCOMPARE(known.writePath(), folder + QStringLiteral("subscribed_YT8_"));
    QVERIFY(!known.usesOldName());
    SubscriptionCache unknown(folder, QString());
    QCOMPARE(unknown.writePath(), folder + QStringLiteral("subscribed.dat"));
    QCOMPARE(unknown.readPath(), folder + QStringLiteral("subscribed.dat"));
    QVERIFY(unknown.usesOldName());
    SubscriptionCache noFolder(QString(), QStringLiteral("x"));
    QVERIFY(noFolder.writePath().isEmpty());
    QCOMPARE(noFolder.write({1}), SubscriptionCache::WriteResult::OpenFailed);
}

void TestSubscriptionCache::oldNameReadUntilOwnFileExists() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("subscribed.dat"), hex("00000001" "0000000000000011"));
    SubscriptionCache cache(folder, QStringLiteral("owner"));
    QSet<quint64> read;
    QCOMPARE(cache.read(read), SubscriptionCache::ReadResult::Ok);
    QCOMPARE(read, QSet<quint64>({0x11}));
    QCOMPARE(cache.write({0x22}), SubscriptionCache::WriteResult::Ok);
    QCOMPARE(readFile(cache.writePath()).toHex(), hex("00000001" "0000000000000022").toHex());
    // The old file stays for identities that have no file of their own.
    QCOMPARE(readFile(folder + QStringLiteral("subscribed.dat")).toHex(), hex("00000001" "0000000000000011").toHex());
    QCOMPARE(cache.read(read), SubscriptionCache::ReadResult::Ok);
    QCOMPARE(read, QSet<quint64>({0x22}));
}

void TestSubscriptionCache::missingAndUnreadable() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    SubscriptionCache cache(folder, QString());
    QSet<quint64> read{99};
    QCOMPARE(cache.read(read), SubscriptionCache::ReadResult::Missing);
    QCOMPARE(read, QSet<quint64>({99}));
    // A folder under the file's name cannot be opened as a file, even as root.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("subscribed.dat")));
    QCOMPARE(cache.read(read), SubscriptionCache::ReadResult::OpenFailed);
    QCOMPARE(read, QSet<quint64>({99}));
    QCOMPARE(cache.write({1}), SubscriptionCache::WriteResult::OpenFailed);
}

void TestSubscriptionCache::writeReplacesByRename() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    SubscriptionCache cache(folder, QStringLiteral("me"));
    QCOMPARE(cache.write({1, 2}), SubscriptionCache::WriteResult::Ok);
    const QString path = cache.writePath();
    const QByteArray before = readFile(path);
    // A second link to the old file keeps the old bytes only when the new file
    // was written elsewhere and renamed over the name; writing in place would
    // change both.
    const QString link = dir.path() + QStringLiteral("/link");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QCOMPARE(cache.write({3}), SubscriptionCache::WriteResult::Ok);
    QCOMPARE(readFile(path).toHex(), hex("00000001" "0000000000000003").toHex());
    QCOMPARE(readFile(link), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left over
}

void TestSubscriptionCache::writeIntoMissingFolderFails() {
    QTemporaryDir dir;
    SubscriptionCache cache(dir.path() + QStringLiteral("/gone/"), QString());
    QCOMPARE(cache.write({1}), SubscriptionCache::WriteResult::OpenFailed);
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
}

QTEST_GUILESS_MAIN(TestSubscriptionCache)
#include "tst_subscriptioncache.moc"
