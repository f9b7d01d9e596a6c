// Offline message bodies: the reading pane's conversion of both forms
// (hostile text shown as typed) and the reply quotation in the composer.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include "chat/chatlimits.h"
#include "chat/offlinemessages/offlinemessagestext.h"
#include "servertabs/textbrowser.h"

namespace {

// The text a reader sees once the pane renders the HTML, character for
// character (a no-break space stays one).
QString rendered(const QString& html) {
    // A throwaway document parses the HTML just as a pane would, so expectations compare what is
    // read on screen, not how the markup is spelled.
    QTextDocument doc;
    doc.setHtml(html);
    // toPlainText() would turn no-break spaces into plain ones and hide the difference the rows
    // test for; toRawText() keeps them. In return it leaves Qt's own paragraph and line separators
    // in the text, which the next line maps to '\n'.
    QString text = doc.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

// Whether some character of the word renders bold.
bool renderedBold(const QString& html, const QString& word) {
    QTextDocument doc;
    doc.setHtml(html);
    // The search stops at the first match, and a word that is absent counts as not bold.
    const QTextCursor found = doc.find(word);
    if (found.isNull()) return false;
    QTextCursor c(&doc);
    // QTextCursor::charFormat() describes the character before the cursor, so start + 1 reads the
    // word's first character. At start itself it would read whatever precedes the word.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat().fontWeight() >= QFont::Bold;
}

const QString kXmlOpen = QStringLiteral("<offlineMessage><plainText>");
const QString kXmlClose = QStringLiteral("</plainText></offlineMessage>");
// The inner text goes in unescaped: a caller writes "&lt;" for a typed '<', and a raw tag becomes
// a real child element.
QString xml(const QString& inner) { return kXmlOpen + inner + kXmlClose; }

}  // namespace

// Each slot ending in _data fills the table for its namesake, which then runs once per row. The
// display tests go through displayHtml(), either into a bare QTextDocument or into a real
// TextBrowser where copying, wrapping or length matter; the reply tests go through
// insertReplyQuotation() and the two subject functions.
class TestOfflineMessagesText : public QObject {
    Q_OBJECT
private slots:
    void display_data();
    void display();
    void paneCopiesPlainBlanks_data();
    void paneCopiesPlainBlanks();
    void longLineBreaksBetweenWords_data();
    void longLineBreaksBetweenWords();
    void hostileTargetsStayInTheirAttribute_data();
    void hostileTargetsStayInTheirAttribute();
    void xmlErrorKeepsTextReadBefore();
    void longBodyIsCutToTheChatLimit_data();
    void longBodyIsCutToTheChatLimit();
    void quotation_data();
    void quotation();
    void quotationColoursOnlyTheQuote();
    void subjects();
};

// "shown" is compared after trailing line breaks are dropped, so no row can pin how a body ends.
// The value "*" marks a row whose exact text is left open.
void TestOfflineMessagesText::display_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("boldWord");  // empty: nothing bold

