// The URL catcher: how a chat link becomes a key, the counts, names and
// signals of each mention, "urls.dat" against byte-exact fixtures, expiry
// at start, "ClearURLsOnClose", and every kind of damaged or foreign file
// and hostile link (no crash, no hang, no huge allocation).
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtEndian>
#include <QtTest>

#include <vmxclient/vmxclient_types.h>

#include "logrecorder.h"
#include "toolwindowstestsupport.h"
#include "toolwindows/caughturl.h"
#include "toolwindows/urlcatcher.h"

namespace {
// Big-endian building blocks of the Qt 4.8 stream form.
QByteArray u32(quint32 v) {
    // The buffer gets its full size first because qToBigEndian writes into existing memory and
    // never grows the array. The value 1 becomes 00 00 00 01.
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
QByteArray u16(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
// The length in front counts bytes, not characters, so it is twice the number of UTF-16 units, and
// each unit goes out high byte first. "k" becomes 00 00 00 02 00 6b. An empty string becomes four
// zero bytes here; the null marker 0xFFFFFFFF of the stream form is not produced.
QByteArray str(const QString& s) {
    QByteArray b = u32(quint32(s.size() * 2));
    for (QChar c : s) b += char(c.unicode() >> 8), b += char(c.unicode() & 0xff);
    return b;
}
// Unlike str(), the length equals the number of bytes that follow: "Qm9i" becomes 00 00 00 04 and
// its four characters.
QByteArray bytes(const QByteArray& a) { return u32(quint32(a.size())) + a; }
// A date and time: Julian day, milliseconds since midnight, and the time
// spec byte (0xFF: local time as the 4.8 form writes it, 2: UTC).
QByteArray storedTime(const QDate& date, const QTime& time, char spec) {
    // Nine bytes in all. Noon is 43200000 ms, stored as 02 93 2e 00. Date and time go in as given
    // and nothing is converted, so a caller that passes spec 2 has to hand over UTC values
    // already.
    return u32(quint32(date.toJulianDay())) + u32(quint32(time.msecsSinceStartOfDay())) + QByteArray(1, spec);
}
QByteArray localTime(const QDate& date, const QTime& time) { return storedTime(date, time, '\xff'); }
// Eight bytes: four of magic, then the format version 1 as a 32-bit number. The damaged-file rows
// cut the file at 4 and at 8 and rely on this split.
QByteArray header() { return QByteArray::fromHex("564d580200000001"); }

// Built without a time spec, so it is local time; that is why the fixtures store it with
// localTime().
const QDateTime kNow(QDate(2026, 12, 29), QTime(12, 0, 0));

// One entry: "http://www.example.org", mentioned 3 times, last at kNow, by
// "Bob" and "Jürgen" (Base64 of their UTF-8 bytes).
QByteArray fixtureEntry() {
    // Order in the file: key, 16-bit count, time, number of names, names. The key has 28
    // characters and takes 4 + 56 = 60 bytes, so the entry is 60 + 2 + 9 + 4 + 8 + 16 = 99 bytes
    // and the whole fixture file 8 + 4 + 99 = 111.
    return str(QStringLiteral("http%3A%2F%2Fwww.example.org")) + u16(3) + localTime(kNow.date(), kNow.time()) +
           u32(2) + bytes("Qm9i") + bytes("SsO8cmdlbg==");
}
QByteArray fixtureFile() { return header() + u32(1) + fixtureEntry(); }
// The same entry in memory, with the names decoded. It has to change together with fixtureEntry(),
// since the write and read tests compare one against the other.
CaughtUrl fixtureUrl() {
    CaughtUrl url;
    url.timesMentioned = 3;
    url.lastMentioned = kNow;
    url.mentionedBy = {QStringLiteral("Bob"), QStringLiteral("J\u00fcrgen")};
    return url;
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFile::exists as well.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
// QVERIFY leaves the function with a plain return, which is why this helper returns void. The file
// is flushed and closed when f goes out of scope, so a catcher started afterwards sees all of the
// bytes.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}
}  // namespace

// The catcher is a singleton that loads its file when the instance is created and saves when it is
// destroyed. The tests therefore play a program restart with destroyInstance() followed by
// instance(). Any pointer taken before destroyInstance() is dead afterwards and has to be fetched
// again.
class TestUrlCatcher : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each row, so rows share neither folder nor catcher.
    void init();
    void cleanup();

    // A slot with the suffix _data fills the table for the test of the same name and is not run as
    // a test itself.
    void normalisation_data();
    void normalisation();
    void keyIsPercentEncoded();
    void mentions();
    void ignoredSchemesEmitNothing();
    void countWrapsAfter65535();

    void writesTheFixture();
    void readsTheFixture();
    void storedTimeSpecs_data();
    void storedTimeSpecs();
    void timesOfOtherSpecsAreStoredAsUtc_data();
    void timesOfOtherSpecsAreStoredAsUtc();
    void savedAtExitAndLoadedAgain();
    void expiry();
    void nothingExpiredLeavesTheFileAlone();
    void clearLeavesNoFile();
    void clearURLsOnCloseLeavesNoFile();
    void removeUrlStaysGoneAfterRestart();
    void oldFileIsDeleted();

    void damagedFiles_data();
    void damagedFiles();
    void unreadableFile();
    void unwritableFolder();

    void hostileLinks_data();
    void hostileLinks();
    void manyLinks();
    void hugeLink();

private:
    // Owned here: made in init(), deleted in cleanup().
    ToolWindowsFolders* m_folders = nullptr;
    // The time the catcher sees as "now". Assigning to it moves the clock of a running catcher
    // too.
    QDateTime m_now;
};

void TestUrlCatcher::init() {
    // Has to exist before the first instance(), which looks for "urls.dat" in the configuration
    // folder.
    m_folders = new ToolWindowsFolders;
    m_now = kNow;
    // The lambda captures this and reads m_now at each call, not once, so a test can let time pass
    // by assigning m_now.
    UrlCatcher::setClockForTesting([this] { return m_now; });
}

void TestUrlCatcher::cleanup() {
    // Goes first: destroying a changed catcher writes "urls.dat", and that write still needs the
    // folders.
    UrlCatcher::destroyInstance();
    // Drops the lambda that holds this test object's pointer, so no later catcher calls into it.
    UrlCatcher::setClockForTesting({});
    delete m_folders;
    m_folders = nullptr;
}

void TestUrlCatcher::normalisation_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("stored");  // readable; empty: not recorded
    QTest::newRow("www and final slash") << "www.example.org/" << "http://www.example.org";
    QTest::newRow("www") << "www.example.org" << "http://www.example.org";
    QTest::newRow("ftp") << "ftp.example.org/pub" << "ftp://ftp.example.org/pub";
    QTest::newRow("upper-case W: no prefix") << "Www.example.org" << "Www.example.org";
    QTest::newRow("upper-case FTP: no prefix") << "FTP.example.org" << "FTP.example.org";
    // Only a single final slash goes: "//" at the end leaves "/".
    QTest::newRow("one slash dropped") << "https://example.org//" << "https://example.org/";
    QTest::newRow("with scheme kept") << "https://example.org/a?b=c" << "https://example.org/a?b=c";
    QTest::newRow("&amp;") << "http://example.org/?a=1&amp;b=2" << "http://example.org/?a=1&b=2";
    QTest::newRow("&quot; &lt; &gt;") << "http://example.org/&quot;&lt;&gt;" << "http://example.org/\"<>";
    QTest::newRow("&nbsp; is a blank") << "http://example.org/a&nbsp;b" << "http://example.org/a b";
    // Entities are decoded once. Replacing "&amp;" first and "&lt;" after it would turn this link
    // into "<".
    QTest::newRow("&amp;lt; stays &lt;") << "http://example.org/&amp;lt;" << "http://example.org/&lt;";
    QTest::newRow("client") << "client://7/abc~Name" << "";
    QTest::newRow("vmxfile") << "vmxfile://channel/1/x" << "";
    QTest::newRow("channel") << "channel://1/Lobby" << "";
    // An ignored kind has to match as a whole scheme; a test for the bare prefix "channel" would
    // lose this link.
    QTest::newRow("channelid is not channel") << "channelid://5" << "channelid://5";
    QTest::newRow("server link") << "vmxserver://example.org?port=1" << "vmxserver://example.org?port=1";
    QTest::newRow("non-ASCII") << QString::fromUtf8("http://b\u00fccher.example/\u00e4") << QString::fromUtf8("http://b\u00fccher.example/\u00e4");
}

void TestUrlCatcher::normalisation() {
    QFETCH(QString, link);
    QFETCH(QString, stored);
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(link, QStringLiteral("Ann"));
    // An empty expectation means "not recorded", so a link that is recorded as the empty string
    // cannot be a row here; ignoredSchemesEmitNothing() covers that one.
    if (stored.isEmpty()) {
        QVERIFY(catcher->urls().isEmpty());
        return;
    }
    // Comparing the whole key list also proves that there is exactly one entry, which the
    // constBegin() below depends on.
    QCOMPARE(catcher->urls().keys(), QStringList{UrlCatcher::keyFor(stored)});
    QCOMPARE(UrlCatcher::readableLink(catcher->urls().constBegin().key()), stored);
}

void TestUrlCatcher::keyIsPercentEncoded() {
    QCOMPARE(UrlCatcher::keyFor(QStringLiteral("http://www.example.org")), QString("http%3A%2F%2Fwww.example.org"));
    // Letters, digits and "-._~" stay as they are; the blank becomes %20, not "+".
    QCOMPARE(UrlCatcher::keyFor(QStringLiteral("a-._~ Z9")), QString("a-._~%20Z9"));
    // Non-ASCII characters are encoded by their UTF-8 bytes, so one character gives two escapes
    // here.
    QCOMPARE(UrlCatcher::keyFor(QString::fromUtf8("\u00fc")), QString("%C3%BC"));
}

void TestUrlCatcher::mentions() {
    UrlCatcher* catcher = UrlCatcher::instance();
    // Attached before the first mention, as a spy only records signals sent after it was made.
    QSignalSpy spy(catcher, &UrlCatcher::caughtUrl);
    const QString key = UrlCatcher::keyFor(QStringLiteral("http://www.example.org"));
    catcher->parseText(QStringLiteral("www.example.org/"), QStringLiteral("Ann"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), key);
    // The count is already 1 in the first signal, so the entry is updated before the signal goes
    // out.
    QCOMPARE(spy.at(0).at(1).value<CaughtUrl>().timesMentioned, quint16(1));
    QVERIFY(catcher->isChanged());

    // A minute passes, so the check of lastMentioned below can tell the later mentions from the
    // first.
    m_now = kNow.addSecs(60);
    catcher->parseText(QStringLiteral("www.example.org"), QStringLiteral("Bob"));
    // Third spelling of the same link. With the final slash dropped and the scheme added, all of
    // them meet under one key.
    catcher->parseText(QStringLiteral("http://www.example.org/"), QStringLiteral("Ann"));
    // A mention without a name still counts and still sends the signal, but adds no name. That is
    // why five mentions end up with three names, "Ann" having come twice.
    catcher->parseText(QStringLiteral("www.example.org"), QString());
    catcher->parseText(QStringLiteral("www.example.org"), QStringLiteral("ann"));
    QCOMPARE(spy.size(), 5);
    const CaughtUrl entry = catcher->urls().value(key);
    QCOMPARE(catcher->urls().size(), 1);
    QCOMPARE(entry.timesMentioned, quint16(5));
    QCOMPARE(entry.lastMentioned, kNow.addSecs(60));
    // Once each, in the order of the first mention, compared with case.
    QCOMPARE(entry.mentionedBy, QStringList({"Ann", "Bob", "ann"}));
    // The signal carries a copy of the entry as it is after the mention.
    QCOMPARE(spy.last().at(1).value<CaughtUrl>(), entry);
    // The third signal still says 3 although the entry has meanwhile gone on to 5.
    QCOMPARE(spy.at(2).at(1).value<CaughtUrl>().timesMentioned, quint16(3));
}

void TestUrlCatcher::ignoredSchemesEmitNothing() {
    UrlCatcher* catcher = UrlCatcher::instance();
    QSignalSpy spy(catcher, &UrlCatcher::caughtUrl);
    for (const char* link : {"client://1/x", "vmxfile://x", "channel://1"})
        catcher->parseText(QString::fromLatin1(link), QStringLiteral("Ann"));
    QCOMPARE(spy.size(), 0);
    // The flag matters as much as the signal: it is what makes the exit write the file.
    QVERIFY(!catcher->isChanged());
    // A lone "/" is no ignored scheme: it is collected, as the empty link.
    catcher->parseText(QStringLiteral("/"), QStringLiteral("Ann"));
    // The final slash is dropped from "/" and nothing is left, so the key is the empty string.
    // Code that walks the collection has to cope with such a key.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(catcher->urls().keys(), QStringList{QString()});
}

void TestUrlCatcher::countWrapsAfter65535() {
    UrlCatcher* catcher = UrlCatcher::instance();
    // 65536 is 2 to the power of 16, one more than the 16-bit count can hold, so the last round
    // takes it from 65535 to 0. An entry with count 0 is thus a real entry and not a missing one.
    for (int i = 0; i < 65536; ++i) catcher->parseText(QStringLiteral("http://a.example"), QString());
    QCOMPARE(catcher->urls().constBegin().value().timesMentioned, quint16(0));
    catcher->parseText(QStringLiteral("http://a.example"), QString());
    QCOMPARE(catcher->urls().constBegin().value().timesMentioned, quint16(1));
}

void TestUrlCatcher::writesTheFixture() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The key is handed over already percent-encoded; write() stores it as it stands. Hex on both
    // sides makes a failed comparison readable.
    QVERIFY(urlfile::write(&buffer, CaughtUrls{{QStringLiteral("http%3A%2F%2Fwww.example.org"), fixtureUrl()}}));
    QCOMPARE(buffer.data().toHex(), fixtureFile().toHex());
    // An empty collection: the header and a zero count.
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    QVERIFY(urlfile::write(&empty, CaughtUrls()));
    QCOMPARE(empty.data().toHex(), (header() + u32(0)).toHex());
}

