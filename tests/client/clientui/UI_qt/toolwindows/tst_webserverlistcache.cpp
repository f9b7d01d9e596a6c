// The server list's stored forms against byte-exact fixtures: the list
// cache file and the filter record, written and read back, and every kind
// of damage a file can bring (which gives no list, quickly).
#include <QRegularExpression>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QtEndian>
#include <QtTest>

#include "toolwindows/webserverlistcache.h"

using namespace webserverlistcache;

namespace {
// Big-endian building blocks of the Qt 4.8 stream form.
QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
QByteArray str(const QString& s) {
    QByteArray b = u32(quint32(s.size() * 2));
    for (QChar c : s) b += char(c.unicode() >> 8), b += char(c.unicode() & 0xff);
    return b;
}
// A QVariant holding a text: type 10, not null, the text.
QByteArray variantText(const QString& s) { return u32(10) + QByteArray(1, '\0') + str(s); }
// The time 2026-12-29 12:00:00: Julian day, milliseconds, and the time
// spec as Qt 4.8 streams it (2 for UTC, 0xFF for local time).
QByteArray fixtureTime(char spec = '\2') {
    return u32(quint32(QDate(2026, 12, 29).toJulianDay())) + u32(12 * 3600 * 1000) + QByteArray(1, spec);
}
QDateTime fixtureDateTime() { return QDateTime(QDate(2026, 12, 29), QTime(12, 0), Qt::UTC); }
// One item with only its text, flags selectable and enabled (33).
QByteArray textItem(const QString& text) { return u32(1) + u32(0) + variantText(text) + u32(33); }
QByteArray header(qint32 rows, qint32 columns, char spec = '\2') {
    return u32(0x9A48D3CE) + u32(1) + fixtureTime(spec) + u32(quint32(rows)) + u32(quint32(columns));
}
QByteArray oneRowFile(char spec = '\2') {
    QByteArray b = header(1, 7, spec);
    for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) b += textItem(QString::fromLatin1(t));
    return b;
}
// The row of oneRowFile() in a model.
void appendOneRow(QStandardItemModel* model) {
    QList<QStandardItem*> row;
    for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) {
        auto* item = new QStandardItem(QString::fromLatin1(t));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row << item;
    }
    model->appendRow(row);
}
}  // namespace

class TestWebServerListCache : public QObject {
    Q_OBJECT

private slots:
    void writesTheFixture();
    void readsTheFixture();
    void keepsTheRowData();
    void storedTimeSpecs_data();
    void storedTimeSpecs();
    void offsetTimeIsStoredAsUtc();
    void refused_data();
    void refused();
    void filterFixture();
    void filterRoundTrip();
    void filterDamage_data();
    void filterDamage();
};

void TestWebServerListCache::writesTheFixture() {
    QStandardItemModel model(0, 7);
    appendOneRow(&model);
    QCOMPARE(writeCache(model, fixtureDateTime()).toHex(), oneRowFile().toHex());
}

void TestWebServerListCache::readsTheFixture() {
    QDateTime stored;
    QList<QList<QStandardItem*>> rows;
    QCOMPARE(readCache(oneRowFile(), fixtureDateTime().addSecs(600), &stored, &rows), LoadResult::Loaded);
    QCOMPARE(stored, fixtureDateTime());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().size(), 7);
    QCOMPARE(rows.first().at(6)->text(), QString("g"));
    QCOMPARE(rows.first().at(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (const auto& r : rows) qDeleteAll(r);
}

// The time of the last list, whatever spec byte the file holds, reads as
// Qt has always read it and without Qt's warning (its own reader hands the
// zone byte, stored without its zone, to a call that does not take it);
// written again it keeps its meaning. A time with an offset is stored as the
// same instant in UTC: the form holds no offset.
void TestWebServerListCache::storedTimeSpecs_data() {
    QTest::addColumn<char>("spec");
    QTest::addColumn<QDateTime>("readAs");
    QTest::addColumn<char>("writtenAs");
    const QDateTime local(QDate(2026, 12, 29), QTime(12, 0), Qt::LocalTime);
    QTest::newRow("UTC") << '\2' << fixtureDateTime() << '\2';
    QTest::newRow("offset, stored without it") << '\3' << fixtureDateTime() << '\2';
    QTest::newRow("local") << '\xff' << local << '\xff';
    QTest::newRow("zone, stored without it") << '\4' << local << '\xff';
}

void TestWebServerListCache::storedTimeSpecs() {
    QFETCH(char, spec);
    QFETCH(QDateTime, readAs);
    QFETCH(char, writtenAs);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("setTimeSpec|TimeZone")));
    QDateTime stored;
    QList<QList<QStandardItem*>> rows;
    QCOMPARE(readCache(oneRowFile(spec), readAs, &stored, &rows), LoadResult::Loaded);
    QCOMPARE(stored.timeSpec(), readAs.timeSpec());
    QCOMPARE(stored, readAs);
    QStandardItemModel model(0, 7);
    model.appendRow(rows.first());
    QCOMPARE(writeCache(model, stored).toHex(), oneRowFile(writtenAs).toHex());
}