    QTest::newRow("plain two lines") << QStringLiteral("first line\nsecond line")
                                     << QStringLiteral("first line\nsecond line") << QString();
    QTest::newRow("plain less-than between blanks") << QStringLiteral("a < b") << QStringLiteral("a < b") << QString();
    // Runs of blanks and leading blanks are kept, as plain spaces.
    QTest::newRow("plain runs of blanks") << QStringLiteral("  two  blanks   three")
                                          << QStringLiteral("  two  blanks   three") << QString();
    // Blanks at the start of a line inside the element are text, not XML indentation, and must
    // survive.
    QTest::newRow("xml runs of blanks") << xml(QStringLiteral("a  b\n  c")) << QStringLiteral("a  b\n  c") << QString();
    // A no-break space the sender typed stays one.
    QTest::newRow("plain typed no-break space") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b") << QString();
    QTest::newRow("plain blank middle line") << QStringLiteral("a\n\nb") << QStringLiteral("a\n\nb") << QString();
    QTest::newRow("plain bbcode") << QStringLiteral("[b]word[/b] rest") << QStringLiteral("word rest")
                                  << QStringLiteral("word");
    QTest::newRow("plain html as typed") << QStringLiteral("<b>bold</b>") << QStringLiteral("<b>bold</b>") << QString();
    QTest::newRow("plain script as typed") << QStringLiteral("<script>alert(1)</script>")
                                           << QStringLiteral("<script>alert(1)</script>") << QString();
    // The plain form is not decoded: if the ampersands went into the HTML unescaped, the reader
    // would see ">;) &" instead.
    QTest::newRow("plain entity as typed") << QStringLiteral("&gt;;) &amp;") << QStringLiteral("&gt;;) &amp;")
                                           << QString();
    // fromUtf8() has already replaced the bad bytes with U+FFFD, so the conversion only has to
    // pass those characters through.
    QTest::newRow("plain invalid utf-8") << QString::fromUtf8("a\xff\xfe b") << QString::fromUtf8("a\xff\xfe b")
                                         << QString();
    // An override from the server is closed at the end of its line.
    QTest::newRow("plain direction override") << QStringLiteral("abc\u202Edef") << QStringLiteral("abc\u202Edef\u202C")
                                              << QString();
    QTest::newRow("empty body") << QString() << QString() << QString();
    QTest::newRow("xml bold") << xml(QStringLiteral("[b]word[/b]")) << QStringLiteral("word") << QStringLiteral("word");
    // The XML reader decodes one level, giving "<b>x</b>", and that result has to be escaped again
    // for the HTML. Without the second step the x would turn bold.
    QTest::newRow("xml html as typed") << xml(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &lt;script&gt;y&lt;/script&gt;"))
                                       << QStringLiteral("<b>x</b> <script>y</script>") << QString();
    // The texts of several plainText elements are joined with nothing between them: "ab" and "cd"
    // give "abcd".
    QTest::newRow("xml two elements") << QStringLiteral("<offlineMessage><plainText>ab</plainText>"
                                                        "<plainText>cd</plainText></offlineMessage>")
                                      << QStringLiteral("abcd") << QString();
    QTest::newRow("xml blank element") << xml(QStringLiteral("   ")) << QString() << QString();
    // A plain body that is well-formed XML of another kind is shown as typed.
    QTest::newRow("plain looking xml") << QStringLiteral("<other>text</other>") << QStringLiteral("<other>text</other>")
                                       << QString();
    // Unlike the row before, the root is offlineMessage, so the body counts as the XML form and
    // its stray text is not shown.
    QTest::newRow("xml without text") << QStringLiteral("<offlineMessage><other>t</other></offlineMessage>")
                                      << QString() << QString();
    // The decoded text is "> quoted", and the pane puts one more '>' in front of a text that
    // already starts with one.
    QTest::newRow("xml leading greater-than") << xml(QStringLiteral("&gt; quoted")) << QStringLiteral(">> quoted")
                                              << QString();
    QTest::newRow("xml line break") << xml(QStringLiteral("one\ntwo")) << QStringLiteral("one\ntwo") << QString();
    QTest::newRow("xml invalid utf-8 and override")
        << xml(QString::fromUtf8("x\xff\u202Ey")) << QString::fromUtf8("x\xff\u202Ey\u202C") << QString();
    // Entities that expand into more entities: no markup comes out of them.
    QTest::newRow("xml nested entities")
        << QStringLiteral("<!DOCTYPE m [<!ENTITY a \"&lt;b&gt;\"><!ENTITY b \"&a;&a;\">]>"
                          "<offlineMessage><plainText>&b;z</plainText></offlineMessage>")
        << QStringLiteral("*") << QString();
    // XML that ends too early is shown whole, tags included, and reports no error; display()
    // checks both.
    QTest::newRow("xml cut short") << QStringLiteral("<offlineMessage><plainText>half")
                                   << QStringLiteral("<offlineMessage><plainText>half") << QString();
}

void TestOfflineMessagesText::display() {
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QFETCH(QString, boldWord);
    const offlinemessagestext::Conversion c = offlinemessagestext::displayHtml(body);
    // None of these rows may report an XML error; that case belongs to
    // xmlErrorKeepsTextReadBefore().
    QVERIFY(c.xmlError.isEmpty());
    QVERIFY2(!c.html.contains(QLatin1String("<script"), Qt::CaseInsensitive), qPrintable(c.html));
    // Aimed at the escaped "<b>x</b>" row. The rows that are meant to be bold use "word", so they
    // cannot trip it.
    QVERIFY2(!c.html.contains(QLatin1String("<b>x")), qPrintable(c.html));
    if (shown == QLatin1String("*")) {
        // Whatever the reader made of the entities, it is text.
        QTextDocument doc;
        doc.setHtml(c.html);
        // The entities expand to "<b><b>" ahead of the z, so a bold z would mean that the
        // expansion had become markup.
        QVERIFY(!renderedBold(c.html, QStringLiteral("z")));
    } else {
        QCOMPARE(rendered(c.html), shown);
    }
    // Rows without a bold word check the first shown character instead, which catches formatting
    // leaking into ordinary text.
    if (!boldWord.isEmpty()) QVERIFY(renderedBold(c.html, boldWord));
    else if (!shown.isEmpty() && shown != QLatin1String("*")) QVERIFY(!renderedBold(c.html, shown.left(1)));
}

void TestOfflineMessagesText::paneCopiesPlainBlanks_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("copied");
    // The tags vanish but the blanks on both sides of them and inside them stay, as does the one
    // that starts the second line.
    QTest::newRow("plain") << QStringLiteral("  a  b [b]c  d[/b]\n e") << QStringLiteral("  a  b c  d\n e");
    QTest::newRow("xml") << xml(QStringLiteral("x  y [i]z  w[/i]")) << QStringLiteral("x  y z  w");
    QTest::newRow("cut short") << QStringLiteral("<plainText>p  q") << QStringLiteral("<plainText>p  q");
}

