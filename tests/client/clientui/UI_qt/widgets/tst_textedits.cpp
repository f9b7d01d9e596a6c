// Text edits: the server's length limit (with surrogate pairs), Return in
// the single-line edit, dropped server files.

#include "foundation/seams.h"
#include "widgets/improvedtextedit.h"
#include "widgets/improvedtexteditdrop.h"
#include "widgets/singlelinetextedit.h"
#include "widgettestenv.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {
// Qt delivers drop events only while a real drag runs; the handlers are
// called directly.
class DropProbe : public ImprovedTextEditDrop {
public:
    using ImprovedTextEditDrop::dragEnterEvent;
    using ImprovedTextEditDrop::dragMoveEvent;
    using ImprovedTextEditDrop::dropEvent;
};

// Returns the bytes stored under "vmx/files" unchanged, so a test decides the exact text a drop
// has to insert. Data without that format gives an empty text.
class ChatMimeDouble : public ChatMimeSeam {
public:
    QString chatTextFromMimeData(const QMimeData* data) const override {
        return QString::fromUtf8(data->data(QStringLiteral("vmx/files")));
    }
};
}  // namespace

class TestTextEdits : public QObject {
    Q_OBJECT

private:
    // Holds the settings directory for as long as the test object lives, since the tests run after
    // initTestCase has handed it over.
    QTemporaryDir m_config;

private slots:
    void initTestCase() { widgettest::setUpEnvironment(m_config); }

    void typingAtTheLimitIsRefused() {
        ImprovedTextEdit edit;
        edit.setMaxLength(10);
        edit.setPlainText(QStringLiteral("abcdefghij"));
        QVERIFY(edit.isLimitReached());
        QSignalSpy spy(&edit, &ImprovedTextEdit::limitReached);
        // setPlainText leaves the cursor at the start, so it is moved to where a user would go on
        // typing.
        edit.moveCursorToEnd();
        QTest::keyClick(&edit, Qt::Key_K);
        QCOMPARE(edit.toPlainText(), QStringLiteral("abcdefghij"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 10);
        // Deleting still works, and typing over a selection replaces it.
        QTextCursor cursor = edit.textCursor();
        // Selects "abc", the first three of ten characters. Typing over them gives 10 - 3 + 1 = 8,
        // which is under the limit, so the key is accepted and the signal count stays at 1.
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.toPlainText(), QStringLiteral("xdefghij"));
        QCOMPARE(spy.count(), 1);
    }

