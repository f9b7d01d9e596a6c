/*
 * Passes the look of the box on to QMessageBox and keeps the connection ID unchanged for its
 * lifetime.
 */
#include "unfinishedbox.h"

UnfinishedBox::UnfinishedBox(uint64 scHandlerID, QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags), m_scHandlerID(scHandlerID) {
    setAttribute(Qt::WA_DeleteOnClose);
}
