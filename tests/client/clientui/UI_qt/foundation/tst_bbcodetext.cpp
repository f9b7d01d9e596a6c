// BBCode, HTML and plain text conversions, including the way back from the
// HTML a real QTextDocument writes.
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "foundation/bbcodetext.h"
#include "foundation/markuppieces.h"
#include "htmltags.h"

// Checks the free functions that turn BBCode into HTML and HTML back into BBCode, and those that
// escape, link, strip or filter text. Many tests are tables: a slot ending in _data lists inputs
// and results, and the slot without that ending runs once for each row. Where comparing strings
// would prove too little, the generated HTML is read back by a parser: QTextDocument for the text
// and links it yields, QXmlStreamReader for correct nesting, and htmltags::read for depth and
// attributes. The last test runs the whole chain of escaping, conversion, document and way back.
class TestBBCodeText : public QObject {
    Q_OBJECT
private slots:
    void escaping_data();
    void escaping();
    void unescapeKeepsDoubleEscapes();
    void newlinesToBr_data();
    void newlinesToBr();
    void smallHelpers();
    void escapeCharacter_data();
    void escapeCharacter();
    void bbcodeToHtml_data();
    void bbcodeToHtml();
    void quoteInTagValue_data();
    void quoteInTagValue();
    void quoteInTagValueStaysInAttribute_data();
    void quoteInTagValueStaysInAttribute();
    void nestedTagsParseAsXml_data();
    void nestedTagsParseAsXml();
    void nestingBeyondTheBound_data();
    void nestingBeyondTheBound();
    void everyShortTagSequenceKeepsAttributesClean();
    void autoLinkUrls_data();
    void autoLinkUrls();
    void stripBBCode_data();
    void stripBBCode();
    void filterBBCodeTags_data();
    void filterBBCodeTags();
    void filterKeepsNothingLocalForExistingFiles();
    void filterMarksBareTargets();
    void spanToBBCode_data();
    void spanToBBCode();
    void htmlToBBCodeBlocks();
    void roundTripThroughTextDocument_data();
    void roundTripThroughTextDocument();
};

void TestBBCodeText::escaping_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("blanks");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("specials") << "a & <b>" << false << "a &amp; &lt;b&gt;";
    QTest::newRow("quote") << "say \"hi\"" << false << "say &quot;hi&quot;";
    QTest::newRow("blanks as nbsp") << "a b" << true << "a&nbsp;b";
    QTest::newRow("entity text escaped again") << "&lt;" << false << "&amp;lt;";
}

// Runs each row in both directions with the same blanks flag, so the two functions must stay exact
// inverses for these texts.
void TestBBCodeText::escaping() {
    QFETCH(QString, plain);
    QFETCH(bool, blanks);
    QFETCH(QString, escaped);
    QCOMPARE(escapeHtml(plain, blanks), escaped);
    QCOMPARE(unescapeHtml(escaped, blanks), plain);
}

// The ampersand entity has to be resolved last. If "&amp;lt;" became "&lt;" first, a later step
// would turn it into "<" and text that was escaped twice would lose both levels. Non-breaking
// blanks, as entity or as character, become plain blanks only when the flag asks for it.
void TestBBCodeText::unescapeKeepsDoubleEscapes() {
    QCOMPARE(unescapeHtml(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    QCOMPARE(unescapeHtml(QStringLiteral("a&nbsp;b")), QStringLiteral("a&nbsp;b"));
    QCOMPARE(unescapeHtml(QStringLiteral("a&nbsp;b") + QChar(0xA0) + "c", true), QStringLiteral("a b c"));
}

void TestBBCodeText::newlinesToBr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("trailing blanks and line feed cut") << "a\nb  \n" << "a<br>b";
    // Trailing white space is cut, but a text of nothing except blanks comes back as one blank and
    // not as an empty string.
    QTest::newRow("only blanks keep one") << "  " << " ";
    QTest::newRow("leading blanks stay") << "  a\n\nb" << "  a<br><br>b";
}

void TestBBCodeText::newlinesToBr() {
    QFETCH(QString, text);
    QFETCH(QString, html);
    // The leading :: is needed here and in other slots: inside the class, the plain name finds the
    // slot itself, which takes no arguments.
    QCOMPARE(::newlinesToBr(text), html);
}

// removeTrailingBr takes off one break per call and knows just the "<br />" spelling, so two
// breaks leave one and "<br>" stays. extractHtmlTitle keeps line feeds inside the title and falls
// back to a fixed text when there is no title element.
void TestBBCodeText::smallHelpers() {
    QString text = QStringLiteral("a<br /><br />");
    removeTrailingBr(text);
    QCOMPARE(text, QStringLiteral("a<br />"));
    text = QStringLiteral("a<br>");
    removeTrailingBr(text);
    QCOMPARE(text, QStringLiteral("a<br>"));

    QCOMPARE(nbspToSpace(QStringLiteral("a") + QChar(0xA0) + "b"), QStringLiteral("a b"));

    QCOMPARE(extractHtmlTitle(QStringLiteral("<html><title>Hello\nthere</title></html>")),
             QStringLiteral("Hello\nthere"));
    QCOMPARE(extractHtmlTitle(QStringLiteral("<b>no title</b>")), QStringLiteral("Host message"));
}

// A character that already has a backslash before it is left alone, so escaping twice does no
// harm. In "//" the second slash follows a slash and not a backslash, so both are escaped.
void TestBBCodeText::escapeCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a/b/c" << "a\\/b\\/c";
    QTest::newRow("first character") << "/a" << "\\/a";
    QTest::newRow("already escaped") << "a\\/b" << "a\\/b";
    QTest::newRow("run of them") << "//" << "\\/\\/";
    QTest::newRow("none") << "abc" << "abc";
}

