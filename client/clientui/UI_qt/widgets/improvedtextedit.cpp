#include "widgets/improvedtextedit.h"

#include "foundation/scopedtimer.h"
#include "foundation/clienthelpers.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

ImprovedTextEdit::ImprovedTextEdit(QWidget* parent) : QTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChanged, this, &ImprovedTextEdit::onContentsChanged);
}

void ImprovedTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (m_limitReached && !text.isEmpty() && text.at(0).isPrint() && !textCursor().hasSelection()) {
        event->accept();
        emit limitReached(m_maxLength);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ImprovedTextEdit::onContentsChanged() {
    if (m_maxLength < 1 || m_suspendLimit)
        return;
    const QString text = toPlainText();
    const int measured = escapedTextLength(text);
    m_limitReached = measured >= m_maxLength;
    if (measured <= m_maxLength)
        return;

    const bool wasSuspended = m_suspendLimit;
    m_suspendLimit = true;
    QTextCursor cursor = textCursor();
    const int position = cursor.position();

    QString kept;
    {
        ScopedTimer timer(QStringLiteral("CALC_UNICODE_LEN"));
        // Drop characters from the end until the measure fits; a cut never
        // falls between the two halves of a surrogate pair, which would
        // leave half a character behind.
        int n = m_maxLength;
        do {
            int length = qMin(n, int(text.size()));
            if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate() &&
                text.at(length).isLowSurrogate())
                --length;
            kept = text.left(length);
            n = length - 1;
        } while (n >= 0 && escapedTextLength(kept) > m_maxLength);
    }
    setPlainText(kept);
    // The kept text may measure below the limit (a cut of a multi-byte or
    // escaped character); typing must be allowed again then.
    m_limitReached = escapedTextLength(kept) >= m_maxLength;

    cursor = textCursor();
    if (position > kept.size())
        cursor.movePosition(QTextCursor::End);
    else
        cursor.setPosition(position);
    setTextCursor(cursor);
    m_suspendLimit = wasSuspended;
}

void ImprovedTextEdit::moveCursorToEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
