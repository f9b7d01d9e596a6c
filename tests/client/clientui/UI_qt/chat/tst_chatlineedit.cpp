// The chat input and its format bar: growth to ten lines, the help text,
// Return and the history keys, the 1024-byte limit with its counter and the
// cut (never inside a surrogate pair), formatting, "Paste && Send", and drops
// of server files and clients.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "chatinputhost.h"
#include "chatlineedit.h"
#include "foundation/mimeclientitem.h"
#include "richtextservices.h"
#include "textoptiondisplay.h"

namespace {

// Stands in for the main window the input talks to. A test sets the public fields before it acts,
// the input's calls come in through the installed ChatInputHost pointer, and what the input does
// to its surroundings is read back from `beeps`, `ignoring` and the label. init() assigns a fresh
// object before each test, so nothing set in one test reaches the next.
class FakeHost : public ChatInputHost {
public:
    bool hasMainWindow() const override { return true; }
    QStatusBar* statusBar() const override { return bar; }
    QWidget* charCountDisplay() const override { return counter; }
    QLabel* charCountLabel() const override { return label; }
    void setIgnoreChatTyping(bool ignore) override { ignoring = ignore; }
    // Reports one server view, id 7, with status 4 while `connected` is set and 1 otherwise. It
    // returns true in both cases: a tab is there even when its connection is not. The tests pass
    // the same 7 to onServerStatusChanged() to mean this view.
    bool currentServerView(uint64* id, int* status) const override {
        *id = 7;
        *status = connected ? 4 : 1;
        return true;
    }
    int currentChatTabCursorPosition() const override { return 0; }
    // Answers from `colorAnswer` without opening anything; a default-constructed QColor is invalid
    // and stands for a cancelled prompt. With `realColorDialog` set, the base class asks the user,
    // and the test has to answer the dialog.
    QColor askColor(const QColor& initial, QWidget* parent) override {
        return realColorDialog ? ChatInputHost::askColor(initial, parent) : colorAnswer;
    }
    void beep() override { ++beeps; }

    // Borrowed: the window built in init() owns all three through their Qt parents, so they are
    // valid between init() and cleanup().
    QStatusBar* bar = nullptr;
    QWidget* counter = nullptr;
    QLabel* label = nullptr;
    // The last value the input passed to setIgnoreChatTyping(). The textChanged slots in the tests
    // skip what happens while it is true, so their lists hold what a main window would take for
    // typing.
    bool ignoring = false;
    bool connected = true;
    QColor colorAnswer;
    bool realColorDialog = false;
    int beeps = 0;
};

// Gives two fixed links for any data that has the format "vmx/files" and none otherwise. The
// payload is not looked at, so a test may put any bytes there. With two links the separator
// between them shows in the result.
class FileLinks : public RichTextServices {
public:
    QStringList fileChatLinks(const QMimeData* data) const override {
        if (!data->hasFormat("vmx/files")) return {};
        return {"[URL=vmxfile://a&filename=x]x[/URL]", "[URL=vmxfile://b&filename=y]y[/URL]"};
    }
};

}  // namespace

// QtTest runs init() and cleanup() around each test and each data row, so every row starts with an
// empty input in a new window and a fresh host.
class TestChatLineEdit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void growsUpToTenLines();
    void helpTextWhileEmptyAndUnfocused();
    void helpTextNeverCountsAsTyping();
    void returnSendsShiftReturnBreaks_data();
    void returnSendsShiftReturnBreaks();
    void historyKeys_data();
    void historyKeys();
    void escapeClears();
    void lengthLimit_data();
    void lengthLimit();
    void refusedKeyBeepsAndBackspaceWorks();
    void pasteIsCutToTheLimit();
    void cutNeverSplitsSurrogatePair();
    void hugePasteIsCutQuickly();
    void pastedHtmlWithoutTextReadsNothingItNames();
    void formatBar();
    void formatChosenOnEmptyInputIsKept_data();
    void formatChosenOnEmptyInputIsKept();
    void formatsChosenInTurnAddUp();
    void colourFromPrompt();
    void pasteAndSendFollowsPaste();
    void contextMenuKeepsHelpText_data();
    void contextMenuKeepsHelpText();
    void dropsBecomeChatLinks_data();
    void dropsBecomeChatLinks();
    void otherDragsIgnored();

private:
    void focusInput();
    // Owns the widgets; m_edit, m_other and m_bar are its children and dangle once it is reset.
    std::unique_ptr<QWidget> m_window;
    ChatLineEdit* m_edit = nullptr;
    // A neighbour that can take the focus, so that a test can make the input lose it.
    QLineEdit* m_other = nullptr;
    FakeHost m_host;
    QStatusBar* m_bar = nullptr;
};