void TestBBCodeText::escapeCharacter() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ::escapeCharacter(text, QLatin1Char('/'));
    QCOMPARE(text, expected);
}

void TestBBCodeText::bbcodeToHtml_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("html");
    QTest::newRow("escaped brackets are text") << "\\[b\\]x" << false << "[b]x";
    QTest::newRow("escaped closing tag is text") << "\\[/b\\]" << false << "[/b]";
    // The backslash before the closing tag belongs to the path. It must not turn the tag into text
    // as in the row above, or a link to a directory would never end; the target keeps its final
    // backslash.
    QTest::newRow("windows path ends a link") << "[URL]C:\\dir\\[/URL]" << false
                                              << "<a href=\"C:\\dir\\\">C:\\dir\\</a>";
    QTest::newRow("nested tags") << "[B][I]x[/I][/B]" << false << "<b><i>x</i></b>";
    QTest::newRow("unknown and unclosed tags stay") << "[S]x[/S] [B]y" << false << "[S]x[/S] [B]y";
    // Relative sizes count from medium: +1 is large, +2 x-large, +3 xx-large, -1 small and -2
    // x-small. A number outside -2 to +3 falls back to medium.
    QTest::newRow("size +3") << "[SIZE=+3]x[/SIZE]" << true << "<span style=\" font-size:xx-large;\">x</span>";
    QTest::newRow("size -3 never xx-small") << "[SIZE=-3]x[/SIZE]" << true
                                            << "<span style=\" font-size:medium;\">x</span>";
    QTest::newRow("size +4 out of range") << "[SIZE=+4]x[/SIZE]" << true
                                          << "<span style=\" font-size:medium;\">x</span>";
    // The largest number a description may carry: adding the offset of
    // "medium" to it must not run past the integer range.
    QTest::newRow("size +2147483647 out of range") << "[SIZE=+2147483647]x[/SIZE]" << true
                                                   << "<span style=\" font-size:medium;\">x</span>";
    // Without a sign the number is a size in points, so 12 becomes 12pt and the table of keywords
    // is not used.
    QTest::newRow("absolute size stays") << "[SIZE=12]x[/SIZE]" << true << "<span style=\" font-size:12pt;\">x</span>";
    QTest::newRow("two relative sizes") << "[SIZE=+1]a[/SIZE] [SIZE=-1]b[/SIZE]" << true
                                        << "<span style=\" font-size:large;\">a</span> "
                                           "<span style=\" font-size:small;\">b</span>";
    QTest::newRow("size without extended stays") << "[SIZE=+1]a[/SIZE]" << false << "[SIZE=+1]a[/SIZE]";
    // A client link in the text keeps the channel link beside it from getting a class, although
    // the same kind of link is decorated when it stands alone, as the channel row below shows.
    QTest::newRow("only client links decorated")
        << "[URL=client://1/u~a]A[/URL] [URL=channelid://5]C[/URL]" << false
        << "<a class=\"TextMessage_UserLink\" href=\"client://1/u~a\">A</a> <a href=\"channelid://5\">C</a>";
    QTest::newRow("server link") << "[URL=channelid://0]S[/URL]" << false
                                 << "<a class=\"TextMessage_ServerLink\" href=\"channelid://0\">S</a>";
    QTest::newRow("channel link") << "[URL=channelid://7]C[/URL]" << false
                                  << "<a class=\"TextMessage_ChannelLink\" href=\"channelid://7\">C</a>";
    QTest::newRow("offline link") << "[URL=offline://3]O[/URL]" << false
                                  << "<a class=\"TextMessage_OfflineLink\" href=\"offline://3\">O</a>";
    QTest::newRow("image any case") << "[img]http://h/a.png[/img]" << false << "<img src=\"http://h/a.png\">";
    QTest::newRow("multi-line bold") << "[B]a\nb[/B]" << false << "<b>a\nb</b>";
    QTest::newRow("multi-line image") << "[IMG]a\nb[/IMG]" << false << "<img src=\"a\nb\">";
    QTest::newRow("multi-line size") << "[SIZE=+1]a\nb[/SIZE]" << true << "<span style=\" font-size:large;\">a\nb</span>";
    // A list item is written as an opening li without a closing one, which HTML allows;
    // nestedTagsParseAsXml has to allow for that.
    QTest::newRow("centre and list") << "[CENTER]c[/CENTER][LIST][*]x[/LIST]" << true
                                     << "<div align=\"center\">c</div><ul><li>x</ul>";
    QTest::newRow("empty") << "" << false << "";
}

void TestBBCodeText::bbcodeToHtml() {
    QFETCH(QString, bbcode);
    QFETCH(bool, extended);
    QFETCH(QString, html);
    QCOMPARE(::bbcodeToHtml(bbcode, extended), html);
}

