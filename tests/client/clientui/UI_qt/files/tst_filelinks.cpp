// File links: the link text, its stream in drag data, its URL and chat
// forms, and the readers on hostile input from other programs.
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>

#include "files/filebrowsersupport.h"
#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"

namespace {

// The result has no parent and belongs to the caller; the tests put it in a unique_ptr.
QMimeData* dataOf(const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(vmxFileMimeType, bytes);
    return data;
}

// Writes the strings one after another without a leading count, which streaming the whole
// QStringList would add. A reader therefore has to go on until the bytes run out. The fixed stream
// version keeps the layout the same whichever Qt builds the test.
QByteArray streamOf(const QStringList& links) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    for (const QString& l : links) out << l;
    return bytes;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, and QFETCH and QTEST find the columns by their text, so a renamed column shows up
// only at run time.
class TestFileLinks : public QObject {
    Q_OBJECT

private slots:
    void writtenLinkIsExact();
    void urlFormIsExact();
    void streamIsExact();
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void hostileNamesKeepTheirLink_data();
    void hostileNamesKeepTheirLink();
    void chatFormIsOneLink();
    void streams_data();
    void streams();
    void chatLinksRefuseOtherServers();
    void chatConversionTellsEachBrokenLink_data();
    void chatConversionTellsEachBrokenLink();
    void hostileLinkParsesQuickly();
    void chatConversionOfNoLinksIsAnAssertion_data();
    void chatConversionOfNoLinksIsAnAssertion();
};

void TestFileLinks::writtenLinkIsExact() {
    // The name holds "%1" to show that no later QString::arg() step fills it in, and quotes and
    // angle brackets to show their escapes.
    const QString link = FileBrowserModel::makeFileLink(QStringLiteral("voice.example"), 9987, QStringLiteral("u/+="), 7,
                                                        QStringLiteral("/a&b"), QStringLiteral("<x> \"%1\".txt"),
                                                        false, 12, 1700000000);
    // The path's "&" is written as "&amp;" while the separators stay bare; that difference lets
    // the reader tell them apart. The server's identifier is written as it is, with its "/", "+"
    // and "=".
    QCOMPARE(link, QStringLiteral("voice.example?port=9987&serverUID=u/+=&channel=7&path=/a&amp;b&filename=&lt;x&gt; "
                                  "&quot;%1&quot;.txt&isDir=0&size=12&fileDateTime=1700000000"));
}

void TestFileLinks::urlFormIsExact() {
    QCOMPARE(FileBrowserModel::fileLinkUrl(QStringLiteral("h?a=b c~")),
             QStringLiteral("file%3A%2F%2F%2Fvmxfile%2Fh%3Fa%3Db%20c~"));
}

void TestFileLinks::streamIsExact() {
    // One QString record per link: byte count, then UTF-16 big endian.
    const QByteArray expected = QByteArray::fromHex("0000000a0061003f0062003d0063"
                                                    "00000002002e");
    // 0x0a is 10 bytes, the five UTF-16 units of "a?b=c"; 0x02 is the single ".". Fixed bytes
    // check the helper and the reader separately, so a change made to both alike would still fail
    // here.
    QCOMPARE(streamOf({QStringLiteral("a?b=c"), QStringLiteral(".")}), expected);
    std::unique_ptr<QMimeData> data(dataOf(expected));
    QCOMPARE(FileBrowserModel::fileLinksFromMimeData(data.get()), QStringList({"a?b=c", "."}));
}

void TestFileLinks::parse_data() {
    // "keep" in a text column, or port 0, means that the parser leaves the value parse() put there
    // beforehand.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<quint64>("channel");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("time");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    // Once a link splits, the port falls back to 9987 and the identifier to empty, but path and
    // name are written only when the link has them: here the path stays "keep".
    QTest::newRow("defaults") << "h?filename=f" << true << "h" << 9987 << "" << quint64(0) << false << quint64(0)
                              << quint64(0) << "keep" << "f";
    QTest::newRow("trailing slashes of the host") << "host.example///?port=1&channel=3" << true << "host.example" << 1
                                                  << "" << quint64(3) << false << quint64(0) << quint64(0) << "keep"
                                                  << "keep";
    QTest::newRow("isDir 2 is a folder") << "h?isDir=2" << true << "h" << 9987 << "" << quint64(0) << true
                                         << quint64(0) << quint64(0) << "keep" << "keep";
    // A refused number comes after the split, so host, port and identifier are already filled
    // although the result is false. A caller must look at the result before it uses the fields.
    QTest::newRow("isDir not a number") << "h?isDir=x" << false << "h" << 9987 << "" << quint64(0) << false
                                        << quint64(0) << quint64(0) << "keep" << "keep";
    // The value starts after the first "="; later ones belong to it, as in identifiers that end in
    // "=".
    QTest::newRow("uid with = and /") << "h?serverUID=a=/b=&size=5" << true << "h" << 9987 << "a=/b=" << quint64(0)
                                      << false << quint64(5) << quint64(0) << "keep" << "keep";
    // The "&" of a known escape does not end the value, the bare one before "channel" does. So the
    // name decodes to a&b<>" and the channel is still read as 4.
    QTest::newRow("escaped name, key after it") << "h?filename=a&amp;b&lt;&gt;&quot;&channel=4" << true << "h" << 9987
                                                << "" << quint64(4) << false << quint64(0) << quint64(0) << "keep"
                                                << "a&b<>\"";
    // These links fail before the split is done, so nothing is written, not even the defaults: the
    // port stays 0.
    QTest::newRow("no parameters") << "justtext" << false << "keep" << 0 << "keep" << quint64(0) << false
                                   << quint64(0) << quint64(0) << "keep" << "keep";
    QTest::newRow("key without value") << "h?a=" << false << "keep" << 0 << "keep" << quint64(0) << false
                                       << quint64(0) << quint64(0) << "keep" << "keep";
    QTest::newRow("no host") << "?a=b" << false << "keep" << 0 << "keep" << quint64(0) << false << quint64(0)
                             << quint64(0) << "keep" << "keep";
    // The largest 64-bit value is accepted; the next row is one higher and must be refused, not
    // wrapped round to 0 and reported as a good size.
    QTest::newRow("size 2^64-1") << "h?size=18446744073709551615&fileDateTime=18446744073709551615" << true << "h"
                                 << 9987 << "" << quint64(0) << false << std::numeric_limits<quint64>::max()
                                 << std::numeric_limits<quint64>::max() << "keep" << "keep";
    QTest::newRow("size above 2^64") << "h?size=18446744073709551616" << false << "h" << 9987 << "" << quint64(0)
                                     << false << quint64(0) << quint64(0) << "keep" << "keep";
    // Only the first "?" separates the host from the parameters. Splitting at the last one would
    // make "host?port=1&filename=a" the host.
    QTest::newRow("a ? in the name stays in the name")
        << "host?port=1&filename=a?b&isDir=0" << true << "host" << 1 << "" << quint64(0) << false << quint64(0)
        << quint64(0) << "keep" << "a?b";
    // The name's own separators are escaped, so "channel=5" stays part of the name and the channel
    // read is 2. Decoding the whole link before splitting it would let the name replace channel
    // and path.
    QTest::newRow("a name cannot choose another channel")
        << "host?port=1&channel=2&path=/&filename=x?channel=5&amp;path=/y&amp;filename=z&isDir=0" << true << "host"
        << 1 << "" << quint64(2) << false << quint64(0) << quint64(0) << "/" << "x?channel=5&path=/y&filename=z";
    QTest::newRow("no-break space decodes to a blank") << QString::fromUtf8("h?filename=b\u00a0c") << true << "h"
                                                       << 9987 << "" << quint64(0) << false << quint64(0)
                                                       << quint64(0) << "keep" << "b c";
    // "&nbsp;" is no escape the writer makes: its "&" ends the value.
    QTest::newRow("&nbsp; separates") << "h?filename=a&nbsp;b" << true << "h" << 9987 << "" << quint64(0) << false
                                      << quint64(0) << quint64(0) << "keep" << "a";
}

void TestFileLinks::parse() {
    QFETCH(QString, link);
    QFETCH(bool, ok);
    FileLinkFields f;
    // Values that no row's link contains, so that a field left alone can be told from one set to
    // its default.
    f.host = f.serverUID = f.path = f.fileName = QStringLiteral("keep");
    f.port = 0;
    QCOMPARE(FileBrowserModel::parseFileLink(link, f), ok);
    // The fields are compared for refused links too, which pins down what a failed parse leaves
    // behind.
    QTEST(f.host, "host");
    QTEST(f.port, "port");
    QTEST(f.serverUID, "uid");
    QTEST(static_cast<quint64>(f.channelID), "channel");
    QTEST(f.isDir, "isDir");
    QTEST(static_cast<quint64>(f.size), "size");
    QTEST(static_cast<quint64>(f.fileDateTime), "time");
    QTEST(f.path, "path");
    QTEST(f.fileName, "name");
}

void TestFileLinks::roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "report.pdf" << "/";
    QTest::newRow("markup") << "<b>x</b>" << "/a\"b";
    // "%1" and "%2" would be replaced if the link were put together by chained arg() calls with
    // the name filled in early.
    QTest::newRow("percent digit") << "50%1 off %2" << "/%9";
    // The name already contains an escape. Its "&" is escaped again, giving "&amp;amp;", and the
    // reader must decode one level only; a second pass would return "a&b&c".
    QTest::newRow("ampersands") << "a&b&amp;c" << "/x&y";
    QTest::newRow("right-to-left override") << QString::fromUtf8("abc\u202Etxt.exe") << "/";
    QTest::newRow("brackets") << "x[/URL][URL=javascript:y]z" << "/";
    // Written as "a&amp;nbsp;b", so the text comes back whole, unlike the bare "&nbsp;" in the
    // parse rows, which ends the value.
    QTest::newRow("the text &nbsp;") << "a&nbsp;b" << "/&nbsp;";
}

