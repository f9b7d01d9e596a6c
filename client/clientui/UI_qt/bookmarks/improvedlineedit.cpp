#include "improvedlineedit.h"

#include <QPointer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include "widgets/dialogprompts.h"

ImprovedLineEdit::ImprovedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void ImprovedLineEdit::replaceText(const QString& text) {
    clear();
    insert(text);
}

void ImprovedLineEdit::paste() {
    replaceText(QGuiApplication::clipboard()->text());
}

void ImprovedLineEdit::restoreText() {
    replaceText(m_textAtFocusIn);
}

void ImprovedLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_clearedSinceFocus = false;
    m_textAtFocusIn = text();
}

void ImprovedLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        replaceText(m_textAtFocusIn);
        emit escapePressed();
        return;
    }
    if (!m_clearedSinceFocus) {
        replaceText(QString());
        m_clearedSinceFocus = true;
    }
    // Only the main keyboard's Return leaves the field; the keypad's Enter
    // carries the keypad modifier and goes to the base handling.
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)) {
        event->accept();
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

int ImprovedLineEdit::confirmText(const QString& title, const QString& label, QLineEdit::EchoMode echo) {
    if (text().isEmpty()) return 0;
    bool ok = false;
    QPointer<ImprovedLineEdit> self(this);
    const QString again = DialogPrompts::current().getText(this, title, label, echo, QString(), &ok);
    // The field may go with its window while the input runs: no match then.
    if (self.isNull()) return 1;
    if (ok && !again.isEmpty()) return again == text() ? 0 : 2;
    return 1;
}
