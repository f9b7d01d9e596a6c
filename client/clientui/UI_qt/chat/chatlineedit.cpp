/*
 * Edits one chat message, keeps it within the length limit and swaps in a help text while the
 * input is empty and unfocused. A change to the document reaches onContentsChanged(), which cuts
 * the text and feeds the counter, while updateSize() follows with the height. m_helpTextShown
 * tells the help text from the user's words, so code that adds text takes the help text out first.
 * m_settingHelpText is a one-time request, raised by the caller and used up by
 * setPlainTextQuietly(), that the change not count as typing. Formats from the bar live on in
 * m_chosenFormat, because showing the help text neutralises the current format.
 */
#include "chatlineedit.h"

#include <QPointer>
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>

#include "chatinputhost.h"
#include "chatlimits.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/inerttextdocument.h"
#include "foundation/mimeclientitem.h"
#include "foundation/textformat.h"

namespace {

const char kFilesMimeType[] = "vmx/files";
const char kHelpTextProperty[] = "helpTextVisible";
// onServerStatusChanged() acts on these two states; a status between them leaves the input as it
// is.
constexpr int kConnectionEstablished = 4;
constexpr int kConnectionDisconnected = 0;

bool isCurrentServerConnected() {
    uint64 id = 0;
    int status = 0;
    return ChatInputHost::current().currentServerView(&id, &status) && status == kConnectionEstablished;
}

// The application style sheet colours the help text itself when it names
// the property.
bool styledByApplication() {
    return qApp->styleSheet().contains(QStringLiteral("helpTextVisible=\"true\""), Qt::CaseInsensitive);
}


}  // namespace

ChatLineEdit::ChatLineEdit(QWidget* parent) : QTextEdit(parent), m_maxLength(chatlimits::kChatInputMaxEscapedLength) {
    setObjectName(QStringLiteral("ChatLineEdit"));
    setProperty(kHelpTextProperty, false);
    setAccessibleName(tr("Chat input"));
    setAcceptDrops(true);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    connect(document(), &QTextDocument::contentsChanged, this, &ChatLineEdit::onContentsChanged);
    connect(this, &QTextEdit::textChanged, this, &ChatLineEdit::updateSize);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &ChatLineEdit::onCurrentCharFormatChanged);
    connect(this, &ChatLineEdit::escapePressed, this, &ChatLineEdit::clear);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ChatLineEdit::onCursorPositionChanged);
    m_helpText = tr("Enter Chat Message...");
    // m_minimumHeight is still 0 here, so this measures the empty document; the result is the
    // floor for later heights.
    m_minimumHeight = computeHeight();
    updateSize();
}

// With fewer than four buttons none is connected, though they are still remembered for showing the
// current format.
void ChatLineEdit::setFormatButtons(const QList<QAbstractButton*>& buttons) {
    m_formatButtons.clear();
    for (QAbstractButton* button : buttons) m_formatButtons.append(button);
    if (buttons.size() < 4) return;
    connect(buttons.at(0), &QAbstractButton::clicked, this, &ChatLineEdit::onBold);
    connect(buttons.at(1), &QAbstractButton::clicked, this, &ChatLineEdit::onItalic);
    connect(buttons.at(2), &QAbstractButton::clicked, this, &ChatLineEdit::onUnderline);
    connect(buttons.at(3), &QAbstractButton::clicked, this, [this] { onForegroundColor(); });
}

void ChatLineEdit::setCursorPosition(int position) {
    if (escapedTextLength(toPlainText()) <= 0) return;
    QTextCursor cursor = textCursor();
    // characterCount() includes the closing paragraph mark: "abc" counts 4, so the last valid
    // position is 3. A saved 10 becomes 3 and -1 becomes 0.
    cursor.setPosition(qBound(0, position, document()->characterCount() - 1));
    setTextCursor(cursor);
}

