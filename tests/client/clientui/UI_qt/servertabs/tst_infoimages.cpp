// Image links of channel descriptions, their confinement, the spacing rule,
// the image cache file and the rule for which images a page may load.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "imagecachefile.h"
#include "imagelink.h"
#include "infoframe.h"
#include "serverview.h"
#include "foundation/infolimits.h"
#include "foundation/inforesourcepolicy.h"

Q_DECLARE_METATYPE(ImageCacheFile::Entries)
using OrderedEntries = QList<QPair<QString, qint64>>;

// Slots ending in _data fill a table, and the slot of the same name runs once per row. The cases
// follow an image from the link in a description, through its confinement and its cache and server
// paths, to the cache file and the policy that decides whether a page may load it. No state is
// shared between cases: those that need files make their own temporary folder.
class TstInfoImages : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void confinement_data();
    void confinement();
    void cachePaths();
    void spacing_data();
    void spacing();
    void cacheFileBytes_data();
    void cacheFileBytes();
    void cacheFileRefused_data();
    void cacheFileRefused();
    void cacheFileRoundTrip();
    void resources_data();
    void resources();
    void oversizedImagesAreNotLoaded();
    void bandwidthEstimate_data();
    void bandwidthEstimate();
};

void TstInfoImages::bandwidthEstimate_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("shownCodec");
    QTest::addColumn<int>("shownQuality");
    QTest::addColumn<int>("bitsPerSecond");
    QTest::newRow("speex nb 0") << 0 << 0 << 0 << 0 << 20400;
    QTest::newRow("opus voice 6") << 4 << 6 << 4 << 6 << 46800;
    QTest::newRow("celt 10") << 3 << 10 << 3 << 10 << 114000;
    // A quality outside 0 to 10 moves to the nearer end while the codec is kept: 15 becomes 10,
    // and -3 in the next row becomes 0.
    QTest::newRow("quality 15") << 4 << 15 << 4 << 10 << 63200;
    QTest::newRow("quality -3") << 4 << -3 << 4 << 0 << 22400;
    // An unknown codec resets the quality as well: 7 with quality 4 becomes 0 with 0, hence the
    // same 20400 as in the first row.
    QTest::newRow("codec 7") << 7 << 4 << 0 << 0 << 20400;
    QTest::newRow("codec -1") << -1 << 4 << 0 << 0 << 20400;
}

void TstInfoImages::bandwidthEstimate() {
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(int, shownCodec);
    QFETCH(int, shownQuality);
    QFETCH(int, bitsPerSecond);
    // Called with the raw values, before clampCodec() changes both variables in place. The other
    // order would not show that the estimate copes with out-of-range input itself.
    QCOMPARE(InfoFrame::estimatedBitrate(codec, quality), bitsPerSecond);
    InfoFrame::clampCodec(codec, quality);
    QCOMPARE(codec, shownCodec);
    QCOMPARE(quality, shownQuality);
}

// The rows write "&amp;" between parameters because the parser is given text that is already
// HTML-escaped.
static QString link(const QString& body) { return "[IMG]vmximage://" + body + "[/IMG]"; }

