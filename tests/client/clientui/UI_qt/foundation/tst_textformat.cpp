// Link texts and reading them back, direction marks, durations, byte
// counts, version texts, countries, title case and the client drag records.
#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "foundation/configlocation.h"
#include "foundation/countries.h"
#include "foundation/textformat.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// The Unicode left-to-right mark, right-to-left embedding and pop directional formatting. None of
// them is visible, so they are spelled by code point.
const QString kLrm(QChar(0x200E));
const QString kRle(QChar(0x202B));
const QString kPdf(QChar(0x202C));

QString hebrew() { return QString::fromUtf8("דוד כהן"); }

// The link address inside "[URL=<address>]...".
QString addressOfBBCode(const QString& bbcode) {
    // 5 is the length of "[URL=". The address ends at the first "]", so a bracket inside the
    // address would cut it short; the text has to contain the tag.
    const qsizetype start = bbcode.indexOf(QLatin1String("[URL=")) + 5;
    return bbcode.mid(start, bbcode.indexOf(QLatin1Char(']'), start) - start);
}

// Gives the first double-quoted href, or a null string when there is none. Entities in the
// attribute are not decoded.
QString hrefOfHtml(const QString& html) {
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    return href.match(html).captured(1);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, a slot with a _data partner once per row.
// Two slots change state that is not put back: versionWithBuildDate() calls initClientUiHelpers()
// and countries() calls loadCountryList(). Each first checks the behaviour before its call, so an
// earlier slot must not make that call.
class TestTextFormat : public QObject {
    Q_OBJECT
private slots:
    void markTextDirection_data();
    void markTextDirection();
    void channelLinks();
    void clientLinkNicknamesSurvive_data();
    void clientLinkNicknamesSurvive();
    void linkParts_data();
    void linkParts();
    void offlineMessagesLink();
    void formatTimeSpan_data();
    void formatTimeSpan();
    void formatMilliseconds_data();
    void formatMilliseconds();
    void leftPadded_data();
    void leftPadded();
    void formatByteSize_data();
    void formatByteSize();
    void versionWithBuildDate();
    void versionReleaseTag_data();
    void versionReleaseTag();
    void countries();
    void capitalizeName_data();
    void capitalizeName();
    void firstWord();
    void mimeRecordsAreQt48Streams();
    void mimeFormats();
    void mimeMalformedData();
};

void TestTextFormat::markTextDirection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("marked");
    QTest::newRow("latin plain") << "Bob" << 0 << "Bob";
    QTest::newRow("latin quoted") << "Bob" << 1 << "\"Bob\"";
    // The marks enclose the name alone and the quotes stay outside them. The embedding keeps the
    // name right-to-left, the outer left-to-right marks keep it from reordering the text around
    // it.
    QTest::newRow("hebrew quoted") << hebrew() << 1 << "\"" + kLrm + kRle + hebrew() + kPdf + kLrm + "\"";
    QTest::newRow("hebrew plain") << hebrew() << 0 << kLrm + kRle + hebrew() + kPdf + kLrm;
    QTest::newRow("brackets") << "a" << 2 << "[a]";
    QTest::newRow("parentheses") << "a" << 3 << "(a)";
    QTest::newRow("braces") << "a" << 4 << "{a}";
    QTest::newRow("angles") << "a" << 5 << "<a>";
    // A style without brackets of its own gives the bare text, as style 0 does.
    QTest::newRow("unknown style") << "a" << 9 << "a";
    // An empty text stays empty: no pair of quotes around nothing.
    QTest::newRow("empty") << "" << 1 << "";
}

void TestTextFormat::markTextDirection() {
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(QString, marked);
    // The slot has the same name as the function under test and hides it, so the leading :: is
    // needed here and in the slots like it.
    QCOMPARE(::markTextDirection(text, style), marked);
}