void TestUrlCatcher::readsTheFixture() {
    // The file has to be in place before instance(), because that call does the loading.
    writeFile(m_folders->configDir() + "urls.dat", fixtureFile());
    UrlCatcher* catcher = UrlCatcher::instance();
    QCOMPARE(catcher->urls().size(), 1);
    QCOMPARE(catcher->urls().value(QStringLiteral("http%3A%2F%2Fwww.example.org")), fixtureUrl());
    // Loading is no change; otherwise each exit would rewrite the file.
    QVERIFY(!catcher->isChanged());
    // The count is 16 bits and unsigned: 0xFFFF reads as 65535.
    UrlCatcher::destroyInstance();
    QByteArray big = fixtureFile();
    // The count sits behind the header (8), the number of entries (4) and the key (60), at offset
    // 72. The two bytes 00 03 there become ff ff, and the length of the file stays the same.
    big.replace(header().size() + 4 + str(QStringLiteral("http%3A%2F%2Fwww.example.org")).size(), 2, "\xff\xff");
    writeFile(m_folders->configDir() + "urls.dat", big);
    QCOMPARE(UrlCatcher::instance()->urls().constBegin().value().timesMentioned, quint16(65535));
}

// Every time spec byte a file can hold reads as the time Qt has always
// made of it, and without Qt's warning: Qt's own reader hands the zone byte
// (4, stored without its zone) to a call that does not take it, once per
// entry read. What is read is written back with the same meaning.
void TestUrlCatcher::storedTimeSpecs_data() {
    QTest::addColumn<char>("spec");
    QTest::addColumn<int>("readAs");  // Qt::TimeSpec
    QTest::addColumn<char>("writtenAs");
    QTest::newRow("local, as written") << '\xff' << int(Qt::LocalTime) << '\xff';
    QTest::newRow("local standard time") << '\0' << int(Qt::LocalTime) << '\xff';
    QTest::newRow("local summer time") << '\1' << int(Qt::LocalTime) << '\xff';
    QTest::newRow("UTC") << '\2' << int(Qt::UTC) << '\2';
    // Here the stored 12:00 is taken as 12:00 UTC and goes back with byte 2; the clock digits do
    // not move.
    QTest::newRow("offset, stored without it") << '\3' << int(Qt::UTC) << '\2';
    QTest::newRow("zone, stored without it") << '\4' << int(Qt::LocalTime) << '\xff';
    QTest::newRow("unknown byte") << '\x7f' << int(Qt::LocalTime) << '\xff';
}