void TestFileLinks::roundTrip() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    const QString link = FileBrowserModel::makeFileLink(QStringLiteral("10.0.0.1"), 1234, QStringLiteral("uid="), 42,
                                                        path, name, true, 99, 1234567);
    FileLinkFields f;
    QVERIFY(FileBrowserModel::parseFileLink(link, f));
    QCOMPARE(f.host, QStringLiteral("10.0.0.1"));
    QCOMPARE(f.port, 1234);
    QCOMPARE(f.serverUID, QStringLiteral("uid="));
    QCOMPARE(f.channelID, uint64(42));
    QCOMPARE(f.path, path);
    QCOMPARE(f.fileName, name);
    QVERIFY(f.isDir);
    QCOMPARE(f.size, uint64(99));
    QCOMPARE(f.fileDateTime, uint64(1234567));
}

void TestFileLinks::hostileNamesKeepTheirLink_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("question mark") << "a?b";
    QTest::newRow("parameters in the name") << "x?channel=5&path=/y&filename=z";
    // The link has its own port 4000 ahead of the name; reading "port=1" out of the name would
    // send the download to another port.
    QTest::newRow("port in the name") << "q?port=1";
}

void TestFileLinks::hostileNamesKeepTheirLink() {
    QFETCH(QString, name);
    const QString link = FileBrowserModel::makeFileLink(QStringLiteral("host"), 4000, QStringLiteral("u"), 3,
                                                        QStringLiteral("/docs"), name, false, 1, 2);
    FileLinkFields f;
    QVERIFY(FileBrowserModel::parseFileLink(link, f));
    QCOMPARE(f.host, QStringLiteral("host"));
    QCOMPARE(f.port, 4000);
    QCOMPARE(f.channelID, uint64(3));
    QCOMPARE(f.path, QStringLiteral("/docs"));
    QCOMPARE(f.fileName, name);
}