void TestTextFormat::channelLinks() {
    // The last argument chooses BBCode over HTML. The name is HTML-escaped in both forms, while
    // its square brackets pass unchanged even inside the BBCode tag.
    QCOMPARE(channelLinkBBCode(7, QStringLiteral("A&B [x]"), false, true),
             QStringLiteral("[URL=channelid://7]A&amp;B [x][/URL]"));
    QCOMPARE(channelLinkBBCode(7, QStringLiteral("A&B [x]")),
             QStringLiteral("<a class=\"TextMessage_ChannelLink\" href=\"channelid://7\">A&amp;B [x]</a>"));
    // Channel id 0 stands for the server and gets a class of its own. The quotes asked for by the
    // third argument are escaped along with the name.
    QCOMPARE(channelLinkBBCode(0, QStringLiteral("Server"), true),
             QStringLiteral("<a class=\"TextMessage_ServerLink\" href=\"channelid://0\">&quot;Server&quot;</a>"));
}

void TestTextFormat::clientLinkNicknamesSurvive_data() {
    QTest::addColumn<QString>("nickname");
    QTest::newRow("ascii") << "Bob the Builder";
    QTest::newRow("latin-1") << QString::fromUtf8("Zoë Müller-Ångström");
    QTest::newRow("hebrew") << hebrew();
    QTest::newRow("html specials") << "a&b <c> \"q\"";
    // "~" divides uid from nickname, and "/", "?" and "#" have a meaning in a URL. The "%20" is
    // literal text and must not come back as a blank.
    QTest::newRow("url specials") << "x~y/z?q=1#f%20";
}

// Builds the link in both forms, cuts the address out of each and reads the parts back. Builder
// and readers are checked against each other, so a change to the escaping has to be made on both
// sides.
void TestTextFormat::clientLinkNicknamesSurvive() {
    QFETCH(QString, nickname);
    // Right-to-left names travel with their direction marks.
    const QString expected = ::markTextDirection(nickname, 0);
    // These are characters of Base64. The "/" also separates id and uid in the address, so the
    // reader must not end the uid at a second slash.
    const QString uid = QStringLiteral("abc+/=");

    const QString bbcode = clientLinkBBCode(12, nickname, uid, false, true);
    const QString raw = addressOfBBCode(bbcode);
    QCOMPARE(nicknameFromClientLink(raw), expected);
    QCOMPARE(uidFromClientLink(raw), uid);
    QCOMPARE(idFromLink(raw), quint64(12));

    const QString html = clientLinkBBCode(12, nickname, uid);
    QVERIFY(html.contains(QLatin1String("class=\"TextMessage_UserLink\"")));
    const QString href = hrefOfHtml(html);
    QCOMPARE(nicknameFromClientLink(href), expected);
    // As a view hands a clicked link over: through QUrl, partly decoded.
    const QUrl url(href);
    QCOMPARE(nicknameFromClientLink(url.toString()), expected);
    // Full decoding turns "%25" back into "%". A nickname with "%20" in it then looks like an
    // escaped blank and can't be told apart, so such names are left out of this check.
    if (!nickname.contains(QLatin1Char('%')))
        QCOMPARE(nicknameFromClientLink(url.toString(QUrl::FullyDecoded)), expected);
}

void TestTextFormat::linkParts_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("nickname");
    QTest::newRow("client") << "client://12/abc~Bob" << quint64(12) << "abc" << "Bob";
    // 0 is a real id here, but it is also the answer for an id that can't be read, as two rows
    // below show. A caller can't tell the two apart by the id alone.
    QTest::newRow("server") << "channelid://0" << quint64(0) << "" << "";
    QTest::newRow("channel") << "channelid://42" << quint64(42) << "" << "";
    // Without "://" nothing is read, although the rest is laid out like a client link.
    QTest::newRow("no scheme") << "12/abc~Bob" << quint64(0) << "" << "";
    QTest::newRow("no tilde") << "client://3/uid" << quint64(3) << "uid" << "";
    // The parts are read independently: a bad id gives 0 and leaves uid and nickname intact.
    QTest::newRow("not a number") << "client://x/u~n" << quint64(0) << "u" << "n";
    // The nickname has two layers of escaping, undone from the outside in: "a%26amp%3Bb" becomes
    // "a&amp;b" by percent decoding, then "a&b" by HTML unescaping.
    QTest::newRow("escaped nickname") << "client://1/u~a%26amp%3Bb" << quint64(1) << "u" << "a&b";
}

void TestTextFormat::linkParts() {
    QFETCH(QString, link);
    QFETCH(quint64, id);
    QFETCH(QString, uid);
    QFETCH(QString, nickname);
    QCOMPARE(idFromLink(link), id);
    QCOMPARE(uidFromClientLink(link), uid);
    QCOMPARE(nicknameFromClientLink(link), nickname);
}

