// The clipboard conversion on the HTML Qt 6 itself copies out of a rich-text
// view: lines, table rows, emoticon codes, "mailto:" and no-break spaces; and
// the clipboard rewrite under a real X server (only there does the program
// own the clipboard).

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <vmxclient/vmxclient_types.h>

#include "chattab.h"
#include "chatwindowadapter.h"
#include "copyandpaste.h"
#include "foundation/uilog.h"

// The table is a column type in emoticonCodeFollowsTableOrder_data(), and test columns pass
// through Qt's meta-type system.
Q_DECLARE_METATYPE(chattextpatterns::EmoticonTable)

namespace {

// What a view puts on the clipboard for a selection of all of html.
QString copiedHtml(const QString& html) {
    QTextDocument document;
    // "plain:" rows are typed text (Qt drops an empty <p> read from HTML).
    if (html.startsWith(QLatin1String("plain:")))
        document.setPlainText(html.mid(6));
    else
        document.setHtml(html);
    // Exporting the selection as a fragment yields Qt's own full markup, with its wrapper and
    // inline styles, so the rows test that rather than the short HTML they are written in.
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    return QTextDocumentFragment(cursor).toHtml();
}

}  // namespace

// Qt Test runs the private slots in declaration order, after initTestCase(), and feeds each test
// the rows of its "_data" twin. The tests share two pieces of state: the static emoticon table and
// the application's clipboard.
class TestCopyAndPaste : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsQtExports_data();
    void convertsQtExports();
    void cellsWithoutParagraphsJoin();
    void unreadableHtmlKeepsClipboard();
    void emoticonCodeSkipsNoparse();
    void emoticonCodeFollowsTableOrder_data();
    void emoticonCodeFollowsTableOrder();
    void ownCopyBecomesPlainText();
    void emptyConversionClearsClipboard();
    void plainTextLeftAlone();
    void chatAreaBuildsOneWatcher();
};

void TestCopyAndPaste::initTestCase() {
    // This table serves the whole run. It holds smile.png twice, so the order matters: ":)" comes
    // before ":-)" and is the code expected for that image.
    CopyAndPaste::setEmoticons(
        {{"[b]", "[noparse]"}, {"[/b]", "[/NOPARSE]"}, {":)", "smile.png"}, {";)", "wink.png"}, {":-)", "smile.png"}});
}

void TestCopyAndPaste::convertsQtExports_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("two chat lines") << "<p>first line</p><p>second line</p>" << "first line\nsecond line";
    QTest::newRow("styled spans") << "<p><span style=\"color:#ff0000;\">red</span> and <b>bold</b></p>"
                                  << "red and bold";
    // Cells of a row join with nothing between them, rows are split by a newline, and no newline
    // follows the last row.
    QTest::newRow("table of two rows") << "<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table>"
                                       << "a1b1\na2b2";
    // The lookup goes by the file name alone: this long path and the "/e/smile.png" used further
    // down both find the smile.png entry.
    QTest::newRow("known emoticon") << "<p>hi <img src=\"/x/gfx/default/emoticons/smile.png\"> there</p>"
                                    << "hi :) there";
    // An image outside the table leaves no trace, not even a space.
    QTest::newRow("unknown image") << "<p>a<img src=\"/x/other.png\">b</p>" << "ab";
    QTest::newRow("mail link") << "<p><a href=\"mailto:me@example.org\">mailto:me@example.org</a></p>"
                               << "me@example.org";
    QTest::newRow("no-break spaces") << "<p>a&nbsp;&nbsp;b</p>" << "a  b";
    QTest::newRow("line break") << "<p>one<br>two</p>" << "one\ntwo";
    QTest::newRow("empty paragraph between") << "plain:one\n\ntwo" << "one\n\ntwo";
    QTest::newRow("lines of typed text") << "plain:a\nb" << "a\nb";
    QTest::newRow("right-to-left override kept") << QString::fromUtf8("<p>x\u202Ey</p>") << QString::fromUtf8("x\u202Ey");
    // Entities are decoded to literal characters, so "&lt;b&gt;" ends as the text "<b>" and is not
    // taken for a tag.
    QTest::newRow("markup characters") << "<p>&lt;b&gt; &amp; \"q\"</p>" << "<b> & \"q\"";
}

