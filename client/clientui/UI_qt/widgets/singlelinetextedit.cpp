/*
 * Catches both the main Return key and the keypad's Enter before the base editor can insert a line
 * break, and passes every other key on.
 */
#include "widgets/singlelinetextedit.h"

#include <QKeyEvent>

SingleLineTextEdit::SingleLineTextEdit(QWidget* parent) : ImprovedTextEdit(parent) {}

void SingleLineTextEdit::keyPressEvent(QKeyEvent* event) {
    // Modifiers are not looked at, so Shift+Return also emits the signal instead of breaking the
    // line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event keeps Qt from offering the key to the parent widget as well, where a
        // dialog could take Return for its default button.
        event->accept();
        emit returnPressed();
        return;
    }
    ImprovedTextEdit::keyPressEvent(event);
}