// textCursor() is a copy, so merging into it alone would not set the format for the text typed
// next; the second call does that through the edit itself.
void ChatLineEdit::mergeFormat(const QTextCharFormat& format) {
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

// Choices add up: bold, then italic, keeps both. Switching bold off stores the normal weight
// instead of dropping the property, so a later merge still overrides a bold format.
void ChatLineEdit::chooseFormat(const QTextCharFormat& format) {
    m_chosenFormat.merge(format);
    mergeFormat(format);
}

void ChatLineEdit::restoreChosenFormat() {
    if (!m_chosenFormat.properties().isEmpty() && toPlainText().isEmpty()) mergeFormat(m_chosenFormat);
}

// The choice goes first: merging can fire onCurrentCharFormatChanged(), which for an empty input
// adds m_chosenFormat and would check the old buttons again.
void ChatLineEdit::resetCharFormat() {
    m_chosenFormat = QTextCharFormat();
    mergeNeutralFormat();
}

// A merge changes just the properties that are set, so each one is named here; merging an empty
// format would leave bold text bold.
void ChatLineEdit::mergeNeutralFormat() {
    QTextCharFormat neutral;
    neutral.setFontWeight(QFont::Normal);
    neutral.setFontItalic(false);
    neutral.setUnderlineStyle(QTextCharFormat::NoUnderline);
    // No brush: the palette's text colour, and no colour in the sent text.
    neutral.setForeground(QBrush());
    mergeFormat(neutral);
}

// The floor is applied last and wins over the line limit. With a line spacing of 16 the limit is
// 160: a document 200 high gives 204, cut to 160, and the view scrolls.
int ChatLineEdit::computeHeight() const {
    const int h = static_cast<int>(document()->documentLayout()->documentSize().height() + 4.0);
    const int limit = chatlimits::kChatInputMaxLines * fontMetrics().lineSpacing();
    return qMax(qMin(h, limit), m_minimumHeight);
}

void ChatLineEdit::updateSize() {
    const int height = computeHeight();
    setMinimumHeight(height);
    setMaximumHeight(height);
    // Line feeds count here, not wrapped lines: a long wrapped message still lets Up and Down walk
    // the history.
    m_multiLine = toPlainText().contains(QLatin1Char('\n'));
}

void ChatLineEdit::resizeEvent(QResizeEvent* event) {
    // A new width wraps the text differently, so the height is worked out again when the layout
    // resizes the input.
    if (!event->spontaneous()) updateSize();
    QTextEdit::resizeEvent(event);
}

void ChatLineEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Other modifiers do not matter, so the keypad's Enter, which carries the keypad modifier,
        // sends as well.
        if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
            m_multiLine = false;
            event->accept();
            emit returnPressed();
        } else {
            m_multiLine = true;
            textCursor().insertText(QStringLiteral("\n"));
            event->accept();
        }
        return;
    case Qt::Key_Escape:
        m_multiLine = false;
        event->accept();
        emit escapePressed();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // In a text of several lines the arrows move the cursor until it stands at the very end;
        // from there, or with Alt, they ask for the history. Direction 0 is up, 1 is down.
        if (!m_multiLine || (mods & Qt::AltModifier) || textCursor().atEnd()) {
            event->accept();
            emit cursorPressed(event->key() == Qt::Key_Up ? 0 : 1);
            return;
        }
        break;
    case Qt::Key_Tab:
        if (mods & Qt::ControlModifier) {
            // The base class gets this one key with focus changing off; switching it back on at
            // once keeps plain Tab leaving the input.
            setTabChangesFocus(false);
            QTextEdit::keyPressEvent(event);
            setTabChangesFocus(true);
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // Control characters such as Backspace are not printable and pass, so a full input can still
    // be shortened. A selection passes too, since the key replaces it. Pasted text does not come
    // this way as printable keys; onContentsChanged() cuts it.
    if (m_lengthLimitReached && !text.isEmpty() && text.at(0).isPrint() && !textCursor().hasSelection()) {
        event->accept();
        if (QLabel* label = ChatInputHost::current().charCountLabel())
            label->setStyleSheet(QStringLiteral("color: red;"));
        ChatInputHost::current().beep();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QString ChatLineEdit::cutToLimit(const QString& text) const {
    // Escaped length grows with every character, so the longest fitting
    // beginning is found by halving; a 1 MiB paste stays quick.
    qsizetype low = 0;
    // A UTF-16 unit takes at least one byte, so no fitting beginning has more units than
    // m_maxLength.
    qsizetype high = qMin<qsizetype>(text.size(), m_maxLength);
    while (low < high) {
        // Rounded up so that the loop ends: with low 3 and high 4, mid is 4 and either branch
        // closes the gap, while 3 would set low to 3 again for ever.
        const qsizetype mid = (low + high + 1) / 2;
        if (escapedTextLength(text.left(mid)) <= m_maxLength)
            low = mid;
        else
            high = mid - 1;
    }
    // Never half a character: a cut after a high surrogate drops it too.
    if (low > 0 && text.at(low - 1).isHighSurrogate()) --low;
    return text.left(low);
}

void ChatLineEdit::onContentsChanged() {
    // setPlainText() below changes the document and enters this slot again; the outer call
    // finishes the work.
    if (m_cutting) return;
    const QString plain = toPlainText();
    const int n = escapedTextLength(plain);
    // Exactly 1024 bytes is full but not cut: further keys are refused, and the text stays. From
    // 1025 on the cut below runs.
    m_lengthLimitReached = m_maxLength != 0 && n >= m_maxLength;
    if (n <= m_maxLength) {
        updateLengthCounter(n);
        return;
    }
    // Read before the text is replaced, because setPlainText() puts the cursor at the start.
    const int position = textCursor().position();
    const QString cut = cutToLimit(plain);
    m_cutting = true;
    setPlainText(cut);
    m_cutting = false;
    QTextCursor cursor = textCursor();
    if (position < cut.size())
        cursor.setPosition(position);
    else
        cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    const int length = escapedTextLength(cut);
    // Judged afresh, as a cut text may have room left: 1023 bytes plus a three-byte character make
    // 1026, are cut back to 1023, and one more letter fits.
    m_lengthLimitReached = m_maxLength != 0 && length >= m_maxLength;
    updateLengthCounter(length);
}

void ChatLineEdit::updateLengthCounter(int length) {
    ChatInputHost& host = ChatInputHost::current();
    QWidget* display = host.charCountDisplay();
    QLabel* label = host.charCountLabel();
    if (!host.hasMainWindow() || display == nullptr || label == nullptr || m_helpTextShown || !hasFocus()) return;
    // A temporary status message would hide the counter widget.
    if (QStatusBar* bar = host.statusBar()) bar->clearMessage();
    display->show();
    label->setText(QStringLiteral("%1 / %2").arg(length).arg(m_maxLength));
    if (length == 0) display->hide();
    // Takes back the red that keyPressEvent() set when it refused a key.
    if (length <= m_maxLength) label->setStyleSheet(QString());
}

// A changed property does not by itself make the style sheet's property selectors apply again;
// polishing anew does.
void ChatLineEdit::repolish() {
    style()->unpolish(this);
    style()->polish(this);
}

// The result tells whether the asked state was reached. Hiding resets look and flag but leaves the
// text, so callers remove the help text themselves. Showing fails without a main window, and also
// without a connection, where the input is emptied.
bool ChatLineEdit::setHelpTextShown(bool show) {
    const bool styled = styledByApplication();
    if (!show) {
        setStyleSheet(QString());
        setProperty(kHelpTextProperty, false);
        m_helpTextShown = false;
        if (styled) repolish();
        return true;
    }
    if (!ChatInputHost::current().hasMainWindow()) return false;
    if (!isCurrentServerConnected()) {
        mergeNeutralFormat();
        setPlainTextQuietly(QString());
        setProperty(kHelpTextProperty, false);
        m_helpTextShown = false;
        if (styled) repolish();
        return false;
    }
    mergeNeutralFormat();
    if (!styled) setStyleSheet(QStringLiteral("color: palette(dark);"));
    setProperty(kHelpTextProperty, true);
    setPlainTextQuietly(m_helpText);
    m_helpTextShown = true;
    if (styled) repolish();
    return true;
}

// The typing flag is raised around this one call, as setPlainText() sends its change signals
// before it returns. Callers placing the user's own text clear m_settingHelpText first, so that
// text counts as typed.
void ChatLineEdit::setPlainTextQuietly(const QString& text) {
    ChatInputHost& host = ChatInputHost::current();
    const bool quiet = m_settingHelpText && host.hasMainWindow();
    if (quiet) host.setIgnoreChatTyping(true);
    setPlainText(text);
    if (quiet) host.setIgnoreChatTyping(false);
    m_settingHelpText = false;
}

void ChatLineEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    // The text goes before the flag is reset, and the chosen format comes last because
    // restoreChosenFormat() acts on an empty input alone.
    if (m_helpTextShown && toPlainText() == m_helpText) {
        m_settingHelpText = true;
        setPlainTextQuietly(QString());
    }
    setHelpTextShown(false);
    restoreChosenFormat();
    if (escapedTextLength(toPlainText()) >= 1) {
        ChatInputHost& host = ChatInputHost::current();
        if (QStatusBar* bar = host.statusBar()) bar->clearMessage();
        if (QWidget* display = host.charCountDisplay()) display->show();
    }
}

void ChatLineEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // The context menu takes the focus too; without this, opening it on an empty input would bring
    // the help text up behind the menu.
    if (m_contextMenuOpen) return;
    const bool empty = toPlainText().isEmpty() || m_helpTextShown;
    if (empty) {
        m_settingHelpText = true;
        setHelpTextShown(true);
    } else {
        setHelpTextShown(false);
    }
    if (QWidget* display = ChatInputHost::current().charCountDisplay()) display->hide();
}