// Quotation marks in the values the converter writes as attributes become
// entities; quotes anywhere else (the text, a caller's own HTML) stay.
void TestBBCodeText::quoteInTagValue_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("html");
    // Left as it is, the quote after "a" would end the href and make onclick an attribute of its
    // own. As an entity it stays part of the target.
    QTest::newRow("url value") << "[URL=http://h/a\" onclick=\"x]t[/URL]" << false
                               << "<a href=\"http://h/a&quot; onclick=&quot;x\">t</a>";
    QTest::newRow("url value lower case") << "[url=a\"b]t[/url]" << false << "<a href=\"a&quot;b\">t</a>";
    // A link without a value uses its content as target and as text, and the entity appears in
    // both places.
    QTest::newRow("url target written twice") << "[URL]http://h/\"x[/URL]" << false
                                              << "<a href=\"http://h/&quot;x\">http://h/&quot;x</a>";
    QTest::newRow("image target") << "[IMG]a\" onerror=\"b[/IMG]" << false << "<img src=\"a&quot; onerror=&quot;b\">";
    QTest::newRow("image target lower case") << "[img]a\"b[/img]" << false << "<img src=\"a&quot;b\">";
    QTest::newRow("colour value") << "[COLOR=red\" x=\"y]c[/COLOR]" << false
                                  << "<font color=\"red&quot; x=&quot;y\">c</font>";
    QTest::newRow("size value") << "[SIZE=12\"]s[/SIZE]" << true << "<span style=\" font-size:12&quot;pt;\">s</span>";
    QTest::newRow("link text keeps its quote") << "[URL=x]say \"hi\"[/URL]" << false << "<a href=\"x\">say \"hi\"</a>";
    QTest::newRow("plain text keeps its quotes") << "say \"hi\" [B]\"b\"[/B]" << false << "say \"hi\" <b>\"b\"</b>";
    // The class is added to links the caller wrote as HTML too, so decoration works on the
    // finished HTML and not on the BBCode tags.
    QTest::newRow("caller's html keeps its quotes")
        << "<a href=\"channelid://5\">C</a> [URL=u\"]x[/URL]" << false
        << "<a class=\"TextMessage_ChannelLink\" href=\"channelid://5\">C</a> <a href=\"u&quot;\">x</a>";
    // The ampersand of an entity is not escaped again. Callers such as the chat escape the text
    // before converting, and a second round would change the target.
    QTest::newRow("entity not escaped again") << "[URL=a&quot;b]t[/URL]" << false << "<a href=\"a&quot;b\">t</a>";
    // A tag that is not converted writes no attribute, so its quote needs no entity and the input
    // comes back unchanged.
    QTest::newRow("unclosed tag untouched") << "[URL]a\"b" << false << "[URL]a\"b";
    QTest::newRow("unfinished value untouched") << "[URL=a\"b" << false << "[URL=a\"b";
    QTest::newRow("nested values") << "[URL=a\"][URL=b\"]x[/URL][/URL]" << false
                                   << "<a href=\"a&quot;\"><a href=\"b&quot;\">x</a></a>";
}

void TestBBCodeText::quoteInTagValue() {
    QFETCH(QString, bbcode);
    QFETCH(bool, extended);
    QFETCH(QString, html);
    QCOMPARE(::bbcodeToHtml(bbcode, extended), html);
}

// What the rich-text engine reads back: the whole target is the one href,
// quote included, and no attribute came out of it.
void TestBBCodeText::quoteInTagValueStaysInAttribute_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("text");
    QTest::newRow("valued") << "[URL=http://h/a\" class=\"x]t[/URL]" << "http://h/a\" class=\"x" << "t";
    QTest::newRow("target") << "[URL]http://h/\"x[/URL]" << "http://h/\"x" << "http://h/\"x";
    QTest::newRow("client link with a quote in the name")
        << "[URL=client://5/u~na\"me]na\"me[/URL]" << "client://5/u~na\"me" << "na\"me";
}

// Reads the links back from the document's character formats. The list must hold exactly one
// target with its quote intact; a target cut at the quote would show up here, and spilled markup
// in the plain text.
void TestBBCodeText::quoteInTagValueStaysInAttribute() {
    QFETCH(QString, bbcode);
    QFETCH(QString, href);
    QFETCH(QString, text);
    QTextDocument document;
    document.setHtml(::bbcodeToHtml(bbcode, false));
    QCOMPARE(document.toPlainText(), text);
    const QTextBlock block = document.firstBlock();
    QStringList hrefs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isAnchor()) hrefs << format.anchorHref();
    }
    QCOMPARE(hrefs, QStringList{href});
}

