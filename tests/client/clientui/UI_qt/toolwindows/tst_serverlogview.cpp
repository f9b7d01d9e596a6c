// The server log window without a server: the line parser's table, numeric
// references, level bits, include and exclude filters, highlight order,
// UTC and local time, the stored settings; the highlight and exclude-filter
// dialogs' stored texts; the log view's font; hostile lines and settings.

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimeZone>
#include <QFontMetrics>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "serverlogtestsupport.h"
#include "toolwindows/logtextedit.h"
#include "toolwindows/logtypesetter.h"
#include "toolwindows/serverlogentry.h"
#include "toolwindows/serverlogview.h"
#include "toolwindows/serverlogviewhighlightdialog.h"
#include "toolwindowstestsupport.h"
#include "ui_serverlogview.h"
#include "ui_serverlogviewfilterdialog.h"
#include "ui_serverlogviewhighlightdialog.h"

namespace {

// Connection number the fixture opens its windows for. kHandler + 1 plays the foreign connection
// in otherConnectionsIgnored and titleFollowsServerName.
constexpr uint64 kHandler = 5;
const QString kGroup = QStringLiteral("ServerLogView");
// Six fraction digits, as the time parser expects; .375069 is read as 375 milliseconds, which is
// why the tables expect 15:12:59.375.
const QString kTime = QStringLiteral("2013-05-06 15:12:59.375069");

// Joins five fields with bars, the fourth fixed to "   1". line("INFO", "c", "m") gives
// "2013-05-06 15:12:59.375069|INFO|c|   1|m". The fields go in unescaped, so a bar in level or
// channel would shift the fields after it.
QString line(const QString& level, const QString& channel, const QString& message, const QString& time = kTime)
{
    return time + QLatin1Char('|') + level + QLatin1Char('|') + channel + QStringLiteral("|   1|") + message;
}

// Looks at the first fragment only. That fragment starts with the time column, so a colour found
// here covers the line from its beginning and not just the matched keyword. The block must contain
// text.
QColor blockBackground(const QTextBlock& block) { return block.begin().fragment().charFormat().background().color(); }
// Asks whether a brush was set at all, not which colour it has, so a rule that paints white on a
// white view would still count as coloured.
bool blockHasColours(const QTextBlock& block)
{
    const QTextCharFormat f = block.begin().fragment().charFormat();
    return f.hasProperty(QTextFormat::BackgroundBrush) || f.hasProperty(QTextFormat::ForegroundBrush);
}

}  // namespace

// Fixture for the window and its two dialogs. Tests push lines straight into the window's slots
// and fire its rebuild timer by hand, so no server and no waiting is needed. Settings travel
// through the settings database: a test stores a value before opening a window or reloading a
// dialog, and reads it back after closing or accepting.
class TestServerLogView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<ServerLogTimers> m_timers;
    // A QPointer, so it turns null however the window is deleted; cleanup() can then delete it
    // again without harm after closeWindow().
    QPointer<ServerLogView> m_window;

    SettingsDatabase* db() const { return SettingsDatabase::instance(); }
    // A window fed these lines (newest first) as one answer, rebuilt.
    ServerLogView* open(const QStringList& newestFirst, uint64 lastPos = 0)
    {
        // The window has no parent and belongs to the fixture. Opening a second one in the same
        // test needs closeWindow() first, or the earlier window is no longer reachable for
        // cleanup().
        m_window = new ServerLogView(kHandler, QStringLiteral("Loop Server"));
        feed(newestFirst, lastPos);
        return m_window;
    }
    // Plays one complete answer: the lines, then the end mark with the position reached, then the
    // delayed rebuild. Without the last step the view would still show its former text.
    void feed(const QStringList& newestFirst, uint64 lastPos = 0)
    {
        for (const QString& l : newestFirst) m_window->onServerLogMessage(kHandler, l);
        m_window->onServerLogMessageFinished(kHandler, lastPos);
        m_timers->fire(ServerLogView::kRebuildDelayMs);
    }
    // Ends the window the way a test needs before checking stored settings: the level bits and the
    // time choice are looked up in the database after this call. The QVERIFY leaves only this
    // helper when it fails, not the calling test.
    void closeWindow()
    {
        delete m_window.data();
        QVERIFY(m_window.isNull());
    }
    // Block numbers count from 0 and follow the view, so block 0 is the oldest line, which is the
    // last one in the list given to open().
    QTextBlock block(int n) const { return m_window->form()->logTextEdit->document()->findBlockByNumber(n); }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // row sees settings or timers left by another.
    void init()
    {
        m_folders = std::make_unique<ToolWindowsFolders>();
        m_timers = std::make_unique<ServerLogTimers>();
    }
    void cleanup()
    {
        // The window goes first, while the folders and timers it was created with still exist.
        delete m_window.data();
        // Needed although the tests reset the seam themselves: a failed check returns early and
        // skips that reset, and the installed object lived on the stack of the test that has
        // ended.
        foundationseams::setPrompts(nullptr);
        m_timers.reset();
        m_folders.reset();
    }

    void parseTable_data();
    void parseTable();
    void characterReferences_data();
    void characterReferences();
    void levelWordsAndNames();

    void linesOldestFirstInColumns();
    void otherConnectionsIgnored();
    void levelBits_data();
    void levelBits();
    void includeAndExcludeFilters();
    void highlightOrder();
    void utcAndLocalTime();
    void titleFollowsServerName();
    void searchMarksMisses();

    void highlightDialogStoredTexts();
    void highlightDialogColours();
    void highlightDialogGoneWhilePicking();
    void filterDialogStoredTexts();
    void windowReadsDialogsOnAccept();
    void fixedPitchFamily();
    void clickSelectsWholeLine();

    void hostileLines();
    void hugeAnswer();
    void hostileSettings();
};

// ---------------------------------------------------------------- parsing