void TestCopyAndPaste::convertsQtExports() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    const QString exported = copiedHtml(html);
    bool ok = true;
    QCOMPARE(CopyAndPaste::htmlToPlainText(exported, ok), text);
    QVERIFY2(ok, "Qt's own export is read to its end");
}

void TestCopyAndPaste::cellsWithoutParagraphsJoin() {
    // Qt wraps every cell's text in a paragraph; HTML that does not leaves a
    // single line when the second cell ends, which must not be joined with
    // a line before it.
    bool ok = true;
    // This markup goes in directly, because a pass through copiedHtml() would add the paragraphs
    // the case has to lack. The single newline from the end of the row stays in the result.
    const QString text = CopyAndPaste::htmlToPlainText(
        QStringLiteral("<html><body><table><tr><td>a</td><td>b</td></tr></table></body></html>"), ok);
    QVERIFY(ok);
    QCOMPARE(text, QStringLiteral("ab\n"));
}

void TestCopyAndPaste::unreadableHtmlKeepsClipboard() {
    QStringList warnings;
    // The observer captures a local list by reference, so it must be removed before this function
    // returns. That happens ahead of the checks, since a failed check leaves the function at once.
    // The channel filter keeps unrelated warnings out of the count.
    uilog::setObserverForTesting([&](int level, const QString& line, const QString& channel) {
        if (level == LogLevel_WARNING && channel == QLatin1String("Copy&Paste")) warnings << line;
    });
    // Starting from true proves that the conversion itself reports the failure. The closing "p"
    // arrives while "b" is still open, which stops the reader.
    bool ok = true;
    CopyAndPaste::htmlToPlainText(QStringLiteral("<html><body><p>open <b>never closed</p>"), ok);
    uilog::setObserverForTesting({});
    QVERIFY(!ok);
    // A mismatch returns here, so first() below is never called on an empty list.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(QStringLiteral("HTML parsing error: ")));
}

void TestCopyAndPaste::emoticonCodeSkipsNoparse() {
    QCOMPARE(CopyAndPaste::emoticonCode(QStringLiteral("smile.png")), QStringLiteral(":)"));
    QCOMPARE(CopyAndPaste::emoticonCode(QStringLiteral("[noparse]")), QString());
    QCOMPARE(CopyAndPaste::emoticonCode(QStringLiteral("[/NOPARSE]")), QString());
    // File names are matched by exact case, while the no-parse markers are refused in either case.
    QCOMPARE(CopyAndPaste::emoticonCode(QStringLiteral("Smile.png")), QString());
    QCOMPARE(CopyAndPaste::emoticonCode(QStringLiteral("none.png")), QString());
}

void TestCopyAndPaste::emoticonCodeFollowsTableOrder_data() {
    QTest::addColumn<chattextpatterns::EmoticonTable>("table");
    QTest::addColumn<QString>("code");
    // Two codes of one image: the earlier entry of the file gives the code.
    QTest::newRow(":-) first") << chattextpatterns::EmoticonTable{{":-)", "smile.png"}, {":)", "smile.png"}} << ":-)";
    QTest::newRow(":) first") << chattextpatterns::EmoticonTable{{":)", "smile.png"}, {":-)", "smile.png"}} << ":)";
    QTest::newRow("no-parse entry first") << chattextpatterns::EmoticonTable{{"[b]", "[NoParse]"}, {":)", "smile.png"}}
                                          << ":)";
}