void TestChatLineEdit::init() {
    // Comes first, because the assignment also sets the widget pointers back to null; they are
    // filled in again below.
    m_host = FakeHost();
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_edit = new ChatLineEdit(m_window.get());
    m_other = new QLineEdit(m_window.get());
    m_bar = new QStatusBar(m_window.get());
    m_host.bar = m_bar;
    m_host.counter = new QWidget(m_bar);
    m_host.label = new QLabel(m_host.counter);
    layout->addWidget(m_edit);
    layout->addWidget(m_other);
    layout->addWidget(m_bar);
    // Installed when its widget pointers are set and before show(), which can deliver focus events
    // that make the input ask the host.
    ChatInputHost::install(&m_host);
    m_window->resize(400, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestChatLineEdit::cleanup() {
    // The window goes first, so that the input still has its host while it is destroyed. The
    // services are taken out too, or the links installed by the drop test would stay for later
    // tests.
    m_window.reset();
    ChatInputHost::install(nullptr);
    RichTextServices::install(nullptr);
}

// Widgets get the keyboard focus only in the active window, so the window is activated and waited
// for before the input is asked to take it.
void TestChatLineEdit::focusInput() {
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
}

void TestChatLineEdit::growsUpToTenLines() {
    // Measured from the input's own font, so the test holds for any font: a line spacing of 15
    // pixels gives a limit of 150.
    const int limit = 10 * m_edit->fontMetrics().lineSpacing();
    const int empty = m_edit->height();
    // Equal minimum and maximum make the height fixed: the layout can neither stretch the input
    // nor squeeze it.
    QCOMPARE(m_edit->minimumHeight(), m_edit->maximumHeight());
    QList<int> heights{empty};
    // Runs past ten lines on purpose, to see the height stop there. setPlainText() replaces the
    // whole text, so each height depends on its own number of lines alone.
    for (int lines = 2; lines <= 14; ++lines) {
        m_edit->setPlainText(QStringList(lines, QStringLiteral("line")).join('\n'));
        heights.append(m_edit->maximumHeight());
        QCOMPARE(m_edit->minimumHeight(), m_edit->maximumHeight());
    }
    for (int i = 1; i < heights.size(); ++i) {
        QVERIFY(heights.at(i) <= limit);
        // Growth is demanded only while the height before was under the limit; from then on the
        // heights are equal. At which line the limit is met is left open.
        if (heights.at(i - 1) < limit) QVERIFY2(heights.at(i) > heights.at(i - 1), "grows by line");
    }
    QCOMPARE(heights.last(), limit);
    QVERIFY(m_edit->isMultiLine());
    m_edit->clear();
    QCOMPARE(m_edit->maximumHeight(), empty);
    QVERIFY(!m_edit->isMultiLine());
}

void TestChatLineEdit::helpTextWhileEmptyAndUnfocused() {
    m_other->setFocus();
    // Setting empty HTML on an unfocused input is how these tests bring up the help text without
    // waiting for a focus change.
    m_edit->setHtml(QString());
    QVERIFY(m_edit->isHelpTextShown());
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("Enter Chat Message..."));
    QCOMPARE(m_edit->styleSheet(), QStringLiteral("color: palette(dark);"));
    // The state can also be read by name through the property system and must agree with the
    // getter.
    QCOMPARE(m_edit->property("helpTextVisible").toBool(), true);

    focusInput();
    QVERIFY(!m_edit->isHelpTextShown());
    QVERIFY(m_edit->toPlainText().isEmpty());
    QVERIFY(m_edit->styleSheet().isEmpty());

    m_other->setFocus();
    // Once the focus is reported lost, the help text has to be there already: the next check does
    // not wait.
    QTRY_VERIFY(!m_edit->hasFocus());
    QVERIFY(m_edit->isHelpTextShown());

    // Typed text stays when the focus goes.
    focusInput();
    QTest::keyClicks(m_edit, QStringLiteral("hi"));
    m_other->setFocus();
    QTRY_VERIFY(!m_edit->hasFocus());
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("hi"));
    QVERIFY(!m_edit->isHelpTextShown());

    // Not connected: nothing is shown.
    m_host.connected = false;
    // The focus is still on the other field and the text becomes empty, so the missing connection
    // is the only thing left that keeps the help text away.
    m_edit->clear();
    m_edit->setHtml(QString());
    QVERIFY(!m_edit->isHelpTextShown());
    QVERIFY(m_edit->toPlainText().isEmpty());

    // The server coming up shows it, going down takes it away.
    m_host.connected = true;
    // Id 7 is the view the host names as current. The host is set to connected first, so the call
    // and the host agree.
    m_edit->onServerStatusChanged(7, 4);
    QVERIFY(m_edit->isHelpTextShown());
    m_edit->onServerStatusChanged(8, 0);  // another server: nothing
    QVERIFY(m_edit->isHelpTextShown());
    // The host still says connected here, so it is the status passed in the call that takes the
    // help text away.
    m_edit->onServerStatusChanged(7, 0);
    QVERIFY(!m_edit->isHelpTextShown());
    QVERIFY(m_edit->toPlainText().isEmpty());
}