void TestTextFormat::offlineMessagesLink() {
    // The first argument goes into the address, the second is the count in the text.
    QCOMPARE(::offlineMessagesLink(3, 2),
             QStringLiteral("<a class=\"TextMessage_OfflineLink\" href=\"offline://3\">2 unread offline message(s)</a>"));
}

void TestTextFormat::formatTimeSpan_data() {
    QTest::addColumn<quint64>("seconds");
    QTest::addColumn<bool>("allUnits");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << false << false << "00:00";
    QTest::newRow("minute") << quint64(65) << false << false << "01:05";
    QTest::newRow("hour") << quint64(3725) << false << false << "01:02:05";
    // 90061 = 86400 + 3600 + 60 + 1. Days stand before the clock part with a "d".
    QTest::newRow("day") << quint64(90061) << false << false << "1d 01:01:01";
    // A year is 365 days, 365 * 86400 = 31536000, with no leap days. The hours appear only when
    // they are not 0; minutes and seconds are there in every short form.
    QTest::newRow("year") << quint64(31536000) << false << false << "1a 00:00";
    // allUnits gives the worded form even with words off, and keeps the units that are 0.
    QTest::newRow("words zero all units") << quint64(0) << true << false << "0 hour(s) 0 minute(s) 0 second(s)";
    // With words alone the units that are 0 are dropped, so a span of 0 leaves an empty text.
    QTest::newRow("words zero") << quint64(0) << false << true << "";
    QTest::newRow("words hour") << quint64(3601) << false << true << "1 hour(s) 1 second(s)";
    QTest::newRow("words year and day") << quint64(31536000 + 86400) << false << true << "1 year(s) 1 day(s)";
    // Spans from a server are 64 bits; the year count goes past the int range.
    QTest::newRow("words years past int") << quint64(67723044323328000ULL) << false << true << "2147483648 year(s)";
    // 2^64 - 1 seconds, the top of the range: 584942417355 * 31536000 leaves 2271615, which is 26
    // days, 7 hours and 15 seconds. The 0 minutes are dropped here but shown as "00" in the short
    // form below.
    QTest::newRow("words longest span") << quint64(18446744073709551615ULL) << false << true
                                        << "584942417355 year(s) 26 day(s) 7 hour(s) 15 second(s)";
    QTest::newRow("longest span") << quint64(18446744073709551615ULL) << false << false << "584942417355a 26d 07:00:15";
}

void TestTextFormat::formatTimeSpan() {
    QFETCH(quint64, seconds);
    QFETCH(bool, allUnits);
    QFETCH(bool, words);
    QFETCH(QString, text);
    QCOMPARE(::formatTimeSpan(seconds, allUnits, words), text);
}

void TestTextFormat::formatMilliseconds_data() {
    QTest::addColumn<quint64>("ms");
    QTest::addColumn<QString>("text");
    // Short times get more precision: 5230 ms is 5 s and 230 ms, shown as two digits.
    QTest::newRow("two decimals") << quint64(5230) << "00:05.23";
    QTest::newRow("one decimal") << quint64(15500) << "00:15.5";
    // Ten seconds exactly still has two decimals; by 11090 there is only one.
    QTest::newRow("ten seconds") << quint64(10000) << "00:10.00";
    // The fraction is cut, not rounded: 90 ms gives ".0", where rounding would give ".1".
    QTest::newRow("eleven seconds") << quint64(11090) << "00:11.0";
    // Cut as well. Rounding 999 ms to two digits would give 100 and have to carry into the
    // seconds.
    QTest::newRow("no carry") << quint64(5999) << "00:05.99";
    QTest::newRow("zero") << quint64(0) << "00:00.00";
    QTest::newRow("a minute has no fraction") << quint64(61500) << "01:01";
}

void TestTextFormat::formatMilliseconds() {
    QFETCH(quint64, ms);
    QFETCH(QString, text);
    QCOMPARE(::formatMilliseconds(ms), text);
}

