/*
 * Shows the records of ClientLogData as coloured, tab-aligned lines that can be filtered and
 * searched. Text reaches the view in two ways: onDisplayClientLogMessages clears it and lays out
 * all held records anew, while onAppendLogMessage adds a single record at the end. Both pass
 * records through acceptRecord, formatRecord and insertHighlighted, so a line looks the same
 * either way. A change to the levels, highlight rules or exclude words first updates the member
 * that holds them and then triggers a full rebuild.
 */
#include "toolwindows/clientlogview.h"
#include "toolwindows/logtextedit.h"
#include "toolwindows/logtypesetter.h"
#include "toolwindows/serverlogviewhighlightdialog.h"

#include "toolwindows/clientlogdata.h"

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "widgets/focusshortcut.h"
#include "widgets/windowcloseshortcut.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLocale>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

// Turns null by itself when the window is deleted, which happens on close.
QPointer<ClientLogView> ClientLogView::s_instance;

namespace {

const QString kGroup = QStringLiteral("ClientLogView");
const QString kLevelKey = QStringLiteral("LogLevel");
const QString kHighlightKey = QStringLiteral("Highlight");
const QString kExcludeKey = QStringLiteral("FilterExclude");

// A wide enough gap between the columns to read them apart.
constexpr int kColumnGap = 30;
// The channel column is never narrower than this, so short channel words
// still leave the level names in one column.
constexpr int kMinChannelWidth = 80;
// The separator line of the Mark button.
constexpr int kMarkLength = 116;

}  // namespace

ClientLogView::ClientLogView(QWidget* parent) : ImprovedWidget(parent) {
    setupUi(this);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_listview.png")));
    setAttribute(Qt::WA_DeleteOnClose);

    m_levelGroup = new QButtonGroup(this);
    // The levels are independent switches. Each button's id is both the level number of a record
    // and the bit position in m_levels, so the three must stay in step.
    m_levelGroup->setExclusive(false);
    m_levelGroup->addButton(criticalCheckBox, 0);
    m_levelGroup->addButton(errorCheckBox, 1);
    m_levelGroup->addButton(warningCheckBox, 2);
    m_levelGroup->addButton(debugCheckBox, 3);
    m_levelGroup->addButton(infoCheckBox, 4);
    develCheckBox->setEnabled(false);
    develCheckBox->hide();

    if (SettingsDatabase* settings = SettingsDatabase::instance()) {
        const QVariant stored = settings->getValue(kGroup, kLevelKey);
        if (stored.isValid()) {
            const QBitArray bits = stringToBitArray(stored.toString());
            // A stored value of another length is ignored as a whole, which leaves m_levels at its
            // initial value. Every later testBit and setBit relies on the array having exactly
            // kLevelCount bits.
            if (bits.size() == kLevelCount) {
                m_levels = bits;
                for (int id = 0; id < kLevelCount; ++id) {
                    if (QAbstractButton* button = m_levelGroup->button(id)) button->setChecked(bits.testBit(id));
                }
            }
        }
    }

    m_normalPalette = searchLineEdit->palette();
    // Only the base, text and selection colours differ, so the field keeps the look of its style
    // when a search fails.
    m_notFoundPalette = m_normalPalette;
    m_notFoundPalette.setColor(QPalette::All, QPalette::Base, Qt::darkRed);
    m_notFoundPalette.setColor(QPalette::All, QPalette::Text, Qt::white);
    m_notFoundPalette.setColor(QPalette::All, QPalette::Highlight, Qt::white);
    m_notFoundPalette.setColor(QPalette::All, QPalette::HighlightedText, Qt::darkBlue);

    searchClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    filterClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    searchPreviousButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_up.png")));
    searchNextButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_down.png")));
    searchPreviousButton->setShortcut(QKeySequence(QKeySequence::FindPrevious));
    searchNextButton->setShortcut(QKeySequence(QKeySequence::FindNext));
    new WindowCloseShortcut(this);
    new FocusShortcut(searchLineEdit);

    connect(m_levelGroup, &QButtonGroup::idClicked, this, &ClientLogView::onLogLevelButtonClicked);
    connect(searchLineEdit, &QLineEdit::returnPressed, this, &ClientLogView::onSearchNext);
    connect(searchNextButton, &QToolButton::clicked, this, &ClientLogView::onSearchNext);
    connect(searchPreviousButton, &QToolButton::clicked, this, &ClientLogView::onSearchPrevious);
    connect(includeFilterLineEdit, &QLineEdit::returnPressed, this, &ClientLogView::onDisplayClientLogMessages);
    connect(filterClearButton, &QToolButton::clicked, this, &ClientLogView::onDisplayClientLogMessages);
    // Queued because the signal is emitted on the logging thread with the buffer's mutex held: a
    // direct call would touch widgets off the UI thread and block in lookup.
    if (ClientLogData* data = ClientLogData::instance())
        connect(data, &ClientLogData::appendLogMessage, this, &ClientLogView::onAppendLogMessage, Qt::QueuedConnection);

    // The rules and words must be read before the first display, which already filters and colours
    // by them.
    readHighlightRules();
    readExcludeWords();
    restoreGeometry();
    onDisplayClientLogMessages();

    QTextCursor cursor = logTextEdit->textCursor();
    // Puts the caret at the start of the last line, so the view opens on the newest record without
    // being scrolled sideways.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfLine);
    logTextEdit->setTextCursor(cursor);
    s_instance = this;
}