// The reading pane as the inbox fills it: what a copy puts on the clipboard
// has plain spaces in both its text and its HTML, runs of them kept.
void TestOfflineMessagesText::paneCopiesPlainBlanks() {
    QFETCH(QString, body);
    QFETCH(QString, copied);
    TextBrowser pane;
    pane.setBBCodeText(offlinemessagestext::displayHtml(body).html);
    // copy() puts nothing on the clipboard without a selection.
    pane.selectAll();
    pane.copy();
    // The clipboard owns this object, so the pointer is good only until the clipboard's contents
    // change.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QString text = data->text();
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    QCOMPARE(text, copied);
    // A no-break space can be written in HTML as the character or as an entity, so both spellings
    // are ruled out.
    QVERIFY(!data->html().contains(QChar(0x00A0)));
    QVERIFY(!data->html().contains(QLatin1String("&nbsp;")));
    // The raw text again, because toPlainText() would report plain spaces either way.
    QVERIFY(!pane.document()->toRawText().contains(QChar(0x00A0)));
    // Pasted as rich text the blanks survive.
    QTextDocument pasted;
    pasted.setHtml(data->html());
    // Only the first line is looked for, since the raw text separates lines with Qt's separators,
    // not '\n'. For the plain row that is "  a  b c  d".
    QVERIFY2(pasted.toRawText().contains(copied.section(QLatin1Char('\n'), 0, 0)), qPrintable(pasted.toRawText()));
}

void TestOfflineMessagesText::longLineBreaksBetweenWords_data() {
    QTest::addColumn<QString>("body");
    QStringList words;
    // Zero padding makes every word six characters, word00 to word59, so the line joined by single
    // blanks is 419 characters long.
    for (int i = 0; i < 60; ++i) words << QStringLiteral("word%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("plain") << words.join(QLatin1Char(' '));
    QTest::newRow("plain, runs of blanks") << words.join(QStringLiteral("   "));
    QTest::newRow("xml") << xml(words.join(QLatin1Char(' ')));
}

// A line longer than the pane wraps at its blanks. With every blank a
// no-break space the line had no place to break and broke inside words.
void TestOfflineMessagesText::longLineBreaksBetweenWords() {
    QFETCH(QString, body);
    TextBrowser pane;
    pane.setBBCodeText(offlinemessagestext::displayHtml(body).html);
    // The pane is never shown, so the width is set on the document itself to force the wrapping.
    pane.document()->setTextWidth(200);
    int breaks = 0;
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        QVERIFY(layout);
        const QString text = block.text();
        // The last line of a block is left out: it ends with the block, not at a wrap.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Index of the first character on the next line. With "word00 " on one line, end is 7:
            // character 6 is the blank and character 7 starts word01.
            const int end = line.textStart() + line.textLength();
            if (end <= 0 || end >= text.size()) continue;  // not a break inside the text
            QVERIFY2(text.at(end - 1).isSpace() || text.at(end).isSpace(),
                     qPrintable(QStringLiteral("broken inside a word: \"%1|%2\"")
                                    .arg(text.mid(qMax(0, end - 8), 8), text.mid(end, 8))));
            ++breaks;
        }
    }
    // Without this minimum the test would pass on a line that never wrapped, having checked
    // nothing.
    QVERIFY2(breaks >= 2, "the line should wrap in a pane this narrow");
}