void TstInfoImages::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qulonglong>("channel");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The name ends at the question mark, and the parameters follow: channel 12, folder "/images",
    // 64 by 32.
    QTest::newRow("all") << link("pic.png?channel=12&amp;path=/images&amp;width=64&amp;height=32") << true
                         << "pic.png" << 12ull << "/images" << 64 << 32;
    QTest::newRow("no sizes") << link("a.png?channel=3&amp;path=/") << true << "a.png" << 3ull << "/" << 0 << 0;
    // A size that is not given is reported as 0, separately for width and height.
    QTest::newRow("width only") << link("a.png?channel=3&amp;path=/&amp;width=64") << true << "a.png" << 3ull << "/"
                                << 64 << 0;
    // Parameters may come in any order: the channel is found last, and the missing width stays 0.
    QTest::newRow("path first, channel last") << link("a.png?path=/x&amp;height=9&amp;channel=5") << true << "a.png"
                                              << 5ull << "/x" << 0 << 9;
    QTest::newRow("unknown parameter") << link("a.png?foo=1&amp;channel=2&amp;path=/") << true << "a.png" << 2ull
                                       << "/" << 0 << 0;
    // An ampersand before the question mark belongs to the name and does not start a parameter.
    QTest::newRow("escaped name") << link("a&amp;b.png?channel=2&amp;path=/") << true << "a&b.png" << 2ull << "/" << 0
                                  << 0;
    QTest::newRow("case of tags") << "[img]vmximage://a.png?channel=2&amp;path=/[/img]" << true << "a.png" << 2ull
                                  << "/" << 0 << 0;
    // The path has a default but the channel has none, so the next row, which lacks both, is
    // refused.
    QTest::newRow("no path: the top folder") << link("pic.png?channel=12") << true << "pic.png" << 12ull << "/" << 0
                                             << 0;
    QTest::newRow("no parameters") << link("a.png") << false << "" << 0ull << "" << 0 << 0;
    // A malformed number refuses the whole link instead of counting as 0 or as not given.
    QTest::newRow("channel not a number") << link("a.png?channel=x&amp;path=/") << false << "" << 0ull << "" << 0 << 0;
    QTest::newRow("width not a number") << link("a.png?channel=1&amp;path=/&amp;width=w") << false << "" << 0ull << ""
                                        << 0 << 0;
}

void TstInfoImages::parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    ImageLink l;
    QCOMPARE(ImageLink::parse(text, &l), ok);
    // For refused links the remaining columns are fillers, and the contents of the output are left
    // unchecked.
    if (!ok) return;
    QFETCH(QString, name);
    QFETCH(qulonglong, channel);
    QFETCH(QString, folder);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(l.name, name);
    // QCOMPARE wants the same type on both sides, so the id is cast to the type of the column.
    QCOMPARE(static_cast<qulonglong>(l.channelID), channel);
    QCOMPARE(l.folder, folder);
    QCOMPARE(int(l.width), width);
    QCOMPARE(int(l.height), height);
    // Every link that parses names a place inside the channel's files.
    QVERIFY(l.isConfined());
}

// The fields are set directly, so isConfined() is tested without the parser in front of it. A name
// has to be one plain path component. A folder has to start with a single slash and must not
// climb.
void TstInfoImages::confinement_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("confined");
    QTest::newRow("top") << "a.png" << "/" << true;
    QTest::newRow("nested") << "a.png" << "/images/2024" << true;
    QTest::newRow("dotdot name") << ".." << "/" << false;
    QTest::newRow("dot name") << "." << "/" << false;
    QTest::newRow("slash in name") << "x/../../a.png" << "/" << false;
    QTest::newRow("absolute name") << "/etc/passwd" << "/" << false;
    QTest::newRow("backslash in name") << "..\\..\\a.png" << "/" << false;
    // The zero character is appended as a QChar, since a C string literal would end there and the
    // row would test just "a".
    QTest::newRow("NUL in name") << QString("a") + QChar(0) + "b.png" << "/" << false;
    // A quote would end the src attribute when the path is put into the page's HTML.
    QTest::newRow("quote in name") << "a\" onerror=\"x.png" << "/" << false;
    QTest::newRow("empty name") << "" << "/" << false;
    QTest::newRow("dotdot folder") << "a.png" << "/../../.." << false;
    QTest::newRow("dotdot inside folder") << "a.png" << "/images/../../x" << false;
    QTest::newRow("double slash folder") << "a.png" << "//etc" << false;
    QTest::newRow("relative folder") << "a.png" << "images" << false;
    // An empty folder is refused here even though a link without a path parses: the parser fills
    // in "/" for it.
    QTest::newRow("empty folder") << "a.png" << "" << false;
    QTest::newRow("backslash folder") << "a.png" << "/a\\..\\.." << false;
    QTest::newRow("NUL folder") << "a.png" << QString("/a") + QChar(0) << false;
    QTest::newRow("quote folder") << "a.png" << "/a\"b" << false;
}