void TestServerLogView::parseTable_data()
{
    QTest::addColumn<QStringList>("before");  // lines received before, in order
    QTest::addColumn<QString>("text");
    // False means the text gives no entry yet and waits in the pending list for the line it
    // belongs to.
    QTest::addColumn<bool>("entry");
    // 0 to 5 run from Critical to Devel; -1 marks a separator, which has no level.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("time");  // ISO with milliseconds; "" invalid
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("message");

    // Three leading blanks mark a continuation. Because lines arrive newest first, it comes before
    // the line it continues, waits in the pending list, and is then appended trimmed after a
    // newline and three tabs.
    QTest::newRow("full line after a continuation")
        << QStringList{QStringLiteral("   and more text  ")}
        << QStringLiteral("2013-05-06 15:12:59.375069|INFO    |VirtualServer |   1|server started")
        << true << 4 << "2013-05-06T15:12:59.375Z" << "VirtualServer"
        << "server started\n\t\t\tand more text";
    QTest::newRow("two continuations in order")
        << QStringList{QStringLiteral("   first"), QStringLiteral("   second")} << line("ERROR", "c", "m") << true << 1
        << "2013-05-06T15:12:59.375Z" << "c" << "m\n\t\t\tfirst\n\t\t\tsecond";
    QTest::newRow("continuation alone") << QStringList() << QStringLiteral("   more") << false << 0 << "" << "" << "";
    QTest::newRow("separator kept untrimmed")
        << QStringList() << QStringLiteral("=== log start ===  ") << true << -1 << "" << "" << "=== log start ===  ";
    QTest::newRow("separator takes continuations")
        << QStringList{QStringLiteral("   x")} << QStringLiteral("===") << true << -1 << "" << "" << "===\n\t\t\tx";
    // Without any bar the whole trimmed text is taken as the time field. The level stays at its
    // default 4, and channel and message stay empty.
    QTest::newRow("no bar: a time only")
        << QStringList() << QStringLiteral("  2013-05-06 15:12:59.375069  ") << true << 4
        << "2013-05-06T15:12:59.375Z" << "" << "";
    // Text that fits nothing still becomes an entry, with an invalid time, so the line is not
    // dropped from the list.
    QTest::newRow("no bar: not a time") << QStringList() << QStringLiteral("garbage") << true << 4 << "" << "" << "";
    QTest::newRow("two blanks are no continuation")
        << QStringList() << QStringLiteral("  two") << true << 4 << "" << "" << "";
    // 124 is the code of the bar itself, which is how a bar can be carried as text without ending
    // a field.
    QTest::newRow("decimal reference") << QStringList() << line("INFO", "c", "a&#124;b") << true << 4
                                       << "2013-05-06T15:12:59.375Z" << "c" << "a|b";
    QTest::newRow("hex reference stays") << QStringList() << line("INFO", "c", "a&#x7c;b") << true << 4
                                         << "2013-05-06T15:12:59.375Z" << "c" << "a&#x7c;b";
    // Only the first four bars separate fields. Whatever follows is message, bars included, with
    // blanks trimmed at both ends: "  a | b |c  " becomes "a | b |c".
    QTest::newRow("bars in the message") << QStringList() << line("error", " c ", "  a | b |c  ") << true << 1
                                         << "2013-05-06T15:12:59.375Z" << "c" << "a | b |c";
    QTest::newRow("short line") << QStringList() << (kTime + QStringLiteral("| warning ")) << true << 2
                                << "2013-05-06T15:12:59.375Z" << "" << "";
    // The fourth field, here "4", is read past and shows up in no column; a missing fifth field
    // leaves the message empty.
    QTest::newRow("four fields, no message") << QStringList() << (kTime + QStringLiteral("|CRITICAL|ch|4")) << true
                                             << 0 << "2013-05-06T15:12:59.375Z" << "ch" << "";
    // An empty level field is an unknown word and gives 5, whereas a line with no level field at
    // all keeps 4, as in the rows without a bar.
    QTest::newRow("empty level word is devel") << QStringList() << line("", "c", "m") << true << 5
                                               << "2013-05-06T15:12:59.375Z" << "c" << "m";
    QTest::newRow("debug") << QStringList() << line(" Debug ", "c", "m") << true << 3 << "2013-05-06T15:12:59.375Z"
                           << "c" << "m";
    // With three fraction digits instead of six no valid time comes out, yet level, channel and
    // message are still filled in.
    QTest::newRow("three-digit fraction is cut below a second")
        << QStringList() << line("INFO", "c", "m", QStringLiteral("2013-05-06 15:12:59.375")) << true << 4 << ""
        << "c" << "m";
    QTest::newRow("impossible date") << QStringList() << line("INFO", "c", "m", QStringLiteral("2013-13-40 25:00:00.000000"))
                                     << true << 4 << "" << "c" << "m";
}

void TestServerLogView::parseTable()
{
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(bool, entry);
    QStringList pending;
    // The earlier lines must give no entry by themselves; they gather in pending, which the parser
    // takes by reference and carries from call to call.
    for (const QString& b : before) QVERIFY(!ServerLogEntry::fromLine(b, pending).has_value());
    const std::optional<ServerLogEntry> parsed = ServerLogEntry::fromLine(text, pending);
    QCOMPARE(parsed.has_value(), entry);
    if (!entry) {
        // A waiting continuation is kept exactly as received. Its blanks are trimmed only when it
        // is joined to an entry.
        QCOMPARE(pending, QStringList{text});
        return;
    }
    // A finished entry has to use up the pending lines, or the next entry would receive the same
    // continuations again.
    QVERIFY(pending.isEmpty());
    QTEST(parsed->level, "level");
    QTEST(parsed->time.isValid() ? parsed->time.toString(Qt::ISODateWithMs) : QString(), "time");
    // The view converts from UTC when local time is chosen, so a time marked as local here would
    // be shifted wrongly or not at all.
    if (parsed->time.isValid()) QCOMPARE(parsed->time.timeSpec(), Qt::UTC);
    QTEST(parsed->channel, "channel");
    QTEST(parsed->message, "message");
}

void TestServerLogView::characterReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("bar") << "&#124;" << "|";
    QTest::newRow("hex stays") << "&#x7c;" << "&#x7c;";
    // Code 0 becomes the replacement character U+FFFD, so no NUL gets into the text.
    QTest::newRow("zero") << "a&#0;b" << QStringLiteral("a\uFFFDb");
    // 55357 is 0xD83D and 57000 in the next row is 0xDEA8. Each is one half of a surrogate pair
    // and no character by itself, so it is replaced.
    QTest::newRow("high surrogate") << "&#55357;" << QStringLiteral("\uFFFD");
    QTest::newRow("low surrogate") << "&#57000;" << QStringLiteral("\uFFFD");
    // Only the low 16 bits count: 65536 is 0x10000, which leaves 0 and is then treated like the
    // zero above.
    QTest::newRow("65536 is zero in 16 bits") << "&#65536;" << QStringLiteral("\uFFFD");
    // 99999999999 is 0x174876E7FF, so the low 16 bits are 0xE7FF. That lies above the surrogates,
    // which end at 0xDFFF, and is kept as a character.
    QTest::newRow("huge number: low 16 bits") << "&#99999999999;" << QString(QChar(char16_t(99999999999ull & 0xFFFF)));
    // Thirty digits do not fit into 64 bits. A number that cannot be read leaves the reference as
    // written instead of giving a wrapped value.
    QTest::newRow("too many digits stays") << "&#123456789012345678901234567890;"
                                           << "&#123456789012345678901234567890;";
    QTest::newRow("two in a row") << "&#65;&#66;" << "AB";
    // The first ampersand opens nothing and stays, "&#65;" becomes "A", and the second semicolon
    // is ordinary text.
    QTest::newRow("ampersand before") << "&&#65;;" << "&A;";
    QTest::newRow("no semicolon") << "&#65 x" << "&#65 x";
    QTest::newRow("no digits") << "&#;" << "&#;";
    // After an open "&#" fails, scanning has to go on at the very next ampersand. Skipping further
    // ahead would lose the valid reference behind it.
    QTest::newRow("reference after an open one") << "&#&#65;" << "&#A";
    // U+0663 is a digit to Unicode-aware checks such as QChar::isDigit(), but only 0 to 9 may
    // count here.
    QTest::newRow("non-ASCII digits stay") << QStringLiteral("&#\u0663;") << QStringLiteral("&#\u0663;");
    QTest::newRow("at the end") << "x&#" << "x&#";
}

