#include "chatlineedit.h"

#include "chatlimits.h"

ChatLineEdit::ChatLineEdit(QWidget* parent) : QTextEdit(parent), m_maxLength(chatlimits::kChatInputMaxEscapedLength) {
    setObjectName(QStringLiteral("ChatLineEdit"));
}
void ChatLineEdit::setFormatButtons(const QList<QAbstractButton*>& buttons) { m_formatButtons = buttons; }
void ChatLineEdit::setCursorPosition(int) {}
void ChatLineEdit::resetCharFormat() {}
int ChatLineEdit::computeHeight() const { return 0; }
QMenu* ChatLineEdit::buildContextMenu() { return nullptr; }
void ChatLineEdit::setColorPromptForTesting(ColorPrompt) {}
void ChatLineEdit::setBeepForTesting(std::function<void()>) {}
void ChatLineEdit::onBold(bool) {}
void ChatLineEdit::onItalic(bool) {}
void ChatLineEdit::onUnderline(bool) {}
void ChatLineEdit::onForegroundColor() {}
void ChatLineEdit::onServerStatusChanged(uint64, int) {}
void ChatLineEdit::clear() { QTextEdit::clear(); }
void ChatLineEdit::setHtml(const QString& text) { QTextEdit::setHtml(text); }
void ChatLineEdit::insertPlainText(const QString& text) { QTextEdit::insertPlainText(text); }
void ChatLineEdit::updateSize() {}
void ChatLineEdit::onCurrentCharFormatChanged(const QTextCharFormat&) {}
void ChatLineEdit::onCursorPositionChanged() {}
void ChatLineEdit::onPasteAndSendClipboardText() {}
void ChatLineEdit::onMenuAboutToHide() {}
void ChatLineEdit::onContentsChanged() {}
void ChatLineEdit::keyPressEvent(QKeyEvent* e) { QTextEdit::keyPressEvent(e); }
void ChatLineEdit::focusInEvent(QFocusEvent* e) { QTextEdit::focusInEvent(e); }
void ChatLineEdit::focusOutEvent(QFocusEvent* e) { QTextEdit::focusOutEvent(e); }
void ChatLineEdit::resizeEvent(QResizeEvent* e) { QTextEdit::resizeEvent(e); }
void ChatLineEdit::contextMenuEvent(QContextMenuEvent* e) { QTextEdit::contextMenuEvent(e); }
void ChatLineEdit::dragEnterEvent(QDragEnterEvent* e) { QTextEdit::dragEnterEvent(e); }
void ChatLineEdit::dragMoveEvent(QDragMoveEvent* e) { QTextEdit::dragMoveEvent(e); }
void ChatLineEdit::dropEvent(QDropEvent* e) { QTextEdit::dropEvent(e); }
bool ChatLineEdit::setHelpTextShown(bool) { return false; }
void ChatLineEdit::setPlainTextQuietly(const QString& text) { setPlainText(text); }
void ChatLineEdit::updateLengthCounter(int) {}
void ChatLineEdit::mergeFormat(const QTextCharFormat&) {}