void TestUrlCatcher::storedTimeSpecs() {
    QFETCH(char, spec);
    QFETCH(int, readAs);
    QFETCH(char, writtenAs);
    // Turns a matching warning into a test failure. It has to stand before the read, where the
    // warning would come up.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("setTimeSpec|TimeZone")));
    const QString key = QStringLiteral("http%3A%2F%2Fwww.example.org");
    // Builds the fixture file with only the spec byte open, so the same lambda gives both the
    // input and the expected output.
    auto file = [&](char s) {
        return header() + u32(1) + str(key) + u16(3) + storedTime(kNow.date(), kNow.time(), s) + u32(2) +
               bytes("Qm9i") + bytes("SsO8cmdlbg==");
    };
    // A named variable, because QBuffer keeps a pointer to the array and the array has to outlive
    // it.
    QByteArray stored = file(spec);
    QBuffer in(&stored);
    in.open(QIODevice::ReadOnly);
    CaughtUrls urls;
    QCOMPARE(urlfile::read(&in, &urls), urlfile::ReadResult::Loaded);
    const QDateTime read = urls.value(key).lastMentioned;
    // Checked apart from the value, because QDateTime compares instants: on a machine set to UTC,
    // a local and a UTC time with the same digits are equal.
    QCOMPARE(int(read.timeSpec()), readAs);
    QCOMPARE(read, QDateTime(kNow.date(), kNow.time(), Qt::TimeSpec(readAs)));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(urlfile::write(&out, urls));
    QCOMPARE(out.data().toHex(), file(writtenAs).toHex());
}