void TestServerLogView::characterReferences()
{
    QFETCH(QString, text);
    QTEST(ServerLogEntry::decodeCharacterReferences(text), "decoded");
}

void TestServerLogView::levelWordsAndNames()
{
    // Each word stands at the index of its level. Case and outer blanks do not matter, and "x" at
    // index 6 falls back to 5 like "DEVELOP", hence the qMin below.
    const QStringList words{"CRITICAL", "error", " Warning ", "DEBUG", "info", "DEVELOP", "x"};
    const QStringList names{"Critical", "Error", "Warning", "Debug", "Info", "Devel", "Devel"};
    for (int i = 0; i < words.size(); ++i) {
        QCOMPARE(ServerLogEntry::levelOfWord(words.at(i)), qMin(i, 5));
        QCOMPARE(ServerLogEntry::levelName(ServerLogEntry::levelOfWord(words.at(i))), names.at(i));
    }
    // -1 is the level of a separator and 6 is one past the last level; both give an empty name
    // instead of reading outside the names.
    QCOMPARE(ServerLogEntry::levelName(-1), QString());
    QCOMPARE(ServerLogEntry::levelName(6), QString());
}

// ---------------------------------------------------------------- window

void TestServerLogView::linesOldestFirstInColumns()
{
    // In another minute than kTime, so the two times also differ in a short format without
    // seconds: 15:12 against 15:13.
    const QString newer = QStringLiteral("2013-05-06 15:13:00.000000");
    // Given newest first, as a server answers, while the view is expected oldest first. The
    // separator in the middle shows that it keeps its place in the order.
    ServerLogView* w = open({line("WARNING", "Channel", "third", newer), QStringLiteral("=== start ==="),
                             line("INFO", "VirtualServer", "first")},
                            4711);
    QCOMPARE(w->lastPosition(), quint64(4711));
    QCOMPARE(w->entries().size(), size_t(3));
    const QString t1 = QLocale().toString(QDateTime(QDate(2013, 5, 6), QTime(15, 12, 59, 375), Qt::UTC),
                                          QLocale::ShortFormat);
    const QString t3 = QLocale().toString(QDateTime(QDate(2013, 5, 6), QTime(15, 13), Qt::UTC),
                                          QLocale::ShortFormat);
    // Column 0 is the time, 1 the channel, 2 the level name and 3 the message, each closed by a
    // tab; other tests pick the message with section 3. A separator is one bare text without tabs.
    QCOMPARE(viewLines(w), (QStringList{t1 + "\tVirtualServer\tInfo\tfirst\t", "=== start ===",
                                        t3 + "\tChannel\tWarning\tthird\t"}));
    // Four tab stops at the running sums of the column widths.
    const QList<QTextOption::Tab> tabs = block(0).blockFormat().tabPositions();
    QCOMPARE(tabs.size(), 4);
    // Measured in the font the lines are drawn in.
    QFont font = w->form()->logTextEdit->font();
    // Only the family is replaced, so size and weight stay those of the view. Widths measured in
    // another font would not match the tab stops.
    font.setFamilies({LogTextEdit::fixedPitchFamily()});
    const QFontMetrics metrics(font);
    // A column is as wide as its widest text plus 30 pixels. The second stop adds "VirtualServer",
    // the wider of the two channels, and its own 30.
    const qreal first = qMax(metrics.horizontalAdvance(t1), metrics.horizontalAdvance(t3)) + 30;
    QCOMPARE(tabs.at(0).position, first);
    QCOMPARE(tabs.at(1).position, first + metrics.horizontalAdvance(QStringLiteral("VirtualServer")) + 30);
    QCOMPARE(tabs.at(2).type, QTextOption::LeftTab);
    // Lines share one set of stops, computed over the whole list; stops per line would leave the
    // columns ragged.
    QCOMPARE(block(2).blockFormat().tabPositions(), tabs);
    QVERIFY(w->form()->serverLogInfoLabel->text().isEmpty());
}

void TestServerLogView::otherConnectionsIgnored()
{
    ServerLogView* w = open({line("INFO", "c", "mine")}, 10);
    w->onServerLogMessage(kHandler + 1, line("INFO", "c", "other"));
    w->onServerLogMessageFinished(kHandler + 1, 99);
    w->onConnected(kHandler + 1);
    // The foreign end mark must not even start a rebuild, so no timer of that delay may be
    // waiting.
    QCOMPARE(m_timers->count(ServerLogView::kRebuildDelayMs), 0);
    QCOMPARE(w->entries().size(), size_t(1));
    QCOMPARE(w->lastPosition(), quint64(10));
    // A reconnection of its own connection clears the list.
    w->onConnected(kHandler);
    QCOMPARE(w->entries().size(), size_t(0));
    // The position is reset together with the list; a position kept from before would no longer
    // belong to the entries held.
    QCOMPARE(w->lastPosition(), quint64(0));
}

void TestServerLogView::levelBits_data()
{
    QTest::addColumn<QVariant>("stored");
    // One character per level, counted from the left: index 2 is Warning and index 3 is Debug, so
    // "110111" hides warnings and "111011" hides debug lines.
    QTest::addColumn<QString>("bitsAtStart");
    QTest::addColumn<bool>("warningChecked");
    QTest::newRow("nothing stored") << QVariant() << "111111" << true;
    QTest::newRow("warnings off") << QVariant(QStringLiteral("110111")) << "110111" << false;
    QTest::newRow("debug off, no box for it") << QVariant(QStringLiteral("111011")) << "111011" << true;
    // A text that is not six characters long is dropped as a whole, and the levels are then all
    // shown.
    QTest::newRow("wrong length ignored") << QVariant(QStringLiteral("0000")) << "111111" << true;
}