// Links, colours and images nested in or overlapping each other: the
// converter repeats its pass, and what one pass makes must never end up in
// an attribute the next one writes. Every output is well-formed XML (images
// closed for the parser) and carries exactly the attributes listed.
void TestBBCodeText::nestedTagsParseAsXml_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QStringList>("attributes");  // "element attribute=value" in order
    // An opening tag ends at the nearest closing tag, so the target is the inner opening tag plus
    // its text. The inner tag stays raw text in the href and is not converted by a later pass.
    QTest::newRow("link in a link target")
        << "[URL][URL]x onmouseover=y[/URL][/URL]" << false
        << QStringList{"a href=[URL]x onmouseover=y"};
    QTest::newRow("valued link in a link target")
        << "[URL][URL=x onmouseover=y]t[/URL][/URL]" << false << QStringList{"a href=[URL=x onmouseover=y]t"};
    // A value ends at the first "]". From "[URL=[URL=x]" the outer tag therefore gets "[URL=x" as
    // its target, and the rest is content.
    QTest::newRow("link in a link value") << "[URL=[URL=x]y[/URL]]z[/URL]" << false << QStringList{"a href=[URL=x"};
    // In the text of a valued link a bare link is not converted, while a valued one is, as the
    // next row shows.
    QTest::newRow("link in a valued link's text")
        << "[URL=a]b[URL]c onclick=d[/URL][/URL]" << false << QStringList{"a href=a"};
    QTest::newRow("valued link in a valued link's text stays a link")
        << "[URL=a]b[URL=c]d[/URL]e[/URL]" << false << QStringList{"a href=a", "a href=c"};
    QTest::newRow("three deep") << "[URL][URL][URL]x[/URL][/URL][/URL]" << false << QStringList{"a href=[URL][URL]x"};
    QTest::newRow("bold in a link target") << "[URL][B]x[/B][/URL]" << false << QStringList{"a href=[B]x[/B]"};
    QTest::newRow("bold overlapping a link")
        << "[B][URL]x[/B][/URL]" << false << QStringList{"a href=x[/B]"};
    QTest::newRow("colour in a link target")
        << "[URL][COLOR=red]x[/COLOR][/URL]" << false << QStringList{"a href=[COLOR=red]x[/COLOR]"};
    QTest::newRow("colour overlapping a link")
        << "[COLOR=red][URL]x[/COLOR]y[/URL]" << false << QStringList{"a href=x[/COLOR]y"};
    QTest::newRow("link in a colour value")
        << "[COLOR=[URL=x]y[/URL]]t[/COLOR][/URL]" << false << QStringList{"font color=[URL=x"};
    QTest::newRow("link in a colour")
        << "[COLOR=red][URL]x[/URL][/COLOR]" << false << QStringList{"font color=red", "a href=x"};
    QTest::newRow("image in a link target") << "[URL][IMG]x[/IMG][/URL]" << false << QStringList{"a href=[IMG]x[/IMG]"};
    // Compare the row above: content of a bare link is its target, so an image there stays raw
    // text, but content of a valued link is converted, so here it becomes an image.
    QTest::newRow("image in a link's text")
        << "[URL=a][IMG]x[/IMG][/URL]" << false << QStringList{"a href=a", "img src=x"};
    QTest::newRow("link in an image target")
        << "[IMG][URL]x onerror=y[/URL][/IMG]" << false << QStringList{"img src=[URL]x onerror=y[/URL]"};
    QTest::newRow("bold overlapping an image") << "[B][IMG]x[/B][/IMG]" << false << QStringList{"img src=x[/B]"};
    QTest::newRow("image overlapping a link")
        << "[IMG]a[URL]b[/IMG]c[/URL]" << false << QStringList{"img src=a[URL]b"};
    QTest::newRow("image in a colour value")
        << "[COLOR=a]x[COLOR=[IMG]z[B]w[/B][/IMG]][/COLOR]" << false << QStringList{"font color=a"};
    QTest::newRow("markup characters in values")
        << "[URL=a<b>c]t[/URL] [URL]d<e>[/URL] [COLOR=r<g>]c[/COLOR] [IMG]i<j>[/IMG]" << false
        << QStringList{"a href=a<b>c", "a href=d<e>", "font color=r<g>", "img src=i<j>"};
    // The backslash is dropped in the target as it is in text, and the bracket it protected does
    // not start a tag.
    QTest::newRow("escaped bracket in a link target")
        << "[URL]a\\[URL]b[/URL]" << false << QStringList{"a href=a[URL]b"};
    QTest::newRow("escaped closing tag in a link target")
        << "[B][URL]x\\[/B][/URL]" << false << QStringList{"a href=x[/B]"};
    QTest::newRow("extended: centre and size in a link target")
        << "[URL][CENTER]x[/CENTER][SIZE=2]y[/SIZE][/URL]" << true
        << QStringList{"a href=[CENTER]x[/CENTER][SIZE=2]y[/SIZE]"};
    // The value again stops at the first "]", giving "[URL=x", to which the size rule adds "pt;".
    // The result is useless as a size but stays inside the style attribute.
    QTest::newRow("extended: link in a size value")
        << "[SIZE=[URL=x]y[/URL]]t[/SIZE][/URL]" << true << QStringList{"span style= font-size:[URL=xpt;"};
    QTest::newRow("extended: list item in a link target")
        << "[LIST][URL]a[*]b[/URL][/LIST]" << true << QStringList{"a href=a[*]b"};
}

// Mis-nested elements or an unescaped "<" in a value make the XML reader fail, so a clean run
// proves the structure, and the collected list proves that no attribute was added or lost.
void TestBBCodeText::nestedTagsParseAsXml() {
    QFETCH(QString, bbcode);
    QFETCH(bool, extended);
    QFETCH(QStringList, attributes);
    const QString html = ::bbcodeToHtml(bbcode, extended);
    // Images and list items are void in HTML; the XML parser wants them closed.
    QString xml = html;
    // The pattern stops at the first ">", so it relies on the converter writing that character as
    // an entity inside the image target.
    xml.replace(QRegularExpression(QStringLiteral("(<img\\b[^>]*)>")), QStringLiteral("\\1/>"));
    xml.replace(QStringLiteral("<li>"), QStringLiteral("<li/>"));
    // An XML document needs exactly one root element, while the converter may return several
    // elements or bare text.
    QXmlStreamReader reader(QStringLiteral("<root>") + xml + QStringLiteral("</root>"));
    QStringList seen;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() == QLatin1String("root")) continue;
        for (const QXmlStreamAttribute& a : reader.attributes()) {
            // The reader has already resolved entities, so a "<" in a value is fine when the input
            // had one. Otherwise it can only come from markup the converter made.
            QVERIFY2(!a.value().contains(QLatin1Char('<')) || bbcode.contains(QLatin1Char('<')), qPrintable(html));
            seen << reader.name().toString() + QLatin1Char(' ') + a.name().toString() + QLatin1Char('=') +
                        a.value().toString();
        }
    }
    // The loop also ends on an error, because atEnd() is true then too. Without this check a
    // broken document would pass as a short one.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + QStringLiteral(": ") + html));
    QCOMPARE(seen, attributes);
}