void TestFileLinks::chatFormIsOneLink() {
    const QString name = QStringLiteral("x[/URL][URL=javascript:y]z");
    const QString link = FileBrowserModel::makeFileLink(QStringLiteral("host"), 1, QStringLiteral("u"), 1,
                                                        QStringLiteral("/"), name, false, 1, 1);
    const QString chat = FileBrowserModel::chatLink(link, name);
    QVERIFY(chat.startsWith(QStringLiteral("[URL=vmxfile://host?port=1")));
    // The brackets of the name are escaped with a backslash, so the only closing tag the chat
    // parser meets is the last one.
    QVERIFY(chat.endsWith(QStringLiteral("]x\\[/URL\\]\\[URL=javascript:y\\]z[/URL]")));
    const QString html = bbcodeToHtml(chat);
    QCOMPARE(html.count(QStringLiteral("<a ")), 1);
    // The quote after "javascript:y" would end an attribute value. The same words may appear in
    // the visible text, so only this form is refused.
    QVERIFY2(!html.contains(QStringLiteral("javascript:y\"")), qPrintable(html));
    const QRegularExpression anchor(QStringLiteral("<a [^>]*>(.*)</a>"));
    const QRegularExpressionMatch m = anchor.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    // The visible text, unescaped, is the exact name: the backslashes must not be shown to the
    // reader of the chat.
    QCOMPARE(unescapeHtml(m.captured(1)), name);
}