void TestServerLogView::levelBits()
{
    QFETCH(QVariant, stored);
    // Stored before open(), because the window takes its bits and check boxes from the settings
    // when it is created. The row with an invalid value leaves the key absent.
    if (stored.isValid()) db()->setValue(kGroup, QStringLiteral("LogLevel"), stored);
    ServerLogView* w = open({line("DEVELOP", "c", "devel"), line("DEBUG", "c", "debug"),
                             line("WARNING", "c", "warn"), line("INFO", "c", "info")});
    QFETCH(QString, bitsAtStart);
    QTEST(w->form()->warningCheckBox->isChecked(), "warningChecked");
    QCOMPARE(w->levelBits().size(), 6);
    QStringList shown;
    for (const QString& l : viewLines(w)) shown << l.section(QLatin1Char('\t'), 3, 3);
    QStringList expected;
    const QStringList order{"info", "warn", "debug", "devel"};
    // Level numbers of the four messages in view order. With "110111", bits 4, 3 and 5 are set and
    // bit 2 is not, so "info", "debug" and "devel" remain.
    const int levels[] = {4, 2, 3, 5};
    for (int i = 0; i < 4; ++i)
        if (bitsAtStart.at(levels[i]) == QLatin1Char('1')) expected << order.at(i);
    QCOMPARE(shown, expected);

    // Switching warnings takes effect from the 10 ms timer; DEBUG keeps its bit.
    const int before = viewLines(w).size();
    w->form()->warningCheckBox->click();
    // The click alone leaves the old text in place; the rebuild comes with the timer fired next,
    // and exactly one may be waiting.
    QCOMPARE(viewLines(w).size(), before);
    QCOMPARE(m_timers->fire(ServerLogView::kRebuildDelayMs), 1);
    const bool warningsNow = w->form()->warningCheckBox->isChecked();
    QCOMPARE(viewLines(w).join(QLatin1Char('|')).contains(QStringLiteral("\twarn\t")), warningsNow);
    QString bitsNow = bitsAtStart;
    // Only index 2 may change. Starting from "111011" the stored text becomes "110011", so the
    // debug bit survives although no check box shows it.
    bitsNow[2] = warningsNow ? QLatin1Char('1') : QLatin1Char('0');
    closeWindow();
    QCOMPARE(db()->getValue(kGroup, QStringLiteral("LogLevel")).toString(), bitsNow);
}

void TestServerLogView::includeAndExcludeFilters()
{
    // The first "=" in a line ends the key, and later ones belong to the value: "Exclude=a=b"
    // gives the term "a=b".
    db()->setValue(kGroup, QStringLiteral("FilterExclude"), QStringLiteral("Exclude=Secret\nExclude=a=b"));
    ServerLogView* w = open({QStringLiteral("=== Secret separator ==="), line("INFO", "c", "has a=b inside"),
                             line("INFO", "c", "a SECRET in capitals"), line("INFO", "c", "the Secret one"),
                             line("INFO", "Alpha", "Alpha message"), line("INFO", "Beta", "beta message")});
    // A separator has no tabs, so asking it for section 3 would give an empty text; it is
    // therefore taken whole.
    auto messages = [w] {
        QStringList out;
        for (const QString& l : viewLines(w)) out << (l.startsWith("===") ? l : l.section(QLatin1Char('\t'), 3, 3));
        return out;
    };
    QCOMPARE(w->excludeTerms(), (QStringList{"Secret", "a=b"}));
    // Exclude terms are case-sensitive; a separator is always shown.
    QCOMPARE(messages(), (QStringList{"beta message", "Alpha message", "a SECRET in capitals", "=== Secret separator ==="}));
    // The include filter applies at the next rebuild only, ignoring case
    // unless asked; the channel takes no part.
    w->form()->includeFilterLineEdit->setText(QStringLiteral("ALPHA"));
    // Typing does not rebuild. The count is still four until Return is pressed, and Return then
    // acts at once, with no timer to fire.
    QCOMPARE(messages().size(), 4);
    QTest::keyClick(w->form()->includeFilterLineEdit, Qt::Key_Return);
    QCOMPARE(messages(), (QStringList{"Alpha message", "=== Secret separator ==="}));
    w->form()->filterCaseSensitiveCheckBox->setChecked(true);
    // Rebuilds directly. "ALPHA" now matches neither "Alpha message" nor anything else, which
    // leaves the separator that no filter hides.
    w->onDisplayLogMessages();
    QCOMPARE(messages(), (QStringList{"=== Secret separator ==="}));
    w->form()->includeFilterLineEdit->setText(QStringLiteral("Beta"));
    w->onDisplayLogMessages();
    QCOMPARE(messages(), (QStringList{"=== Secret separator ==="}));  // "Beta" is the channel only
    // The clear button empties the filter, then rebuilds.
    w->form()->filterClearButton->click();
    QCOMPARE(messages().size(), 4);
    // An emptied exclude term is a term: every message contains it, so
    // only the separators stay.
    db()->setValue(kGroup, QStringLiteral("FilterExclude"), QStringLiteral("Exclude="));
    // Stands in for accepting the dialog: the window reads the stored terms again and rebuilds at
    // once.
    w->onFilterDialogAccepted();
    QCOMPARE(w->excludeTerms(), QStringList{QString()});
    QCOMPARE(messages(), QStringList{"=== Secret separator ==="});
    QCOMPARE(w->entries().size(), size_t(6));  // filters never change the list
}

void TestServerLogView::highlightOrder()
{
    const QColor red(Qt::red), white(Qt::white), blue(Qt::blue), yellow(Qt::yellow);
    // Rules are given as keyword, foreground, background. "xqz" is put before "xq" on purpose, so
    // that its win below comes from keyword order and not from its place in this list.
    const QList<LogHighlightRule> rules{{QStringLiteral("xqz"), blue, yellow},
                                        {QStringLiteral("xq"), red, white},
                                        {QStringLiteral("zz"), white, red},
                                        {QStringLiteral("zz"), blue, blue}};  // the later one replaces
    db()->setValue(kGroup, QStringLiteral("Highlight"), LogTypeSetter::highlightSetting(rules));
    ServerLogView* w = open({QStringLiteral("=== zz ==="), line("INFO", "c", "none"), line("INFO", "c", "axqzy"),
                             line("INFO", "c", "only xq here")});
    // Three, not four: the rules are keyed by keyword, so the second "zz" overwrites the first. In
    // the stored pair, first is the foreground and second the background.
    QCOMPARE(w->highlightRules().size(), 3);
    QCOMPARE(w->highlightRules().value(QStringLiteral("zz")).first, blue);
    QCOMPARE(viewLines(w).size(), 4);
    QCOMPARE(blockBackground(block(0)), white);  // "xq"
    QCOMPARE(block(0).begin().fragment().charFormat().foreground().color(), red);
    QCOMPARE(blockBackground(block(1)), yellow);  // "xq" and "xqz": the greater keyword wins
    QVERIFY(!blockHasColours(block(2)));          // no colour carries over
    QCOMPARE(blockBackground(block(3)), blue);    // separators are coloured too
    // The brush needs a solid style as well as a colour; a brush without a pattern paints nothing.
    QCOMPARE(block(3).begin().fragment().charFormat().background().style(), Qt::SolidPattern);
    // Accepting an empty rule list removes the key: no colours.
    db()->remove(kGroup, QStringLiteral("Highlight"));
    // Reads the rules again and recolours the existing lines without waiting for the timer.
    w->onHighlightDialogAccepted();
    QVERIFY(w->highlightRules().isEmpty());
    for (int i = 0; i < 4; ++i) QVERIFY(!blockHasColours(block(i)));
}