void ChatLineEdit::setHtml(const QString& text) {
    const int tabCursor = ChatInputHost::current().currentChatTabCursorPosition();
    // A user may have typed the very words of the help text; a saved cursor beyond 0 marks them as
    // the user's, and they are kept.
    const bool isHelp = unescapeHtml(text) == m_helpText && tabCursor <= 0;
    QString toSet = text;
    if (!hasFocus() && (text.isEmpty() || isHelp)) {
        toSet = m_helpText;
        m_settingHelpText = true;
        // Showing can fail, for instance while disconnected; the input then stays empty.
        if (!setHelpTextShown(true)) toSet.clear();
    } else {
        if (hasFocus() && isHelp) toSet.clear();
        setHelpTextShown(false);
    }
    // The help text put back as HTML is no text of the user's either.
    ChatInputHost& host = ChatInputHost::current();
    const bool quiet = m_helpTextShown && host.hasMainWindow();
    if (quiet) host.setIgnoreChatTyping(true);
    // Keeps onCursorPositionChanged() from reporting the cursor moves of the loading as the
    // user's.
    m_settingHtml = true;
    QTextEdit::setHtml(toSet);
    m_settingHtml = false;
    if (quiet) host.setIgnoreChatTyping(false);
}

void ChatLineEdit::insertPlainText(const QString& text) {
    // Otherwise the new text would land inside the help text and be sent with it.
    if (m_helpTextShown) {
        m_settingHelpText = true;
        setPlainTextQuietly(QString());
        setHelpTextShown(false);
        restoreChosenFormat();
    }
    QTextEdit::insertPlainText(text);
}