ClientLogView::~ClientLogView() {
    if (SettingsDatabase* settings = SettingsDatabase::instance())
        settings->setValue(kGroup, kLevelKey, bitArrayToString(m_levels));
    if (s_instance == this) s_instance = nullptr;
}

void ClientLogView::showClientLogView() {
    // The pointer from new is not kept here: the constructor enters the window in s_instance as
    // its last step.
    if (s_instance.isNull()) new ClientLogView();
    ClientLogView* window = s_instance.data();
    window->show();
    // Clears just the minimized bit, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

ClientLogView* ClientLogView::instance() { return s_instance.data(); }

QString ClientLogView::levelName(quint32 level) {
    switch (level) {
        case 0: return tr("Critical");
        case 1: return tr("Error");
        case 2: return tr("Warning");
        case 3: return tr("Debug");
        case 4: return tr("Info");
        case 5: return tr("Devel");
        default: return tr("Invalid");
    }
}

// Joins time, channel, level and message with a tab after each; the four tabs match the four stops
// set in onDisplayClientLogMessages. A time that cannot be parsed leaves its field empty but keeps
// its tab, so the other columns stay in place.
QString ClientLogView::formatRecord(const ClientLogRecord& record) {
    const QDateTime time = QDateTime::fromString(record.timeText, Qt::ISODate);
    const QString shownTime = time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
    const QChar tab = QLatin1Char('\t');
    return shownTime + tab + record.channel + tab + levelName(record.level) + tab + record.message + tab;
}

bool ClientLogView::acceptRecord(const ClientLogRecord& record) const {
    // The range is checked first, since testBit must not be asked for a bit beyond the array. An
    // unknown level is therefore hidden, whatever the boxes say.
    if (record.level >= static_cast<quint32>(kLevelCount) || !m_levels.testBit(static_cast<int>(record.level)))
        return false;
    const QString include = includeFilterLineEdit->text();
    if (!include.isEmpty()) {
        const Qt::CaseSensitivity cs =
            filterCaseSensitiveCheckBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (!record.message.contains(include, cs)) return false;
    }
    // One matching word is enough to hide a record, even if it passed the include text. These
    // words are matched with case, regardless of the check box that governs the include text.
    for (const QString& word : m_excludeWords) {
        if (record.message.contains(word, Qt::CaseSensitive)) return false;
    }
    return true;
}

void ClientLogView::insertHighlighted(const QString& text, QTextCursor& cursor, QTextCharFormat format) {
    QColor foreground;
    QColor background;
    // There is no break: if several keywords occur in the text, the last match in the container's
    // order sets both colours. The search covers the whole line, so a keyword can also match the
    // time, channel or level name.
    for (auto it = m_highlightRules.cbegin(); it != m_highlightRules.cend(); ++it) {
        if (text.contains(it.key(), Qt::CaseSensitive)) {
            foreground = it.value().first;
            background = it.value().second;
        }
    }
    // The foreground decides whether a rule applies: a match without a valid one leaves the line
    // uncoloured.
    if (foreground.isValid()) {
        format.setBackground(QBrush(background, Qt::SolidPattern));
        format.setForeground(QBrush(foreground, Qt::SolidPattern));
    } else {
        // The format handed in may carry the colours of the line before, as it does in
        // onAppendLogMessage; without clearing them, one highlighted line would colour those after
        // it.
        format.clearBackground();
        format.clearForeground();
    }
    // Plain text: a message is never markup, whatever it looks like.
    // The cursor ends after the text, at the document's end (callers insert
    // there); moving it there again would measure the whole line once more.
    cursor.insertText(text, format);
}

void ClientLogView::onAppendLogMessage(uint number) {
    ClientLogData* data = ClientLogData::instance();
    if (data == nullptr) return;
    ClientLogRecord record;
    // The signal was queued, so the record may have been pushed out of the buffer by now; then
    // there is nothing to show.
    if (!data->lookup(number, &record)) return;
    if (!acceptRecord(record)) return;

    const QTextCursor before = logTextEdit->textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    QScrollBar* bar = logTextEdit->verticalScrollBar();
    // Measured before the insertion, which raises the maximum. The view follows new lines only if
    // the user had it at the bottom; otherwise it stays where they are reading.
    const bool atBottom = bar->value() == bar->maximum();

    QTextCursor cursor(logTextEdit->document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat format = cursor.charFormat();
    QString text = formatRecord(record);
    // The line break goes in front of the text, so the document has no empty last line. The new
    // block takes over the tab stops of the block before it.
    if (!logTextEdit->document()->isEmpty()) text.prepend(QLatin1Char('\n'));
    insertHighlighted(text, cursor, format);

    // Inserting at the end pushes along a cursor end that sits there. With a selection from 10 to
    // 50 in a document that ends at 50, the position would move behind the new line and the
    // selection would grow with each record. A caret without a selection is left alone.
    if (anchor != position) {
        const QTextCursor now = logTextEdit->textCursor();
        if (now.anchor() != anchor || now.position() != position) {
            QTextCursor restore(logTextEdit->document());
            restore.setPosition(anchor);
            restore.setPosition(position, QTextCursor::KeepAnchor);
            logTextEdit->setTextCursor(restore);
        }
    }
    if (atBottom) bar->setValue(bar->maximum());
}

void ClientLogView::onDisplayClientLogMessages() {
    QScrollBar* bar = logTextEdit->verticalScrollBar();
    // Saved before clear, which sets the bar back; setValue at the end limits the value to the new
    // range if fewer lines remain.
    const int scroll = bar->value();
    logTextEdit->clear();

    // The format carries the view's own font with the fixed-pitch family: a
    // format with only the family set measures in the application's default
    // size, while the lines are drawn in the view's (a style sheet may set
    // it), and the tab stops then fall inside the columns.
    QTextCharFormat format;
    QFont font = logTextEdit->font();
    font.setFamilies({LogTextEdit::fixedPitchFamily()});
    format.setFont(font);
    const QFontMetrics metrics(format.font());

    QStringList lines;
    int timeWidth = 0;
    int channelWidth = kMinChannelWidth;
    int levelWidth = 0;
    int lineWidth = 0;
    if (ClientLogData* data = ClientLogData::instance()) {
        // A first pass that only measures and collects, since the tab stops need the widest entry
        // of each column before any text goes in. It runs under the buffer's mutex, so nothing in
        // it may call ClientLogData.
        data->forEachRecord([&](quint32, const ClientLogRecord& record) {
            if (!acceptRecord(record)) return;
            const QString line = formatRecord(record);
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Only the time is taken from the split line. Channel and level are measured from the
            // record itself, so a tab inside a channel or message cannot shift the fields.
            timeWidth = std::max(timeWidth, metrics.horizontalAdvance(fields.value(0)));
            channelWidth = std::max(channelWidth, metrics.horizontalAdvance(record.channel));
            levelWidth = std::max(levelWidth, metrics.horizontalAdvance(levelName(record.level)));
            lineWidth = std::max(lineWidth, metrics.horizontalAdvance(line));
            lines << line;
        });
    }

    // Each stop is the one before plus the column's width and the gap. With widths 120, 80 and 50
    // the stops are 150, 260 and 340, where channel, level and message begin.
    const qreal first = timeWidth + kColumnGap;
    const qreal second = first + channelWidth + kColumnGap;
    const qreal third = second + levelWidth + kColumnGap;
    QTextBlockFormat block;
    block.setTabPositions({QTextOption::Tab(first, QTextOption::LeftTab), QTextOption::Tab(second, QTextOption::LeftTab),
                           QTextOption::Tab(third, QTextOption::LeftTab),
                           QTextOption::Tab(lineWidth, QTextOption::LeftTab)});
    QTextCursor cursor(logTextEdit->document());
    // Set while the document is still empty: each line break inserted below starts a block with
    // the same tab stops, and lines appended later inherit them too.
    cursor.setCharFormat(format);
    cursor.setBlockFormat(block);
    for (int i = 0; i < lines.size(); ++i) {
        insertHighlighted(i == 0 ? lines.at(i) : QLatin1Char('\n') + lines.at(i), cursor, format);
    }
    bar->setValue(scroll);
}

void ClientLogView::onLogLevelButtonClicked(int id) {
    // Keeps a foreign id from reaching setBit, which needs an index within the array.
    if (id < 0 || id >= kLevelCount) return;
    if (QAbstractButton* button = m_levelGroup->button(id)) m_levels.setBit(id, button->isChecked());
    onDisplayClientLogMessages();
}

// Connected through its name by setupUi, like the other slots of the form on_object_signal;
// renaming the field or the slot breaks the link. Each edit searches again from the top, so typing
// on extends the first match instead of jumping to the next one.
void ClientLogView::on_searchLineEdit_textChanged(const QString& text) {
    searchPreviousButton->setEnabled(!text.isEmpty());
    searchNextButton->setEnabled(!text.isEmpty());
    if (text.isEmpty()) {
        searchLineEdit->setPalette(m_normalPalette);
        return;
    }
    QTextCursor cursor = logTextEdit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    logTextEdit->setTextCursor(cursor);
    search(false);
}

void ClientLogView::search(bool backwards) {
    const QString text = searchLineEdit->text();
    if (text.isEmpty()) return;
    QTextDocument::FindFlags flags;
    if (backwards) flags |= QTextDocument::FindBackward;
    if (searchCaseSensitiveCheckBox->isChecked()) flags |= QTextDocument::FindCaseSensitively;
    // find starts at the view's cursor and does not wrap around. A hit becomes the selection, so
    // the next call goes on from there. A miss leaves the cursor alone, and the field stays red
    // until a search succeeds or the text is emptied.
    if (logTextEdit->find(text, flags)) {
        searchLineEdit->setPalette(m_normalPalette);
    } else {
        QApplication::beep();
        searchLineEdit->setPalette(m_notFoundPalette);
    }
}

void ClientLogView::onSearchNext() { search(false); }
void ClientLogView::onSearchPrevious() { search(true); }

// The highlight and exclude-filter dialogs are the server log window's,
// keeping this log's rules in its own settings group.
void ClientLogView::on_highlightingButton_clicked() {
    if (m_highlightDialog == nullptr) {
        m_highlightDialog = new ServerLogViewHighlightDialog(LogTypeSetter::ClientLog, this);
        connect(m_highlightDialog, &QDialog::accepted, this, &ClientLogView::onHighlightDialogAccepted);
    }
    // Reloaded only while hidden, so another click on the button does not replace what is being
    // edited in the open dialog.
    if (!m_highlightDialog->isVisible()) m_highlightDialog->reload();
    m_highlightDialog->show();
    m_highlightDialog->raise();
}

void ClientLogView::on_filterButton_clicked() {
    if (m_filterDialog == nullptr) {
        m_filterDialog = new ServerLogViewFilterDialog(LogTypeSetter::ClientLog, this);
        connect(m_filterDialog, &QDialog::accepted, this, &ClientLogView::onFilterDialogAccepted);
    }
    if (!m_filterDialog->isVisible()) m_filterDialog->reload();
    m_filterDialog->show();
    m_filterDialog->raise();
}

// The rules come from the settings rather than from the dialog, so they must be stored by the time
// accepted is emitted.
void ClientLogView::onHighlightDialogAccepted() {
    readHighlightRules();
    onDisplayClientLogMessages();
}

void ClientLogView::onFilterDialogAccepted() {
    readExcludeWords();
    onDisplayClientLogMessages();
}

void ClientLogView::readHighlightRules() {
    // Cleared before the database is looked up: without one the log is shown with no highlighting
    // rather than with old rules.
    m_highlightRules.clear();
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (settings == nullptr) return;
    for (const LogHighlightRule& rule : LogTypeSetter::readHighlightRules(settings->getValue(kGroup, kHighlightKey)))
        m_highlightRules.insert(rule.keyword, qMakePair(rule.foreground, rule.background));
}

void ClientLogView::readExcludeWords() {
    m_excludeWords.clear();
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (settings == nullptr) return;
    m_excludeWords = LogTypeSetter::readExcludeTerms(settings->getValue(kGroup, kExcludeKey));
}

void ClientLogView::on_clientLogMarkButton_clicked() {
    // The line exists in the view alone, not in the buffer, so the next rebuild, for example after
    // a level is switched, removes it.
    logTextEdit->append(QString(kMarkLength, QLatin1Char('-')));
}