void TestFileLinks::streams_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("empty payload") << QByteArray() << QStringList();
    QByteArray truncated = streamOf({QStringLiteral("a?b=c")});
    // The added record claims 16 bytes and has three. The complete link before it is kept.
    truncated.append(QByteArray::fromHex("00000010006100"));
    QTest::newRow("truncated last record") << truncated << QStringList({"a?b=c"});
    // The length claims about 2 GB while four bytes follow; no partial text may come out as a
    // link.
    QTest::newRow("record claiming 0x7FFFFFFF bytes") << QByteArray::fromHex("7fffffff00610062") << QStringList();
    // Three bytes cannot hold whole UTF-16 units.
    QTest::newRow("odd byte count") << QByteArray::fromHex("000000030061") << QStringList();
    // A length of 0xffffffff is QDataStream's mark for a null string. It counts as a record, so
    // users of the list can meet an empty link.
    QTest::newRow("null string record") << QByteArray::fromHex("ffffffff") << QStringList({QString()});
}

void TestFileLinks::streams() {
    QFETCH(QByteArray, bytes);
    std::unique_ptr<QMimeData> data(dataOf(bytes));
    QTEST(FileBrowserModel::fileLinksFromMimeData(data.get()), "links");
    QMimeData plain;
    plain.setText(QStringLiteral("h?a=b"));
    QVERIFY(FileBrowserModel::fileLinksFromMimeData(&plain).isEmpty());
    QVERIFY(FileBrowserModel::fileLinksFromMimeData(nullptr).isEmpty());
}

// Each link of a chat conversion that does not split gets its line as it is
// met: a link without parameters the split's own line first, then the
// conversion's. A link of another server ends the conversion after the
// lines of the broken links before it; the links after it are not read.
void TestFileLinks::chatConversionTellsEachBrokenLink_data() {
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("allowOtherServers");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("texts");
    const QString good = FileBrowserModel::makeFileLink(QStringLiteral("here"), 5, QStringLiteral("u"), 1,
                                                        QStringLiteral("/"), QStringLiteral("f"), false, 1, 1);
    const QString other = FileBrowserModel::makeFileLink(QStringLiteral("elsewhere"), 5, QStringLiteral("u"), 1,
                                                         QStringLiteral("/"), QStringLiteral("x"), false, 1, 1);
    const QString noParameters = QStringLiteral("no parameters here");
    // This one splits at "?" and fails only at the number, so it gives the conversion's line
    // without the split's line before it.
    const QString badNumber = QStringLiteral("here?port=five&channel=1");
    const QString regexp = QStringLiteral("Regexp failed to match trying to extract mime data");
    const QString failed = QStringLiteral("Failed to extract mime file data");
    const QString refused = QStringLiteral("Cannot move files between different servers or accounts.");
    // The first link gives two lines, the good one a text, the bad number one line, and the other
    // server's link the refusal, which also drops the text already made: 0 texts. Were the last
    // link read, two more lines would follow.
    QTest::newRow("broken ones before another server's")
        << QStringList{noParameters, good, badNumber, other, noParameters} << false
        << QStringList{regexp, failed, failed, refused} << 0;
    QTest::newRow("other servers allowed") << QStringList{noParameters, good, badNumber, other} << true
                                           << QStringList{regexp, failed, failed} << 2;
    QTest::newRow("a bad number alone") << QStringList{badNumber, good} << false << QStringList{failed} << 1;
}

void TestFileLinks::chatConversionTellsEachBrokenLink() {
    QFETCH(QStringList, links);
    QFETCH(bool, allowOtherServers);
    QFETCH(QStringList, lines);
    QFETCH(int, texts);
    QStringList seen;
    uilog::setObserverForTesting([&seen](int level, const QString& text, const QString& channel) {
        if (level == LogLevel_WARNING && channel.isEmpty()) seen << text;
    });
    // A failing QCOMPARE returns from the function at once, so a destructor takes the observer
    // away. Declared after the list, it runs before the list it refers to is gone.
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;
    std::unique_ptr<QMimeData> data(dataOf(streamOf(links)));
    const QStringList chat =
        FileBrowserModel::mimeDataToChatLinks(data.get(), allowOtherServers, QStringLiteral("here"), 5);
    QCOMPARE(chat.size(), texts);
    QCOMPARE(seen, lines);
}