// The file's form holds no offset and no zone: a time that has one is
// stored as the same instant in UTC, not as its wall time.
void TestUrlCatcher::timesOfOtherSpecsAreStoredAsUtc_data() {
    QTest::addColumn<QDateTime>("time");
    // 12:00 at two hours east is stored as 10:00 with byte 2.
    QTest::newRow("two hours east") << QDateTime(kNow.date(), kNow.time(), Qt::OffsetFromUTC, 7200);
    // 12:00 at nine hours east is stored as 03:00 on the same day.
    QTest::newRow("zone nine hours east") << QDateTime(kNow.date(), kNow.time(), QTimeZone(9 * 3600));
    // 23:30 at one hour west is 00:30 UTC on the following day, so the date has to be converted
    // along with the time.
    QTest::newRow("an hour west across midnight") << QDateTime(kNow.date(), QTime(23, 30), Qt::OffsetFromUTC, -3600);
}

void TestUrlCatcher::timesOfOtherSpecsAreStoredAsUtc() {
    QFETCH(QDateTime, time);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("setTimeSpec|TimeZone")));
    CaughtUrl url = fixtureUrl();
    url.lastMentioned = time;
    const QString key = QStringLiteral("k");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(urlfile::write(&out, CaughtUrls{{key, url}}));
    // Date and time are both taken from the converted value; mixing in the original date would be
    // a day off in the row that crosses midnight.
    const QDateTime utc = time.toUTC();
    QCOMPARE(out.data().toHex(), (header() + u32(1) + str(key) + u16(3) + storedTime(utc.date(), utc.time(), '\2') +
                                  u32(2) + bytes("Qm9i") + bytes("SsO8cmdlbg=="))
                                     .toHex());
    QByteArray stored = out.data();
    QBuffer in(&stored);
    in.open(QIODevice::ReadOnly);
    CaughtUrls urls;
    QCOMPARE(urlfile::read(&in, &urls), urlfile::ReadResult::Loaded);
    // Holds although the time comes back as UTC, since equality looks at the instant and not at
    // the offset it was given with.
    QCOMPARE(urls.value(key).lastMentioned, time);
}