void TestTextFormat::leftPadded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    QTest::newRow("zeros") << "5" << "0" << 3 << "005";
    // The width is a minimum: a longer text is not cut.
    QTest::newRow("long enough") << "abc" << "0" << 2 << "abc";
    // The fill is added whole until the width is reached, so the result can be longer than asked:
    // 1 character, then 3, then 5 for a width of 4.
    QTest::newRow("fill of two") << "1" << "ab" << 4 << "abab1";
    // An empty fill can't make the text any longer, so the text comes back as it is, however wide
    // it should be.
    QTest::newRow("empty fill") << "x" << "" << 5 << "x";
}

void TestTextFormat::leftPadded() {
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(::leftPadded(text, fill, width), padded);
}

void TestTextFormat::formatByteSize_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << false << "0";
    QTest::newRow("zero binary") << quint64(0) << true << "0 Bytes";
    // Below the base the plain number is shown without decimals. Only the binary form names the
    // unit "Bytes".
    QTest::newRow("999") << quint64(999) << false << "999";
    QTest::newRow("999 binary") << quint64(999) << true << "999 Bytes";
    // 1500 / 1024 = 1.4648, shown with two decimals.
    QTest::newRow("1500 binary") << quint64(1500) << true << "1.46 KiB";
    QTest::newRow("1500") << quint64(1500) << false << "1.50 k";
    // The next unit starts above the base, not at it: 1000000 / 1000 is exactly 1000 and stays in
    // k. The two binary rows below show the same edge, 1024.00 KiB against 1.00 MiB one byte
    // later.
    QTest::newRow("a million runs to the base") << quint64(1000000) << false << "1000.00 k";
    QTest::newRow("2^20 binary") << quint64(1048576) << true << "1024.00 KiB";
    QTest::newRow("2^20 + 1 binary") << quint64(1048577) << true << "1.00 MiB";
    QTest::newRow("giga") << quint64(2500000000ULL) << false << "2.50 G";
    // 2^64 - 1 is just short of 16 * 2^60 and rounds up to 16.00. Exa is the largest unit a 64-bit
    // count needs.
    QTest::newRow("largest binary") << quint64(~0ULL) << true << "16.00 EiB";
    QTest::newRow("largest") << quint64(~0ULL) << false << "18.45 E";
}

void TestTextFormat::formatByteSize() {
    QFETCH(quint64, bytes);
    QFETCH(bool, binary);
    QFETCH(QString, text);
    QCOMPARE(::formatByteSize(bytes, binary), text);
}

void TestTextFormat::versionWithBuildDate() {
    // Made with the machine's own locale and time zone, as the expected text depends on both.
    const QString date = QLocale().toString(QDateTime::fromSecsSinceEpoch(1500000000).toLocalTime(), QLocale::ShortFormat);
    // Before start-up the tag runs as far as it can, so a second bracket
    // after it makes it unreadable.
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 1500000000] [x]")),
             QStringLiteral("3.0 [Build: 1500000000] [x]"));
    // From here on the tag ends at its first closing bracket, so the same input as above is now
    // readable. The check above has to stay before this call.
    initClientUiHelpers();
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 1500000000] [x]")),
             QStringLiteral("3.0  (%1) [x]").arg(date));
    // The tag is replaced by a blank and the date in parentheses. The blank that stood before the
    // tag stays too, hence the two blanks.
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 1500000000]")), QStringLiteral("3.0  (%1)").arg(date));
    // This build number stands for no date: the tag is removed and nothing put in its place, so
    // the blank before it is left at the end.
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 5680278000]")), QStringLiteral("3.0 "));
    // A number this small is not taken for a time stamp, and the text stays unchanged, as it does
    // for a tag that is no number.
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 1000]")), QStringLiteral("3.0 [Build: 1000]"));
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: abc]")), QStringLiteral("3.0 [Build: abc]"));
    QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0")), QStringLiteral("3.0"));
    QCOMPARE(::versionWithBuildDate(QString()), QString());
    // Time stamps wrap at 32 bits.
    const QString wrapped =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(1500000000).toLocalTime(), QLocale::ShortFormat);
    // 2^32 + 1500000000 = 5794967296, which leaves 1500000000 when cut to 32 bits, so the same
    // date is expected. With no text before the tag, only the blank of the replacement remains.
    QCOMPARE(::versionWithBuildDate(QStringLiteral("[Build: %1]").arg((1ULL << 32) + 1500000000ULL)),
             QStringLiteral(" (%1)").arg(wrapped));
}