void TestServerLogView::utcAndLocalTime()
{
    // The test runs with TZ=Asia/Kolkata (+05:30, no daylight saving).
    const QDateTime utc(QDate(2013, 5, 6), QTime(15, 12, 59, 375), Qt::UTC);
    // 19800 seconds are five and a half hours, so 15:12:59 UTC reads 20:42:59 locally. In a zone
    // without an offset, the two texts compared below would be equal and the test would prove
    // nothing.
    QVERIFY(utc.toLocalTime().offsetFromUtc() == 19800);
    ServerLogView* w = open({line("INFO", "c", "m")});
    QCOMPARE(viewLines(w).at(0).section(QLatin1Char('\t'), 0, 0), QLocale().toString(utc, QLocale::ShortFormat));
    // Index 0 is UTC and 1 is local time. The change shows at once, with no timer fired in
    // between.
    w->form()->utcLocalComboBox->setCurrentIndex(1);
    QCOMPARE(viewLines(w).at(0).section(QLatin1Char('\t'), 0, 0),
             QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat));
    QVERIFY(QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat) != QLocale().toString(utc, QLocale::ShortFormat));
    closeWindow();
    QCOMPARE(db()->getValue(kGroup, QStringLiteral("ShowLocalTime")).toBool(), true);
    // The choice survives; choosing UTC again removes the key.
    w = open({line("INFO", "c", "m")});
    QCOMPARE(w->form()->utcLocalComboBox->currentIndex(), 1);
    QCOMPARE(viewLines(w).at(0).section(QLatin1Char('\t'), 0, 0),
             QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat));
    w->form()->utcLocalComboBox->setCurrentIndex(0);
    closeWindow();
    // UTC is the default and is stored as a missing key, not as false.
    QVERIFY(!db()->exists(kGroup, QStringLiteral("ShowLocalTime")));
}

void TestServerLogView::titleFollowsServerName()
{
    // An answer without lines is valid too; the title comes from the name given to the
    // constructor, not from the log.
    ServerLogView* w = open({});
    QCOMPARE(w->windowTitle(), QStringLiteral("Server Log - Loop Server"));
    QCOMPARE(ServerLogView::instance(kHandler), w);
    w->onServerNameChanged(kHandler + 1, QStringLiteral("Other"));
    w->onServerNameChanged(kHandler, QStringLiteral("Renamed"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Server Log - Renamed"));
    closeWindow();
    // Destruction has to take the window out of the lookup by connection, or instance() would hand
    // out a dangling pointer.
    QCOMPARE(ServerLogView::instance(kHandler), nullptr);
}

void TestServerLogView::searchMarksMisses()
{
    // Once reversed, "first needle" is block 0 and "second Needle" is block 1; they differ in the
    // capital, so case sensitivity decides which can be found.
    ServerLogView* w = open({line("INFO", "c", "second Needle"), line("INFO", "c", "first needle")});
    QLineEdit* edit = w->form()->searchLineEdit;
    const QColor normalBase = edit->palette().color(QPalette::Base);
    QVERIFY(!w->form()->searchNextButton->isEnabled());
    edit->setText(QStringLiteral("needle"));
    QVERIFY(w->form()->searchNextButton->isEnabled() && w->form()->searchPreviousButton->isEnabled());
    QCOMPARE(w->form()->logTextEdit->textCursor().blockNumber(), 0);
    // Both lines match while case is ignored, so the search moves from block 0 on to block 1.
    w->onSearchNext();
    QCOMPARE(w->form()->logTextEdit->textCursor().blockNumber(), 1);  // case ignored
    w->form()->searchCaseSensitiveCheckBox->setChecked(true);
    // From block 1 no lower-case "needle" follows. The search does not start over at the top, so
    // this is a miss although block 0 would match, and the field turns dark red.
    w->onSearchNext();
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::darkRed));
    // A hit in the other direction must also take the miss colour away again.
    w->onSearchPrevious();
    QCOMPARE(w->form()->logTextEdit->textCursor().selectedText(), QStringLiteral("needle"));
    QCOMPARE(edit->palette().color(QPalette::Base), normalBase);
    edit->clear();
    QVERIFY(!w->form()->searchNextButton->isEnabled());
}

// ---------------------------------------------------------------- dialogs

void TestServerLogView::highlightDialogStoredTexts()
{
    QWidget parent;
    ServerLogViewHighlightDialog dialog(LogTypeSetter::ServerLog, &parent);
    QListWidget* list = dialog.form()->serverHighlightListWidget;
    // The list is filled here from the settings. With nothing stored it offers four default rules,
    // and these reach the database only on accept().
    dialog.reload();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(3)->text(), QStringLiteral("Info"));
    dialog.accept();
    // Colours are stored as unsigned decimal ARGB values: 4278190080 is 0xFF000000, opaque black,
    // and 0 is fully transparent. There is no newline after the last value.
    const QString defaults = QStringLiteral(
        "Keyword=Critical\nForeground=4278190080\nBackground=0\n"
        "Keyword=Error\nForeground=4278190080\nBackground=0\n"
        "Keyword=Warning\nForeground=4278190080\nBackground=0\n"
        "Keyword=Info\nForeground=4278190080\nBackground=0");
    QCOMPARE(db()->getValue(kGroup, QStringLiteral("Highlight")).toString(), defaults);

    // Stored in list order, not keyword order; "=" kept inside a keyword;
    // the other log's group untouched.
    db()->setValue(kGroup, QStringLiteral("Highlight"),
                   QStringLiteral("Keyword=zeta=1\nForeground=4294901760\nBackground=4294967295\n"
                                  "Keyword=\nForeground=4278190335\nBackground=4294967040"));
    dialog.reload();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("zeta=1"));
    // 4294901760 is 0xFFFF0000, opaque red, and 4294967295 is 0xFFFFFFFF, opaque white. The colour
    // boxes show the current row, which is row 0 after a reload.
    QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::red));
    QCOMPARE(dialog.form()->foregroundColorComboBox->currentText(), QStringLiteral("Red"));
    QCOMPARE(dialog.form()->backgroundColorComboBox->currentText(), QStringLiteral("White"));
    dialog.accept();
    QCOMPARE(db()->getValue(kGroup, QStringLiteral("Highlight")).toString(),
             QStringLiteral("Keyword=zeta=1\nForeground=4294901760\nBackground=4294967295\n"
                            "Keyword=\nForeground=4278190335\nBackground=4294967040"));
    QVERIFY(!db()->exists(QStringLiteral("ClientLogView"), QStringLiteral("Highlight")));

    // Moved down, then an emptied list removes the key and defaults return.
    list->setCurrentRow(0);
    dialog.on_moveDownButton_clicked();
    QCOMPARE(list->item(1)->text(), QStringLiteral("zeta=1"));
    // The selection moves along with the rule, so pressing the button again moves the same rule
    // further.
    QCOMPARE(list->currentRow(), 1);
    dialog.accept();
    QVERIFY(db()->getValue(kGroup, QStringLiteral("Highlight")).toString().startsWith(QStringLiteral("Keyword=\n")));
    while (list->count() > 0) dialog.on_removeButton_clicked();
    dialog.on_removeButton_clicked();  // nothing current: nothing happens
    dialog.accept();
    // An empty list is stored as no key at all, which is the same state as never having saved.
    // That is why the following reload brings the four defaults back.
    QVERIFY(!db()->exists(kGroup, QStringLiteral("Highlight")));
    dialog.reload();
    QCOMPARE(list->count(), 4);

    // The client log's dialog writes its own group.
    ServerLogViewHighlightDialog client(LogTypeSetter::ClientLog, &parent);
    client.reload();
    client.accept();
    QCOMPARE(db()->getValue(QStringLiteral("ClientLogView"), QStringLiteral("Highlight")).toString(), defaults);
}

