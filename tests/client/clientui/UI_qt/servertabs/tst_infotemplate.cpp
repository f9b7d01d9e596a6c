// The template language of the info pages: lines and values in, exact HTML
// out.
#include <QBuffer>
#include <QtTest>

#include "infotemplate.h"

using Values = InfoTemplate::Values;

// The cases enter the template code at three levels: whole line lists, an open device, and a
// single line with hooks. A key between double percent signs is replaced by its value; a question
// mark before the key also lets an empty, zero or unknown value hide the line. Each case uses its
// own value table, because expansion may write definitions into it.
class TstInfoTemplate : public QObject {
    Q_OBJECT

private slots:
    void expansion_data();
    void expansion();
    void definitionsOnlyWhereAllowed();
    void readsUtf8FromFile();
    void insertedValueIsNeverScannedAgain();
    void hookSeesRawKeysAndTable();
};

void TstInfoTemplate::expansion_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("html");

    const Values server{{"SERVER_NAME", "Home"}, {"SERVER_PORT", "9988"}, {"SERVER_UPTIME", "1d 02:03:04"},
                        {"ZERO", "0"}, {"EMPTY", ""}, {"SPACE", " "}};
    // Of the four marks in the middle, the first two close one placeholder and the last two open
    // the next.
    QTest::newRow("back to back") << QStringList{"%%SERVER_NAME%%%%SERVER_PORT%%"} << server << "Home9988";
    QTest::newRow("unknown key stays") << QStringList{"a %%NOPE%% b %%SERVER_NAME%%"} << server
                                       << "a %%NOPE%% b Home";
    QTest::newRow("same key twice") << QStringList{"%%SERVER_NAME%%-%%SERVER_NAME%%"} << server << "Home-Home";
    QTest::newRow("lone marks") << QStringList{"100%% sure"} << server << "100%% sure";
    QTest::newRow("trimmed and joined")
        << QStringList{"<tr>", "   <td>%%SERVER_UPTIME%%</td>   ", "</tr>"} << server
        << "<tr><td>1d 02:03:04</td></tr>";
    QTest::newRow("? with value shows") << QStringList{"<b>%%?SERVER_PORT%%</b>"} << server << "<b>9988</b>";
    // "0" counts as no value here, whereas the single space three rows down counts as one.
    QTest::newRow("? with 0 hides") << QStringList{"x%%?ZERO%%", "y"} << server << "y";
    QTest::newRow("? with empty hides") << QStringList{"x%%?EMPTY%%", "y"} << server << "y";
    QTest::newRow("? unknown hides") << QStringList{"x%%?NOPE%%", "y"} << server << "y";
    QTest::newRow("? single space shows") << QStringList{"x%%?SPACE%%"} << server << "x ";
    // Hiding is settled at the end of the line: ZERO hides it, SERVER_NAME shows it again, and the
    // "0" inserted earlier then appears too.
    QTest::newRow("later value clears hide") << QStringList{"%%?ZERO%% %%SERVER_NAME%%"} << server << "0 Home";
    QTest::newRow("later ? empty hides again") << QStringList{"%%SERVER_NAME%%%%?EMPTY%%"} << server << "";
    // The repeated EMPTY does not hide the line again, unlike the row above, where its first use
    // comes last.
    QTest::newRow("? key again after a shown key") << QStringList{"%%?EMPTY%%[%%SERVER_NAME%%]%%?EMPTY%%"} << server
                                                  << "[Home]";
    QTest::newRow("? key again, nothing shown between") << QStringList{"%%?ZERO%%-%%?ZERO%%", "y"} << server << "y";
    // A plain key clears the hiding only if its own value counts as one, and "0" does not.
    QTest::newRow("later zero keeps hidden") << QStringList{"%%?EMPTY%%%%ZERO%%"} << server << "";
    QTest::newRow("hash and empty lines") << QStringList{"# note %%SERVER_NAME%%", "", "  ", "a"} << server << "a";
    // The lines that open and close the block are dropped whole, including "start" and "end".
    QTest::newRow("comment block") << QStringList{"a", "<!-- start", "%%SERVER_NAME%%", "end -->", "b"} << server
                                   << "ab";
    QTest::newRow("one-line comment") << QStringList{"<!-- x -->", "a"} << server << "a";
    // A line with a closing mark is dropped even when no comment was open.
    QTest::newRow("stray end outside comment") << QStringList{"text -->", "a"} << server << "a";
    QTest::newRow("all comments") << QStringList{"<!--", "%%SERVER_NAME%%", "-->", "# x"} << server << "";
    QTest::newRow("value with line break") << QStringList{"%%V%%"} << Values{{"V", "a\nb"}} << "a\nb";
}