void TestChatLineEdit::helpTextNeverCountsAsTyping() {
    QStringList typed;
    // Plays the main window: every change made while the input has not asked to be ignored is
    // noted as typed. Both showing and removing the help text must therefore happen inside an
    // ignored stretch.
    connect(m_edit, &QTextEdit::textChanged, this, [&] {
        if (!m_host.ignoring) typed.append(m_edit->toPlainText());
    });
    m_other->setFocus();
    m_edit->setHtml(QString());
    focusInput();
    m_other->setFocus();
    QTRY_VERIFY(m_edit->isHelpTextShown());
    for (const QString& text : typed) QVERIFY2(text != m_edit->helpText(), "help text seen as typed");
    // An emoticon code inserted into the help text replaces it.
    m_edit->insertPlainText(QStringLiteral(" :) "));
    // Exactly the inserted text: the help text was removed before the insertion, although the
    // input does not have the focus.
    QCOMPARE(m_edit->toPlainText(), QStringLiteral(" :) "));
    QVERIFY(!m_edit->isHelpTextShown());
}

void TestChatLineEdit::returnSendsShiftReturnBreaks_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sends");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << true;
    // The keypad's Enter arrives with a modifier of its own, which must not be mistaken for Shift
    // or Ctrl and start a new line.
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
}

void TestChatLineEdit::returnSendsShiftReturnBreaks() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sends);
    focusInput();
    QTest::keyClicks(m_edit, QStringLiteral("ab"));
    // Created after the typing, so it counts the signals of the tested key alone.
    QSignalSpy sent(m_edit, &ChatLineEdit::returnPressed);
    QTest::keyClick(m_edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(sent.size(), sends ? 1 : 0);
    // Sending leaves the text in place: the input only emits the signal, and clearing is up to
    // whoever receives it.
    QCOMPARE(m_edit->toPlainText(), sends ? QStringLiteral("ab") : QStringLiteral("ab\n"));
    QCOMPARE(m_edit->isMultiLine(), !sends);
}

// Signal 0 is Up and 1 is Down. The history is asked for when the text has one line, when the
// cursor stands at the very end, or when Alt is held; otherwise the key moves the cursor between
// the lines as usual.
void TestChatLineEdit::historyKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");  // -1 = end
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("signal");  // -1 = none, the cursor moves
    QTest::newRow("one line Up") << "abc" << 1 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("one line Down") << "abc" << 1 << int(Qt::Key_Down) << 0 << 1;
    // "abc" and the line break take positions 0 to 3, so 5 lies between "d" and "e" on the second
    // line and Up has a line to go to.
    QTest::newRow("two lines Up moves") << "abc\ndef" << 5 << int(Qt::Key_Up) << 0 << -1;
    QTest::newRow("two lines Down moves") << "abc\ndef" << 1 << int(Qt::Key_Down) << 0 << -1;
    QTest::newRow("two lines at the end") << "abc\ndef" << -1 << int(Qt::Key_Up) << 0 << 0;
    // Same text, cursor and key as the "Down moves" row; Alt alone makes the difference.
    QTest::newRow("two lines with Alt") << "abc\ndef" << 1 << int(Qt::Key_Down) << int(Qt::AltModifier) << 1;
}

void TestChatLineEdit::historyKeys() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, signal);
    focusInput();
    m_edit->setPlainText(text);
    QTextCursor c = m_edit->textCursor();
    if (cursor < 0)
        c.movePosition(QTextCursor::End);
    else
        c.setPosition(cursor);
    m_edit->setTextCursor(c);
    const int before = m_edit->textCursor().position();
    QSignalSpy pressed(m_edit, &ChatLineEdit::cursorPressed);
    QTest::keyClick(m_edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (signal < 0) {
        QVERIFY(pressed.isEmpty());
        // Without this check a key that was simply swallowed would pass as well.
        QVERIFY(m_edit->textCursor().position() != before);
    } else {
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), signal);
        // A key that asks for the history must not move the cursor too.
        QCOMPARE(m_edit->textCursor().position(), before);
    }
}

void TestChatLineEdit::escapeClears() {
    focusInput();
    QTest::keyClicks(m_edit, QStringLiteral("abc"));
    QTest::keyClick(m_edit, Qt::Key_Escape);
    QVERIFY(m_edit->toPlainText().isEmpty());
}

// The count is in UTF-8 bytes, with blanks, slashes and bars counted twice: 512 blanks make 1024,
// and 256 slashes with 256 bars make 512 + 512 = 1024. The limit counts as reached at 1024 itself,
// not first beyond it.
void TestChatLineEdit::lengthLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<QString>("counter");
    QTest::newRow("1023 bytes") << QString(1023, 'a') << false << "1023 / 1024";
    QTest::newRow("1024 bytes") << QString(1024, 'a') << true << "1024 / 1024";
    QTest::newRow("512 blanks count twice") << QString(512, ' ') << true << "1024 / 1024";
    QTest::newRow("slash and bar count twice") << QString(256, '/') + QString(256, '|') << true << "1024 / 1024";
    // Two bytes each in UTF-8: 511 * 2 = 1022, so one more plain letter still fits.
    QTest::newRow("two-byte letters") << QString(511, QChar(0xE4)) << false << "1022 / 1024";
}