void TestOfflineMessagesText::hostileTargetsStayInTheirAttribute_data() {
    QTest::addColumn<QString>("body");
    // The quote after the address tries to end the attribute and start a new one.
    QTest::newRow("plain url quote") << QStringLiteral("[url=http://a.example/\" onmouseover=\"x]link[/url]");
    QTest::newRow("plain img quote") << QStringLiteral("[img]http://a.example/\" onerror=\"x[/img]");
    // The reader turns &quot; into a real quote, so the XML form has to escape it just as the
    // plain form does.
    QTest::newRow("xml url quote") << xml(QStringLiteral("[url=http://a.example/&quot; onmouseover=&quot;x]link[/url]"));
    QTest::newRow("plain javascript") << QStringLiteral("[url=javascript:alert(&quot;1&quot;)]go[/url]");
}

void TestOfflineMessagesText::hostileTargetsStayInTheirAttribute() {
    QFETCH(QString, body);
    const QString html = offlinemessagestext::displayHtml(body).html;
    // A bare quote before the handler's name would mean that the target had closed its attribute.
    // An escaped one, "&quot; onmouseover", does not match.
    QVERIFY2(!html.contains(QLatin1String("\" onmouseover")), qPrintable(html));
    QVERIFY2(!html.contains(QLatin1String("\" onerror")), qPrintable(html));
    QVERIFY2(!html.contains(QLatin1String("onmouseover=\"")), qPrintable(html));
}

void TestOfflineMessagesText::xmlErrorKeepsTextReadBefore() {
    const offlinemessagestext::Conversion c = offlinemessagestext::displayHtml(
        QStringLiteral("<offlineMessage><plainText>before</plainText><plainText>in<i>x</i></plainText>"
                       "</offlineMessage>"));
    // Well-formed XML with an element inside plainText is an error, whereas a body cut short is
    // merely shown as typed.
    QVERIFY(!c.xmlError.isEmpty());
    // Only the start is fixed; what becomes of the element that failed is left open.
    QVERIFY(rendered(c.html).startsWith(QLatin1String("before")));
}

void TestOfflineMessagesText::longBodyIsCutToTheChatLimit_data() {
    constexpr int limit = chatlimits::kMaxRenderedMessageChars;
    const int big = 1024 * 1024;
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain without blanks") << QString(big, QLatin1Char('a')) << QString(limit, QLatin1Char('a'));
    // Each '<' becomes an entity: the cut is counted in typed characters.
    QTest::newRow("plain less-thans") << QString(big, QLatin1Char('<')) << QString(limit, QLatin1Char('<'));
    // This character takes two UTF-16 units. After limit - 1 letters, the cut would fall between
    // its halves, so the whole pair is dropped and the result is one unit short of the limit.
    const QString face = QStringLiteral("\U0001F600");
    QString pairs = QString(limit - 1, QLatin1Char('b'));
    for (int i = 0; i < 8; ++i) pairs += face;
    QTest::newRow("surrogate pair on the limit") << pairs << QString(limit - 1, QLatin1Char('b'));
    QTest::newRow("xml one element") << xml(QString(big, QLatin1Char('c'))) << QString(limit, QLatin1Char('c'));
    // The limit counts decoded characters: 262144 ampersands are 1310720 characters of XML, yet
    // each counts as one.
    QTest::newRow("xml entities") << xml(QString(big / 4, QLatin1Char('&')).replace(QLatin1String("&"), QLatin1String("&amp;")))
                                  << QString(limit, QLatin1Char('&'));
    // Two halves together exceed the limit by about 20, so the second is cut and the third
    // element, "e", adds nothing.
    const QString half(limit / 2 + 10, QLatin1Char('d'));
    QTest::newRow("xml elements share the limit")
        << kXmlOpen + half + QStringLiteral("</plainText><plainText>") + half + QStringLiteral("</plainText><plainText>e") +
               kXmlClose
        << QString(limit, QLatin1Char('d'));
    // A body of exactly the limit loses nothing.
    QTest::newRow("plain at the limit") << QString(limit, QLatin1Char('f')) << QString(limit, QLatin1Char('f'));
}

// A body of a megabyte shows only as much as a chat line may hold, so the
// pane lays it out at once instead of blocking the window for minutes.
void TestOfflineMessagesText::longBodyIsCutToTheChatLimit() {
    QFETCH(QString, body);
    QFETCH(QString, shown);
    TextBrowser pane;
    pane.setBBCodeText(offlinemessagestext::displayHtml(body).html);
    QString text = pane.toPlainText();
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // Sizes are compared first, so a wrong cut fails with two numbers rather than two very long
    // strings.
    QCOMPARE(text.size(), shown.size());
    QCOMPARE(text, shown);
}