void TestUrlCatcher::savedAtExitAndLoadedAgain() {
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(QStringLiteral("www.example.org/"), QStringLiteral("Bob"));
    catcher->parseText(QStringLiteral("https://example.net"), QString::fromUtf8("J\u00fcrgen"));
    // Nothing is written before the exit.
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
    // A copy, taken while the catcher is alive; the pointer is no longer valid after the next
    // call.
    const CaughtUrls before = catcher->urls();
    UrlCatcher::destroyInstance();
    // Checks only the header and the number of entries; the content is compared by loading it
    // again below.
    QVERIFY(readFile(m_folders->configDir() + "urls.dat").startsWith(header() + u32(2)));
    QCOMPARE(UrlCatcher::instance()->urls(), before);
}

void TestUrlCatcher::expiry() {
    // 180 days old stays, 181 goes, and the file is written again at once.
    CaughtUrls urls;
    CaughtUrl old = fixtureUrl();
    old.lastMentioned = kNow.addDays(-181);
    urls.insert(QStringLiteral("old"), old);
    CaughtUrl kept = fixtureUrl();
    kept.lastMentioned = kNow.addDays(-180);
    urls.insert(QStringLiteral("kept"), kept);
    QFile f(m_folders->configDir() + "urls.dat");
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(urlfile::write(&f, urls));
    // f stays in scope until the end of the test, so it has to be closed by hand; otherwise
    // buffered bytes might not be on disk when the catcher reads.
    f.close();

    UrlCatcher* catcher = UrlCatcher::instance();
    QCOMPARE(catcher->urls().keys(), QStringList{"kept"});
    // The expired entry was removed and the file written during the start, so nothing is left to
    // save at exit.
    QVERIFY(!catcher->isChanged());
    const QByteArray rewritten = readFile(m_folders->configDir() + "urls.dat");
    QCOMPARE(rewritten.toHex(), (header() + u32(1) + str("kept") + u16(3) +
                                 localTime(kNow.addDays(-180).date(), kNow.time()) + u32(2) + bytes("Qm9i") +
                                 bytes("SsO8cmdlbg=="))
                                    .toHex());

    // Calendar days: 180 and a half days later is the 181st day.
    UrlCatcher::destroyInstance();
    // Set before the next instance(), as expiry runs at start. The remaining entry dates from noon
    // 180 days before kNow; at 00:01 the next day only 180 days, 12 hours and a minute have
    // passed, yet the dates are 181 days apart and it goes.
    m_now = QDateTime(kNow.date().addDays(1), QTime(0, 1));
    QVERIFY(UrlCatcher::instance()->urls().isEmpty());
    // With no entry left the file is removed rather than written with a zero count.
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
}