void TestChatLineEdit::lengthLimit() {
    QFETCH(QString, text);
    QFETCH(bool, reached);
    QFETCH(QString, counter);
    focusInput();
    m_edit->setPlainText(text);
    QCOMPARE(m_edit->lengthLimitReached(), reached);
    QCOMPARE(m_host.label->text(), counter);
    QVERIFY(m_host.counter->isVisible());
    // Read after the text is set, so that only a beep caused by the key is counted.
    const int beeps = m_host.beeps;
    QTest::keyClick(m_edit, Qt::Key_A);
    QCOMPARE(m_host.beeps, beeps + (reached ? 1 : 0));
    // size() counts UTF-16 units, not the bytes of the limit: the row with 511 two-byte letters
    // grows to 512 units while its bytes go from 1022 to 1023.
    QCOMPARE(m_edit->toPlainText().size(), text.size() + (reached ? 0 : 1));
}

void TestChatLineEdit::refusedKeyBeepsAndBackspaceWorks() {
    focusInput();
    m_edit->setPlainText(QString(1024, 'a'));
    // At the end, Backspace takes the last letter and the letter typed afterwards is found at the
    // end of the text.
    m_edit->moveCursor(QTextCursor::End);
    QTest::keyClick(m_edit, Qt::Key_B);
    QCOMPARE(m_host.label->styleSheet(), QStringLiteral("color: red;"));
    QCOMPARE(m_host.beeps, 1);
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    QCOMPARE(m_edit->toPlainText(), QString(1023, 'a'));
    QVERIFY(!m_edit->lengthLimitReached());
    // The red lasts until the text is short enough again, not until the next key of any kind.
    QVERIFY(m_host.label->styleSheet().isEmpty());
    QTest::keyClick(m_edit, Qt::Key_B);
    // The one byte freed by Backspace can be used again: 1023 + 1 = 1024.
    QCOMPARE(m_edit->toPlainText(), QString(1023, 'a') + 'b');
    m_edit->clear();
    QVERIFY(!m_host.counter->isVisible());  // an empty text hides the counter
}

void TestChatLineEdit::pasteIsCutToTheLimit() {
    focusInput();
    m_edit->setPlainText(QStringLiteral("xy"));
    QTextCursor c = m_edit->textCursor();
    // Between "x" and "y", so that the paste lands in the middle: 1 + 2000 + 1 = 2002 bytes.
    c.setPosition(1);
    m_edit->setTextCursor(c);
    QApplication::clipboard()->setText(QString(2000, 'a'));
    m_edit->paste();
    const QString text = m_edit->toPlainText();
    QCOMPARE(text.size(), 1024);
    // The whole text is cut from its end, not the pasted part alone: "x" and 1023 letters stay,
    // and the "y" that stood behind the paste is lost.
    QCOMPARE(text, QStringLiteral("x") + QString(1023, 'a'));
    QVERIFY(m_edit->lengthLimitReached());
    QCOMPARE(m_host.label->text(), QStringLiteral("1024 / 1024"));
    // The cursor was past the kept text: it goes to the end.
    QCOMPARE(m_edit->textCursor().position(), 1024);
}

void TestChatLineEdit::cutNeverSplitsSurrogatePair() {
    focusInput();
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // four UTF-8 bytes, two UTF-16 units
    // 1021 + 4 = 1025 bytes, one too many. Dropping just the last UTF-16 unit would leave the
    // first half of the pair, so the whole character must go and 1021 bytes remain, although three
    // more would fit.
    m_edit->setPlainText(QString(1021, 'a') + face);
    const QString text = m_edit->toPlainText();
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.back().isHighSurrogate(), "half a character left at the end");
    QCOMPARE(text, QString(1021, 'a'));
    m_edit->setPlainText(QString(1020, 'a') + face);
    QCOMPARE(m_edit->toPlainText(), QString(1020, 'a') + face);  // exactly 1024 bytes: kept whole
}

void TestChatLineEdit::hugePasteIsCutQuickly() {
    focusInput();
    // About a million characters of three bytes each. A cut that took off one character per text
    // change would need as many changes, so the length to keep has to be found before the text is
    // touched. 341 * 3 = 1023 fits; one more would make 1026.
    m_edit->setPlainText(QString(1 << 20, QChar(0x263A)));
    QCOMPARE(m_edit->toPlainText(), QString(341, QChar(0x263A)));  // three bytes each
}