void TestFileLinks::chatLinksRefuseOtherServers() {
    QStringList links;
    for (int i = 0; i < 10000; ++i)
        links << FileBrowserModel::makeFileLink(QStringLiteral("here"), 5, QStringLiteral("u"), 1, QStringLiteral("/"),
                                                QStringLiteral("f%1").arg(i), false, 1, 1);
    std::unique_ptr<QMimeData> same(dataOf(streamOf(links)));
    const QStringList chat = FileBrowserModel::mimeDataToChatLinks(same.get(), false, QStringLiteral("here"), 5);
    QCOMPARE(chat.size(), 10000);
    // The last text matches the last link, so order is kept, and its label is the file name read
    // out of the link.
    QCOMPARE(chat.at(9999), FileBrowserModel::chatLink(links.at(9999), QStringLiteral("f9999")));

    // Three good links stand before the foreign one; the result must be empty all the same, not
    // those three.
    links.insert(3, FileBrowserModel::makeFileLink(QStringLiteral("elsewhere"), 5, QStringLiteral("u"), 1,
                                                   QStringLiteral("/"), QStringLiteral("x"), false, 1, 1));
    std::unique_ptr<QMimeData> mixed(dataOf(streamOf(links)));
    QVERIFY(FileBrowserModel::mimeDataToChatLinks(mixed.get(), false, QStringLiteral("here"), 5).isEmpty());
    QCOMPARE(FileBrowserModel::mimeDataToChatLinks(mixed.get(), true, QStringLiteral("here"), 5).size(), 10001);

    // Web URLs and broken links are no file links: left out, the rest stays.
    std::unique_ptr<QMimeData> web(dataOf(streamOf({QStringLiteral("https://example.com/"), links.at(0)})));
    QCOMPARE(FileBrowserModel::mimeDataToChatLinks(web.get(), true, QStringLiteral("here"), 5).size(), 1);
    QMimeData none;
    QVERIFY(FileBrowserModel::mimeDataToChatLinks(&none, true, QStringLiteral("here"), 5).isEmpty());
}

void TestFileLinks::hostileLinkParsesQuickly() {
    // Shapes that make a backtracking pattern explode; the reader is one
    // pass. A hang here fails the test by its time limit.
    const QStringList hostile{QString(4000, QLatin1Char('=')), QStringLiteral("h?") + QString(4000, QLatin1Char('=')),
                              QStringLiteral("h?") + QStringLiteral("a=&").repeated(1400),
                              QString(2000, QLatin1Char('?')) + QStringLiteral("a=b"),
                              QStringLiteral("h?a=") + QStringLiteral("&amp;").repeated(800)};
    for (const QString& link : hostile) {
        FileLinkFields f;
        // The result is of no interest here, only that the call returns.
        FileBrowserModel::parseFileLink(link, f);
    }
    FileLinkFields f;
    // The first "?" is the first character, so the host is empty and the link is refused.
    QVERIFY(FileBrowserModel::parseFileLink(QString(2000, QLatin1Char('?')) + QStringLiteral("a=b"), f) == false);
}

// Drag data from another program that names the link format but holds no
// link, or no data at all: an assertion line at ERROR, naming the file as
// the program's layout places it, and no chat text.
void TestFileLinks::chatConversionOfNoLinksIsAnAssertion_data() {
    QTest::addColumn<bool>("withFormat");
    QTest::addColumn<QString>("expression");
    QTest::newRow("empty link payload") << true << QStringLiteral("!links.isEmpty()");
    QTest::newRow("no link format") << false << QStringLiteral("mimeData->hasFormat(vmxFileMimeType)");
}

void TestFileLinks::chatConversionOfNoLinksIsAnAssertion() {
    QFETCH(bool, withFormat);
    QFETCH(QString, expression);
    QStringList seen;
    uilog::setObserverForTesting([&seen](int level, const QString& text, const QString&) {
        if (level == LogLevel_ERROR) seen << text;
    });
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;
    // The format is checked before the links. An empty payload under the right format passes that
    // check and fails the next one, which is why the two rows expect different expressions.
    std::unique_ptr<QMimeData> data(withFormat ? dataOf(QByteArray()) : new QMimeData);
    if (!withFormat) data->setText(QStringLiteral("plain text"));
    QVERIFY(FileBrowserModel::mimeDataToChatLinks(data.get(), false, QStringLiteral("here"), 5).isEmpty());
    // One line only: data without the format must not be reported a second time for its empty
    // list.
    QCOMPARE(seen.size(), 1);
    QVERIFY2(uilog::isAssertionLineOf(seen.first(), expression,
                                      QStringLiteral("client/clientui/UI_qt/tools/filebrowsersupport")),
             qPrintable(seen.first()));
}

QTEST_MAIN(TestFileLinks)
#include "tst_filelinks.moc"