void TestUrlCatcher::nothingExpiredLeavesTheFileAlone() {
    // Bytes after the collection mean nothing to the reader; only a rewrite
    // would drop them.
    const QByteArray file = fixtureFile() + "trailing";
    writeFile(m_folders->configDir() + "urls.dat", file);
    QCOMPARE(UrlCatcher::instance()->urls().size(), 1);
    UrlCatcher::destroyInstance();
    // Equal bytes, trailing ones included, show that neither the start nor the exit wrote the
    // file.
    QCOMPARE(readFile(m_folders->configDir() + "urls.dat"), file);
}

void TestUrlCatcher::clearLeavesNoFile() {
    writeFile(m_folders->configDir() + "urls.dat", fixtureFile());
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(QStringLiteral("http://new.example"), QStringLiteral("Ann"));
    // Drops the loaded entry and the new one alike and deletes the file at once, without waiting
    // for the exit.
    catcher->clear();
    QVERIFY(catcher->urls().isEmpty());
    QVERIFY(!catcher->isChanged());
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
    // The exit after a clear() must not bring the file back, not even as an empty collection.
    UrlCatcher::destroyInstance();
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
}

void TestUrlCatcher::clearURLsOnCloseLeavesNoFile() {
    writeFile(m_folders->configDir() + "urls.dat", fixtureFile());
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("ClearURLsOnClose"), true);
    UrlCatcher* catcher = UrlCatcher::instance();
    // The setting does not touch loading: entries from the last run are still shown and go only at
    // close.
    QCOMPARE(catcher->urls().size(), 1);
    catcher->parseText(QStringLiteral("http://new.example"), QStringLiteral("Ann"));
    // Skipping the save would not be enough here, as the file of the previous run is still on disk
    // and has to be deleted.
    UrlCatcher::destroyInstance();
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
    // Switched off again: the next exit writes.
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("ClearURLsOnClose"), false);
    // Empty because the file was deleted, not because of the setting, which is off by now.
    QVERIFY(UrlCatcher::instance()->urls().isEmpty());
    UrlCatcher::instance()->parseText(QStringLiteral("http://new.example"), QStringLiteral("Ann"));
    UrlCatcher::destroyInstance();
    QVERIFY(QFile::exists(m_folders->configDir() + "urls.dat"));
}

void TestUrlCatcher::removeUrlStaysGoneAfterRestart() {
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(QStringLiteral("http://a.example"), QString());
    catcher->parseText(QString::fromUtf8("http://b.example/\u00e4"), QString());
    // The restart clears the changed flag, so that the flag seen after the removal can only come
    // from removeUrl().
    UrlCatcher::destroyInstance();
    catcher = UrlCatcher::instance();
    QVERIFY(!catcher->isChanged());
    // Takes the readable link, not the key; the "ä" has to be encoded on the way to find the
    // entry.
    catcher->removeUrl(QString::fromUtf8("http://b.example/\u00e4"));
    // A link that was not collected is passed over without effect on the others.
    catcher->removeUrl(QStringLiteral("http://not.there"));
    QVERIFY(catcher->isChanged());
    UrlCatcher::destroyInstance();
    QCOMPARE(UrlCatcher::instance()->urls().keys(), QStringList{UrlCatcher::keyFor("http://a.example")});
    // Removing the last one: the exit leaves no file.
    UrlCatcher::instance()->removeUrl(QStringLiteral("http://a.example"));
    UrlCatcher::destroyInstance();
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
}

void TestUrlCatcher::oldFileIsDeleted() {
    writeFile(m_folders->configDir() + "caught_urls.dat", "old");
    // Starting is enough; the old file goes without any link being caught.
    UrlCatcher::instance();
    QVERIFY(!QFile::exists(m_folders->configDir() + "caught_urls.dat"));
}