// Another program's HTML without a text form is pasted as its text. A style
// sheet link and an image naming a FIFO must not be read: a reader would
// block the UI thread. A watchdog frees a stuck reader so the test fails
// instead of hanging.
void TestChatLineEdit::pastedHtmlWithoutTextReadsNothingItNames() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opening a FIFO for reading blocks until someone opens it for writing, so any attempt to load
    // the file stops the reader at once.
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.css")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is checked before waiting and after each wake-up, so neither an early
        // notify nor a spurious wake-up is a problem. True means the paste came back within the
        // minute.
        if (done.wait_for(guard, std::chrono::seconds(60), [&] { return finished; })) return;
        // Opening the other end lets the stuck reader's open return, and closing it gives that
        // reader an end of file. `rescued` remembers that this was needed.
        const int fd = ::open(fifo.constData(), O_WRONLY);
        rescued = true;
        if (fd >= 0) ::close(fd);
    });

    focusInput();
    const QString url = QUrl::fromLocalFile(QFile::decodeName(fifo)).toString();
    auto* data = new QMimeData;
    // Only HTML is set, no plain text, so the input has to make the text itself. The file is named
    // both as a URL and as a bare path, since either form could be resolved to a local file.
    data->setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body><b>Hello</b>"
                                 "<img src=\"%1\"> <img src=\"%2\">world</body></html>")
                      .arg(url, QFile::decodeName(fifo)));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    m_edit->paste();
    {
        // Set under the lock the watchdog waits with, so that the change cannot fall between its
        // check and its sleep.
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    done.notify_one();
    // Joined before the first check that can fail: a failing QVERIFY2 returns from the function,
    // and destroying a thread that is still joinable ends the program.
    watchdog.join();
    QVERIFY2(!rescued, "the pasted HTML's resources were read");
    // The images leave nothing behind; the blank is the one that stood between them.
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("Hello world"));
    QVERIFY(!m_edit->toHtml().contains(QStringLiteral("<img")));
    // Nobody holds the FIFO open for reading.
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    // Kept before close() can change it. A non-blocking open for writing fails with ENXIO as long
    // as no process has the FIFO open for reading.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    QCOMPARE(fd, -1);
    QCOMPARE(error, ENXIO);
}

void TestChatLineEdit::formatBar() {
    // On the stack although it has a parent: it is destroyed when the test returns, before
    // cleanup() deletes the window, and so leaves the parent's list in time.
    TextOptionDisplay bar(m_edit, m_window.get());
    QVERIFY(bar.windowFlags() & Qt::Popup);
    QCOMPARE(bar.size(), QSize(122, 34));
    const QList<QToolButton*> buttons{bar.toolButtonBold, bar.toolButtonItalic, bar.toolButtonUnderLine,
                                      bar.toolButtonFColor};
    const QStringList tips{"Set <strong>bold</strong>", "Set <i>italic</i>", "Set <u>underlined</u>",
                           "Set <span style='color:blue'>font</span> color"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buttons.at(i)->toolTip(), tips.at(i));
        // Bold, italic and underline are switches that stay down; the colour button only opens a
        // prompt and holds no state.
        QCOMPARE(buttons.at(i)->isCheckable(), i < 3);
        QVERIFY(buttons.at(i)->autoRaise());
    }
    focusInput();
    bar.toolButtonBold->click();
    bar.toolButtonUnderLine->click();
    QTest::keyClicks(m_edit, QStringLiteral("bold"));
    QTextCursor c = m_edit->textCursor();
    // A step back from the end, the cursor stands behind the "l" and reports the format stored
    // with that letter in the document.
    c.movePosition(QTextCursor::Left);
    const QTextCharFormat typed = c.charFormat();
    QCOMPARE(typed.fontWeight(), int(QFont::Bold));
    QVERIFY(typed.fontUnderline());
    QVERIFY(!typed.fontItalic());
    QVERIFY(m_edit->toHtml().contains(QStringLiteral("font-weight")));
    // The buttons follow the format under the cursor.
    m_edit->clear();
    // Emptying the input also drops the formats chosen by the clicks above.
    QVERIFY(!bar.toolButtonBold->isChecked());
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // Set past the bar, not by one of its buttons, so the bar has to hear of it from the input.
    m_edit->setCurrentCharFormat(italic);
    QVERIFY(bar.toolButtonItalic->isChecked());
    QVERIFY(!bar.toolButtonUnderLine->isChecked());
    m_edit->resetCharFormat();
    QVERIFY(!bar.toolButtonItalic->isChecked());
}

// Button is the index into the bar's buttons, 0 to 3; 4 means the colour button with the real
// dialog behind it. The four buttons are tried in three ways each, and two dialog rows make 14.
void TestChatLineEdit::formatChosenOnEmptyInputIsKept_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("clickIn");
    const char* names[] = {"bold", "italic", "underline", "colour"};
    for (int b = 0; b < 4; ++b) {
        QTest::addRow("%s, focused empty input", names[b]) << b << true << false;
        QTest::addRow("%s, help text shown, focus given", names[b]) << b << false << false;
        QTest::addRow("%s, help text shown, clicked into", names[b]) << b << false << true;
    }
    // The toolkit's modal colour dialog takes the focus once more.
    QTest::addRow("colour from the colour dialog, focused empty input") << 4 << true << false;
    QTest::addRow("colour from the colour dialog, help text shown") << 4 << false << false;
}

