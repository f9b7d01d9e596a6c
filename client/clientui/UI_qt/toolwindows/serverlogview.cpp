/*
 * Shows the server log of one connection in its own window. A request fetches a page, each
 * received line becomes an entry in m_entries, and the finish message schedules a rebuild that
 * filters, measures and writes the whole document anew. Level, filter, time and highlight changes
 * reuse the stored entries and need no new request. m_lastPos carries the position from one page
 * to the next, so a fresh log has to start with clearLog() before requestServerLog().
 */
#include "toolwindows/serverlogview.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "toolwindows/logtextedit.h"
#include "toolwindows/logtypesetter.h"
#include "toolwindows/serverlogviewhighlightdialog.h"
#include "ui_serverlogview.h"
#include "widgets/focusshortcut.h"
#include "widgets/windowcloseshortcut.h"

namespace {

const QString kLogLevelKey = QStringLiteral("LogLevel");
const QString kLocalTimeKey = QStringLiteral("ShowLocalTime");
const QString kHighlightKey = QStringLiteral("Highlight");
const QString kExcludeKey = QStringLiteral("FilterExclude");
constexpr int kLevelCount = 6;

QString logGroup() { return LogTypeSetter::settingsGroup(LogTypeSetter::ServerLog); }

// Empty unless setTimerForTesting() has filled it; later() then falls back to QTimer.
ServerLogView::TimerStarter& timerStarter()
{
    static ServerLogView::TimerStarter starter;
    return starter;
}

void developerLog(const QString& text) { uilog::write(LogLevel_ERROR, text, QString()); }

// The label gets rich text, so the message is escaped before it is put inside the span.
QString redSpan(const QString& text)
{
    return QStringLiteral("<span style=\"color:red\">") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

}  // namespace

// Open windows by connection handler ID. The constructor enters a window and the destructor takes
// it out; the pointers own nothing.
QHash<uint64, ServerLogView*> ServerLogView::m_instances;

void ServerLogView::setTimerForTesting(TimerStarter starter) { timerStarter() = std::move(starter); }

// The result is non-null just for a newly created window. Null means either that no server view
// was given or that the connection's window was already open and has been brought to the front, so
// callers cannot read it as a failure.
ServerLogView* ServerLogView::showServerLogView(ServerView* serverView)
{
    if (serverView == nullptr) {
        uilog::assertion(QStringLiteral("serverView"));
        return nullptr;
    }
    const uint64 handler = serverView->getServerConnectionHandlerID();
    if (ServerLogView* open = m_instances.value(handler)) {
        open->show();
        open->raise();
        open->activateWindow();
        return nullptr;
    }
    auto* window = new ServerLogView(handler, serverView->getServerNameCached(), serverView);
    // The window has no parent widget, so this connection is what ends it together with its server
    // view.
    connect(serverView, &QObject::destroyed, window, &QObject::deleteLater);
    connect(serverView, &ServerView::connected, window, &ServerLogView::onConnected);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

ServerLogView::ServerLogView(uint64 serverConnectionHandlerID, const QString& serverName, ServerView* view)
    : ImprovedWidget(nullptr), m_ui(new Ui::ServerLogView), m_scHandlerID(serverConnectionHandlerID),
      m_serverView(view), m_levelGroup(this)
{
    m_ui->setupUi(this);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_server_log.png")));

    // Several levels can be on together. Each button's ID is its level number and also its bit in
    // m_levels; levels 3 and 5 get no button here, so their bits keep the default or the stored
    // value.
    m_levelGroup.setExclusive(false);
    m_levelGroup.addButton(m_ui->criticalCheckBox, 0);
    m_levelGroup.addButton(m_ui->errorCheckBox, 1);
    m_levelGroup.addButton(m_ui->warningCheckBox, 2);
    m_levelGroup.addButton(m_ui->infoCheckBox, 4);

    SettingsDatabase* db = SettingsDatabase::instance();
    // All levels start switched on. A stored value of another length is ignored, which keeps
    // testBit() in range for each level from 0 to 5.
    m_levels = QBitArray(kLevelCount, true);
    if (db->exists(logGroup(), kLogLevelKey)) {
        const QBitArray stored = stringToBitArray(db->getValue(logGroup(), kLogLevelKey).toString());
        if (stored.size() == kLevelCount) {
            m_levels = stored;
            for (QAbstractButton* button : m_levelGroup.buttons())
                button->setChecked(m_levels.testBit(m_levelGroup.id(button)));
        }
    }

    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(serverName);
    m_ui->searchClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    m_ui->filterClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    m_ui->searchPreviousButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_up.png")));
    m_ui->searchPreviousButton->setShortcut(QKeySequence::FindPrevious);
    m_ui->searchNextButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_down.png")));
    m_ui->searchNextButton->setShortcut(QKeySequence::FindNext);
    m_ui->reloadButton->setShortcut(QKeySequence::Refresh);
    m_ui->olderButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_up.png")));
    m_ui->logTextEdit->viewport()->setCursor(Qt::ArrowCursor);
    new WindowCloseShortcut(this);
    new FocusShortcut(m_ui->searchLineEdit);

    connect(&m_levelGroup, &QButtonGroup::idClicked, this, &ServerLogView::onLogLevelButtonClicked);
    connect(m_ui->searchLineEdit, &QLineEdit::returnPressed, this, &ServerLogView::onSearchNext);
    connect(m_ui->searchNextButton, &QToolButton::clicked, this, &ServerLogView::onSearchNext);
    connect(m_ui->searchPreviousButton, &QToolButton::clicked, this, &ServerLogView::onSearchPrevious);
    connect(m_ui->includeFilterLineEdit, &QLineEdit::returnPressed, this, &ServerLogView::onDisplayLogMessages);
    // After the form's own connection, so the filter is empty before the rebuild.
    connect(m_ui->filterClearButton, &QToolButton::clicked, this, &ServerLogView::onDisplayLogMessages);

    // Set before the signal is connected, so restoring the choice does not run the slot.
    if (db->getValue(logGroup(), kLocalTimeKey, false).toBool()) m_ui->utcLocalComboBox->setCurrentIndex(1);
    connect(m_ui->utcLocalComboBox, &QComboBox::currentIndexChanged, this, &ServerLogView::onUTCLocalTimeChanged);

    if (m_instances.contains(m_scHandlerID)) uilog::assertion(QStringLiteral("!m_instances.contains(m_scHandlerID)"));
    m_instances.insert(m_scHandlerID, this);

    m_normalPalette = m_ui->searchLineEdit->palette();
    m_notFoundPalette = m_normalPalette;
    m_notFoundPalette.setColor(QPalette::Base, Qt::darkRed);
    m_notFoundPalette.setColor(QPalette::Text, Qt::white);
    m_notFoundPalette.setColor(QPalette::Highlight, Qt::white);
    m_notFoundPalette.setColor(QPalette::HighlightedText, Qt::darkBlue);

    // Highlights and exclude terms are loaded before the first request, so the first rebuild
    // already applies them. clearLog() sets the position to 0, which requestServerLog() then
    // passes on.
    loadHighlights();
    loadExcludeFilter();
    restoreGeometry();
    clearLog();
    requestServerLog(false);
}

// The level and time choices are written when the window goes away, in a group shared by all
// server log windows, so the one destroyed last decides what the next one starts with.
ServerLogView::~ServerLogView()
{
    m_entries.clear();
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(logGroup(), kLogLevelKey, bitArrayToString(m_levels));
    // UTC is the default on reading, so it is stored as a missing key.
    if (m_ui->utcLocalComboBox->currentIndex() == 1)
        db->setValue(logGroup(), kLocalTimeKey, true);
    else
        db->remove(logGroup(), kLocalTimeKey);
    // The pointer is compared as well as the ID, so a window does not remove another one
    // registered under its ID.
    if (m_instances.value(m_scHandlerID) == this)
        m_instances.remove(m_scHandlerID);
    else
        uilog::assertion(QStringLiteral("m_instances.contains(m_scHandlerID)"));
    delete m_ui;
}

// Passing `this` as the timer's context drops the call when the window is destroyed first; the
// callbacks capture `this` and would otherwise run on a dead object.
void ServerLogView::later(int ms, std::function<void()> fire)
{
    if (timerStarter())
        timerStarter()(ms, this, std::move(fire));
    else
        QTimer::singleShot(ms, this, std::move(fire));
}

void ServerLogView::setTitle(const QString& serverName)
{
    setWindowTitle(tr("Server Log - %1").arg(markTextDirection(serverName)));
}

void ServerLogView::onServerNameChanged(uint64 serverConnectionHandlerID, const QString& name)
{
    if (serverConnectionHandlerID == m_scHandlerID) setTitle(name);
}

void ServerLogView::setRedLabel(const QString& text) { m_ui->serverLogInfoLabel->setText(redSpan(text)); }

void ServerLogView::setArrowCursor()
{
    setCursor(Qt::ArrowCursor);
    m_ui->logTextEdit->viewport()->setCursor(Qt::ArrowCursor);
}

// `older` does not choose the page: m_lastPos does. The flag is kept for onDisplayLogMessages(),
// which decides by it whether to scroll to the end.
void ServerLogView::requestServerLog(bool older)
{
    m_older = older;
    // Unknown (-1) reads as all ones and passes.
    const quint64 build = static_cast<quint64>(getServerBuildNumber(m_scHandlerID));
    if (build < kMinimumServerBuild) {
        setRedLabel(tr("Server Log not supported by this server version"));
        QApplication::beep();
        return;
    }
    m_ui->serverLogInfoLabel->clear();
    // The server view can already be gone while this window still waits for its deferred deletion.
    if (m_serverView.isNull()) return;
    const uint64 handler = m_scHandlerID;
    // The returned code goes out with the request, so an error reply can be matched to this
    // callback. The handler ID is captured by value for the check in onServerLogRequestError().
    const QString code = m_serverView->errorCallbackList()->add(
        [this, handler](const ECBData& data) { onServerLogRequestError(data, handler); }, false, this);
    const unsigned int result =
        vmxclient_requestServerLog(m_scHandlerID, kPageLines, m_lastPos, 1, 0, code.toUtf8().constData());
    if (result == ERROR_ok) {
        // The buttons are blocked for a fixed time, not until the reply comes. They and the cursor
        // change just after a successful send; a failed one leaves them as they were.
        m_ui->reloadButton->setEnabled(false);
        m_ui->olderButton->setEnabled(false);
        later(kUnblockMs, [this] { onUnblockRequestButtons(); });
        setCursor(Qt::WaitCursor);
        // The viewport has a cursor of its own since the constructor, so the window's cursor alone
        // would not show over the text.
        m_ui->logTextEdit->viewport()->setCursor(Qt::WaitCursor);
    } else if (result != ERROR_not_connected) {
        developerLog(QStringLiteral("Error requesting server log: %1").arg(result));
    }
}

// Position 0 means there is nothing older to ask for, so that button stays disabled.
void ServerLogView::onUnblockRequestButtons()
{
    m_ui->reloadButton->setEnabled(true);
    m_ui->olderButton->setEnabled(m_lastPos != 0);
}

void ServerLogView::onServerLogRequestError(const ECBData& data, uint64 serverConnectionHandlerID)
{
    if (serverConnectionHandlerID != m_scHandlerID) return;
    if (data.error == ERROR_insufficient_client_permissions) {
        // The tab reports the refusal as well.
        setRedLabel(tr("Insufficient permissions to view Server Log"));
        QApplication::beep();
    } else if (data.error == ERROR_database_empty_result_set) {
        // An empty log is no failure: the label says so without a beep, and the error text is
        // emptied.
        setRedLabel(tr("No log entries available"));
        data.errorMessage.clear();
    } else {
        m_ui->serverLogInfoLabel->clear();
    }
    // Needed here because after a refusal there may be no rebuild to take the wait cursor away.
    setArrowCursor();
}

void ServerLogView::onServerLogMessage(uint64 serverConnectionHandlerID, const QString& line)
{
    if (serverConnectionHandlerID != m_scHandlerID) return;
    // m_pendingContinuations lives in the window because a continuation and its entry arrive in
    // separate calls.
    std::optional<ServerLogEntry> entry = ServerLogEntry::fromLine(line, m_pendingContinuations);
    if (!entry) return;
    // The newest line comes first, so the list stands oldest first.
    m_entries.push_front(std::make_unique<ServerLogEntry>(std::move(*entry)));
}

// The rebuild covers all pages collected so far, not just the one that has ended. It runs a little
// later through later(), by which time m_lastPos is already set for the next older page.
void ServerLogView::onServerLogMessageFinished(uint64 serverConnectionHandlerID, uint64 lastPos)
{
    if (serverConnectionHandlerID != m_scHandlerID) return;
    m_lastPos = lastPos;
    later(kRebuildDelayMs, [this] { onDisplayLogMessages(); });
}

void ServerLogView::onConnected(uint64 serverConnectionHandlerID)
{
    if (serverConnectionHandlerID != m_scHandlerID) return;
    clearLog();
    requestServerLog(false);
}

void ServerLogView::on_reloadButton_clicked()
{
    clearLog();
    requestServerLog(false);
}

// With text shown and entries present this asks for the next older page, or does nothing at
// position 0. With an empty view or no entries it acts like a reload.
void ServerLogView::on_olderButton_clicked()
{
    if (!m_ui->logTextEdit->document()->isEmpty() && !m_entries.empty()) {
        if (m_lastPos != 0) requestServerLog(true);
        return;
    }
    clearLog();
    requestServerLog(false);
}

// The four parts have to be reset together. A leftover continuation would be joined to the first
// entry of the next log, and a leftover position would make the next request start from an old
// page.
void ServerLogView::clearLog()
{
    m_ui->logTextEdit->clear();
    m_entries.clear();
    m_pendingContinuations.clear();
    m_lastPos = 0;
}

// Entries stay in UTC and are converted just for display, so switching the time zone needs a
// rebuild but no request.
QString ServerLogView::timeText(const ServerLogEntry& entry) const
{
    if (!entry.time.isValid()) return {};
    const QDateTime time = m_ui->utcLocalComboBox->currentIndex() == 1 ? entry.time.toLocalTime() : entry.time;
    return QLocale().toString(time, QLocale::ShortFormat);
}

// Works in two passes. The first filters the entries, builds the text lines and finds the widest
// text of each column; the second writes the lines with tab stops made from those widths. The
// stops must be known before writing, because they are set on the first block and inherited by
// those after it.
void ServerLogView::onDisplayLogMessages()
{
    m_ui->serverLogInfoLabel->clear();
    const QString include = m_ui->includeFilterLineEdit->text();
    const Qt::CaseSensitivity includeCase =
        m_ui->filterCaseSensitiveCheckBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;

    LogTextEdit* view = m_ui->logTextEdit;
    view->clear();
    view->setUpdatesEnabled(false);
    // The format carries the view's own font with the fixed-pitch family: a
    // format with only the family set measures in Qt's default size, not in
    // the size the lines are drawn in, and the tab stops would not fit.
    QTextCharFormat format;
    QFont font = view->font();
    font.setFamilies({LogTextEdit::fixedPitchFamily()});
    format.setFont(font);
    const QFontMetrics metrics(format.font());
    int widths[4] = {0, 0, 0, 0};
    // Times (to the minute), channels and level names repeat from line to
    // line: each distinct text is measured once per rebuild.
    QHash<QString, int> measuredWidths;
    const auto measure = [&](int column, const QString& text) {
        // Messages rarely repeat, so they are measured directly and do not fill the cache.
        if (column == 3) return metrics.horizontalAdvance(text);
        auto it = measuredWidths.constFind(text);
        if (it == measuredWidths.constEnd()) it = measuredWidths.insert(text, metrics.horizontalAdvance(text));
        return it.value();
    };

    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const auto& entry : m_entries) {
        // Separators pass whatever the level and text filters say. They hold no columns and so do
        // not widen any.
        if (entry->level == ServerLogEntry::kSeparator) {
            lines.append(closeDirectionOverrides(entry->message));
            continue;
        }
        // The range test comes first because testBit() must not be given an index outside the
        // array.
        if (entry->level < 0 || entry->level >= kLevelCount || !m_levels.testBit(entry->level)) continue;
        // Both text filters look at the message alone, not at time, channel or level. The include
        // text follows the case check box; the exclude terms are case-sensitive.
        if (!include.isEmpty() && !entry->message.contains(include, includeCase)) continue;
        bool excluded = false;
        for (const QString& term : m_excludeTerms) {
            if (entry->message.contains(term, Qt::CaseSensitive)) {
                excluded = true;
                break;
            }
        }
        if (excluded) continue;
        // Each column closes its own direction overrides, so text from the
        // server cannot turn the columns after it around.
        const QString columns[4] = {timeText(*entry), closeDirectionOverrides(entry->channel),
                                    ServerLogEntry::levelName(entry->level),
                                    closeDirectionOverrides(entry->message)};
        QString line;
        for (int i = 0; i < 4; ++i) {
            line += columns[i] + QLatin1Char('\t');
            // A continuation's later lines are not measured: they sit under
            // the message column already. Measured as one text, a message's
            // lines side by side set the last tab stop, which the TAB after
            // the message then reaches, and the view scrolls far past the
            // text.
            const QString measured = columns[i].section(QLatin1Char('\n'), 0, 0);
            widths[i] = qMax(widths[i], measure(i, measured) + 30);
        }
        lines.append(line);
    }

    // The document is emptied inside the edit block, so the block replaces
    // the whole document: the view then lays the lines out once, when they
    // are first needed. Filled into the view's emptied document instead,
    // the edit end laid every line out, and moving the cursor laid them all
    // out a second time.
    QTextDocument* document = view->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    document->clear();
    // A fresh cursor is taken after the clearing. The edit block belongs to the document, so this
    // cursor can end what the earlier one began.
    cursor = QTextCursor(document);
    QTextBlockFormat block = cursor.blockFormat();
    QList<QTextOption::Tab> tabs;
    int position = 0;
    // Widths already include a gap of 30 pixels. Columns of 100, 80 and 50 pixels give widths 130,
    // 110 and 80, hence stops at 130, 240 and 320; the three TABs of a continuation lead to 320,
    // where messages begin.
    for (int width : widths) {
        position += width;
        tabs.append(QTextOption::Tab(position, QTextOption::LeftTab));
    }
    block.setTabPositions(tabs);
    cursor.setBlockFormat(block);
    for (const QString& line : lines) {
        QColor foreground;
        QColor background;
        bool matched = false;
        // The whole line is searched, so a keyword can match the time, channel or level too. There
        // is no break: when several keywords match, the last one in iteration order sets the
        // colours.
        for (auto it = m_highlights.constBegin(); it != m_highlights.constEnd(); ++it) {
            if (line.contains(it.key(), Qt::CaseSensitive)) {
                foreground = it.value().first;
                background = it.value().second;
                matched = true;
            }
        }
        if (matched) {
            format.setBackground(QBrush(background, Qt::SolidPattern));
            format.setForeground(QBrush(foreground, Qt::SolidPattern));
        } else {
            // `format` is reused for each line, so without this a plain line would take the
            // colours of a highlighted one before it.
            format.clearBackground();
            format.clearForeground();
        }
        cursor.insertText(line + QLatin1Char('\n'), format);
    }
    cursor.endEditBlock();

    // Puts the cursor at the start, so the next forward search begins with the first line.
    QTextCursor top(document);
    top.movePosition(QTextCursor::Start);
    view->setTextCursor(top);
    // The scroll bar reaches the real bottom only once every line is laid
    // out; asking for the last line's place lays them out now.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    // After an older page the view stays at the top, where the added lines are. m_older keeps its
    // value until the next request, so rebuilds after a filter change follow it too.
    if (!m_older) view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->setUpdatesEnabled(true);
    setArrowCursor();
}

// The bit changes at once and the rebuild follows later, so it sees the state of all boxes at that
// time.
void ServerLogView::onLogLevelButtonClicked(int id)
{
    QAbstractButton* button = m_levelGroup.button(id);
    if (button == nullptr || id < 0 || id >= kLevelCount) return;
    m_levels.setBit(id, button->isChecked());
    later(kRebuildDelayMs, [this] { onDisplayLogMessages(); });
}

void ServerLogView::on_searchLineEdit_textChanged(const QString& text)
{
    m_ui->searchNextButton->setEnabled(!text.isEmpty());
    m_ui->searchPreviousButton->setEnabled(!text.isEmpty());
    if (text.isEmpty()) {
        m_ui->searchLineEdit->setPalette(m_normalPalette);
        return;
    }
    // Each change of the text searches again from the top, so typing finds the first match in the
    // log, not the next one after the cursor.
    QTextCursor top(m_ui->logTextEdit->document());
    top.movePosition(QTextCursor::Start);
    m_ui->logTextEdit->setTextCursor(top);
    search(false);
}

void ServerLogView::onSearchNext() { search(false); }
void ServerLogView::onSearchPrevious() { search(true); }

void ServerLogView::search(bool backwards)
{
    const QString text = m_ui->searchLineEdit->text();
    if (text.isEmpty()) return;
    QTextDocument::FindFlags flags;
    if (backwards) flags |= QTextDocument::FindBackward;
    if (m_ui->searchCaseSensitiveCheckBox->isChecked()) flags |= QTextDocument::FindCaseSensitively;
    // A hit moves the view's cursor, from which the next search goes on. The not-found colours
    // last until a search succeeds or the field is emptied.
    if (m_ui->logTextEdit->find(text, flags)) {
        m_ui->searchLineEdit->setPalette(m_normalPalette);
    } else {
        QApplication::beep();
        m_ui->searchLineEdit->setPalette(m_notFoundPalette);
    }
}

void ServerLogView::on_highlightingButton_clicked()
{
    if (m_highlightDialog == nullptr) {
        m_highlightDialog = new ServerLogViewHighlightDialog(LogTypeSetter::ServerLog, this);
        connect(m_highlightDialog, &QDialog::accepted, this, &ServerLogView::onHighlightDialogAccepted);
    }
    // Reloaded just while hidden, so pressing the button again does not reload a dialog the user
    // is working in.
    if (!m_highlightDialog->isVisible()) m_highlightDialog->reload();
    m_highlightDialog->show();
}

void ServerLogView::on_filterButton_clicked()
{
    if (m_filterDialog == nullptr) {
        m_filterDialog = new ServerLogViewFilterDialog(LogTypeSetter::ServerLog, this);
        connect(m_filterDialog, &QDialog::accepted, this, &ServerLogView::onFilterDialogAccepted);
    }
    if (!m_filterDialog->isVisible()) m_filterDialog->reload();
    m_filterDialog->show();
}

int ServerLogView::verticalScroll() const { return m_ui->logTextEdit->verticalScrollBar()->value(); }
void ServerLogView::setVerticalScroll(int value) { m_ui->logTextEdit->verticalScrollBar()->setValue(value); }

void ServerLogView::onUTCLocalTimeChanged()
{
    if (m_entries.empty()) return;
    // The rebuild moves the view, but the same lines remain, so the old scroll value still fits
    // and is put back.
    const int scroll = verticalScroll();
    onDisplayLogMessages();
    setVerticalScroll(scroll);
}

void ServerLogView::onHighlightDialogAccepted()
{
    loadHighlights();
    const int scroll = verticalScroll();
    onDisplayLogMessages();
    setVerticalScroll(scroll);
}

void ServerLogView::onFilterDialogAccepted()
{
    // The terms must be loaded before the rebuild that uses them. The scroll position is not kept,
    // since the set of lines can change.
    loadExcludeFilter();
    onDisplayLogMessages();
}

void ServerLogView::loadHighlights()
{
    // Cleared before reading, so a missing setting leaves no highlights instead of the former
    // ones.
    m_highlights.clear();
    const QVariant value = SettingsDatabase::instance()->getValue(logGroup(), kHighlightKey);
    if (!value.isValid()) return;
    for (const LogHighlightRule& rule : LogTypeSetter::readHighlightRules(value))
        m_highlights.insert(rule.keyword, {rule.foreground, rule.background});
}

void ServerLogView::loadExcludeFilter()
{
    m_excludeTerms.clear();
    const QVariant value = SettingsDatabase::instance()->getValue(logGroup(), kExcludeKey);
    if (!value.isValid()) return;
    m_excludeTerms = LogTypeSetter::readExcludeTerms(value);
}