void TestCopyAndPaste::emoticonCodeFollowsTableOrder() {
    QFETCH(chattextpatterns::EmoticonTable, table);
    QFETCH(QString, code);
    // A copy, not a reference: setEmoticons() on the next line must not change it.
    const chattextpatterns::EmoticonTable saved = chattextpatterns::emoticons();
    CopyAndPaste::setEmoticons(table);
    // The chat tabs read the very same table.
    QCOMPARE(ChatTab::emoticons(), table);
    bool ok = true;
    const QString text = CopyAndPaste::htmlToPlainText(copiedHtml(QStringLiteral("<p>a<img src=\"/e/smile.png\">b</p>")), ok);
    // Restored before the last two checks, which may return early. The rows' tables have no
    // wink.png, and ownCopyBecomesPlainText() relies on it.
    CopyAndPaste::setEmoticons(saved);
    QVERIFY(ok);
    // For the row ":-) first" the expected text is "a:-)b".
    QCOMPARE(text, QStringLiteral("a") + code + QStringLiteral("b"));
}

void TestCopyAndPaste::ownCopyBecomesPlainText() {
    CopyAndPaste watcher;
    QTextBrowser view;
    view.setHtml(QStringLiteral("<p>line <b>one</b>&nbsp;<img src=\"/e/wink.png\"></p><p>line two</p>"));
    view.show();
    view.selectAll();
    view.copy();
    QClipboard* clipboard = QApplication::clipboard();
    QVERIFY(clipboard->ownsClipboard());
    // The rewrite arrives through the event loop, so the test polls. It asks for mimeData() anew
    // each time because the rewrite replaces the object.
    QTRY_VERIFY_WITH_TIMEOUT(!clipboard->mimeData()->hasHtml(), 10000);
    QCOMPARE(clipboard->text(), QStringLiteral("line one ;)\nline two"));
}

void TestCopyAndPaste::emptyConversionClearsClipboard() {
    CopyAndPaste watcher;
    // The clipboard takes ownership in setMimeData(), so there is no delete here.
    auto* data = new QMimeData;
    data->setHtml(copiedHtml(QStringLiteral("<p><img src=\"/x/other.png\"></p>")));
    QApplication::clipboard()->setMimeData(data);
    // Waiting for empty text would prove nothing, as the data never had a plain-text part; the
    // HTML going away shows that the watcher acted.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::clipboard()->mimeData()->hasHtml(), 10000);
    QVERIFY(QApplication::clipboard()->text().isEmpty());
}

void TestCopyAndPaste::plainTextLeftAlone() {
    CopyAndPaste watcher;
    // "Copy Link to Clipboard" puts plain text only: nothing to convert.
    QApplication::clipboard()->setText(QStringLiteral("https://example.org/a&nbsp;b"));
    // No change is expected, so there is no condition to wait for. Running the event loop for 50
    // ms gives a mistaken rewrite time to show, and it would turn "&nbsp;" into a space.
    QTest::qWait(50);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.org/a&nbsp;b"));
}

void TestCopyAndPaste::chatAreaBuildsOneWatcher() {
    QTemporaryDir config;
    // Set before the adapter is built, so that settings are looked up in the temporary directory.
    // The directory is declared first and therefore outlives the adapter.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    ChatWindowAdapter chat(nullptr);
    QWidget window;
    chat.createTabWidget(&window);
    CopyAndPaste* watcher = chat.clipboardWatcher();
    QVERIFY(watcher != nullptr);
    // A second call must keep the same watcher; two of them would both react to one clipboard
    // change.
    chat.createTabWidget(&window);
    QCOMPARE(chat.clipboardWatcher(), watcher);
    // What the program's own views copy arrives as plain text.
    QTextBrowser view;
    // No watcher is made in this test, so the conversion below is the work of the one the adapter
    // holds.
    view.setHtml(QStringLiteral("<p><b>from</b> the chat</p>"));
    view.show();
    view.selectAll();
    view.copy();
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::clipboard()->mimeData()->hasHtml(), 10000);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("from the chat"));
}

// The generated main() creates the QApplication that the clipboard and the views need. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCopyAndPaste)
#include "tst_copyandpaste.moc"