void TestTextFormat::versionReleaseTag_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("tag");
    // The place of a line gives its meaning: first stable, second beta, third alpha, whatever text
    // follows the "#". Empty lines don't count, so 1400000000 is second and gives "[Beta]".
    const QString three = QStringLiteral("1500000000#3.0\n\n1400000000#3.1b\n1300000000#3.2a\n");
    QTest::newRow("stable") << three << "3.0 [Build: 1500000000]" << "[Stable]";
    QTest::newRow("beta after an empty line") << three << "3.1 [Build: 1400000000]" << "[Beta]";
    QTest::newRow("alpha") << three << "x [Build: 1300000000]" << "[Alpha]";
    QTest::newRow("other build") << three << "x [Build: 1200000000]" << "";
    // The build is on the first line and still gets no tag: the number has to be one that stands
    // for a date. The row below checks the same for the build without a date.
    QTest::newRow("plain build number") << "20000#a\n2#b\n3#c" << "x [Build: 20000]" << "";
    QTest::newRow("no-date build") << "5680278000#a\n2#b\n3#c" << "x [Build: 5680278000]" << "";
    // With fewer than three lines the whole list is ignored, even though its first line matches.
    QTest::newRow("two lines only") << "1500000000#a\n2#b" << "x [Build: 1500000000]" << "";
    // Lines without "#" count as build 0 but keep their place. The second line therefore doesn't
    // match 1500000000, and the third one does, which makes it alpha.
    QTest::newRow("line without hash is 0") << "abc\n1500000000\n1500000000#c" << "x [Build: 1500000000]"
                                            << "[Alpha]";
    QTest::newRow("no tag") << three << "3.0" << "";
    QTest::newRow("empty version") << three << "" << "";
}

void TestTextFormat::versionReleaseTag() {
    QFETCH(QString, current);
    QFETCH(QString, version);
    QFETCH(QString, tag);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ConfigLocation::Inputs in;
    const QString path = dir.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    // Has to come before the first SettingsDatabase::instance() of the row, so that the settings
    // are kept in the temporary folder and not in the user's own.
    ConfigLocation::setInputsForTesting(in);
    SettingsDatabase::instance()->setValue(QStringLiteral("General"), QStringLiteral("CurrentVersions"), current);
    QCOMPARE(::versionReleaseTag(version), tag);
    // Closes the database before the location is reset and before `dir` removes its folder on
    // return. The next row then starts with a new database in a folder of its own.
    SettingsDatabase::destroy();
    ConfigLocation::resetForTesting();
}