    void cut_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // Eleven characters measuring 16 (blanks count twice): cuts to 10,
        // 9, 8 measure 15, 13, 12; the cut to 7 measures 10.
        QTest::newRow("blanks") << 10 << QStringLiteral("a b c d e f") << QStringLiteral("a b c d");
        // The limit counts UTF-8 bytes, and "ä" has two. Three of them measure 6, over the limit
        // of 5, so two are kept with a measure of 4.
        QTest::newRow("multi-byte") << 5 << QStringLiteral("ääää") << QStringLiteral("ää");
        QTest::newRow("fits") << 10 << QStringLiteral("abc") << QStringLiteral("abc");
        // U+1F600 is a surrogate pair of four UTF-8 bytes: a cut inside it
        // would leave half a character.
        QTest::newRow("surrogate at the cut") << 6 << QStringLiteral("ab\U0001F600cd") << QStringLiteral("ab\U0001F600");
        // The letters measure 4 and the pair another 4, 8 in total. The pair goes as a whole,
        // which leaves the text one below the limit of 5.
        QTest::newRow("surrogate beyond") << 5 << QStringLiteral("abcd\U0001F600") << QStringLiteral("abcd");
        // Two pairs measure 8; one measures exactly 4 and stays, so a text equal to the limit is
        // not cut.
        QTest::newRow("only surrogates") << 4 << QStringLiteral("\U0001F600\U0001F600") << QStringLiteral("\U0001F600");
        // A limit of zero means no limit: the text measures 19 and is kept whole.
        QTest::newRow("limit zero") << 0 << QStringLiteral("a b c d e f g") << QStringLiteral("a b c d e f g");
    }
    void cut() {
        QFETCH(int, limit);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        ImprovedTextEdit edit;
        edit.setMaxLength(limit);
        // Inserts the text in one go, as pasting would, so the edit has to cut it afterwards
        // instead of refusing single keys.
        edit.insertPlainText(text);
        QCOMPARE(edit.toPlainText(), kept);
        const QString plain = edit.toPlainText();
        // Looks for half characters: the first half of a surrogate pair must be followed directly
        // by its second half.
        for (int i = 0; i < plain.size(); ++i) {
            if (plain.at(i).isHighSurrogate())
                QVERIFY(i + 1 < plain.size() && plain.at(i + 1).isLowSurrogate());
        }
    }

    void cursorAfterTheCut() {
        ImprovedTextEdit edit;
        edit.setMaxLength(10);
        edit.setPlainText(QStringLiteral("abcdefgh"));
        // A cursor before the cut stays.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(2);
        edit.setTextCursor(cursor);
        // The last character, "h", is cut off, well behind the cursor.
        edit.insertPlainText(QStringLiteral("XYZ"));  // cursor at 5, text 11 long
        QCOMPARE(edit.toPlainText(), QStringLiteral("abXYZcdefg"));
        QCOMPARE(edit.textCursor().position(), 5);
        // A cursor in the part cut off ends at the end.
        edit.moveCursorToEnd();
        // The text grows to 15 characters with the cursor at its end and is cut back to the same
        // ten, so position 15 no longer exists and becomes 10.
        edit.insertPlainText(QStringLiteral("12345"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("abXYZcdefg"));
        QCOMPARE(edit.textCursor().position(), 10);
    }

    void textBelowTheLimitAfterACutAcceptsTyping() {
        ImprovedTextEdit edit;
        edit.setMaxLength(4);
        edit.insertPlainText(QStringLiteral("abcä"));  // measures 5, kept "abc" = 3
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
        // Whether the limit is reached has to be judged by the text left after the cut. Judged by
        // the 5 measured before it, the edit would refuse the next key although there is room for
        // one more byte.
        QVERIFY(!edit.isLimitReached());
        edit.moveCursorToEnd();
        QTest::keyClick(&edit, Qt::Key_D);
        QCOMPARE(edit.toPlainText(), QStringLiteral("abcd"));
        QVERIFY(edit.isLimitReached());
    }

    // While suspended, the edit takes a text twice as long as its limit.
    void suspendedLimitIsNotEnforced() {
        ImprovedTextEdit edit;
        edit.setMaxLength(3);
        edit.setLimitSuspended(true);
        edit.setPlainText(QStringLiteral("abcdef"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("abcdef"));
        edit.setLimitSuspended(false);
        // Calls the handler directly, so the test does not depend on whether lifting the
        // suspension checks the text by itself.
        edit.onContentsChanged();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
    }

    // Return and the keypad's Enter are two different keys in Qt. Both have to emit the signal,
    // and neither may put a line break into the text.
    void returnInASingleLineEdit() {
        SingleLineTextEdit edit;
        QSignalSpy spy(&edit, &SingleLineTextEdit::returnPressed);
        QTest::keyClicks(&edit, QStringLiteral("ban"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(edit.toPlainText(), QStringLiteral("ban"));
    }

    void droppedFilesBecomeOneParagraph() {
        ChatMimeDouble chat;
        // Set before the drop, which gets its text through this seam, and taken back at the end
        // because the object is local to the test.
        foundationseams::setChatMime(&chat);
        DropProbe edit;
        edit.setPlainText(QStringLiteral("Hello"));
        QVERIFY(edit.acceptDrops());

        QMimeData files;
        files.setData(QStringLiteral("vmx/files"), "[URL=vmxfile://a]a[/URL] [URL=vmxfile://b]b[/URL]");
        // The event keeps a pointer to the data and does not own it, so the data is declared first
        // and outlives the event. The dropped text is expected in a new paragraph after "Hello",
        // not at the drop position.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        edit.dropEvent(&drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(edit.toPlainText(), QStringLiteral("Hello\n[URL=vmxfile://a]a[/URL] [URL=vmxfile://b]b[/URL]"));

        // An empty chat text leaves nothing to insert, and the drop must not be reported as taken.
        QMimeData empty;
        empty.setData(QStringLiteral("vmx/files"), QByteArray());
        QDropEvent nothing(QPointF(5, 5), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
        edit.dropEvent(&nothing);
        QVERIFY(!nothing.isAccepted());

        QMimeData text;
        text.setText(QStringLiteral("plain"));
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Accepted beforehand, so the check below shows that the handler itself turned the event
        // down.
        move.accept();
        edit.dragMoveEvent(&move);
        QVERIFY(!move.isAccepted());
        foundationseams::setChatMime(nullptr);
    }

    // Qt sends move and drop events only to a widget that accepted the
    // drag's entry: server files carry no text, which a text edit alone
    // refuses to take.
    void serverFilesMayEnter_data() {
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("server files") << true << true;
        QTest::newRow("other data") << false << false;
    }
    void serverFilesMayEnter() {
        QFETCH(bool, files);
        QFETCH(bool, accepted);
        DropProbe edit;
        QMimeData data;
        if (files)
            data.setData(QStringLiteral("vmx/files"), "[URL=vmxfile://a]a[/URL]");
        else
            data.setData(QStringLiteral("application/x-other"), "x");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Ignored beforehand, the reverse of the move event above: an accepted event can then only
        // be the handler's doing.
        enter.ignore();
        edit.dragEnterEvent(&enter);
        QCOMPARE(enter.isAccepted(), accepted);
        if (accepted) QCOMPARE(enter.dropAction(), Qt::CopyAction);
    }

    // Dropped links stay the text they are, whatever the files are called.
    void droppedFileNamesStayPlainText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("links");
        // The file name contains markup. Inserted as rich text, the <b> tags would vanish into
        // formatting and the comparison with the plain text would fail.
        const QString tagged = QStringLiteral("[URL=vmxfile://a]<b>notes</b>.txt[/URL]");
        QTest::newRow("tag in the name, empty field") << QString() << tagged;
        QTest::newRow("tag in the name, after text") << QStringLiteral("Hello") << tagged;
        // Works the other way round: read as rich text, "&lt;" would turn into "<" and "&amp;"
        // into "&".
        QTest::newRow("entity in the name") << QString() << QStringLiteral("[URL=vmxfile://b]&lt;3 &amp; more[/URL]");
        QTest::newRow("image tag in the name")
            << QStringLiteral("Hi") << QStringLiteral("[URL=vmxfile://c]<img src=x>[/URL] [URL=vmxfile://d]d[/URL]");
    }
    void droppedFileNamesStayPlainText() {
        QFETCH(QString, before);
        QFETCH(QString, links);
        ChatMimeDouble chat;
        foundationseams::setChatMime(&chat);
        DropProbe edit;
        edit.setPlainText(before);
        QMimeData files;
        files.setData(QStringLiteral("vmx/files"), links.toUtf8());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        edit.dropEvent(&drop);
        QVERIFY(drop.isAccepted());
        // An empty field takes the links without a leading line break; after "Hello" they start on
        // a new line.
        QCOMPARE(edit.toPlainText(), before.isEmpty() ? links : before + QLatin1Char('\n') + links);
        foundationseams::setChatMime(nullptr);
    }
};

QTEST_MAIN(TestTextEdits)
#include "tst_textedits.moc"
