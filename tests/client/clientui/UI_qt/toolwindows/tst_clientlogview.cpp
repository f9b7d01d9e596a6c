// The client log window against the real buffer: the lines it shows, its
// tab stops, following the bottom, level, include and exclude filtering,
// keyword colours, search, the Mark line, reopening, hostile messages, and
// records arriving from several threads while it is open.

#include "toolwindowstestsupport.h"

#include "foundation/settings/settingsdatabase.h"
#include "shell/quitsequence.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/clientlogview.h"
#include "toolwindows/logtextedit.h"
#include "toolwindows/serverlogviewhighlightdialog.h"
#include "ui_serverlogviewfilterdialog.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Six digits of fraction, as the records carry them; a QTime keeps only the first three, which is
// why the expected time below is built with 123 milliseconds.
const QString kTime = QStringLiteral("2026-12-29 23:50:00.123456");

void logRecord(quint32 level, const QString& message, const QString& channel = QStringLiteral("ClientUI")) {
    auto* record = new ClientLogRecord;
    record->level = level;
    record->message = message;
    record->channel = channel;
    record->timeText = kTime;
    ClientLogData::append(record);
}

// Empty parts are skipped so that an empty view counts as 0 lines, not as one empty line. A
// message with a line break in it would count as several.
QStringList shownLines(ClientLogView* view) {
    return view->logTextEdit->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the stops of the first block only, which exists even in an empty document, so this also
// works for a window without records.
QList<qreal> tabStops(ClientLogView* view) {
    QList<qreal> stops;
    for (const QTextOption::Tab& tab : view->logTextEdit->document()->firstBlock().blockFormat().tabPositions())
        stops << tab.position;
    return stops;
}

// The block whose text contains `text`.
QTextBlock blockWith(ClientLogView* view, const QString& text) {
    // Searches from the top and returns the first match. Without a match the result is an invalid
    // block, so isValid() can be used to wait for a line to arrive.
    for (QTextBlock b = view->logTextEdit->document()->firstBlock(); b.isValid(); b = b.next())
        if (b.text().contains(text)) return b;
    return {};
}

// A cursor reports the format of the character before it, so at the end of a block this is the
// format of the line's last character.
QTextCharFormat formatOf(const QTextBlock& block) {
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock);
    return c.charFormat();
}

}  // namespace

class ClientLogViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The folders come first and go last, so they are in place for as long as the buffer and
        // the window exist.
        m_folders = std::make_unique<ToolWindowsFolders>();
        ClientLogData::createInstance();
    }
    void cleanup() {
        // The window goes before the buffer it shows. Tests that leave no window behind are fine
        // too, as deleting a null pointer does nothing.
        delete ClientLogView::instance();
        ClientLogData::destroyInstance();
        m_folders.reset();
    }

    void shownLineAndLevelNames_data() {
        QTest::addColumn<quint32>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("error") << 1u << "Error";
        QTest::newRow("warning") << 2u << "Warning";
        QTest::newRow("debug") << 3u << "Debug";
        QTest::newRow("info") << 4u << "Info";
        QTest::newRow("devel") << 5u << "Devel";
        // Any number without a name of its own gets "Invalid" instead of an empty field; 9 is one
        // example.
        QTest::newRow("out of range") << 9u << "Invalid";
    }
    void shownLineAndLevelNames() {
        QFETCH(quint32, level);
        QFETCH(QString, name);
        ClientLogRecord record;
        record.level = level;
        record.channel = QStringLiteral("Chan");
        record.message = QStringLiteral("hello");
        record.timeText = kTime;
        // Built with the same locale and short format as the window, so the test does not depend
        // on the machine's language settings.
        const QString time = QLocale().toString(QDateTime(QDate(2026, 12, 29), QTime(23, 50, 0, 123)), QLocale::ShortFormat);
        QCOMPARE(ClientLogView::formatRecord(record), time + "\tChan\t" + name + "\thello\t");
        // A time that cannot be parsed leaves its field empty but keeps the tab, so the other
        // fields stay in their columns.
        record.timeText = QStringLiteral("yesterday");
        QCOMPARE(ClientLogView::formatRecord(record), "\tChan\t" + name + "\thello\t");
    }

    // The first window shows what the buffer still holds: after 501
    // records, the numbers 2 to 501.
    void windowShowsTheLast500() {
        for (int i = 1; i <= 501; ++i) logRecord(4, QStringLiteral("record %1").arg(i));
        ClientLogView::showClientLogView();
        ClientLogView* view = ClientLogView::instance();
        QVERIFY(view != nullptr);
        QCOMPARE(view->windowTitle(), QStringLiteral("Client Log"));
        const QStringList lines = shownLines(view);
        QCOMPARE(lines.size(), 500);
        // The tabs on both sides make this match the whole message field; "record 2" alone would
        // also be found in "record 20" or "record 200".
        QVERIFY(lines.first().contains(QStringLiteral("\trecord 2\t")));
        QVERIFY(lines.last().contains(QStringLiteral("\trecord 501\t")));
    }

    void emptyRebuildTabStops() {
        auto* view = new ClientLogView;
        // These are the stops of the formula tested below with every width at zero: 0 + 30 = 30,
        // then 30 + 80 + 30 = 140 because of the channel minimum, then 140 + 0 + 30 = 170, and 0
        // for the widest line.
        QCOMPARE(tabStops(view), (QList<qreal>{30, 140, 170, 0}));
        delete view;
    }

    // With records, the stops follow the widest time, channel (never under
    // 80) and level name, and the fourth is the widest line.
    void tabStopsFollowTheWidestFields() {
        // The widest channel and level name sit in one record and the longest message in the
        // other, so the stops have to come from the maximum of each field and not from a single
        // widest record.
        logRecord(2, QStringLiteral("short"), QStringLiteral("AVeryLongChannelWordIndeed"));
        logRecord(4, QStringLiteral("a much longer message than the other"), QStringLiteral("C"));
        auto* view = new ClientLogView;
        // Measures with the font stored in the drawn text, because widths taken in another font
        // would not match the stops.
        const QFontMetrics m(formatOf(view->logTextEdit->document()->firstBlock()).font());
        const QString time = QLocale().toString(QDateTime::fromString(kTime, Qt::ISODate), QLocale::ShortFormat);
        const qreal first = m.horizontalAdvance(time) + 30;
        // The channel column is at least 80 wide before its gap of 30 is added, so short channel
        // names do not squeeze it.
        const qreal second = first + std::max(80, m.horizontalAdvance(QStringLiteral("AVeryLongChannelWordIndeed"))) + 30;
        const qreal third = second + m.horizontalAdvance(QStringLiteral("Warning")) + 30;
        const QList<qreal> stops = tabStops(view);
        QCOMPARE(stops.size(), 4);
        QCOMPARE(stops[0], first);
        QCOMPARE(stops[1], second);
        QCOMPARE(stops[2], third);
        // Only a lower bound is checked for the fourth stop, since it depends on the width of a
        // complete line.
        QVERIFY(stops[3] > third);
        delete view;
    }

    // A style sheet that sizes the view's font: the columns are measured in
    // the font the lines are drawn in.
    void tabStopsInTheViewsFont() {
        logRecord(4, QStringLiteral("sized"), QStringLiteral("SomeChannelWord"));
        auto* view = new ClientLogView;
        view->logTextEdit->setStyleSheet(QStringLiteral("QTextEdit { font-size: 30pt; }"));
        // The window is never shown here, so the style sheet has to be applied by hand before the
        // font can be read.
        view->logTextEdit->ensurePolished();
        QCOMPARE(view->logTextEdit->font().pointSize(), 30);
        // The stops were worked out in the constructor with the earlier font; only a rebuild
        // measures them again.
        view->onDisplayClientLogMessages();
        QFont drawn = view->logTextEdit->font();
        // The lines use the view's font with its family swapped for the fixed-pitch one, so size
        // and other attributes come from the style sheet while the family does not.
        drawn.setFamilies({LogTextEdit::fixedPitchFamily()});
        const QFontMetrics m(drawn);
        const QString time = QLocale().toString(QDateTime::fromString(kTime, Qt::ISODate), QLocale::ShortFormat);
        const qreal first = m.horizontalAdvance(time) + 30;
        const QList<qreal> stops = tabStops(view);
        QCOMPARE(stops.size(), 4);
        QCOMPARE(stops[0], first);
        QCOMPARE(stops[1], first + std::max(80, m.horizontalAdvance(QStringLiteral("SomeChannelWord"))) + 30);
        // Checks the drawn text as well as the stops: both have to use 30 points, or the columns
        // would drift away from the text.
        QCOMPARE(formatOf(blockWith(view, QStringLiteral("sized"))).font().pointSize(), 30);
        delete view;
    }

    void followsTheBottomOnlyWhenThere() {
        // Enough lines to need a scroll bar. The whole test logs 240 records, below the bound of
        // 500, so none is dropped from the buffer and the parked position is not disturbed by
        // that.
        for (int i = 0; i < 200; ++i) logRecord(4, QStringLiteral("fill %1").arg(i));
        ClientLogView::showClientLogView();
        ClientLogView* view = ClientLogView::instance();
        QScrollBar* bar = view->logTextEdit->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int oldMax = bar->maximum();
        for (int i = 0; i < 20; ++i) logRecord(4, QStringLiteral("more %1").arg(i));
        QTRY_VERIFY(shownLines(view).last().contains(QStringLiteral("more 19")));
        // Waits for the range to grow first. Comparing value and maximum while the old range still
        // stands would pass without any scrolling having happened.
        QTRY_VERIFY(bar->maximum() > oldMax);
        QCOMPARE(bar->value(), bar->maximum());

        // Halfway up counts as reading older lines: the next 20 lines must arrive without moving
        // the view.
        bar->setValue(bar->maximum() / 2);
        const int parked = bar->value();
        for (int i = 0; i < 20; ++i) logRecord(4, QStringLiteral("later %1").arg(i));
        QTRY_VERIFY(shownLines(view).last().contains(QStringLiteral("later 19")));
        QCOMPARE(bar->value(), parked);
    }

    // A cleared level keeps new lines of that level out of the window and
    // out of rebuilds, while every record still reaches the level signal.
    void levelFilter() {
        auto* view = new ClientLogView;
        QSignalSpy levels(ClientLogData::instance(), &ClientLogData::newLogMessage);
        // The box starts checked, so this click clears it.
        view->warningCheckBox->click();
        logRecord(2, QStringLiteral("a warning"));
        logRecord(1, QStringLiteral("an error"));
        // New lines reach the window through the event loop, hence the wait. The warning was
        // logged before the error, so once the error is shown a leaked warning would be visible
        // too.
        QTRY_COMPARE(shownLines(view).size(), 1);
        QVERIFY(shownLines(view).first().contains(QStringLiteral("an error")));
        QCOMPARE(levels.size(), 2);
        QCOMPARE(levels.at(0).at(0).toInt(), 2);
        // The buffer still holds the warning; the rebuild has to apply the level boxes again to
        // keep it out.
        view->onDisplayClientLogMessages();
        QCOMPARE(shownLines(view).size(), 1);

        // Checking the box again rebuilds at once from the buffer, which brings back the warning
        // logged while it was cleared.
        view->warningCheckBox->click();
        QCOMPARE(shownLines(view).size(), 2);
        // Critical lines have their own box, the devel box stays hidden.
        QVERIFY(view->develCheckBox->isHidden());
        QVERIFY(!view->develCheckBox->isEnabled());
        delete view;
    }

    // The level boxes are kept across windows, as "LogLevel".
    void reopenKeepsLevels() {
        logRecord(4, QStringLiteral("info line"));
        ClientLogView::showClientLogView();
        ClientLogView::instance()->infoCheckBox->click();
        ClientLogView::instance()->close();
        // The window is not gone when close() returns; it is destroyed from the event loop, and
        // only then does instance() become null.
        QTRY_VERIFY(ClientLogView::instance() == nullptr);
        // One digit per level, indexed by level number from 0. Info is level 4, so clearing it
        // turns the fifth digit to 0.
        QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("ClientLogView"), QStringLiteral("LogLevel")).toString(),
                 QStringLiteral("111101"));
        ClientLogView::showClientLogView();
        QVERIFY(!ClientLogView::instance()->infoCheckBox->isChecked());
        QVERIFY(ClientLogView::instance()->errorCheckBox->isChecked());
        // The record is still in the buffer, and only the restored Info box hides it. Checking the
        // box below makes it appear again.
        QCOMPARE(shownLines(ClientLogView::instance()).size(), 0);
        ClientLogView::instance()->infoCheckBox->click();
        QCOMPARE(shownLines(ClientLogView::instance()).size(), 1);
    }

    void storedLevelsOfTheWrongLengthAreIgnored() {
        // Four digits instead of six. Were they applied, the zeros would clear the critical and
        // error boxes and hide the record, so both checks below would fail.
        SettingsDatabase::instance()->setValue(QStringLiteral("ClientLogView"), QStringLiteral("LogLevel"), QStringLiteral("0000"));
        logRecord(1, QStringLiteral("e"));
        auto* view = new ClientLogView;
        QVERIFY(view->criticalCheckBox->isChecked());
        QCOMPARE(shownLines(view).size(), 1);
        delete view;
    }

    // Typed but not entered: new records are filtered, shown ones stay.
    // Exclude words are case-sensitive and see only the message; an empty
    // line is no word; an emptied word excludes every record.
    void includeAndExcludeFilters() {
        SettingsDatabase::instance()->setValue(QStringLiteral("ClientLogView"), QStringLiteral("FilterExclude"),
                                               QStringLiteral("exclude=Secret\n\nexclude=Channel\n"));
        logRecord(4, QStringLiteral("alpha one"));
        logRecord(4, QStringLiteral("a Secret thing"));
        logRecord(4, QStringLiteral("a secret thing"));
        // "Channel" is an excluded word, but here it stands in the channel field and not in the
        // message, so the record stays.
        logRecord(4, QStringLiteral("no match"), QStringLiteral("Channel"));
        auto* view = new ClientLogView;
        // Of four records only "a Secret thing" is left out.
        QCOMPARE(shownLines(view).size(), 3);
        QVERIFY(!view->logTextEdit->toPlainText().contains(QStringLiteral("Secret")));

        // Typed in capitals while the case box is clear, so it matches "alpha" as well. No Return
        // yet, so the three lines already shown are left alone.
        QTest::keyClicks(view->includeFilterLineEdit, QStringLiteral("ALPHA"));
        logRecord(4, QStringLiteral("beta two"));
        logRecord(4, QStringLiteral("alpha three"));
        // "beta two" was logged first, so when "alpha three" is visible the other has already been
        // considered and refused.
        QTRY_VERIFY(view->logTextEdit->toPlainText().contains(QStringLiteral("alpha three")));
        QVERIFY(!view->logTextEdit->toPlainText().contains(QStringLiteral("beta two")));
        // The three old lines plus "alpha three". Return then rebuilds with the filter and leaves
        // "alpha one" and "alpha three".
        QCOMPARE(shownLines(view).size(), 4);
        QTest::keyClick(view->includeFilterLineEdit, Qt::Key_Return);
        QCOMPARE(shownLines(view).size(), 2);
        view->filterCaseSensitiveCheckBox->setChecked(true);
        // With case respected, "ALPHA" matches none of the six records.
        view->onDisplayClientLogMessages();
        QCOMPARE(shownLines(view).size(), 0);
        // The button empties the field and rebuilds in one step: six records less "a Secret thing"
        // make five.
        view->filterClearButton->click();
        QCOMPARE(view->includeFilterLineEdit->text(), QString());
        QCOMPARE(shownLines(view).size(), 5);
        SettingsDatabase::instance()->setValue(QStringLiteral("ClientLogView"), QStringLiteral("FilterExclude"),
                                               QStringLiteral("exclude=Secret\nexclude="));
        // Reads the stored words again and rebuilds. The empty word is contained in every message,
        // so nothing is left to show.
        view->onFilterDialogAccepted();
        QCOMPARE(shownLines(view).size(), 0);
        delete view;
    }

    // The greater keyword decides; a plain line after a coloured one has no
    // colours; keywords also match the time and level name.
    void highlightRules() {
        const QRgb red = qRgba(255, 0, 0, 255), blue = qRgba(0, 0, 255, 255), green = qRgba(0, 255, 0, 255),
                   yellow = qRgba(255, 255, 0, 255);
        // Colours are stored as decimal numbers. The first arg() fills both %1 places, so "apple"
        // and "Warning" share red.
        SettingsDatabase::instance()->setValue(
            QStringLiteral("ClientLogView"), QStringLiteral("Highlight"),
            QStringLiteral("Keyword=apple\nForeground=%1\nBackground=%2\nKeyword=zebra\nForeground=%3\nBackground=%4\n"
                           "Keyword=Warning\nForeground=%1\n")
                .arg(red).arg(blue).arg(green).arg(yellow));
        // Matches two rules. "zebra" sorts after "apple", so its green on yellow is used, even
        // though "apple" comes first in both the line and the stored rules.
        logRecord(4, QStringLiteral("apple and zebra"));
        // Placed between coloured lines so that a format carried over from the line before would
        // show.
        logRecord(4, QStringLiteral("plain"));
        logRecord(4, QStringLiteral("apple only"));
        // The message contains no keyword; the match comes from the level name "Warning", which
        // level 2 puts into the shown line.
        logRecord(2, QStringLiteral("level word"));
        auto* view = new ClientLogView;
        QTextCharFormat both = formatOf(blockWith(view, QStringLiteral("apple and zebra")));
        QCOMPARE(both.foreground().color().rgba(), green);
        QCOMPARE(both.background().color().rgba(), yellow);
        QTextCharFormat plain = formatOf(blockWith(view, QStringLiteral("plain")));
        // Asks whether the property is set, because foreground() returns a default brush even for
        // a format that has none.
        QCOMPARE(plain.hasProperty(QTextFormat::ForegroundBrush), false);
        QCOMPARE(plain.hasProperty(QTextFormat::BackgroundBrush), false);
        QCOMPARE(formatOf(blockWith(view, QStringLiteral("apple only"))).foreground().color().rgba(), red);
        // No "Background": white.
        QTextCharFormat level = formatOf(blockWith(view, QStringLiteral("level word")));
        QCOMPARE(level.foreground().color().rgba(), red);
        QCOMPARE(level.background().color(), QColor(Qt::white));
        // New lines take the same rules.
        logRecord(4, QStringLiteral("late plain"));
        // This line is appended to the open window, not drawn by a rebuild, so it checks the other
        // path by which text gets its format.
        QTRY_VERIFY(blockWith(view, QStringLiteral("late plain")).isValid());
        QCOMPARE(formatOf(blockWith(view, QStringLiteral("late plain"))).hasProperty(QTextFormat::ForegroundBrush), false);
        delete view;
    }

    // Both buttons open the log dialogs for this log: what they store lands
    // in the client log's own group and the window applies it on accept.
    void highlightAndFilterDialogs() {
        logRecord(4, QStringLiteral("keep this"));
        logRecord(4, QStringLiteral("drop this"));
        ClientLogView::showClientLogView();
        ClientLogView* view = ClientLogView::instance();
        QVERIFY(view->highlightingButton->isEnabled());
        QVERIFY(view->filterButton->isEnabled());
        view->filterButton->click();
        // The dialog is a child of the window and is found that way; the window has no accessor
        // for it in use here.
        auto* filter = view->findChild<ServerLogViewFilterDialog*>();
        QVERIFY(filter != nullptr && filter->isVisible());
        // The same dialog class serves both logs, and this type decides which settings group it
        // reads and writes.
        QCOMPARE(filter->logType(), int(LogTypeSetter::ClientLog));
        // Adding makes the new entry the current item, so currentItem() below is the one just
        // added.
        filter->on_addButton_clicked();
        filter->form()->serverLogFilterListWidget->currentItem()->setText(QStringLiteral("drop"));
        filter->accept();
        // Stored with a capital "Exclude", while includeAndExcludeFilters stores "exclude"; the
        // window honours both spellings.
        QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("ClientLogView"), QStringLiteral("FilterExclude")).toString(),
                 QStringLiteral("Exclude=drop"));
        // The server log's group must stay untouched, or a filter set here would also hide lines
        // in the other window.
        QVERIFY(!SettingsDatabase::instance()->exists(QStringLiteral("ServerLogView"), QStringLiteral("FilterExclude")));
        QCOMPARE(shownLines(view).size(), 1);
        QVERIFY(shownLines(view).first().contains(QStringLiteral("keep this")));
        view->highlightingButton->click();
        auto* highlight = view->findChild<ServerLogViewHighlightDialog*>();
        QVERIFY(highlight != nullptr && highlight->isVisible());
        QCOMPARE(highlight->logType(), int(LogTypeSetter::ClientLog));
        highlight->reject();
        // The same dialog again, not a second one.
        view->filterButton->click();
        QCOMPARE(view->findChildren<ServerLogViewFilterDialog*>().size(), 1);
    }

    void searchAndItsColours() {
        logRecord(4, QStringLiteral("Needle here"));
        auto* view = new ClientLogView;
        // Taken before any search, since the failure colours replace this palette until the field
        // is cleared.
        const QColor normalBase = view->searchLineEdit->palette().color(QPalette::Base);
        QTest::keyClicks(view->searchLineEdit, QStringLiteral("needle"));
        QVERIFY(view->searchNextButton->isEnabled());
        // The search runs while typing, and the selection shows that it ignores case by default.
        QCOMPARE(view->logTextEdit->textCursor().selectedText(), QStringLiteral("Needle"));
        view->searchCaseSensitiveCheckBox->setChecked(true);
        // "needle" no longer matches "Needle" once case counts, so the search fails and the field
        // turns to white on dark red.
        view->onSearchPrevious();
        QCOMPARE(view->searchLineEdit->palette().color(QPalette::Base), QColor(Qt::darkRed));
        QCOMPARE(view->searchLineEdit->palette().color(QPalette::Text), QColor(Qt::white));
        view->searchLineEdit->clear();
        // An empty field is not a failed search: the normal colour comes back, and both buttons
        // are disabled as there is nothing to look for.
        QCOMPARE(view->searchLineEdit->palette().color(QPalette::Base), normalBase);
        QVERIFY(!view->searchNextButton->isEnabled());
        QVERIFY(!view->searchPreviousButton->isEnabled());
        QTest::keyClicks(view->searchLineEdit, QStringLiteral("absent"));
        QCOMPARE(view->searchLineEdit->palette().color(QPalette::Base), QColor(Qt::darkRed));
        delete view;
    }

    void markGoesAtTheNextRebuild() {
        logRecord(4, QStringLiteral("before mark"));
        auto* view = new ClientLogView;
        view->clientLogMarkButton->click();
        const QString mark(116, QLatin1Char('-'));
        // The mark is written straight into the text and is visible as soon as the click returns.
        QCOMPARE(shownLines(view).last(), mark);
        // Any level box triggers a rebuild from the buffer. The mark is not a record, so it is not
        // drawn again.
        view->errorCheckBox->click();
        QVERIFY(!view->logTextEdit->toPlainText().contains(mark));
        delete view;
    }

    // A selection the user made survives new lines.
    void selectionSurvivesNewLines() {
        logRecord(4, QStringLiteral("select me"));
        auto* view = new ClientLogView;
        QTextCursor c(view->logTextEdit->document());
        // Sets the anchor at 2 and moves the cursor to 6, selecting four characters in the first
        // line. Anchor and position are compared separately below, so the direction of the
        // selection has to survive too.
        c.setPosition(2);
        c.setPosition(6, QTextCursor::KeepAnchor);
        view->logTextEdit->setTextCursor(c);
        logRecord(4, QStringLiteral("new line"));
        QTRY_VERIFY(view->logTextEdit->toPlainText().contains(QStringLiteral("new line")));
        QCOMPARE(view->logTextEdit->textCursor().anchor(), 2);
        QCOMPARE(view->logTextEdit->textCursor().position(), 6);
        delete view;
    }

    // The window's text view is the log view of both log windows: a click
    // selects the whole line under the mouse.
    void clickSelectsWholeLine() {
        logRecord(4, QStringLiteral("first line"));
        logRecord(4, QStringLiteral("second line"));
        auto* view = new ClientLogView;
        // A click needs real coordinates, so the view is given a size and shown before the text
        // position is worked out.
        view->resize(600, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTextEdit* edit = view->logTextEdit;
        const QTextBlock second = blockWith(view, QStringLiteral("second line"));
        QVERIFY(second.isValid());
        QTextCursor c(second);
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        // cursorRect() answers in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the text view itself.
        const QPoint at = edit->cursorRect(c).center();
        QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, at);
        // Checked between press and release: the press alone has to select the line.
        QCOMPARE(edit->textCursor().selectedText(), second.text());
        QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, at);
        delete view;
    }

    // What a component logs is text, whatever it contains.
    void hostileMessages_data() {
        QTest::addColumn<QString>("message");
        // 1 << 20 is 1048576 characters without a break, which must still end up as one block.
        QTest::newRow("1 MiB line") << QString(1 << 20, QLatin1Char('x'));
        QTest::newRow("right-to-left override") << QStringLiteral("evil \u202Etxt.exe end");
        // Includes the entity "&amp;", which has to stay five characters and not turn into a
        // single "&".
        QTest::newRow("markup") << QStringLiteral("<b>bold</b> <img src=\"http://x/y.png\"> &amp; <a href=\"x\">l</a>");
    }
    void hostileMessages() {
        QFETCH(QString, message);
        // The same message is logged once before the window exists and once after, to cover the
        // rebuild and the append path.
        logRecord(1, message);
        auto* view = new ClientLogView;
        logRecord(1, message);
        // One block per record, so nothing in the message may start a new line.
        QTRY_COMPARE(view->logTextEdit->document()->blockCount(), 2);
        ClientLogRecord record;
        record.level = 1;
        record.message = message;
        record.channel = QStringLiteral("ClientUI");
        record.timeText = kTime;
        const QString line = ClientLogView::formatRecord(record);
        // Both the rebuilt line and the appended one, character for character.
        QVERIFY(view->logTextEdit->document()->firstBlock().text() == line);
        QVERIFY(view->logTextEdit->document()->lastBlock().text() == line);
        // Never interpreted as markup: no image, no link, no bold.
        QVERIFY(!view->logTextEdit->toHtml().contains(QStringLiteral("<img")));
        // Goes through every fragment and not just the end of the line as formatOf does, since a
        // link or bold text would sit in the middle.
        for (QTextBlock b = view->logTextEdit->document()->firstBlock(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isAnchor());
                QVERIFY(it.fragment().charFormat().fontWeight() <= QFont::Normal);
            }
        delete view;
    }

    // Four plain threads log through the program's relay while the window
    // is open: every shown line is a held record, in number order, and the
    // window ends with the last 500 once it rebuilds.
    void threadsWhileOpen() {
        std::shared_ptr<ClientLogData> data = ClientLogData::createInstance();
        UserLoggingRelay::setStarter([](const QString&, const QStringList&) { return true; });
        UserLoggingRelay::setLogSink([](const char*, int, const char*, std::uint64_t, const char*, const char*) {});
        UserLoggingRelay::setClientLog(data);
        auto* view = new ClientLogView;
        constexpr int kThreads = 4;
        constexpr int kPerThread = 1000;
        // Starts at the full count before any thread runs, so the loop below cannot end while a
        // thread has yet to start.
        std::atomic<int> running{kThreads};
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t, &running] {
                for (int i = 0; i < kPerThread; ++i) {
                    const QByteArray text = "t" + QByteArray::number(t) + "-" + QByteArray::number(i);
                    // Every seventh line is CRITICAL and stays out of the buffer. Each thread
                    // keeps 1000 - 143 = 857 lines, 3428 in all, so the buffer is certain to
                    // overflow.
                    UserLoggingRelay::onUserLoggingMessageEvent(text.constData(), i % 7 == 0 ? 0 : 4, "Thread", 0,
                                                                "2026-12-29 23:50:00.000000", text.constData());
                }
                --running;
            });
        }
        // The window takes lines while the writers still run.
        while (running.load() > 0) QCoreApplication::processEvents();
        // The counter reaching zero only says that the loops are done; the threads themselves
        // still have to be joined.
        for (std::thread& writer : writers) writer.join();
        QStringList held;
        data->forEachRecord([&](quint32, const ClientLogRecord& record) { held << ClientLogView::formatRecord(record); });
        // Until it rebuilds, the window may also show older lines that the buffer has dropped. So
        // only the tail of the shown lines, as long as the held list, is compared next.
        QCOMPARE(held.size(), ClientLogData::kMaxRecords);
        // The newest 500 are never dropped before the window reads them.
        QTRY_VERIFY(shownLines(view).mid(shownLines(view).size() - held.size()) == held);
        QVERIFY(!view->logTextEdit->toPlainText().contains(QStringLiteral("\tCritical\t")));
        view->onDisplayClientLogMessages();
        // The rebuild removes those older lines, and the window now has to match the buffer
        // exactly.
        QVERIFY(shownLines(view) == held);
        // Detaches the relay from this test's buffer before the window and the local shared
        // pointer go.
        UserLoggingRelay::setClientLog(nullptr);
        UserLoggingRelay::setLogSink({});
        UserLoggingRelay::setStarter({});
        delete view;
    }

private:
    std::unique_ptr<ToolWindowsFolders> m_folders;
};

// The tests create widgets, so this main provides a full QApplication, unlike the buffer test,
// which runs without a GUI.
QTEST_MAIN(ClientLogViewTest)
#include "tst_clientlogview.moc"