void TestUrlCatcher::damagedFiles_data() {
    QTest::addColumn<QByteArray>("file");
    // The rows follow one rule. If the first eight bytes are not the expected magic and version,
    // the file is foreign: it is deleted and an INFO line logged. If they match and something
    // behind them is wrong, the file stays, without an INFO line, and the collection starts empty.
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("logged");
    const QByteArray good = fixtureFile();
    QTest::newRow("other magic") << (QByteArray::fromHex("564d5803") + good.mid(4)) << true << true;
    // Keeps the magic and replaces just the version, so the row fails on the version alone.
    QTest::newRow("other format version") << (good.left(4) + u32(2) + good.mid(8)) << true << true;
    QTest::newRow("text file") << QByteArray("http://example.org\n") << true << true;
    QTest::newRow("empty file") << QByteArray() << true << true;
    QTest::newRow("magic only") << good.left(4) << true << true;
    QTest::newRow("header only") << header() << false << false;
    // 10 falls into the number of entries, 20, 40 and 60 into the key, which ends at 72, and 110
    // takes the last byte off the last name.
    for (int cut : {10, 20, 40, 60, int(good.size()) - 1})
        QTest::newRow(qPrintable(QStringLiteral("truncated at %1").arg(cut))) << good.left(cut) << false << false;
    // One whole entry is there, but four billion are announced. Reserving memory by the announced
    // count would ask for far too much, so the reader has to find out from the data that it ends.
    QTest::newRow("count 0xFFFFFFFF") << (header() + u32(0xFFFFFFFF) + fixtureEntry()) << false << false;
    QTest::newRow("two entries announced, one there") << (header() + u32(2) + fixtureEntry()) << false << false;
    // The same for the inner list: the count of names is as little to be relied on as the count of
    // entries.
    QByteArray names = header() + u32(1) + str("k") + u16(1) + localTime(kNow.date(), kNow.time()) + u32(0xFFFFFFFF) +
                       bytes("Qm9i");
    QTest::newRow("name count 0xFFFFFFFF") << names << false << false;
    // Announces 4294967280 bytes with two present. The value lies just below 0xFFFFFFFF, which the
    // stream form reserves for a null string, so it has to be handled as a length.
    QTest::newRow("key length 0xFFFFFFF0") << (header() + u32(1) + u32(0xFFFFFFF0) + "ab") << false << false;
    // Three bytes cannot be whole UTF-16 units. Plenty of data follows, so the key does not fail
    // for want of bytes.
    QTest::newRow("odd key length") << (header() + u32(1) + u32(3) + "abc" + good.mid(12)) << false << false;
    QByteArray name = header() + u32(1) + str("k") + u16(1) + localTime(kNow.date(), kNow.time()) + u32(1) +
                      u32(0xFFFFFFF0) + "Qm9i";
    QTest::newRow("name length 0xFFFFFFF0") << name << false << false;
}

void TestUrlCatcher::damagedFiles() {
    QFETCH(QByteArray, file);
    QFETCH(bool, deleted);
    QFETCH(bool, logged);
    // Made before the catcher, because the line looked for is logged while the file is loaded.
    LogRecorder log;
    writeFile(m_folders->configDir() + "urls.dat", file);
    UrlCatcher* catcher = UrlCatcher::instance();
    // All or nothing: entries that were read before the damage are not kept either, as the row
    // with two entries announced and one present shows.
    QVERIFY(catcher->urls().isEmpty());
    QCOMPARE(QFile::exists(m_folders->configDir() + "urls.dat"), !deleted);
    if (!deleted) QCOMPARE(readFile(m_folders->configDir() + "urls.dat"), file);
    bool info = false;
    for (const LogLine& line : log.lines) info = info || (line.channel == "URLCATCHER" && line.level == LogLevel_INFO);
    QCOMPARE(info, logged);
    // Nothing changed: the exit leaves a damaged file where it was.
    UrlCatcher::destroyInstance();
    QCOMPARE(QFile::exists(m_folders->configDir() + "urls.dat"), !deleted);
    // And the next mention writes a fresh, readable file.
    UrlCatcher::instance()->parseText(QStringLiteral("http://a.example"), QString());
    UrlCatcher::destroyInstance();
    QCOMPARE(UrlCatcher::instance()->urls().size(), 1);
}