// A text nested deeper than the bound (a server's poke, reason or
// description) keeps every word; elements beyond the bound lose their tags,
// what is after them is whole again, and within the bound nothing changes.
void TestBBCodeText::nestingBeyondTheBound_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("depth");
    const int bound = markup::kMaxRenderedNesting;
    // Two plain tags and one with a value are each tried at the bound, one past it and far past
    // it.
    for (const char* tag : {"b", "u", "color=red"}) {
        QTest::addRow("%s at the bound", tag) << QString::fromLatin1(tag) << bound;
        QTest::addRow("%s one deeper", tag) << QString::fromLatin1(tag) << bound + 1;
        QTest::addRow("%s ten thousand deep", tag) << QString::fromLatin1(tag) << 10000;
    }
}

void TestBBCodeText::nestingBeyondTheBound() {
    QFETCH(QString, tag);
    QFETCH(int, depth);
    // The closing tag carries the name alone: "color=red" is closed by "[/color]".
    const QString name = tag.section(QLatin1Char('='), 0, 0);
    const QString bbcode = (QLatin1Char('[') + tag + QLatin1Char(']')).repeated(depth) + QStringLiteral("inner") +
                           (QStringLiteral("[/") + name + QLatin1Char(']')).repeated(depth) +
                           QStringLiteral(" [i]after[/i]");
    const QString html = ::bbcodeToHtml(bbcode, false);
    // Walks the tags in order, adding one for an opening and taking one away for a closing tag,
    // and remembers the highest level. With depth equal to the bound plus one, or to 10000, that
    // level must be the bound itself.
    int open = 0;
    int deepest = 0;
    for (const htmltags::Tag& t : htmltags::read(html)) {
        if (t.name == QLatin1String("i")) continue;
        open += t.closing ? -1 : 1;
        deepest = qMax(deepest, open);
    }
    // Zero means that dropping elements past the bound dropped their opening and closing tags in
    // pairs.
    QCOMPARE(open, 0);
    QCOMPARE(deepest, qMin(depth, markup::kMaxRenderedNesting));
    // The tag after the deep nest must still be converted. The message shows just the end of the
    // HTML, which can be very long.
    QVERIFY2(html.endsWith(QStringLiteral(" <i>after</i>")), qPrintable(html.right(200)));
    QTextDocument document;
    document.setHtml(html);
    // The dropped tags must vanish and not turn into visible text, so the document holds the words
    // and nothing else.
    QCOMPARE(document.toPlainText(), QStringLiteral("inner after"));
    if (depth <= markup::kMaxRenderedNesting) {
        // Within the bound the converter's markup is what it always was.
        const QString one = ::bbcodeToHtml(QLatin1Char('[') + tag + QStringLiteral("]x[/") + name + QLatin1Char(']'));
        // Converts one element around "x" and splits the result there to get its opening and
        // closing markup. This works only while the opening markup has no "x" in it, so mind that
        // when adding a tag to the table.
        const QString opening = one.left(one.indexOf(QLatin1Char('x')));
        const QString closing = one.mid(one.indexOf(QLatin1Char('x')) + 1);
        QCOMPARE(html, opening.repeated(depth) + QStringLiteral("inner") + closing.repeated(depth) +
                           QStringLiteral(" <i>after</i>"));
    }
}

namespace {
// Every "<" opens one of the converter's elements with only its own
// attribute, and no value holds markup. Empty when so, else what is wrong.
QString attributeFault(const QString& bbcode) {
    // Maps each permitted element to its one permitted attribute; an empty string means that it
    // may have none. It is static because the exhaustive test below comes through here more than a
    // hundred thousand times.
    static const QHash<QString, QString> attributeOf{
        {"a", "href"}, {"font", "color"}, {"img", "src"}, {"b", QString()}, {"i", QString()}};
    const QString html = ::bbcodeToHtml(bbcode, false);
    for (const htmltags::Tag& tag : htmltags::read(html)) {
        // Fails on an element the converter should not write for these inputs and on a closing tag
        // with attributes. The returned text shows input and output, since the input is generated
        // and has no row name.
        if (!attributeOf.contains(tag.name) || (tag.closing && !tag.attributes.isEmpty())) return bbcode + " -> " + html;
        if (tag.closing) continue;
        const QString expected = attributeOf.value(tag.name);
        // The number is checked first, so the loop after it only has to look at the name and
        // value. The tested inputs contain no angle brackets, so one in a value must come from the
        // converter.
        if (tag.attributes.size() != (expected.isEmpty() ? 0 : 1)) return bbcode + " -> " + html;
        for (const auto& [name, value] : tag.attributes)
            if (name != expected || value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('>')))
                return bbcode + " -> " + html;
    }
    return QString();
}
}  // namespace

