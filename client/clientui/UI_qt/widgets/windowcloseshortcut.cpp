/*
 * Binds two key sequences to the parent's close() slot: Ctrl+W through the base class and Escape
 * through a separate shortcut object.
 */
#include "widgets/windowcloseshortcut.h"

// SLOT(close()) is looked up by name on the parent at run time, so closing goes through
// QWidget::close() and the window's closeEvent() can still refuse it.
WindowCloseShortcut::WindowCloseShortcut(QWidget* parent)
    : ImprovedShortcut(QKeySequence(QStringLiteral("Ctrl+W")), parent, SLOT(close())) {
    // No pointer is kept because the parent owns this shortcut and deletes it. It therefore stays
    // active even if the WindowCloseShortcut object is deleted earlier. Qt::WindowShortcut lets
    // Escape work whichever child of the active window has the focus.
    new QShortcut(QKeySequence(Qt::Key_Escape), parent, SLOT(close()), nullptr, Qt::WindowShortcut);
}