void TestWebServerListCache::offsetTimeIsStoredAsUtc() {
    QStandardItemModel model(0, 7);
    appendOneRow(&model);
    const QDateTime east(QDate(2026, 12, 29), QTime(14, 0), Qt::OffsetFromUTC, 7200);
    QCOMPARE(writeCache(model, east).toHex(), oneRowFile('\2').toHex());
}

// What the window stores in a row comes back; the flag icon and the
// bookmark colour are derived again, not stored.
void TestWebServerListCache::keepsTheRowData() {
    QStandardItemModel model(0, 7);
    QList<QStandardItem*> row;
    for (int c = 0; c < 7; ++c) {
        auto* item = new QStandardItem(QString::number(c));
        item->setToolTip("<html>tip</html>");
        item->setData(132, Qt::TextAlignmentRole);
        item->setData(c, Qt::UserRole + 2);
        item->setIcon(QIcon(QPixmap(4, 4)));
        item->setBackground(Qt::lightGray);
        row << item;
    }
    row.first()->setData("127.0.0.1", Qt::UserRole);
    row.first()->setData(9988, Qt::UserRole + 1);
    model.appendRow(row);
    const QByteArray bytes = writeCache(model, fixtureDateTime());
    QDateTime stored;
    QList<QList<QStandardItem*>> rows;
    QCOMPARE(readCache(bytes, fixtureDateTime(), &stored, &rows), LoadResult::Loaded);
    QStandardItem* first = rows.first().first();
    QCOMPARE(first->data(Qt::UserRole).toString(), QString("127.0.0.1"));
    QCOMPARE(first->data(Qt::UserRole + 1).toInt(), 9988);
    QCOMPARE(rows.first().at(3)->data(Qt::UserRole + 2).toInt(), 3);
    QCOMPARE(first->toolTip(), QString("<html>tip</html>"));
    QCOMPARE(first->data(Qt::TextAlignmentRole).toInt(), 132);
    QVERIFY(first->icon().isNull());
    QVERIFY(!first->data(Qt::BackgroundRole).isValid());
    for (const auto& r : rows) qDeleteAll(r);
}

void TestWebServerListCache::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<int>("result");
    const QByteArray good = oneRowFile();
    QTest::newRow("empty file") << QByteArray() << qint64(0) << int(LoadResult::BadMagic);
    QTest::newRow("other magic") << u32(0x12345678) + good.mid(4) << qint64(0) << int(LoadResult::BadMagic);
    QTest::newRow("other version") << good.left(4) + u32(2) + good.mid(8) << qint64(0) << int(LoadResult::BadVersion);
    QTest::newRow("601 s old") << good << qint64(601) << int(LoadResult::Stale);
    QTest::newRow("far in the future") << good << qint64(-3600) << int(LoadResult::Stale);
    QTest::newRow("no rows") << header(0, 7) << qint64(0) << int(LoadResult::Empty);
    QTest::newRow("six columns") << header(1, 6) + good.mid(25) << qint64(0) << int(LoadResult::BadShape);
    QTest::newRow("huge row count") << header(0x7fffffff, 7) + good.mid(25) << qint64(0) << int(LoadResult::BadShape);
    QTest::newRow("negative row count") << header(-5, 7) << qint64(0) << int(LoadResult::BadShape);
    QTest::newRow("truncated in an item") << good.left(good.size() - 3) << qint64(0) << int(LoadResult::Damaged);
    QTest::newRow("truncated in the header") << good.left(20) << qint64(0) << int(LoadResult::Damaged);
    QTest::newRow("second row missing") << header(2, 7) + good.mid(25) << qint64(0) << int(LoadResult::Damaged);
    QTest::newRow("huge role count") << header(1, 7) + u32(0xffffffff) << qint64(0) << int(LoadResult::Damaged);
    // An icon in the stream form Qt 4 wrote (type 69): never handed to
    // Qt's icon reader.
    QTest::newRow("Qt 4 icon data") << header(1, 7) + u32(1) + u32(1) + u32(69) + QByteArray(1, '\0') +
                                           str("QPixmapIconEngine") + u32(0xffffffff)
                                    << qint64(0) << int(LoadResult::Damaged);
    QTest::newRow("list value") << header(1, 7) + u32(1) + u32(0) + u32(9) + QByteArray(1, '\0') + u32(0xffffffff)
                                << qint64(0) << int(LoadResult::Damaged);
    QTest::newRow("odd text length") << header(1, 7) + u32(1) + u32(0) + u32(10) + QByteArray(1, '\0') + u32(0xfffffff1)
                                     << qint64(0) << int(LoadResult::Damaged);
}

