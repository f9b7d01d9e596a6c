// Bad text through the chat tab's message path, escaped as the server view
// escapes every text message: whatever arrives is shown as typed, no local
// file is read (a FIFO as image source would hang the test), no link of a
// dangerous scheme reaches the desktop, and direction overrides end with
// their piece.

#include <QDesktopServices>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

#include <sys/stat.h>

#include "chatlimits.h"
#include "chattab.h"
#include "chattabfixture.h"
#include "foundation/markuppieces.h"
#include "shell/linkopener.h"

using namespace chattest;

namespace {
// What the server view does to a text message before the tab sees it.
QString escapedAsTheViewDoes(QString text) {
    // The ampersand has to go first. Replaced last, it would also hit the "&" of the entities just
    // written, and "<" would end up as "&amp;lt;" instead of "&lt;".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}
}  // namespace

// Has to be a QObject with a real slot: QDesktopServices finds the handler method by its name at
// run time, so renaming open() still compiles but breaks the string in initTestCase().
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Filled from two sides, by the opener given to LinkOpener and by the per-scheme handlers of
    // QDesktopServices, so a URL is seen whichever way it takes.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestChatTabHostile : public QObject {
    Q_OBJECT

    Environment env;
    ChatSettings settings;
    QTemporaryDir fixtures;
    QString fifo;
    DesktopRecorder desktop;
    // URLs the link opener asked about. Like desktop.opened it outlives a single row, so
    // nothingOpened() clears both before it starts.
    QList<QUrl> asked;

    // Gives the image sources in document order with repeats kept, since callers count them. Qt
    // joins neighbouring characters of equal format into one fragment, so two equal images count
    // twice only with something else between them.
    static QStringList imageNames(QTextDocument* doc) {
        QStringList names;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
        return names;
    }
    // A link whose text has several formats spans several fragments, and its target is then listed
    // once for each.
    static QStringList anchors(QTextDocument* doc) {
        QStringList hrefs;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) hrefs << it.fragment().charFormat().anchorHref();
        return hrefs;
    }