// Every sequence of up to five of these tags (with a letter between some),
// and longer ones where a link nested in a link's text hands its closing
// tag on: whatever the converter makes of them (mis-nested elements
// included), the attributes stay clean.
void TestBBCodeText::everyShortTagSequenceKeepsAttributesClean() {
    // Ten tokens, so that a sequence of n tokens is a number of n decimal digits, and counting
    // through the numbers visits each sequence once.
    const QStringList tokens{"[URL]", "[URL=u]", "[/URL]", "[IMG]", "[/IMG]", "[COLOR=c]", "[/COLOR]", "[B]", "[/B]", "x"};
    int checked = 0;
    for (int length = 1; length <= 5; ++length) {
        // One digit per position, each an index into the tokens, starting with all zeros, which is
        // the first token repeated.
        QList<int> digits(length, 0);
        for (;;) {
            QString bbcode;
            for (int d : digits) bbcode += tokens.at(d);
            const QString fault = attributeFault(bbcode);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            ++checked;
            // Adds one to the last digit and carries to the left: 0,9 becomes 1,0, while 9,9
            // resets both digits and leaves k at -1, which ends this length.
            int k = length - 1;
            while (k >= 0 && ++digits[k] == tokens.size()) digits[k--] = 0;
            if (k < 0) break;
        }
    }
    // 10 + 100 + 1000 + 10000 + 100000 = 111110. The sum guards the counting itself: a wrong carry
    // or a loop that ended early would otherwise pass unnoticed. It has to change along with the
    // tokens or the greatest length.
    QCOMPARE(checked, 111110);
    // Chosen by hand, since going through all sequences of six tokens would add another million
    // conversions.
    for (const char* longer : {"[URL=a][URL=b]x[/URL][B][URL]y[/URL][/B][/URL]",
                               "[URL=a][URL=b][URL=c]x[/URL][I][URL]y[/URL][/I][/URL][/URL]",
                               "[URL=a]1[URL=b]2[/URL]3[B][IMG]i[/IMG][URL]4[/URL][/B][/URL]",
                               "[COLOR=c][URL=a]x[/COLOR][URL]y[/URL][/URL][/COLOR]"}) {
        const QString fault = attributeFault(QString::fromLatin1(longer));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

// The result is BBCode and not HTML, so linking has to come before bbcodeToHtml, which then turns
// the new tags into links.
void TestBBCodeText::autoLinkUrls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("linked");
    QTest::newRow("www with path") << "see www.example.com/a/b?c=d now"
                                   << "see [URL]www.example.com/a/b?c=d[/URL] now";
    // Addresses inside link or image tags must stay as they are; a second pair of tags inside the
    // first would end up in the target.
    QTest::newRow("already a link") << "[URL]www.example.com[/URL]" << "[URL]www.example.com[/URL]";
    QTest::newRow("valued link") << "[URL=http://x.org]www.x.org[/URL]" << "[URL=http://x.org]www.x.org[/URL]";
    QTest::newRow("image left alone") << "[IMG]http://x.org/a.png[/IMG]" << "[IMG]http://x.org/a.png[/IMG]";
    QTest::newRow("bare around a tag") << "www.a.com [URL]x[/URL] www.b.com"
                                       << "[URL]www.a.com[/URL] [URL]x[/URL] [URL]www.b.com[/URL]";
    // The closing tag follows the path without a blank, so it has to be kept out of the address.
    // Otherwise the link would contain "[/B]" and the bold tag would stay open.
    QTest::newRow("closing tag given back") << "[B]www.example.com/p[/B]" << "[B][URL]www.example.com/p[/URL][/B]";
    QTest::newRow("two closing tags given back") << "[B][I]http://h.org/p[/I][/B]"
                                                 << "[B][I][URL]http://h.org/p[/URL][/I][/B]";
    QTest::newRow("credentials and port") << "http://u:p@host.org:8080/x y"
                                          << "[URL]http://u:p@host.org:8080/x[/URL] y";
    QTest::newRow("server link") << "join vmxserver://host?port=9987 now"
                                 << "join [URL]vmxserver://host?port=9987[/URL] now";
    QTest::newRow("host too short") << "www.ab" << "www.ab";
    QTest::newRow("multi-line") << "one\nwww.example.com/p\nthree" << "one\n[URL]www.example.com/p[/URL]\nthree";
    // The visible text is the bare address, and only the value gets the mailto: prefix.
    QTest::newRow("e-mail between blanks") << "mail a.b@c.org now" << "mail [URL=mailto:a.b@c.org]a.b@c.org[/URL] now";
    QTest::newRow("e-mail alone") << "x@y.de" << "[URL=mailto:x@y.de]x@y.de[/URL]";
    QTest::newRow("umlaut in e-mail domain") << QString::fromUtf8("an user@exämple.de bitte")
                                             << QString::fromUtf8("an [URL=mailto:user@exämple.de]user@exämple.de[/URL] bitte");
    QTest::newRow("upper-case umlaut in e-mail domain") << QString::fromUtf8("user@EXÄMPLE.DE")
                                                        << QString::fromUtf8("[URL=mailto:user@EXÄMPLE.DE]user@EXÄMPLE.DE[/URL]");
    // An e-mail address is linked only between blanks or at the ends of the text, so brackets
    // around it prevent the link.
    QTest::newRow("e-mail glued to text") << "(x@y.de)" << "(x@y.de)";
}

void TestBBCodeText::autoLinkUrls() {
    QFETCH(QString, text);
    QFETCH(QString, linked);
    QCOMPARE(::autoLinkUrls(text), linked);
}

void TestBBCodeText::stripBBCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("pair") << "[b]Name[/b]" << "Name";
    // Opening and closing names are compared exactly, including case. For the same reason a valued
    // tag stays, as "COLOR=red" and "COLOR" differ.
    QTest::newRow("case differs") << "[b]Name[/B]" << "[b]Name[/B]";
    QTest::newRow("valued tag") << "[COLOR=red]x[/COLOR]" << "[COLOR=red]x[/COLOR]";
    // A pair that contains another pair is left whole, and the inner tags stay too, although the
    // inner pair on its own would be stripped.
    QTest::newRow("nested stays") << "[b][i]x[/i][/b]" << "[b][i]x[/i][/b]";
    QTest::newRow("two pairs") << "[b]x[/b] and [u]y[/u]" << "x and y";
    QTest::newRow("multi-line") << "[b]a\nb[/b]" << "a\nb";
    QTest::newRow("non-latin tag name") << QString::fromUtf8("[ü]x[/ü]") << "x";
    QTest::newRow("plain") << "no tags" << "no tags";
    QTest::newRow("empty") << "" << "";
}

void TestBBCodeText::stripBBCode() {
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(::stripBBCode(text), stripped);
}