// The main window opens the format bar as a popup: the input loses the focus
// to it (or never had it and shows the help text), and the text typed once
// the input has the focus again carries the chosen format.
void TestChatLineEdit::formatChosenOnEmptyInputIsKept() {
    QFETCH(int, button);
    QFETCH(bool, focused);
    QFETCH(bool, clickIn);
    m_host.colorAnswer = QColor(Qt::red);
    QTimer dialogAnswer;
    // The click further down does not return until the dialog is closed, so its answer must be
    // arranged beforehand: the timer keeps firing in the dialog's own event loop and looks for it
    // every 10 ms.
    if (button == 4) {
        button = 3;
        m_host.realColorDialog = true;
        dialogAnswer.setInterval(10);
        connect(&dialogAnswer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before accepting, so the dialog is answered once. A timer that has stopped
            // also proves later on that the dialog did open.
            dialogAnswer.stop();
            dialog->setCurrentColor(Qt::red);
            dialog->accept();
        });
        dialogAnswer.start();
    }
    TextOptionDisplay bar(m_edit, m_window.get());
    const QList<QToolButton*> buttons{bar.toolButtonBold, bar.toolButtonItalic, bar.toolButtonUnderLine,
                                      bar.toolButtonFColor};
    QStringList typed;
    connect(m_edit, &QTextEdit::textChanged, this, [&] {
        if (!m_host.ignoring) typed.append(m_edit->toPlainText());
    });
    if (focused) {
        focusInput();
    } else {
        m_other->setFocus();
        m_edit->setHtml(QString());
        QVERIFY(m_edit->isHelpTextShown());
    }
    bar.move(m_window->mapToGlobal(QPoint(10, 10)));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The focus went to the popup: an empty input shows its help text.
    QTRY_VERIFY(m_edit->isHelpTextShown());
    // Clicked while the help text is showing: the format has to be kept for the text typed next,
    // not spent on the help text.
    buttons.at(button)->click();
    QVERIFY2(!dialogAnswer.isActive() || !m_host.realColorDialog, "the colour dialog never opened");
    bar.close();
    if (clickIn) {
        // The press not only gives the focus but also places the cursor, and that must not lose
        // the chosen format.
        QTest::mouseClick(m_edit->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QTRY_VERIFY(m_edit->hasFocus());
    } else {
        focusInput();
    }
    QVERIFY(!m_edit->isHelpTextShown());
    QVERIFY(m_edit->toPlainText().isEmpty());
    QTest::keyClicks(m_edit, QStringLiteral("x"));
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("x"));
    QTextCursor c(m_edit->document());
    // A cursor reports the format of the character before it, so position 1 reads the "x".
    c.setPosition(1);
    const QTextCharFormat format = c.charFormat();
    // Each property is compared with whether its own button was pressed, so a format that slipped
    // in unasked fails the row just as a missing one does.
    QCOMPARE(format.fontWeight() == QFont::Bold, button == 0);
    QCOMPARE(format.fontItalic(), button == 1);
    QCOMPARE(format.fontUnderline(), button == 2);
    QCOMPARE(format.foreground().color() == QColor(Qt::red), button == 3);
    // Only the three switches are looked at; in the colour rows none of them may be down.
    for (int b = 0; b < 3; ++b) QCOMPARE(buttons.at(b)->isChecked(), b == button);
    for (const QString& text : typed) QVERIFY2(text != m_edit->helpText(), "help text seen as typed");
}

// Each popup takes the focus and brings the help text back: what was chosen
// before stays chosen, until the selected tab changes or the text is sent.
void TestChatLineEdit::formatsChosenInTurnAddUp() {
    TextOptionDisplay bar(m_edit, m_window.get());
    // One full round as the user sees it: the popup takes the focus, the help text comes back, a
    // button is pressed, the popup closes and the input is focused again. The bold button is
    // compared before the click, because the click may toggle it.
    auto choose = [&](QToolButton* button, bool boldBefore = false) {
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTRY_VERIFY(m_edit->isHelpTextShown());
        // The bar shows what the next text gets, not the help text's look.
        QCOMPARE(bar.toolButtonBold->isChecked(), boldBefore);
        button->click();
        bar.close();
        focusInput();
    };
    // The format of the character before the position: 1 reads the first character, 3 the third.
    auto formatAt = [this](int position) {
        QTextCursor c(m_edit->document());
        c.setPosition(position);
        return c.charFormat();
    };
    focusInput();
    choose(bar.toolButtonBold);
    choose(bar.toolButtonItalic, true);
    QVERIFY(bar.toolButtonBold->isChecked());
    QVERIFY(bar.toolButtonItalic->isChecked());
    // An emoticon from its popup goes in with the chosen format.
    QWidget emoticons(m_window.get(), Qt::Popup);
    emoticons.resize(40, 40);
    emoticons.show();
    QVERIFY(QTest::qWaitForWindowExposed(&emoticons));
    QTRY_VERIFY(m_edit->isHelpTextShown());
    // Goes in while the help text shows and the popup has the focus: it must replace the help text
    // and still take the remembered bold and italic.
    m_edit->insertPlainText(QStringLiteral(":)"));
    emoticons.close();
    focusInput();
    QTest::keyClicks(m_edit, QStringLiteral("x"));
    QCOMPARE(m_edit->toPlainText(), QStringLiteral(":)x"));
    // In ":)x" position 1 reads the inserted colon and position 3 the typed "x", so both ways of
    // entering text are covered.
    for (int position : {1, 3}) {
        QCOMPARE(formatAt(position).fontWeight(), int(QFont::Bold));
        QVERIFY(formatAt(position).fontItalic());
    }
    // Sent: the next message starts plain.
    m_edit->clear();
    // The default for boldBefore checks here that clear() has dropped the earlier bold.
    choose(bar.toolButtonUnderLine);
    QTest::keyClicks(m_edit, QStringLiteral("y"));
    QVERIFY(formatAt(1).fontUnderline());
    QCOMPARE(formatAt(1).fontWeight(), int(QFont::Normal));
    // Another tab selected: its format is reset.
    m_edit->clear();
    choose(bar.toolButtonBold);
    // The trip of the focus to the other field and back shows and removes the help text once more;
    // the format that was reset must not return with it.
    m_edit->resetCharFormat();
    m_other->setFocus();
    focusInput();
    QTest::keyClicks(m_edit, QStringLiteral("z"));
    QCOMPARE(formatAt(1).fontWeight(), int(QFont::Normal));
}