void TestTextFormat::countries() {
    const QStringList lines = QString::fromUtf8(builtInCountryList()).split(QLatin1Char('\n'));
    // The last entry has no line break after it; one there would add an empty 247th line.
    QCOMPARE(lines.size(), 246);
    QCOMPARE(lines.first(), QStringLiteral("AFGHANISTAN;AF"));
    QCOMPARE(lines.at(1), QString::fromUtf8("ÅLAND ISLANDS;AX"));
    QCOMPARE(lines.last(), QStringLiteral("ZIMBABWE;ZW"));
    for (const char* line : {"NETHERLANDS ANTILLES;AN", "SAINT MARTIN;MF", "SERBIA;RS", "MONTENEGRO;ME", "TAIWAN;TW"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    QVERIFY(lines.contains(QString::fromUtf8("SAINT BARTHÉLEMY;BL")));
    for (const QString& line : lines) {
        const QString code = line.section(QLatin1Char(';'), 1);
        // The list still has the Netherlands Antilles as AN, so the codes of the islands that
        // followed it, BQ, CW and SX, must be absent, as must SS.
        QVERIFY2(code != "BQ" && code != "CW" && code != "SX" && code != "SS", qPrintable(line));
        // Each line is a name and a code with one semicolon between them; one more inside a name
        // would shift the code.
        QCOMPARE(line.count(QLatin1Char(';')), 1);
    }

    // Has to run before loadCountryList(). An empty table and an unknown code both give the
    // general text "Country".
    QCOMPARE(countryToolTip(QStringLiteral("de")), QStringLiteral("Country"));  // not loaded yet
    loadCountryList();
    // The 246 lines of the list and one extra key, "uk", which has the same name as "gb".
    QCOMPARE(countryTableSize(), 247);  // and "uk"
    QCOMPARE(countryToolTip(QStringLiteral("de")), QStringLiteral("Germany"));
    QCOMPARE(countryToolTip(QStringLiteral("uk")), countryToolTip(QStringLiteral("gb")));
    QCOMPARE(countryToolTip(QStringLiteral("gb")), QStringLiteral("United Kingdom"));
    QCOMPARE(countryToolTip(QStringLiteral("im")), QStringLiteral("Isle of Man"));
    // The names are stored in title case, made from the upper-case list, accented first letters
    // included.
    QCOMPARE(countryToolTip(QStringLiteral("ax")), QString::fromUtf8("Åland Islands"));
    QCOMPARE(countryToolTip(QStringLiteral("an")), QStringLiteral("Netherlands Antilles"));
    QCOMPARE(countryToolTip(QStringLiteral("xx")), QStringLiteral("Country"));
    // The lookup is case-sensitive with lower-case keys, though the list has its codes in upper
    // case. A caller has to lower the code first.
    QCOMPARE(countryToolTip(QStringLiteral("DE")), QStringLiteral("Country"));
}

void TestTextFormat::capitalizeName_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("title");
    QTest::newRow("small word") << "ISLE OF MAN" << "Isle of Man";
    // A hyphen starts a new word, and so does an opening parenthesis in the row below.
    QTest::newRow("hyphen") << "GUINEA-BISSAU" << "Guinea-Bissau";
    QTest::newRow("parenthesis") << "HOLY SEE (VATICAN CITY STATE)" << "Holy See (Vatican City State)";
    QTest::newRow("and") << "BOSNIA AND HERZEGOVINA" << "Bosnia and Herzegovina";
    QTest::newRow("german small words") << "FRANKFURT AM MAIN" << "Frankfurt am Main";
    // Only the upper-case forms are small words.
    QTest::newRow("mixed case small word") << "Frankfurt am Main" << "Frankfurt Am Main";
    QTest::newRow("falkland") << "FALKLAND ISLANDS (MALVINAS)" << "Falkland Islands (Malvinas)";
    QTest::newRow("parenthesis alone") << "(KEELING)" << "(Keeling)";
    // An apostrophe doesn't start a new word, so the letter after it becomes lower case.
    QTest::newRow("apostrophe") << QString::fromUtf8("CÔTE D'IVOIRE") << QString::fromUtf8("Côte D'ivoire");
    // A dot doesn't start a new word either: in a host name only the start and the part after the
    // hyphen get a capital.
    QTest::newRow("host name") << "my-host.example.org" << "My-Host.example.org";
    QTest::newRow("numeric address") << "127.0.0.1" << "127.0.0.1";
    // Blanks are kept one for one; splitting and joining must not merge them.
    QTest::newRow("double blank") << "A  B" << "A  B";
    QTest::newRow("accents") << QString::fromUtf8("RÉUNION") << QString::fromUtf8("Réunion");
    QTest::newRow("empty") << "" << "";
}

void TestTextFormat::capitalizeName() {
    QFETCH(QString, upper);
    QFETCH(QString, title);
    QCOMPARE(::capitalizeName(upper), title);
}

void TestTextFormat::firstWord() {
    QCOMPARE(::firstWord(QString()), QString());
    QCOMPARE(::firstWord(QStringLiteral("one two")), QStringLiteral("one"));
    QCOMPARE(::firstWord(QStringLiteral("single")), QStringLiteral("single"));
    // The text is not trimmed: what stands before the first blank is the result, here nothing.
    QCOMPARE(::firstWord(QStringLiteral(" lead")), QString());
}

void TestTextFormat::mimeRecordsAreQt48Streams() {
    // Big-endian records of a 64-bit id and two strings, each string a length in bytes and then
    // UTF-16. "A" is 00000002 0041. The second record has id -1 (all bits set), an empty name
    // (length 0) and a null uid (length ffffffff).
    const QByteArray fixture = QByteArray::fromHex("0000000000000005" "00000002" "0041" "00000004" "00750031"
                                                   "ffffffffffffffff" "00000000" "ffffffff");
    ClientMimeItem empty;
    empty.id = -1;
    // An empty string, not a null one: the stream writes the two differently. The uid is left null
    // to cover the other case.
    empty.name = QLatin1String("");
    const QList<ClientMimeItem> items{{5, QStringLiteral("A"), QStringLiteral("u1")}, empty};
    // Compared as hex so that a failure shows readable bytes.
    QCOMPARE(ClientMimeItem::encode(items).toHex(), fixture.toHex());

    QMimeData data;
    data.setData(QLatin1String(clientmime::kClientUidList), fixture);
    const QList<ClientMimeItem> read = decodeClientMimeData(&data);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0), items.at(0));
    QCOMPARE(read.at(1).id, qint64(-1));
    // A record without a uid keeps its place in the list, so the uids line up with the records.
    QCOMPARE(clientUidsFromMimeData(&data), (QStringList{QStringLiteral("u1"), QString()}));
}