private slots:
    void initTestCase() {
        env.install();
        settings.m_reloadChannelChats = false;
        QVERIFY(fixtures.isValid());
        fifo = fixtures.path() + QStringLiteral("/image.fifo");
        // Opening a FIFO for reading blocks until a writer appears, and no writer ever does here.
        // A read attempt therefore shows up as a stuck test rather than as a wrong value.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        LinkOpener::setDesktopOpener([this](const QUrl& url) {
            desktop.open(url);
            return true;
        });
        // Answers at once with false, so no row waits for a person and the URL is still on record.
        LinkOpener::setPrompt([this](const QUrl& url) {
            asked << url;
            return false;
        });
        // Catches calls that reach QDesktopServices without passing LinkOpener. The list must
        // match the one in cleanupTestCase().
        for (const char* scheme : {"http", "https", "file", "javascript", "data", "smb", "FILE"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
    }
    // The handlers point at desktop and the lambdas hold this, so both are taken back while the
    // test object still lives.
    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "file", "javascript", "data", "smb", "FILE"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        LinkOpener::resetToDefaults();
    }

    void shownAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // empty: the typed text
        QTest::newRow("html") << "<b>bold?</b> <i>x</i>" << "";
        QTest::newRow("script") << "<script>alert(1)</script>" << "";
        // The ";" ends the entity the view made of ">": no emoticon there.
        QTest::newRow("wink after &gt") << "a >) b >)" << "";
        // Entities must be decoded exactly once. The view turns "&#x41;" into "&amp;#x41;", and
        // one decoding gives the typed text back; a second one would show "A".
        QTest::newRow("entity text") << "&amp;lt; &#x41;" << "";
        QTest::newRow("override") << QString::fromUtf8("\u202Eevil") << QString::fromUtf8("\u202Eevil\u202C");
        // fromUtf8() has already put U+FFFD in place of each bad byte, so the row checks that
        // these characters survive. The space after \xfe also ends the hex escape, which would
        // otherwise swallow the "b".
        QTest::newRow("invalid utf-8") << QString::fromUtf8("a\xff\xfe b") << QString::fromUtf8("a\uFFFD\uFFFD b");
        QTest::newRow("nested entities") << "&amp;amp;amp;lt;" << "";
        // A refused link or image shows its bare target as written: the
        // ":/" in it is no emoticon, and the label stays dropped.
        QTest::newRow("refused link") << "[url=file:///etc/passwd]filelink[/url]" << "file:///etc/passwd";
        QTest::newRow("refused plain link") << "see [url]file:///etc/passwd[/url]" << "see file:///etc/passwd";
        QTest::newRow("refused image") << "[img]file:///etc/passwd[/img]" << "file:///etc/passwd";
        QTest::newRow("lower-case image") << "[img]http://x.org/a.png[/img]" << "http://x.org/a.png";
        QTest::newRow("refused link in no-parse") << "[NOPARSE][url=file:///a]x[/url][/NOPARSE]" << "file:///a";
        // U+FDD0 and U+FDD1 are noncharacters. They are dropped from the message while the "x"
        // between them stays.
        QTest::newRow("marks in the message") << QString::fromUtf8("a\uFDD0x\uFDD1b") << "axb";
    }
    void shownAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.appendMessage(escapedAsTheViewDoes(typed), 17, {}, QStringLiteral("N"));
        const QString plain = tab.document()->begin().text();
        const QString expected = shown.isEmpty() ? typed : shown;
        // Only the end is compared, because the line marker and other parts of the line stand
        // before the message in the same block.
        QVERIFY2(plain.endsWith(expected), qPrintable(plain));
        QVERIFY(imageNames(tab.document()).size() <= 1);  // the line marker only
        QVERIFY(anchors(tab.document()).isEmpty());
    }

    // Beside a refused target the emoticons are still put in.
    void emoticonsBesideARefusedTarget() {
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.appendMessage(escapedAsTheViewDoes(QStringLiteral(":/ [url=file:///etc/passwd]f[/url] :/")), 17, {},
                          QStringLiteral("N"));
        const QString plain = tab.document()->begin().text();
        // A text document holds each inline image as one U+FFFC character, so an emoticon can be
        // matched in the plain text.
        const QString image(QChar::ObjectReplacementCharacter);
        QVERIFY2(plain.endsWith(image + QStringLiteral(" file:///etc/passwd ") + image), qPrintable(plain));
        QCOMPARE(imageNames(tab.document()).filter(QStringLiteral("confused.png")).size(), 2);
    }

    void nothingOpened_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("fifo image") << QStringLiteral("[img]%1[/img]");
        QTest::newRow("fifo file image") << QStringLiteral("[img]file://%1[/img]");
        QTest::newRow("fifo FILE image") << QStringLiteral("[img]FILE://%1[/img]");
        QTest::newRow("fifo link") << QStringLiteral("[url=%1]x[/url] [url]%1[/url]");
        QTest::newRow("etc image") << QStringLiteral("[img]/etc/passwd[/img] [img]/etc/hostname[/img]");
        QTest::newRow("javascript") << QStringLiteral("[url=javascript:alert(1)]j[/url] [img]javascript:x[/img]");
        QTest::newRow("file") << QStringLiteral("[url=file:///etc/passwd]f[/url] [url]file:/etc/passwd[/url]");
        QTest::newRow("FILE") << QStringLiteral("[url=FILE:///etc/passwd]F[/url] [img]FILE:///etc/passwd[/img]");
        QTest::newRow("data") << QStringLiteral("[url=data:text/html,<b>x</b>]d[/url] [img]data:image/png;base64,AAAA[/img]");
        QTest::newRow("smb") << QStringLiteral("[url=smb://host/share]s[/url]");
        // The view's escaping leaves quotation marks alone, so they reach the tab raw. Put
        // unescaped into an attribute, the first one would end the target and the rest would
        // become an attribute of its own.
        QTest::newRow("quote") << QStringLiteral("[url=http://a/\" style=\"font-size:99px]q[/url] [img]http://a/\" x=\"[/img]");
    }
    void nothingOpened() {
        QFETCH(QString, message);
        asked.clear();
        desktop.opened.clear();
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.resize(500, 300);
        tab.show();
        tab.appendMessage(escapedAsTheViewDoes(message.arg(fifo)), 17, {}, QStringLiteral("N"));
        // Painting asks for every image: none may be read from the FIFO or /etc.
        (void)tab.grab();
        const QString iconFolder = IconManager::iconPackPath;
        for (const QString& name : imageNames(tab.document())) {
            if (name.startsWith(iconFolder)) continue;
            // Asks the document directly, so the check does not depend on which images the
            // painting reached. Each name outside the icon folder must get a valid answer.
            const QVariant answer = tab.document()->resource(QTextDocument::ImageResource, QUrl(name));
            QVERIFY2(answer.isValid(), qPrintable(name));
        }
        for (const QString& href : anchors(tab.document())) {
            // A quotation mark stays inside the target it was typed in.
            if (href.contains(QLatin1Char('"'))) QCOMPARE(href, QStringLiteral("http://a/\" style=\"font-size:99px"));
            // Emitting the signal by hand runs the slots a mouse click on the link would run.
            emit tab.anchorClicked(QUrl(href));
        }
        // Lets queued calls arrive before the two lists are examined.
        QCoreApplication::processEvents();
        for (const QUrl& url : desktop.opened) {
            const QString scheme = url.scheme().toLower();
            QVERIFY2(scheme == QLatin1String("http") || scheme == QLatin1String("https"), qPrintable(url.toString()));
        }
        // Other schemes may lead to a question, but javascript must not even get that far.
        for (const QUrl& url : asked) QVERIFY(url.scheme().toLower() != QLatin1String("javascript"));
        const QString html = tab.document()->toHtml();
        // The HTML export writes a quotation mark inside an attribute value as &quot;, so a target
        // that kept its mark does not match this text.
        QVERIFY(!html.contains(QStringLiteral("style=\"font-size:99px")));
    }

    // Within the nesting bound every tag keeps its meaning; deeper ones are
    // left out with their text shown, and the tags after the deep part are
    // whole again.
    void nestingBeyondTheBound_data() {
        QTest::addColumn<int>("around");  // "[i]" levels around the "[b]" word
        QTest::addColumn<bool>("bold");
        const int bound = markup::kMaxRenderedNesting;
        // The "[b]" itself takes one level. Were the bound 4, three "[i]" and the "[b]" would just
        // fit, while four "[i]" would push the "[b]" to level 5 and cost the word its bold.
        QTest::newRow("at the bound") << bound - 1 << true;
        QTest::newRow("one deeper") << bound << false;
        QTest::newRow("far deeper") << 10 * bound << false;
    }
    void nestingBeyondTheBound() {
        QFETCH(int, around);
        QFETCH(bool, bold);
        // In the deep rows there are more closing tags than rendered opening ones. Each must pair
        // with its own opening tag, or "after" would still be italic.
        const QString message = QStringLiteral("[i]").repeated(around) + QStringLiteral("[b]inner[/b]") +
                                QStringLiteral("[/i]").repeated(around) + QStringLiteral(" [u]after[/u]");
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.appendMessage(escapedAsTheViewDoes(message), 17, {}, QStringLiteral("N"));
        const QString plain = tab.document()->begin().text();
        QVERIFY2(plain.endsWith(QStringLiteral("inner after")), qPrintable(plain.right(200)));
        // Returns the format of the first fragment holding the word. If the word is missing, the
        // default format is neither italic nor underlined, so the checks below fail instead of
        // passing by accident.
        const auto formatOf = [&](const QString& word) {
            for (auto it = tab.document()->begin().begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(word)) return it.fragment().charFormat();
            return QTextCharFormat();
        };
        const QTextCharFormat inner = formatOf(QStringLiteral("inner"));
        QVERIFY(inner.fontItalic());
        QCOMPARE(inner.fontWeight() > QFont::Normal, bold);
        const QTextCharFormat after = formatOf(QStringLiteral("after"));
        QVERIFY(after.fontUnderline());
        QVERIFY(!after.fontItalic());
    }

    void hugeAndDeep_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("1 MiB") << QString(1024 * 1024, QLatin1Char('x'));
        QTest::newRow("nested b") << QStringLiteral("[b]").repeated(10000) + QStringLiteral("deep") +
                                         QStringLiteral("[/b]").repeated(10000);
        QTest::newRow("nested url") << QStringLiteral("[url]").repeated(10000) + QStringLiteral("http://a") +
                                           QStringLiteral("[/url]").repeated(10000);
        // The emoji takes two UTF-16 units, at index 65535 and 65536, so a cut after 65536 units
        // would fall between its halves.
        QTest::newRow("surrogate at the cut")
            << QString(65535, QLatin1Char('y')) + QString::fromUtf8("\U0001F600") + QStringLiteral("tail");
    }
    void hugeAndDeep() {
        QFETCH(QString, message);
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.appendMessage(escapedAsTheViewDoes(message), 17, {}, QStringLiteral("N"));
        const QString plain = tab.toPlainText();
        QVERIFY(!plain.isEmpty());
        // Counted in UTF-16 units: 71680, which leaves 6144 above 65536 for whatever the line
        // holds besides the message.
        QVERIFY(plain.size() < 70 * 1024);
        for (QChar c : plain) QVERIFY(!c.isSurrogate() || c.isHighSurrogate() || c.isLowSurrogate());
        // A high surrogate at the very end would be half a character, left behind by a cut through
        // a pair.
        if (plain.size() > 1) QVERIFY(!plain.at(plain.size() - 1).isHighSurrogate());
    }
};

// The classes with Q_OBJECT are declared in this .cpp, so their moc output has to be included
// here, after the declarations.
QTEST_MAIN(TestChatTabHostile)
#include "tst_chattab_hostile.moc"