void TstInfoImages::confinement() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(bool, confined);
    ImageLink l;
    l.name = name;
    l.folder = folder;
    // The same channel in every row, so name and folder alone decide the result.
    l.channelID = 7;
    QCOMPARE(l.isConfined(), confined);
}

// The local path is the cache root, the channel id and the folder, ending in one slash: "/" gives
// "/c/channels/12/" and "/images" gives "/c/channels/12/images/". The server path leaves the
// channel id out, because it is relative to the channel's own files.
void TstInfoImages::cachePaths() {
    ImageLink top;
    top.name = "a.png";
    top.folder = "/";
    top.channelID = 12;
    QCOMPARE(top.localFolder("/c/channels"), QStringLiteral("/c/channels/12/"));
    QCOMPARE(top.localFile("/c/channels"), QStringLiteral("/c/channels/12/a.png"));
    QCOMPARE(top.serverPath(), QStringLiteral("/a.png"));
    ImageLink sub = top;
    sub.folder = "/images";
    QCOMPARE(sub.localFolder("/c/channels"), QStringLiteral("/c/channels/12/images/"));
    QCOMPARE(sub.serverPath(), QStringLiteral("/images/a.png"));
    // The sides are limited independently: 60000 is cut to the limit while 100 stays, so the
    // proportions are not kept.
    sub.width = 60000;
    sub.height = 100;
    QCOMPARE(int(sub.shownWidth()), infolimits::kMaxImageSide);
    QCOMPARE(int(sub.shownHeight()), 100);
}

void TstInfoImages::spacing_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // A line that begins with a blank has all its blanks replaced, single ones included.
    QTest::newRow("leading blank: every blank") << "  a  b" << "&nbsp;&nbsp;a&nbsp;&nbsp;b";
    // Otherwise just pairs are replaced, so the single blank between b and c stays an ordinary
    // one.
    QTest::newRow("inside only pairs") << "a  b c" << "a&nbsp;&nbsp;b c";
    // Pairs are taken from the left: the first two blanks are replaced and the third is left over.
    QTest::newRow("three blanks") << "a   b" << "a&nbsp;&nbsp; b";
    // Blanks inside an image link are part of the file name, and replacing them would make the
    // link name another file.
    QTest::newRow("image segment kept") << "x  [IMG]a  b[/IMG]  y" << "x&nbsp;&nbsp;[IMG]a  b[/IMG]&nbsp;&nbsp;y";
    QTest::newRow("two segments") << "[img]a  b[/img]  [IMG]c  d[/IMG]" << "[img]a  b[/img]&nbsp;&nbsp;[IMG]c  d[/IMG]";
    // The rule is chosen per line: " c" begins with a blank and gets its single one replaced,
    // although the first line does not.
    QTest::newRow("lines apart") << "a  b\n c\n\nd" << "a&nbsp;&nbsp;b\n&nbsp;c\n\nd";
}

void TstInfoImages::spacing() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    InfoFrame::preserveDescriptionSpacing(in);
    QCOMPARE(in, out);
}

// The layout is big-endian: a 32-bit count, then per entry the key's length in bytes, the key in
// UTF-16 and a signed 64-bit value. "/c/a.png" has 8 characters, so its length is 16, written
// 00000010, and 1700000000 is 6553f100. The -2 further down shows the two's complement form.
void TstInfoImages::cacheFileBytes_data() {
    QTest::addColumn<OrderedEntries>("entries");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QList<QPair<QString, qint64>>{} << QByteArray("00000000");
    QTest::newRow("one") << QList<QPair<QString, qint64>>{{"/c/a.png", 1700000000}}
                         << QByteArray("00000001" "00000010" "002f0063002f0061002e0070006e0067" "000000006553f100");
    // Written last entry first.
    QTest::newRow("two, reversed") << QList<QPair<QString, qint64>>{{"/a", 1}, {"/b", -2}}
                                   << QByteArray("00000002" "00000004" "002f0062" "fffffffffffffffe"
                                                 "00000004" "002f0061" "0000000000000001");
}