void TstInfoTemplate::expansion() {
    QFETCH(QStringList, lines);
    QFETCH(Values, values);
    QFETCH(QString, html);
    QCOMPARE(InfoTemplate::expandLines(lines, values, true), html);
}

void TstInfoTemplate::definitionsOnlyWhereAllowed() {
    // Inside a comment, a line that starts with a key defines it as the rest of that line: "400"
    // for the width. The name "Lobby" is replaced by "Mine !", as the unknown X in a definition
    // becomes nothing instead of staying visible.
    const QStringList lines{"<!--", "%%IMAGES_MAX_WIDTH%%400", "%%CHANNEL_NAME%%Mine %%X%%!", "-->",
                            "%%CHANNEL_NAME%%|%%IMAGES_MAX_WIDTH%%"};
    Values channel{{"CHANNEL_NAME", "Lobby"}};
    QCOMPARE(InfoTemplate::expandLines(lines, channel, true), QStringLiteral("Mine !|400"));
    // The table is changed in place, so the caller can read a template's settings after the
    // expansion.
    QCOMPARE(channel.value("IMAGES_MAX_WIDTH"), QStringLiteral("400"));

    // The server template's comment lines define nothing.
    Values server{{"CHANNEL_NAME", "Lobby"}};
    QCOMPARE(InfoTemplate::expandLines(lines, server, false), QStringLiteral("Lobby|%%IMAGES_MAX_WIDTH%%"));
}

void TstInfoTemplate::readsUtf8FromFile() {
    QByteArray bytes = QString::fromUtf8("» %%N%% «\r\n# x\r\n<i>%%N%%</i>\n").toUtf8();
    // Text mode turns the "\r\n" endings into "\n" on reading. The caller opens the device before
    // expand() gets it.
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    Values v{{"N", QString::fromUtf8("Jürgen")}};
    QCOMPARE(InfoTemplate::expand(file, v, true), QString::fromUtf8("» Jürgen «<i>Jürgen</i>"));
}

void TstInfoTemplate::insertedValueIsNeverScannedAgain() {
    // A nickname chosen to look like a placeholder, or holding the marks.
    Values v{{"CLIENT_NAME", "%%CLIENT_NAME%%"}, {"A", "%%"}, {"B", "x%%"}, {"C", "%%?HIDE%%"}, {"HIDE", ""}};
    QCOMPARE(InfoTemplate::expandLines({"[%%CLIENT_NAME%%]"}, v, true), QStringLiteral("[%%CLIENT_NAME%%]"));
    // A yields "%%", and with the remaining "B%%" the result looks like a placeholder for B. It
    // stays as it is, because scanning continues behind the inserted text.
    QCOMPARE(InfoTemplate::expandLines({"%%A%%B%%"}, v, true), QStringLiteral("%%B%%"));
    QCOMPARE(InfoTemplate::expandLines({"%%B%%%%A%%"}, v, true), QStringLiteral("x%%%%"));
    // HIDE is empty, yet the inserted "%%?HIDE%%" neither disappears nor hides the line.
    QCOMPARE(InfoTemplate::expandLines({"%%C%%"}, v, true), QStringLiteral("%%?HIDE%%"));
}

void TstInfoTemplate::hookSeesRawKeysAndTable() {
    QStringList raw;
    InfoTemplate::LineRules rules;
    // Runs before the lookup and may change the table: blanking "!LAST" here turns its ", " into
    // nothing for this line. It sees the key as written, question mark included.
    rules.beforePlaceholder = [&](const QString& key, Values& t) {
        raw << key;
        if (key == "!LAST") t.insert("!LAST", QString());
    };
    // Redirects the lookup, so G finds "Admins" under G_1 and not the "Guests" stored under G.
    rules.lookupKey = [](const QString& key) { return key == "!LAST" ? key : key + "_1"; };
    rules.insert = [](const QString& key, const QString& value, const Values&) {
        // The key tested here is the redirected one, hence the "_1" at its end.
        return key.endsWith("_ICON_1") ? "<img src=\"" + value + "\">" : value;
    };
    Values v{{"G_1", "Admins"}, {"G_ICON_1", "/i.png"}, {"!LAST", ", "}, {"G", "Guests"}};
    // Starts as true, so the check below shows that expandLine() itself reports the line as
    // visible.
    bool hidden = true;
    QCOMPARE(InfoTemplate::expandLine("%%?G%%%%G_ICON%%%%!LAST%%", v, rules, &hidden),
             QStringLiteral("Admins<img src=\"/i.png\">"));
    QVERIFY(!hidden);
    QCOMPARE(raw, (QStringList{"?G", "G_ICON", "!LAST"}));
}

// These cases handle text alone, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstInfoTemplate)
#include "tst_infotemplate.moc"