void TestWebServerListCache::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, age);
    QFETCH(int, result);
    QDateTime stored;
    QList<QList<QStandardItem*>> rows;
    QCOMPARE(int(readCache(bytes, fixtureDateTime().addSecs(age), &stored, &rows)), result);
    QVERIFY(rows.isEmpty());
    // The stored time is kept for the error line even when the list is not.
    if (result == int(LoadResult::Stale)) QCOMPARE(stored, fixtureDateTime());
}

namespace {
QByteArray filterFixtureBytes() {
    QByteArray b = u32(1) + u32(1) + str("ab") + u32(2) + u32(0xffffffff);
    b += u32(2) + str("All") + u32(0xffffffff) + str("Bayern") + u32(12);  // regions
    b += u32(0);                                                            // cities
    b += u32(5) + u32(1) + u32(0);                                          // indices
    b += QByteArray("\x01\x00\x01", 3) + u32(3) + u32(50) + QByteArray(1, '\0') + u32(0) + u32(100);
    return b;
}
FilterRecord filterFixtureRecord() {
    FilterRecord f;
    f.nameMode = 1;
    f.name = "ab";
    f.passwordId = 2;
    f.createChannelsId = -1;
    f.regions = {{"All", -1}, {"Bayern", 12}};
    f.countryIndex = 5;
    f.regionIndex = 1;
    f.cityIndex = 0;
    f.hideEmpty = true;
    f.hideFull = false;
    f.usersRange = true;
    f.usersMin = 3;
    f.usersMax = 50;
    f.slotsRange = false;
    f.slotsMin = 0;
    f.slotsMax = 100;
    return f;
}
}  // namespace

void TestWebServerListCache::filterFixture() {
    QCOMPARE(writeFilter(filterFixtureRecord()).toHex(), filterFixtureBytes().toHex());
}

void TestWebServerListCache::filterRoundTrip() {
    FilterRecord read;
    QVERIFY(readFilter(filterFixtureBytes(), &read));
    QCOMPARE(read.name, QString("ab"));
    QCOMPARE(read.regions, (ComboItems{{"All", -1}, {"Bayern", 12}}));
    QCOMPARE(read.countryIndex, 5);
    QCOMPARE(read.usersMax, 50);
    QCOMPARE(read.slotsMax, 100);
    QVERIFY(read.hideEmpty && read.usersRange && !read.slotsRange);
}

void TestWebServerListCache::filterDamage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("version");
    const QByteArray good = filterFixtureBytes();
    QTest::newRow("newer version") << u32(2) + good.mid(4) << true << 2;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("truncated") << good.left(good.size() - 2) << false << 0;
    // A region list claiming four billion entries reads to the end of the
    // data and stops.
    QTest::newRow("huge list count") << u32(1) + u32(1) + str("ab") + u32(2) + u32(0) + u32(0xffffffff) +
                                            str("x") + u32(1)
                                     << false << 0;
}

void TestWebServerListCache::filterDamage() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(int, version);
    FilterRecord record;
    QCOMPARE(readFilter(bytes, &record), read);
    if (read) QCOMPARE(record.version, version);
}

QTEST_MAIN(TestWebServerListCache)
#include "tst_webserverlistcache.moc"