void TestOfflineMessagesText::quotation_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("error");
    const QString head = QStringLiteral("\"Bob\" wrote:\n");
    // In the plain form each line with text gets "> " and every line ends with a line break.
    QTest::newRow("plain two lines") << QStringLiteral("l1\nl2") << head + QStringLiteral("> l1\n> l2\n") << false;
    // An empty line stays bare, without "> ".
    QTest::newRow("plain blank middle") << QStringLiteral("a\n\nb") << head + QStringLiteral("> a\n\n> b\n") << false;
    // The XML form gets a single "> " and no line break at the end, and BBCode is quoted as typed,
    // not applied.
    QTest::newRow("xml keeps tags") << xml(QStringLiteral("[b]w[/b]")) << head + QStringLiteral("> [b]w[/b]") << false;
    // A blank element keeps its blanks here, without "> ", although the pane shows nothing for it.
    QTest::newRow("xml blank element") << xml(QStringLiteral("  ")) << head + QStringLiteral("  ") << false;
    QTest::newRow("xml without text") << QStringLiteral("<offlineMessage><other>t</other></offlineMessage>") << head
                                      << false;
    QTest::newRow("plain looking xml") << QStringLiteral("<other>t</other>") << head + QStringLiteral("> <other>t</other>\n")
                                       << false;
    // Unfinished XML goes in as it is, with neither "> " nor a final line break, and is not an
    // error.
    QTest::newRow("xml cut short") << QStringLiteral("<plainText>x") << head + QStringLiteral("<plainText>x") << false;
    // The text read before the inner element is still quoted, along with the error.
    QTest::newRow("xml inner element") << QStringLiteral("<plainText>a<b/></plainText>") << head + QStringLiteral("> a")
                                       << true;
    // With nothing to quote, even the "wrote:" line is left out.
    QTest::newRow("empty body") << QString() << QString() << false;
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << head + QStringLiteral("> <b>x</b>\n") << false;
}

void TestOfflineMessagesText::quotation() {
    QFETCH(QString, body);
    QFETCH(QString, editor);
    QFETCH(bool, error);
    QTextEdit edit;
    const QString xmlError = offlinemessagestext::insertReplyQuotation(&edit, QStringLiteral("Bob"), body);
    QCOMPARE(edit.toPlainText(), editor);
    QCOMPARE(!xmlError.isEmpty(), error);
    // characterCount() includes the document's final paragraph separator, so the last cursor
    // position is one less: 0 in an empty editor. The user thus types on after the quotation.
    QCOMPARE(edit.textCursor().position(), edit.document()->characterCount() - 1);
}

void TestOfflineMessagesText::quotationColoursOnlyTheQuote() {
    QTextEdit edit;
    offlinemessagestext::insertReplyQuotation(&edit, QStringLiteral("Bob"), QStringLiteral("quoted"));
    QTextCursor c(edit.document());
    // Position 2 reads the B of "Bob", which belongs to the heading and must keep the normal
    // colour.
    c.setPosition(2);
    QVERIFY(c.charFormat().foreground().color() != QColor(Qt::darkRed));
    // Two past the start of the word reads its second letter, well inside the quote.
    c.setPosition(edit.toPlainText().indexOf(QLatin1String("quoted")) + 2);
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::darkRed));
    // What the user types next is not red.
    edit.textCursor().insertText(QStringLiteral("mine"));
    QTextCursor typed(edit.document());
    typed.setPosition(edit.toPlainText().indexOf(QLatin1String("mine")) + 2);
    QVERIFY(typed.charFormat().foreground().color() != QColor(Qt::darkRed));
}

void TestOfflineMessagesText::subjects() {
    QCOMPARE(offlinemessagestext::replySubject(QStringLiteral("Hello")), QStringLiteral("Re: Hello"));
    // An empty subject stays empty and does not become a bare "Re: ".
    QCOMPARE(offlinemessagestext::replySubject(QString()), QString());
    // Tabs and line breaks count as blanks: each run shrinks to one space and both ends are
    // trimmed.
    QCOMPARE(offlinemessagestext::subjectToSend(QStringLiteral("  a \t b  \n c ")), QStringLiteral("a b c"));
}

// The widgets and the clipboard need the application object this macro creates. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestOfflineMessagesText)
#include "tst_offlinemessages_text.moc"