void TstInfoImages::cacheFileBytes() {
    QFETCH(OrderedEntries, entries);
    QFETCH(QByteArray, hex);
    const QByteArray bytes = QByteArray::fromHex(hex);
    // The entries are passed as an ordered list, which makes the byte order predictable. The hex
    // form keeps a failure readable.
    QCOMPARE(ImageCacheFile::serialize(entries).toHex(), bytes.toHex());
    ImageCacheFile::Entries read;
    QVERIFY(ImageCacheFile::parse(bytes, &read));
    // The sizes are compared too, because the lookups below would not notice an extra entry.
    QCOMPARE(read.size(), entries.size());
    for (const auto& e : entries) QCOMPARE(read.value(e.first), e.second);
}

void TstInfoImages::cacheFileRefused_data() {
    QTest::addColumn<QByteArray>("hex");
    // One complete, valid entry, which some rows cut short or extend.
    const QByteArray one = "00000001" "00000004" "002f0061" "0000000000000001";
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated count") << QByteArray("0000");
    // Four hex digits are two bytes, so 6 of the value's 8 bytes remain.
    QTest::newRow("truncated value") << one.left(one.size() - 4);
    // The length announces 8 bytes, but 2 follow.
    QTest::newRow("truncated key") << QByteArray("00000001" "00000008" "002f");
    QTest::newRow("over-count") << QByteArray("00000002" "00000004" "002f0061" "0000000000000001");
    // The count is far beyond what the data can hold, so reading has to fail at the end of the
    // bytes.
    QTest::newRow("huge count") << QByteArray("ffffffff" "00000004" "002f0061" "0000000000000001");
    // UTF-16 units take two bytes, so a key of 3 bytes cannot be whole.
    QTest::newRow("odd key length") << QByteArray("00000001" "00000003" "002f00" "0000000000000001");
    // Even a complete table is refused if something follows it.
    QTest::newRow("bytes left over") << one + "00";
}

void TstInfoImages::cacheFileRefused() {
    QFETCH(QByteArray, hex);
    // Filled beforehand to show that a failed parse empties the output, so a caller does not go on
    // with old entries.
    ImageCacheFile::Entries read{{"stale", 1}};
    QVERIFY(!ImageCacheFile::parse(QByteArray::fromHex(hex), &read));
    QVERIFY(read.isEmpty());
}

void TstInfoImages::cacheFileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("cache.dat");
    // A repeated key read later wins, as the hash streaming it mirrors.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("00000002" "00000004" "002f0061" "0000000000000001"
                                "00000004" "002f0061" "0000000000000009"));
    f.close();
    ImageCacheFile::Entries read;
    QVERIFY(ImageCacheFile::read(path, &read));
    QCOMPARE(read, (ImageCacheFile::Entries{{"/a", 9}}));
    // Characters outside ASCII check that paths survive the UTF-16 form in both directions.
    const ImageCacheFile::Entries entries{{QString::fromUtf8("/ü/ä.png"), 42}, {"/x", 7}};
    QVERIFY(ImageCacheFile::write(path, entries));
    QVERIFY(ImageCacheFile::read(path, &read));
    QCOMPARE(read, entries);
    // The table still holds the two entries from the read above, so this also shows that a missing
    // file clears it.
    QVERIFY(!ImageCacheFile::read(dir.filePath("missing.dat"), &read));
    QVERIFY(read.isEmpty());
}