void TestTextFormat::mimeFormats() {
    QVERIFY(!isClientMimeData(nullptr));
    QCOMPARE(clientMimeFormat(nullptr), QString());
    QVERIFY(decodeClientMimeData(nullptr).isEmpty());

    const QByteArray tree = ClientMimeItem::encode({{7, QStringLiteral("tree"), QStringLiteral("t")}});
    const QByteArray client = ClientMimeItem::encode({{8, QStringLiteral("client"), QStringLiteral("c")}});

    QMimeData treeOnly;
    treeOnly.setData(QLatin1String(clientmime::kTreeItem), tree);
    QVERIFY(!isClientMimeData(&treeOnly));
    // The format is named although isClientMimeData() refuses the data: a tree item alone may be
    // something other than a client, so its records are not decoded.
    QCOMPARE(clientMimeFormat(&treeOnly), QStringLiteral("vmx/treeitem"));
    QVERIFY(decodeClientMimeData(&treeOnly).isEmpty());

    QMimeData treeClients;
    treeClients.setData(QLatin1String(clientmime::kTreeItemClient), client);
    treeClients.setData(QLatin1String(clientmime::kTreeItem), tree);
    QVERIFY(isClientMimeData(&treeClients));
    // The uid comes from the tree item record, "t", not from the client one, "c". The client
    // format only marks the tree items as clients, and the records are read from the other.
    QCOMPARE(clientUidsFromMimeData(&treeClients), QStringList{QStringLiteral("t")});

    QMimeData contacts;
    contacts.setData(QLatin1String(clientmime::kContactItem), client);
    contacts.setData(QLatin1String(clientmime::kTreeItem), tree);
    // A contact item goes before a tree item when both are there, in the format's name and in the
    // records read.
    QCOMPARE(clientMimeFormat(&contacts), QStringLiteral("vmx/contactitem"));
    QCOMPARE(clientUidsFromMimeData(&contacts), QStringList{QStringLiteral("c")});

    QMimeData text;
    text.setText(QStringLiteral("x"));
    QVERIFY(!isClientMimeData(&text));
}

void TestTextFormat::mimeMalformedData() {
    QByteArray bytes = ClientMimeItem::encode({{1, QStringLiteral("a"), QStringLiteral("u")},
                                               {2, QStringLiteral("b"), QStringLiteral("v")}});
    QMimeData data;
    // Each record is 20 bytes: 8 for the id and 6 for each string. Without the last 3 of 40 bytes
    // the second uid is incomplete, so that record is dropped and the first one kept.
    data.setData(QLatin1String(clientmime::kClientUidList), bytes.left(bytes.size() - 3));
    QCOMPARE(clientUidsFromMimeData(&data), QStringList{QStringLiteral("u")});
    // A string length far beyond the data ends the reading, never a crash.
    data.setData(QLatin1String(clientmime::kClientUidList), QByteArray::fromHex("0000000000000001" "7ffffff0" "0041"));
    // The name claims 0x7ffffff0 bytes and only 2 follow. The record is incomplete, so nothing is
    // returned.
    QVERIFY(decodeClientMimeData(&data).isEmpty());
    // The format is present but has no bytes, which reads as no records.
    data.setData(QLatin1String(clientmime::kClientUidList), QByteArray());
    QVERIFY(decodeClientMimeData(&data).isEmpty());
}

QTEST_MAIN(TestTextFormat)
#include "tst_textformat.moc"