void TestChatLineEdit::colourFromPrompt() {
    TextOptionDisplay bar(m_edit, m_window.get());
    focusInput();
    m_host.colorAnswer = QColor();  // cancelled
    bar.toolButtonFColor->click();
    QTest::keyClicks(m_edit, QStringLiteral("x"));
    // A cancelled prompt must leave the colour as it was.
    QVERIFY(!m_edit->toHtml().contains(QStringLiteral("#ff0000")));
    m_host.colorAnswer = QColor(Qt::red);
    bar.toolButtonFColor->click();
    QTest::keyClicks(m_edit, QStringLiteral("y"));
    QVERIFY(m_edit->toHtml().contains(QStringLiteral("color:#ff0000")));
}

void TestChatLineEdit::pasteAndSendFollowsPaste() {
    QApplication::clipboard()->setText(QStringLiteral("pasted text"));
    // The caller owns the menu. It is built but not opened, so its entries can be triggered
    // directly.
    std::unique_ptr<QMenu> menu(m_edit->buildContextMenu());
    const QList<QAction*> actions = menu->actions();
    qsizetype paste = -1;
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions.at(i)->text().startsWith(QStringLiteral("&Paste\t"))) paste = i;
    QVERIFY2(paste >= 0, "the toolkit's paste entry is \"&Paste\\tCtrl+V\" in context QWidgetTextControl");
    // The place matters as much as the entry: it has to follow the toolkit's paste entry directly.
    QAction* pasteAndSend = actions.at(paste + 1);
    QCOMPARE(pasteAndSend->text(), QStringLiteral("Paste && Send"));
    QVERIFY(pasteAndSend->isEnabled());
    QSignalSpy sent(m_edit, &ChatLineEdit::returnPressed);
    QStringList typed;
    connect(m_edit, &QTextEdit::textChanged, this, [&] {
        if (!m_host.ignoring) typed.append(m_edit->toPlainText());
    });
    pasteAndSend->trigger();
    // One trigger pastes and then emits the send signal once; the text stays, since nobody here
    // clears it.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(m_edit->toPlainText(), QStringLiteral("pasted text"));
    QVERIFY2(typed.contains(QStringLiteral("pasted text")), "the main window sees it as typed");

    // The two reasons for a disabled entry are tried one at a time: first no connection with text
    // on the clipboard, then a connection with an empty clipboard.
    m_host.connected = false;
    std::unique_ptr<QMenu> offline(m_edit->buildContextMenu());
    for (QAction* a : offline->actions())
        if (a->text() == QLatin1String("Paste && Send")) QVERIFY(!a->isEnabled());
    m_host.connected = true;
    QApplication::clipboard()->clear();
    std::unique_ptr<QMenu> empty(m_edit->buildContextMenu());
    for (QAction* a : empty->actions())
        if (a->text() == QLatin1String("Paste && Send")) QVERIFY(!a->isEnabled());
}

void TestChatLineEdit::contextMenuKeepsHelpText_data() {
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("reason");
    QTest::newRow("help text shown, mouse") << false << int(QContextMenuEvent::Mouse);
    QTest::newRow("focused empty input, mouse") << true << int(QContextMenuEvent::Mouse);
    QTest::newRow("focused empty input, menu key") << true << int(QContextMenuEvent::Keyboard);
}