void TestBBCodeText::filterBBCodeTags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filtered");
    QTest::newRow("file url") << "[URL]file:///etc/x[/URL]" << "file:///etc/x";
    // The label is dropped and the target shown instead, so the reader sees the path that the
    // label stood for.
    QTest::newRow("valued file url") << "[URL=file:///etc/x]look[/URL]" << "file:///etc/x";
    QTest::newRow("server file stays") << "[URL=vmxfile://a/b]t[/URL]" << "[URL=vmxfile://a/b]t[/URL]";
    QTest::newRow("web link stays") << "[URL]http://x.org[/URL]" << "[URL]http://x.org[/URL]";
    // Letter case decides here: a lower-case image pair is reduced to its address, an upper-case
    // one stays. In the last row a link whose two tags differ in case is not treated as a pair at
    // all.
    QTest::newRow("lower-case image bare") << "[img]http://x/a.png[/img]" << "http://x/a.png";
    QTest::newRow("upper-case image stays") << "[IMG]http://x/a.png[/IMG]" << "[IMG]http://x/a.png[/IMG]";
    QTest::newRow("mixed case pair stays") << "[URL]file:///x[/url]" << "[URL]file:///x[/url]";
}

void TestBBCodeText::filterBBCodeTags() {
    QFETCH(QString, text);
    QFETCH(QString, filtered);
    QCOMPARE(::filterBBCodeTags(text), filtered);
}

// The second and third arguments are placed around each target that lost its tags. This also shows
// that lower-case url tags are handled and that their label is lost.
void TestBBCodeText::filterMarksBareTargets() {
    // Only what became bare text is marked; a kept link is not.
    QCOMPARE(::filterBBCodeTags(QStringLiteral("[url=file:///x]l[/url] [URL]http://a[/URL] [img]h://i[/img]"),
                                QStringLiteral("<<"), QStringLiteral(">>")),
             QStringLiteral("<<file:///x>> [URL]http://a[/URL] <<h://i>>"));
}

// The outcome depends on the disk: a plain path without file: loses its link when the file exists
// and keeps it when it does not. A temporary directory gives the test one path of each kind.
void TestBBCodeText::filterKeepsNothingLocalForExistingFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("shown.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An empty file is enough, as the filter is only expected to notice that it exists.
    f.close();
    QCOMPARE(::filterBBCodeTags(QStringLiteral("a [URL]%1[/URL] b").arg(file)), QStringLiteral("a %1 b").arg(file));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const QString link = QStringLiteral("[URL]%1[/URL]").arg(missing);
    QCOMPARE(::filterBBCodeTags(link), link);
}

void TestBBCodeText::spanToBBCode_data() {
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("bbcode");
    // Bold is the innermost tag. The last row gives the rest of the order, with underline around
    // bold, then colour, and size on the outside; comparing strings makes this order part of the
    // contract.
    QTest::newRow("bold and italic") << "<span style=\" font-weight:600; font-style:italic;\">x</span>"
                                     << "[I][B]x[/B][/I]";
    QTest::newRow("bold weight 700") << "<span style=\" font-weight:700;\">x</span>" << "[B]x[/B]";
    QTest::newRow("normal weight is not bold") << "<span style=\" font-weight:400; font-style:italic;\">x</span>"
                                               << "[I]x[/I]";
    QTest::newRow("underline") << "<span style=\" text-decoration: underline;\">x</span>" << "[U]x[/U]";
    QTest::newRow("colour") << "<span style=\" color:#ff0000;\">x</span>" << "[COLOR=#ff0000]x[/COLOR]";
    // The keyword table of bbcodeToHtml read backwards: x-large is two steps above medium, so it
    // becomes +2.
    QTest::newRow("keyword larger") << "<span style=\" font-size:x-large;\">x</span>" << "[SIZE=+2]x[/SIZE]";
    QTest::newRow("keyword smaller") << "<span style=\" font-size:x-small;\">x</span>" << "[SIZE=-2]x[/SIZE]";
    // Medium is written as +0 and not left out, so the size survives a further conversion.
    QTest::newRow("medium") << "<span style=\" font-size:medium;\">x</span>" << "[SIZE=+0]x[/SIZE]";
    // No relative size produces xx-small, so it has no BBCode form. The size is dropped and the
    // text kept, as with the unit that cannot be read two rows below.
    QTest::newRow("xx-small dropped") << "<span style=\" font-size:xx-small;\">x</span>" << "x";
    QTest::newRow("points") << "<span style=\" font-size:14pt;\">x</span>" << "[SIZE=14]x[/SIZE]";
    QTest::newRow("unreadable size") << "<span style=\" font-size:1.5em;\">x</span>" << "x";
    QTest::newRow("everything") << "<span style=\" font-size:large; font-weight:700; text-decoration: underline; "
                                   "color:#00ff00;\">x</span>"
                                << "[SIZE=+1][COLOR=#00ff00][U][B]x[/B][/U][/COLOR][/SIZE]";
}

void TestBBCodeText::spanToBBCode() {
    QFETCH(QString, span);
    QFETCH(QString, bbcode);
    // The content is passed on its own as the second argument, and the tags are built around it
    // from the styles found in the span.
    QCOMPARE(::spanToBBCode(span, QStringLiteral("x")), bbcode);
}