void TestUrlCatcher::unreadableFile() {
    // Permission bits do not hold root back, so the file would open and the test would prove
    // nothing.
    if (geteuid() == 0) QSKIP("root reads every file");
    const QString path = m_folders->configDir() + "urls.dat";
    writeFile(path, fixtureFile());
    // Leaves only the owner's right to write: the file exists, but opening it for reading fails.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    LogRecorder log;
    QVERIFY(UrlCatcher::instance()->urls().isEmpty());
    // Not being able to read a file says nothing about its content, so it is not deleted as a
    // foreign one would be.
    QVERIFY(QFile::exists(path));
    bool warned = false;
    for (const LogLine& line : log.lines)
        warned = warned || (line.channel == "URLCATCHER" && line.level == LogLevel_WARNING);
    QVERIFY(warned);
}

void TestUrlCatcher::unwritableFolder() {
    // The file's place is taken by a folder: the write fails with a warning
    // and nothing is lost from the folder.
    const QString path = m_folders->configDir() + "urls.dat";
    // The subfolder keeps the folder from being empty, so a plain rmdir cannot take it away
    // either.
    QVERIFY(QDir().mkpath(path + "/inside"));
    LogRecorder log;
    UrlCatcher* catcher = UrlCatcher::instance();
    // Without a change the exit would not try to write, and there would be no failure to see.
    catcher->parseText(QStringLiteral("http://a.example"), QString());
    UrlCatcher::destroyInstance();
    QVERIFY(QFileInfo(path + "/inside").isDir());
    bool warned = false;
    for (const LogLine& line : log.lines)
        warned = warned || (line.channel == "URLCATCHER" && line.level == LogLevel_WARNING);
    QVERIFY(warned);
}

void TestUrlCatcher::hostileLinks_data() {
    QTest::addColumn<QString>("link");
    // The catcher keeps them (only its own link kinds are ignored); what may
    // be opened is decided when the user opens one.
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("FILE") << "FILE:///etc/passwd";
    QTest::newRow("smb") << "smb://host/share";
    // U+202E makes the text after it display from right to left, so the end of the link looks
    // different from what it is.
    QTest::newRow("right-to-left override") << QString::fromUtf8("http://example.org/\u202egpj.exe");
    QTest::newRow("markup") << "http://example.org/<b>x</b>";
    // Half of a surrogate pair has no valid UTF-8 form, yet it still has to end up in an ASCII key
    // that survives the file.
    QTest::newRow("lone surrogate") << (QStringLiteral("http://example.org/") + QChar(0xD800));
}

void TestUrlCatcher::hostileLinks() {
    QFETCH(QString, link);
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(link, QStringLiteral("<i>Eve</i>"));
    QCOMPARE(catcher->urls().size(), 1);
    const QString key = catcher->urls().constBegin().key();
    // Whatever the link holds, its key is plain ASCII, because everything else is percent-encoded.
    for (QChar c : key) QVERIFY(c.unicode() < 0x80);
    UrlCatcher::destroyInstance();
    catcher = UrlCatcher::instance();
    // The same key after a restart shows that loading does not encode it a second time.
    QCOMPARE(catcher->urls().keys(), QStringList{key});
    // Names are kept as they came, markup included, so code that displays them has to escape them
    // itself.
    QCOMPARE(catcher->urls().constBegin().value().mentionedBy, QStringList{"<i>Eve</i>"});
}

void TestUrlCatcher::manyLinks() {
    UrlCatcher* catcher = UrlCatcher::instance();
    // Each number gives a link of its own, so this fills the collection instead of raising one
    // count. Work that grows with the entries at each mention, or at each entry read, would show
    // here as a very long run.
    for (int i = 0; i < 100000; ++i)
        catcher->parseText(QStringLiteral("http://example.org/%1").arg(i), QStringLiteral("Eve"));
    QCOMPARE(catcher->urls().size(), 100000);
    UrlCatcher::destroyInstance();
    QCOMPARE(UrlCatcher::instance()->urls().size(), 100000);
}

void TestUrlCatcher::hugeLink() {
    // The link has 19 + 1048576 characters. Its four escaped ones (":" and three "/") add two
    // each, so the key has 1048603 characters and takes 2097206 bytes in the file. A length limit
    // in the reader would have to lie above that.
    const QString link = QStringLiteral("http://example.org/") + QString(1024 * 1024, QLatin1Char('a'));
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->parseText(link, QStringLiteral("Eve"));
    UrlCatcher::destroyInstance();
    catcher = UrlCatcher::instance();
    QCOMPARE(catcher->urls().size(), 1);
    QCOMPARE(UrlCatcher::readableLink(catcher->urls().constBegin().key()), link);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included below it.
QTEST_MAIN(TestUrlCatcher)
#include "tst_urlcatcher.moc"