// The log window (and the dialog with it) goes while the colour dialog is
// open: the picked colour reaches nothing.
void TestServerLogView::highlightDialogGoneWhilePicking()
{
    // On the heap, because it is deleted from within the dialog's own slot below; a parent on the
    // stack would be destroyed twice.
    auto* parent = new QWidget;
    auto* dialog = new ServerLogViewHighlightDialog(LogTypeSetter::ServerLog, parent);
    // Answers the colour question by deleting the parent first, and the dialog with it. The slot
    // that asked is still running then, and must not touch its dialog after the call returns.
    struct Closing : PromptSeam {
        QColor chooseColor(QWidget*, const QColor&, const QString&) const override {
            delete window;
            // A valid colour, so the slot cannot end early as it does when no colour was chosen.
            return QColor(Qt::red);
        }
        QWidget* window = nullptr;
    } answers;
    answers.window = parent;
    foundationseams::setPrompts(&answers);
    // The plain pointer dangles after the click, so the check below needs one that turns null.
    const QPointer<ServerLogViewHighlightDialog> watch(dialog);
    dialog->on_foregroundColorSelectButton_clicked();
    foundationseams::setPrompts(nullptr);
    QVERIFY(watch.isNull());
}

void TestServerLogView::highlightDialogColours()
{
    QWidget parent;
    ServerLogViewHighlightDialog dialog(LogTypeSetter::ServerLog, &parent);
    QComboBox* fg = dialog.form()->foregroundColorComboBox;
    QComboBox* bg = dialog.form()->backgroundColorComboBox;
    // The background box has one entry more, "Transparent" at index 0, so its other colours sit
    // one index higher than in the foreground box.
    QCOMPARE(fg->count(), 17);
    QCOMPARE(bg->count(), 18);
    QCOMPARE(fg->itemText(0), QStringLiteral("Black"));
    QCOMPARE(bg->itemText(0), QStringLiteral("Transparent"));
    QCOMPARE(bg->itemText(1), QStringLiteral("Black"));
    QCOMPARE(fg->itemText(16), QStringLiteral("Dark Yellow"));

    // The colour dialog answers from a list, through the prompt seam.
    struct ColourAnswers : PromptSeam {
        QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) const override {
            owners << parent;
            initials << initial;
            titles << title;
            // Takes one answer per call and requires the list not to be empty, so there must be a
            // pick for each button click below: four for four.
            return picks.takeFirst();
        }
        mutable QList<QColor> picks;
        mutable QList<QWidget*> owners;
        mutable QList<QColor> initials;
        mutable QStringList titles;
    } answers;
    // Red is a listed colour, the next two are the same unlisted one, and the last, an invalid
    // QColor, means the user cancelled.
    answers.picks = {QColor(255, 0, 0), QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), QColor()};
    foundationseams::setPrompts(&answers);
    const QStringList& titles = answers.titles;
    dialog.reload();
    QListWidget* list = dialog.form()->serverHighlightListWidget;
    dialog.on_foregroundColorSelectButton_clicked();  // opaque red is "Red"
    QCOMPARE(fg->currentText(), QStringLiteral("Red"));
    QCOMPARE(fg->count(), 17);
    dialog.on_foregroundColorSelectButton_clicked();
    dialog.on_foregroundColorSelectButton_clicked();  // the same unlisted colour: one "Custom"
    QCOMPARE(fg->count(), 18);
    QCOMPARE(fg->currentText(), QStringLiteral("Custom"));
    dialog.on_backgroundColorSelectButton_clicked();  // no choice: nothing changes
    QCOMPARE(bg->currentText(), QStringLiteral("Transparent"));
    QCOMPARE(titles.at(0), QStringLiteral("Select foreground color"));
    QCOMPARE(titles.at(3), QStringLiteral("Select background color"));
    QCOMPARE(answers.owners, QList<QWidget*>(4, &dialog));
    // The colour dialog starts from black each time, even after another colour has been picked and
    // also for the background.
    QCOMPARE(answers.initials, QList<QColor>(4, QColor(Qt::black)));
    // Only the display changes until another rule becomes current.
    QCOMPARE(list->item(0)->foreground().color(), QColor(0x12, 0x34, 0x56));
    // The edit sits in the item's appearance first; the rule kept under Qt::UserRole takes it over
    // when the current row changes.
    QCOMPARE(list->item(0)->data(Qt::UserRole).value<QColor>(), QColor(Qt::black));
    list->setCurrentRow(1);
    QCOMPARE(list->item(0)->data(Qt::UserRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(fg->currentText(), QStringLiteral("Black"));
    list->setCurrentRow(0);
    // Coming back to the row has to find its unlisted colour again through the "Custom" entry.
    QCOMPARE(fg->currentText(), QStringLiteral("Custom"));
    // Cancel writes nothing; the next reload drops the edit.
    dialog.reject();
    QVERIFY(!db()->exists(kGroup, QStringLiteral("Highlight")));
    // Rebuilds the list from the settings, where nothing was stored, so the rule is back to its
    // default black.
    dialog.reload();
    QCOMPARE(list->item(0)->data(Qt::UserRole).value<QColor>(), QColor(Qt::black));
    // Added rules start black on transparent.
    dialog.on_addButton_clicked();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("New item"));
    QVERIFY(list->currentItem()->flags() & Qt::ItemIsEditable);
    dialog.accept();
    QVERIFY(db()->getValue(kGroup, QStringLiteral("Highlight"))
                .toString()
                .endsWith(QStringLiteral("Keyword=New item\nForeground=4278190080\nBackground=0")));
    foundationseams::setPrompts(nullptr);
}

void TestServerLogView::filterDialogStoredTexts()
{
    QWidget parent;
    ServerLogViewFilterDialog dialog(LogTypeSetter::ServerLog, &parent);
    QListWidget* list = dialog.form()->serverLogFilterListWidget;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Exclude Filter"));
    dialog.reload();
    QCOMPARE(list->count(), 0);
    // The blank line has no key and is skipped, while "Exclude=" has a key with an empty value and
    // counts, giving three terms.
    db()->setValue(kGroup, QStringLiteral("FilterExclude"), QStringLiteral("Exclude=a=b\n\nExclude=\nExclude=x"));
    dialog.reload();
    // The emptied term comes back with the others (an empty line is none).
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a=b"));
    QCOMPARE(list->item(1)->text(), QString());
    QCOMPARE(list->item(2)->text(), QStringLiteral("x"));
    dialog.on_addButton_clicked();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("New filter"));
    dialog.accept();
    QCOMPARE(db()->getValue(kGroup, QStringLiteral("FilterExclude")).toString(),
             QStringLiteral("Exclude=a=b\nExclude=\nExclude=x\nExclude=New filter"));
    list->clear();
    // Nothing is current in an empty list, so this must do nothing. The accept after it then
    // removes the key instead of storing an empty text.
    dialog.on_removeButton_clicked();
    dialog.accept();
    QVERIFY(!db()->exists(kGroup, QStringLiteral("FilterExclude")));
}