// "@root" and "@outside" stand for folders that exist only while a row runs; resources() puts the
// real paths in.
void TstInfoImages::resources_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("served");
    QTest::newRow("cached file") << "@root/cache/a.png" << true;
    QTest::newRow("icon prefix") << "iconpath:16x16_check_update.png" << true;
    QTest::newRow("country prefix") << "countries:de.png" << true;
    QTest::newRow("icon prefix climbing") << "iconpath:../cache/a.png" << false;
    // The same existing file as in the first row, refused because of the scheme in front of it.
    QTest::newRow("file scheme") << "file://@root/cache/a.png" << false;
    QTest::newRow("qrc") << "qrc:/application/vmx-16x16-logo.png" << false;
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    QTest::newRow("device") << "/dev/zero" << false;
    QTest::newRow("outside") << "@outside/b.png" << false;
    // The link itself lies in the cache folder but its target does not, so the target has to
    // decide.
    QTest::newRow("link out") << "@root/cache/link.png" << false;
    // The path begins inside a permitted folder and ends at an existing picture outside, so
    // comparing the unresolved text would not be enough.
    QTest::newRow("dotdot out") << "@root/cache/../../outside/b.png" << false;
    QTest::newRow("folder") << "@root/cache" << false;
    QTest::newRow("relative") << "a.png" << false;
    QTest::newRow("web") << "http://example.com/a.png" << false;
}

void TstInfoImages::resources() {
    QFETCH(QString, source);
    QFETCH(bool, served);
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    const QString outside = dir.filePath("outside");
    for (const QString& d : {root + "/cache", root + "/gfx/default", root + "/gfx/countries", outside})
        QVERIFY(QDir().mkpath(d));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (const QString& f : {root + "/cache/a.png", root + "/gfx/default/16x16_check_update.png",
                             root + "/gfx/countries/de.png", outside + "/b.png"})
        QVERIFY(image.save(f, "PNG"));
    QVERIFY(QFile::link(outside + "/b.png", root + "/cache/link.png"));

    InfoResourcePolicy policy;
    // The temporary folder may itself be reached through a symbolic link, so the roots are given
    // in resolved form to match resolved file paths.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    policy.roots = {canonicalRoot + "/cache/", canonicalRoot + "/gfx/"};
    policy.iconFolder = root + "/gfx/default/";
    policy.countriesFolder = root + "/gfx/countries/";
    source.replace("@root", root).replace("@outside", outside);
    // Both entry points have to agree: a refused source gives an empty path from resolve() and a
    // null image from load().
    QCOMPARE(!policy.resolve(QUrl(source)).isEmpty(), served);
    QCOMPARE(!policy.load(QUrl(source)).isNull(), served);
    // Where a tool tip reads its images itself, a refused one is dropped.
    const QString tagged = "<img src=\"" + source + "\" width=\"4\">";
    // The second tag is refused in every row and its upper case must not hide it. A served row
    // therefore keeps the first tag alone, and a refused one is left with "ab".
    QCOMPARE(policy.dropRefusedImages("a" + tagged + "b<IMG SRC=\"/dev/zero\">"),
             served ? "a" + tagged + "b" : QString("ab"));
}

void TstInfoImages::oversizedImagesAreNotLoaded() {
    QTemporaryDir dir;
    InfoResourcePolicy policy;
    policy.roots = {QFileInfo(dir.path()).canonicalFilePath() + "/"};
    // Wider than the limit: refused before decoding.
    QImage wide(infolimits::kMaxImageSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    QVERIFY(wide.save(dir.filePath("wide.png"), "PNG"));
    QVERIFY(policy.load(QUrl(dir.filePath("wide.png"))).isNull());
    // A file past the byte limit.
    QFile big(dir.filePath("big.png"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(infolimits::kMaxImageBytes + 1));
    big.close();
    QVERIFY(policy.load(QUrl(dir.filePath("big.png"))).isNull());
    // An ordinary picture from the same folder loads, so the wide one was not refused for its
    // place.
    QImage fine(8, 8, QImage::Format_ARGB32);
    fine.fill(Qt::blue);
    QVERIFY(fine.save(dir.filePath("fine.png"), "PNG"));
    QCOMPARE(policy.load(QUrl(dir.filePath("fine.png"))).size(), QSize(8, 8));
}

QTEST_MAIN(TstInfoImages)
#include "tst_infoimages.moc"