bool ChatLineEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasHtml();
}

// A paste is always plain text in the input's current format. The toolkit's
// own paste takes a markdown form offered before the text as rich text and
// pastes nothing from HTML that comes without a text form.
void ChatLineEdit::insertFromMimeData(const QMimeData* source) {
    QString text;
    if (source->hasText()) {
        text = source->text();
    } else if (source->hasHtml()) {
        // Nothing the other program's HTML names is read.
        InertTextDocument document;
        document.setHtml(source->html());
        // An image leaves an object mark in the text; it has no text to paste.
        text = document.toPlainText().remove(QChar::ObjectReplacementCharacter);
    }
    // Returning here leaves the help text in place when there is nothing to paste.
    if (text.isEmpty()) return;
    insertPlainText(text);
}

// News of other servers is ignored. On a disconnect the help text goes while a typed message
// stays. On a connect setHtml() asks the host for the status again, so the host must already
// report the connection, or the input stays blank.
void ChatLineEdit::onServerStatusChanged(uint64 scHandlerID, int status) {
    uint64 current = 0;
    int currentStatus = 0;
    if (!ChatInputHost::current().currentServerView(&current, &currentStatus) || current != scHandlerID) return;
    if (status == kConnectionDisconnected && m_helpTextShown) {
        m_settingHelpText = true;
        setPlainTextQuietly(QString());
        setHelpTextShown(false);
    } else if (status == kConnectionEstablished && toPlainText().isEmpty()) {
        setHtml(m_helpText);
    }
}

void ChatLineEdit::onCursorPositionChanged() {
    if (!m_settingHtml) emit cursorPosChanged(textCursor().position());
}

void ChatLineEdit::onBold(bool on) {
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    chooseFormat(format);
}

void ChatLineEdit::onItalic(bool on) {
    QTextCharFormat format;
    format.setFontItalic(on);
    chooseFormat(format);
}