void TestServerLogView::windowReadsDialogsOnAccept()
{
    ServerLogView* w = open({line("INFO", "c", "keep"), line("INFO", "c", "drop me")});
    w->show();
    // The dialog is opened without blocking: the call returns while it is visible, which lets the
    // test edit and accept it. Its parent is the window, so both go together.
    w->on_filterButton_clicked();
    ServerLogViewFilterDialog* filter = w->filterDialog();
    QVERIFY(filter != nullptr && filter->isVisible() && filter->parent() == w);
    // Shown again while visible: no reload drops the unsaved edit.
    filter->form()->serverLogFilterListWidget->addItem(QStringLiteral("drop"));
    w->on_filterButton_clicked();
    QCOMPARE(w->filterDialog(), filter);
    QCOMPARE(filter->form()->serverLogFilterListWidget->count(), 1);
    // Accepting stores the terms and makes the window read them again; "drop me" is gone without a
    // timer being fired.
    filter->accept();
    QCOMPARE(viewLines(w).size(), 1);
    QVERIFY(viewLines(w).at(0).contains(QStringLiteral("keep")));

    w->on_highlightingButton_clicked();
    ServerLogViewHighlightDialog* highlight = w->highlightDialog();
    QVERIFY(highlight != nullptr && highlight->isVisible());
    // Row 3 is the default rule "Info", renamed here to a keyword that occurs in the line left by
    // the filter.
    highlight->form()->serverHighlightListWidget->item(3)->setText(QStringLiteral("keep"));
    // Row 0 is current at this point, so Red goes to that rule. It must not leak into row 3, which
    // gets its own colour next.
    highlight->form()->backgroundColorComboBox->setCurrentIndex(6);  // Red
    highlight->form()->serverHighlightListWidget->setCurrentRow(3);
    highlight->form()->backgroundColorComboBox->setCurrentIndex(7);  // Dark Red
    // No other row becomes current after the last colour change, so accept() itself has to take
    // over the pending edit of row 3.
    highlight->accept();
    QCOMPARE(w->highlightRules().value(QStringLiteral("keep")).second, QColor(Qt::darkRed));
    QCOMPARE(blockBackground(block(0)), QColor(Qt::darkRed));
}

void TestServerLogView::fixedPitchFamily()
{
    const QString family = LogTextEdit::fixedPitchFamily();
    QVERIFY(!family.isEmpty());
    // Asking again must give the same family, since the tab stops and the drawn text depend on one
    // font.
    QCOMPARE(LogTextEdit::fixedPitchFamily(), family);
    // Columns line up when every letter advances alike. (Qt's fixedPitch()
    // says false for Noto Sans Mono, the family Debian picks, though its
    // Latin letters all have one width.)
    const QFontMetrics metrics{QFont(family)};
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('.')), metrics.horizontalAdvance(QLatin1Char('M')));
    LogTextEdit view;
    QCOMPARE(view.font().family(), family);
    QVERIFY(view.isReadOnly());
    // Without wrapping each log line stays one row, so the columns hold and long lines are reached
    // by scrolling sideways.
    QCOMPARE(view.lineWrapMode(), QTextEdit::NoWrap);
    // The selection must look the same while the keyboard focus is elsewhere, for instance in the
    // search field.
    QCOMPARE(view.palette().color(QPalette::Inactive, QPalette::Highlight),
             view.palette().color(QPalette::Active, QPalette::Highlight));
    // Debian 12's fontconfig picks Noto Sans Mono for the TypeWriter hint
    // when it is installed.
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans Mono")))
        QSKIP("Noto Sans Mono is not installed here");
    QCOMPARE(family, QStringLiteral("Noto Sans Mono"));
}