// The real menu, run by the input and closed from inside its loop: the focus
// it takes is no reason to show or drop the help text, nor to take it for
// typed text, and "Paste && Send" follows the toolkit's paste entry.
void TestChatLineEdit::contextMenuKeepsHelpText() {
    QFETCH(bool, focused);
    QFETCH(int, reason);
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    if (focused) {
        focusInput();
    } else {
        m_other->setFocus();
        m_edit->setHtml(QString());
    }
    QCOMPARE(m_edit->isHelpTextShown(), !focused);
    // Either the help text or an empty string, depending on the row; it must read the same while
    // the menu is open and after it has closed.
    const QString before = m_edit->toPlainText();
    QStringList typed;
    connect(m_edit, &QTextEdit::textChanged, this, [&] {
        if (!m_host.ignoring) typed.append(m_edit->toPlainText());
    });

    QStringList entries;
    bool helpWhileOpen = false;
    QString textWhileOpen;
    QTimer closer;
    closer.setInterval(10);
    // Sending the event below runs the menu's own loop and comes back only when the menu is gone,
    // so everything about the open menu is collected here before Escape closes it.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        closer.stop();
        // A disabled entry gets a suffix, so finding the bare names further down also proves that
        // both paste entries are enabled.
        for (QAction* a : menu->actions())
            entries << a->text() + (a->isEnabled() || a->isSeparator() ? QString() : QStringLiteral(" (off)"));
        helpWhileOpen = m_edit->isHelpTextShown();
        textWhileOpen = m_edit->toPlainText();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    closer.start();
    QContextMenuEvent event(QContextMenuEvent::Reason(reason), QPoint(5, 5), m_edit->mapToGlobal(QPoint(5, 5)));
    // Sent to the viewport, the child that covers the text area and receives such events in a
    // scroll area.
    QCoreApplication::sendEvent(m_edit->viewport(), &event);
    QVERIFY2(!closer.isActive(), "the menu never opened");

    const qsizetype paste = entries.indexOf(QStringLiteral("&Paste\tCtrl+V"));
    QVERIFY2(paste >= 0, qPrintable(entries.join(QLatin1String(" | "))));
    QCOMPARE(entries.value(paste + 1), QStringLiteral("Paste && Send"));
    QCOMPARE(helpWhileOpen, !focused);
    QCOMPARE(textWhileOpen, before);
    QCOMPARE(m_edit->isHelpTextShown(), !focused);
    QCOMPARE(m_edit->toPlainText(), before);
    // Whatever holds the help text back while the menu is open must end with it: a real loss of
    // focus afterwards shows the help text again.
    if (focused) {
        QTRY_VERIFY(m_edit->hasFocus());
        m_other->setFocus();
        QTRY_VERIFY(m_edit->isHelpTextShown());
    }
    QVERIFY2(typed.isEmpty(), qPrintable(typed.join(QLatin1String(" | "))));
}

void TestChatLineEdit::dropsBecomeChatLinks_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("server files") << "vmx/files" << ""
                                  << "[URL=vmxfile://a&filename=x]x[/URL] [URL=vmxfile://b&filename=y]y[/URL]";
    // Existing text is parted from the first link by a blank, as the links are from each other.
    // The name is percent-encoded inside the address, where "B & b" becomes B%20%26%20b, but stays
    // readable in the quoted label.
    QTest::newRow("two clients after text")
        << "vmx/clientUIDList" << "hi"
        << "hi [URL=client://1/uidA~Ann]\"Ann\"[/URL] [URL=client://2/uidB~B%20%26%20b]\"B & b\"[/URL]";
    // "HELP" is a marker and not a text: the test shows the help text in its place, and nothing of
    // it may remain in the result.
    QTest::newRow("client onto help text") << "vmx/clientUIDList" << "HELP"
                                           << "[URL=client://1/uidA~Ann]\"Ann\"[/URL] "
                                              "[URL=client://2/uidB~B%20%26%20b]\"B & b\"[/URL]";
}

void TestChatLineEdit::dropsBecomeChatLinks() {
    QFETCH(QString, format);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Installed for the client rows as well: it has no links for their data, so they also show
    // that the client format is handled without it.
    RichTextServices::install(std::make_shared<FileLinks>());
    if (before == QLatin1String("HELP")) {
        m_other->setFocus();
        m_edit->setHtml(QString());
        QVERIFY(m_edit->isHelpTextShown());
    } else {
        m_edit->setPlainText(before);
    }
    QMimeData data;
    if (format == QLatin1String("vmx/files")) {
        data.setData(format, "opaque");
    } else {
        ClientMimeItem a{1, QStringLiteral("Ann"), QStringLiteral("uidA")};
        ClientMimeItem b{2, QStringLiteral("B & b"), QStringLiteral("uidB")};
        data.setData(format, ClientMimeItem::encode({a, b}));
    }
    const QPoint at = m_edit->viewport()->rect().center();
    // Offers both copy and move. The input has to settle on copy, since a source that is told of a
    // move may remove what was dragged.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_edit->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_edit->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(m_edit->toPlainText(), after);
    QVERIFY(!m_edit->isHelpTextShown());
    // The cursor ends up behind the last link, so typing goes on after it.
    QCOMPARE(m_edit->textCursor().position(), after.size());
}

// QTextEdit by itself takes dragged text; the input must turn down data that holds neither server
// files nor clients.
void TestChatLineEdit::otherDragsIgnored() {
    QMimeData data;
    data.setText(QStringLiteral("plain"));
    const QPoint at = m_edit->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_edit->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
}

QTEST_MAIN(TestChatLineEdit)
#include "tst_chatlineedit.moc"