void ChatLineEdit::onUnderline(bool on) {
    QTextCharFormat format;
    format.setUnderlineStyle(on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    chooseFormat(format);
}

void ChatLineEdit::onForegroundColor() {
    const QColor color = ChatInputHost::current().askColor(textColor(), this);
    // Also the way out when this input is deleted under the default colour dialog, which then
    // counts as cancelled; touch no member before this check.
    if (!color.isValid()) return;
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    chooseFormat(format);
}

// Brings the first three buttons in line with the cursor's format; the colour button has no state
// to show. setChecked() does not emit clicked(), so onBold() and its fellows are not called back.
void ChatLineEdit::onCurrentCharFormatChanged(const QTextCharFormat& current) {
    if (m_formatButtons.size() < 3) return;
    // The help text's neutral look is not what the next text gets.
    QTextCharFormat format = current;
    if (m_helpTextShown || m_settingHelpText || toPlainText().isEmpty()) format.merge(m_chosenFormat);
    const bool checked[] = {format.fontWeight() > QFont::Normal, format.fontItalic(), format.fontUnderline()};
    for (int i = 0; i < 3; ++i)
        if (!m_formatButtons.at(i).isNull()) m_formatButtons.at(i)->setChecked(checked[i]);
}

// QTextEdit::clear() alone can keep the current format when the cursor already stands at the
// start, so the formats are wiped first.
void ChatLineEdit::clear() {
    m_chosenFormat = QTextCharFormat();
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    QTextEdit::clear();
}

QMenu* ChatLineEdit::buildContextMenu() {
    QMenu* menu = createStandardContextMenu();
    auto* pasteAndSend = new QAction(tr("Paste && Send"), menu);
    // Qt 6 translates the text edit's menu in the context QWidgetTextControl
    // (QTextControl in Qt 4): under the old name a translated toolkit's
    // paste entry is never found, and the new entry lands at the end.
    const QString paste = QCoreApplication::translate("QWidgetTextControl", "&Paste");
    QAction* before = nullptr;
    bool found = false;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Compared by its beginning, since the entry's text may go on with a tab and the shortcut.
        if (actions.at(i)->text().startsWith(paste)) {
            found = true;
            before = i + 1 < actions.size() ? actions.at(i + 1) : nullptr;
            break;
        }
    }
    if (found && before != nullptr)
        menu->insertAction(before, pasteAndSend);
    else
        menu->addAction(pasteAndSend);
    pasteAndSend->setEnabled(ChatInputHost::current().hasMainWindow() && isCurrentServerConnected() &&
                             !QApplication::clipboard()->text().isEmpty());
    connect(pasteAndSend, &QAction::triggered, this, &ChatLineEdit::onPasteAndSendClipboardText);
    return menu;
}

void ChatLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu();
    // Set before the menu runs, so that focusOutEvent() already sees it when the focus leaves.
    m_contextMenuOpen = true;
    connect(menu, &QMenu::aboutToHide, this, &ChatLineEdit::onMenuAboutToHide);
    // The menu is the line's child: a line deleted while the menu runs
    // (its tab closed, the program quitting) takes the menu along.
    QPointer<QMenu> guard(menu);
    menu->exec(event->globalPos());
    // Does nothing if the menu went along with the input; no member may be used after exec() for
    // the same reason.
    delete guard.data();
}

void ChatLineEdit::onMenuAboutToHide() { m_contextMenuOpen = false; }

// The clipboard replaces the whole input, and onContentsChanged() has cut it to the limit by the
// time returnPressed() is sent.
void ChatLineEdit::onPasteAndSendClipboardText() {
    if (m_helpTextShown) setHelpTextShown(false);
    m_settingHelpText = false;
    setPlainTextQuietly(QApplication::clipboard()->text());
    emit returnPressed();
}

// Takes clients and server files, not plain text; dragMoveEvent() repeats the test and must stay
// in step with it.
void ChatLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data != nullptr && (isClientMimeData(data) || data->hasFormat(QString::fromLatin1(kFilesMimeType)))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (window() != nullptr) window()->raise();
    } else {
        event->ignore();
    }
}

void ChatLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data != nullptr && (isClientMimeData(data) || data->hasFormat(QString::fromLatin1(kFilesMimeType)))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ChatLineEdit::dropEvent(QDropEvent* event) {
    // Refused from the start, so an early return leaves the drop refused; the last lines accept
    // it.
    event->ignore();
    const QMimeData* data = event->mimeData();
    if (data == nullptr) return;
    QString text;
    if (data->hasFormat(QString::fromLatin1(kFilesMimeType))) {
        text = fileLinksText(data);
    } else {
        QStringList links;
        for (const ClientMimeItem& item : decodeClientMimeData(data))
            // The link's shown name has its blanks as "&nbsp;": all
            // entities go, so the input holds the name as written.
            links.append(unescapeHtml(clientLinkBBCode(static_cast<quint16>(item.id), item.name,
                                                       item.uniqueIdentifier, true, true),
                                      true));
        text = links.join(QLatin1Char(' '));
    }
    if (text.isEmpty()) return;
    QString result;
    if (m_helpTextShown) {
        setHelpTextShown(false);
        result = text;
    } else {
        const QString current = toPlainText();
        // A dropped link follows what is there: "see" becomes "see", a blank and the link.
        result = current.isEmpty() ? text : current + QLatin1Char(' ') + text;
    }
    m_settingHelpText = false;
    setPlainTextQuietly(result);
    if (window() != nullptr) window()->activateWindow();
    setFocus();
    moveCursor(QTextCursor::End);
    // The change above came before the input had the focus, when the counter may have been
    // skipped, so it is updated again from the text as cut.
    updateLengthCounter(escapedTextLength(toPlainText()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