void TestServerLogView::clickSelectsWholeLine()
{
    // The 400 letters make the middle line much wider than the 600 pixel window, which gives the
    // horizontal bar the range the test needs.
    ServerLogView* w = open({line("INFO", "c", "third"), line("INFO", "c", "second " + QString(400, QLatin1Char('w'))),
                             line("INFO", "c", "first")});
    w->resize(600, 300);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    LogTextEdit* view = w->form()->logTextEdit;
    // Gives a point three characters into a block, in viewport coordinates. It depends on the
    // current scroll position, so it is asked for anew at each use.
    auto pointOf = [view](int blockNumber) {
        QTextCursor c(view->document()->findBlockByNumber(blockNumber));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        return view->cursorRect(c).center();
    };
    // A click selects the whole line and leaves the view where it was sideways.
    QScrollBar* sideways = view->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 40);
    sideways->setValue(40);
    // Only the height is taken from the line; with the view scrolled by 40, the third character
    // may lie outside the visible part. The selection must already be there on the press, before
    // the release.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(30, pointOf(1).y()));
    QCOMPARE(view->textCursor().selectedText(), viewLines(w).at(1));
    QCOMPARE(sideways->value(), 40);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(30, pointOf(1).y()));
    sideways->setValue(0);
    // Another button reaches the text view's own handling: no line selected.
    QTextCursor none(view->document());
    // Drops the selection left by the first click, which would otherwise make the next check fail.
    view->setTextCursor(none);
    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, pointOf(2));
    QVERIFY(!view->textCursor().hasSelection());
    QTest::mouseRelease(view->viewport(), Qt::MiddleButton, {}, pointOf(2));
    // Dragging down selects the pressed line through the end of the line under the mouse.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pointOf(0));
    // Built by hand because a drag needs the left button in the list of held buttons, while a move
    // event itself names no button.
    QMouseEvent move(QEvent::MouseMove, pointOf(2), view->viewport()->mapToGlobal(pointOf(2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // QTextCursor::selectedText() puts U+2029 between blocks instead of a newline, so the expected
    // lines are joined with that character.
    QCOMPARE(view->textCursor().selectedText(),
             QStringList(viewLines(w).mid(0, 3)).join(QChar(QChar::ParagraphSeparator)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pointOf(2));
}

// ---------------------------------------------------------------- hostile input

void TestServerLogView::hostileLines()
{
    // Right-to-left override: until it is closed, it reverses the drawing of the text that follows
    // it.
    const QString rlo = QStringLiteral("\u202E");
    const QString megabyte(1 << 20, QLatin1Char('x'));
    ServerLogView* w =
        open({line("INFO", "c" + rlo, "evil " + rlo + "txet"), line("INFO", "c", "<b>bold</b> &lt;i&gt; <img src=x>"),
              QString::fromUtf8("2013-05-06 15:12:59.375069|INFO|c|1|bad \xC3\x28 \xFF utf"),
              line("INFO", "c", "nul&#0; half&#55357; big&#99999999999;"), line("INFO", "c", megabyte),
              QString(1 << 20, QLatin1Char('|'))});
    QCOMPARE(w->entries().size(), size_t(6));
    const QStringList lines = viewLines(w);
    QCOMPARE(lines.size(), 6);
    // The entries are held in view order, oldest first, so the same index serves for both.
    QCOMPARE(w->entries().at(1)->message, megabyte);
    QVERIFY(lines.at(1).contains(megabyte));
    // Exactly four columns and the closing tab: the decoded references must not bring further tabs
    // into the line.
    QCOMPARE(lines.at(2), lines.at(2).section(QLatin1Char('\t'), 0, 3) + QLatin1Char('\t'));
    QVERIFY(lines.at(2).endsWith(QStringLiteral("nul\uFFFD half\uFFFD big") + QChar(char16_t(0xE7FF)) + '\t'));
    QVERIFY(lines.at(3).contains(QStringLiteral("bad \uFFFD( \uFFFD utf")));
    // Plain text: the markup is shown as written.
    QVERIFY(lines.at(4).contains(QStringLiteral("<b>bold</b> &lt;i&gt; <img src=x>")));
    // The document shares its formats between lines; one per line or per column would let this
    // count grow with the log.
    QVERIFY(w->form()->logTextEdit->document()->allFormats().size() < 10);
    // Each column closes its own override, so the level name and message
    // after the channel keep their direction.
    const QString evil = lines.at(5);
    // U+202C closes the override in the same column that opened it, ahead of the tab.
    QCOMPARE(evil.section(QLatin1Char('\t'), 1, 1), "c" + rlo + QStringLiteral("\u202C"));
    QCOMPARE(evil.section(QLatin1Char('\t'), 3, 3), "evil " + rlo + QStringLiteral("txet\u202C"));
}

void TestServerLogView::hugeAnswer()
{
    QStringList newestFirst;
    newestFirst.reserve(100000);
    for (int i = 99999; i >= 0; --i) newestFirst << line("INFO", "c", QStringLiteral("line %1").arg(i));
    // Shown before the answer arrives, as the program shows it: a hidden
    // window has no screen of its own, and Qt looks its screen up anew for
    // every tab stop of every line it lays out.
    m_window = new ServerLogView(kHandler, QStringLiteral("Loop Server"));
    m_window->show();
    feed(newestFirst, 1);
    ServerLogView* w = m_window;
    QCOMPARE(w->entries().size(), size_t(100000));
    // One more than the entries, because each line ends its block and leaves an empty one behind
    // the last.
    QCOMPARE(w->form()->logTextEdit->document()->blockCount(), 100001);
    QVERIFY(block(0).text().endsWith(QStringLiteral("\tline 0\t")));
    QVERIFY(block(99999).text().endsWith(QStringLiteral("\tline 99999\t")));
}

void TestServerLogView::hostileSettings()
{
    // Colours that do not parse are colour 0; missing ones black and white;
    // a line without "=" is its own key; key-less lines are skipped.
    const QString stored = QStringLiteral(
        "Keyword=bad\nForeground=red\nBackground=-1\n"
        "Keyword=big\nForeground=4294967296\n"
        "=orphan\nno equals sign\n\n"
        "Keyword=missing");
    const QList<LogHighlightRule> rules = LogTypeSetter::readHighlightRules(stored);
    QCOMPARE(rules.size(), 3);
    // "red" is no number and "-1" is not an unsigned one. 4294967296 in the second rule is one
    // more than 32 bits can hold, so it too is read as 0 and not cut down.
    QCOMPARE(rules.at(0).foreground.rgba(), 0u);
    QCOMPARE(rules.at(0).background.rgba(), 0u);
    QCOMPARE(rules.at(1).foreground.rgba(), 0u);
    // A missing background becomes white, whereas an unreadable one becomes transparent.
    QCOMPARE(rules.at(1).background, QColor(Qt::white));
    QCOMPARE(rules.at(2).keyword, QStringLiteral("missing"));
    QCOMPARE(rules.at(2).foreground, QColor(Qt::black));
    QVERIFY(LogTypeSetter::readHighlightRules(QStringLiteral("\n\n=x\n")).isEmpty());
    QVERIFY(LogTypeSetter::readHighlightRules(QVariant()).isEmpty());
    // "Exclude=" alone is an emptied term, kept.
    // Only this program writes these values: a line without "=" is read
    // as its own key and value, and reported as a broken invariant.
    {
        QStringList lines;
        // The observer writes into the local list, so it has to be removed before that list goes
        // out of scope. It is installed only now, which keeps reports from the calls above out of
        // the count.
        uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) {
            if (level == LogLevel_ERROR) lines << text;
        });
        QCOMPARE(LogTypeSetter::readExcludeTerms(QStringLiteral("no equals\nExclude=\nExclude=x")),
                 (QStringList{"no equals", QString(), "x"}));
        // Called for its report only. Together with the one line without "=" in the exclude text
        // this makes two; "Exclude=" does contain the sign and is not reported.
        LogTypeSetter::readHighlightRules(QStringLiteral("Keyword=a\nno equals sign"));
        uilog::setObserverForTesting({});
        QCOMPARE(lines.size(), 2);
        for (const QString& line : std::as_const(lines))
            QVERIFY2(uilog::isAssertionLineOf(line, QStringLiteral("pos != -1"),
                                              QStringLiteral("client/clientui/UI_qt/tools/settingsdatabasehelper")),
                     qPrintable(line));
    }

    db()->setValue(kGroup, QStringLiteral("Highlight"), stored);
    QWidget parent;
    ServerLogViewHighlightDialog dialog(LogTypeSetter::ServerLog, &parent);
    dialog.reload();
    QCOMPARE(dialog.form()->serverHighlightListWidget->count(), 3);
    // Colour 0 is "Transparent" in the background box, a "Custom" item in the other.
    QCOMPARE(dialog.form()->backgroundColorComboBox->currentText(), QStringLiteral("Transparent"));
    // The first rule is current and its foreground is colour 0. The foreground box has no
    // "Transparent" entry, so it is shown as an unlisted colour.
    QCOMPARE(dialog.form()->foregroundColorComboBox->currentText(), QStringLiteral("Custom"));

    // 10,000 rules: the dialog lists them all, the window applies them.
    QList<LogHighlightRule> many;
    for (int i = 0; i < 10000; ++i)
        many.append({QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0')), QColor(Qt::blue), QColor(i % 256, 0, 0)});
    db()->setValue(kGroup, QStringLiteral("Highlight"), LogTypeSetter::highlightSetting(many));
    dialog.reload();
    QCOMPARE(dialog.form()->serverHighlightListWidget->count(), 10000);
    ServerLogView* w = open({line("INFO", "c", "k09999 and k00001")});
    QCOMPARE(w->highlightRules().size(), 10000);
    // Both keywords occur in the line and the greater one wins. 9999 = 39 * 256 + 15, so the red
    // part is 15, while "k00001" would give 1.
    QCOMPARE(blockBackground(block(0)), QColor(9999 % 256, 0, 0));
}

// Supplies main() with the application object that the widgets need. The .moc include below
// belongs to it, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestServerLogView)
#include "tst_serverlogview.moc"