// Paragraphs are joined by one line feed, with none after the last, and a centred paragraph gets
// its tag around the whole line, outside the tags of its words.
void TestBBCodeText::htmlToBBCodeBlocks() {
    QTextDocument two;
    two.setHtml(QStringLiteral("<p>first</p><p>second</p>"));
    QCOMPARE(htmlToBBCode(two.toHtml()), QStringLiteral("first\nsecond"));

    QTextDocument centred;
    centred.setHtml(QStringLiteral("<p align=\"center\">a <b>word</b> here</p>"));
    QCOMPARE(htmlToBBCode(centred.toHtml()), QStringLiteral("[CENTER]a [B]word[/B] here[/CENTER]"));

    const QString hebrew = QString::fromUtf8("שלום");
    QTextDocument rtl;
    // A single arg() call replaces both places marked %1, so the same word stands in both
    // paragraphs.
    rtl.setHtml(QStringLiteral("<p dir=\"rtl\">%1 <b>x</b></p><p align=\"center\" dir=\"rtl\">%1</p>").arg(hebrew));
    // Checks the input before the converter sees it: Qt writes the two attributes with different
    // quotation marks, and the next comparison only proves something while it does.
    QVERIFY(rtl.toHtml().contains(QLatin1String("align=\"center\" dir='rtl'")));
    QCOMPARE(htmlToBBCode(rtl.toHtml()), QStringLiteral("%1 [B]x[/B]\n[CENTER]%1[/CENTER]").arg(hebrew));

    // Text outside a paragraph or list yields nothing, so this function expects the HTML of a
    // document and not a fragment.
    QCOMPARE(htmlToBBCode(QStringLiteral("no blocks at all")), QString());
    // A block closed by the wrong tag cannot be taken apart, so the input is handed back as it
    // came and no text is lost.
    const QString mismatched = QStringLiteral("<p style=\" margin:0;\">x</ul>");
    QCOMPARE(htmlToBBCode(mismatched), mismatched);
}

void TestBBCodeText::roundTripThroughTextDocument_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<QString>("back");
    QTest::newRow("bold") << "[B]bold[/B]" << "[B]bold[/B]";
    QTest::newRow("italic") << "[I]it[/I]" << "[I]it[/I]";
    QTest::newRow("underline") << "[U]un[/U]" << "[U]un[/U]";
    // The document keeps a colour and not its name, so "red" returns as its hexadecimal value.
    QTest::newRow("colour by name") << "[COLOR=red]red[/COLOR]" << "[COLOR=#ff0000]red[/COLOR]";
    QTest::newRow("colour by value") << "[COLOR=#00ff00]g[/COLOR]" << "[COLOR=#00ff00]g[/COLOR]";
    QTest::newRow("size +2") << "[SIZE=+2]big[/SIZE]" << "[SIZE=+2]big[/SIZE]";
    QTest::newRow("size +1") << "[SIZE=+1]big[/SIZE]" << "[SIZE=+1]big[/SIZE]";
    QTest::newRow("size -1") << "[SIZE=-1]small[/SIZE]" << "[SIZE=-1]small[/SIZE]";
    // Qt 6's documents keep no size below "small": x-small is dropped on
    // reading, so the text comes back unsized.
    QTest::newRow("size -2 below what the document keeps") << "[SIZE=-2]small[/SIZE]" << "small";
    QTest::newRow("centre") << "[CENTER]mid[/CENTER]" << "[CENTER]mid[/CENTER]";
    QTest::newRow("text around tags") << "plain [B]b[/B] and [I]i[/I] end" << "plain [B]b[/B] and [I]i[/I] end";
    // Lists return in a normal form and not letter for letter: each item gets a blank after its
    // marker and a line feed at its end.
    QTest::newRow("bullets") << "[LIST][*]a[*]b[/LIST]" << "[LIST][*] a\n[*] b\n[/LIST]";
    QTest::newRow("numbers") << "[LIST=1][*]a[*]b[/LIST]" << "[LIST=1][*] a\n[*] b\n[/LIST]";
    QTest::newRow("lower letters") << "[LIST=a][*]a[/LIST]" << "[LIST=a][*] a\n[/LIST]";
    QTest::newRow("upper letters") << "[LIST=A][*]a[/LIST]" << "[LIST=A][*] a\n[/LIST]";
    QTest::newRow("lower roman") << "[LIST=i][*]a[/LIST]" << "[LIST=i][*] a\n[/LIST]";
    QTest::newRow("upper roman") << "[LIST=I][*]a[/LIST]" << "[LIST=I][*] a\n[/LIST]";
    QTest::newRow("bold item") << "[LIST][*][B]x[/B][/LIST]" << "[LIST][*] [B]x[/B]\n[/LIST]";
    QTest::newRow("escaped text") << "1 < 2 & [B]x[/B]" << "1 < 2 & [B]x[/B]";
    QTest::newRow("multi-line") << "one [B]two[/B]\nthree\n[I]four[/I]" << "one [B]two[/B]\nthree\n[I]four[/I]";
}

// Escaping has to come first, as it would otherwise destroy the HTML tags the converter writes.
// Line breaks come last, on the finished HTML, and the document then writes its own HTML for the
// way back.
void TestBBCodeText::roundTripThroughTextDocument() {
    QFETCH(QString, bbcode);
    QFETCH(QString, back);
    // The chat escapes typed text and breaks lines before it converts.
    const QString html = ::newlinesToBr(::bbcodeToHtml(escapeHtml(bbcode), true));
    QTextDocument document;
    document.setHtml(html);
    QString result = htmlToBBCode(document.toHtml());
    // Line feeds were turned into breaks inside one paragraph, and htmlToBBCode leaves those in
    // place, so they become line feeds again before the comparison.
    result.replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    QCOMPARE(result, back);
}

// QTextDocument works with fonts and needs a GUI application object, which this macro creates when
// the test is built with Qt Gui.
QTEST_MAIN(TestBBCodeText)
#include "tst_bbcodetext.moc"
