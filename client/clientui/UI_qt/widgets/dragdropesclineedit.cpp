/*
 * Takes client drags on entry and, on a drop, emits addDroppedClient with an identifier read from
 * the mime data; the field's own text is left alone.
 */
#include "widgets/dragdropesclineedit.h"

#include "foundation/mimeclientitem.h"

#include <QDragEnterEvent>
#include <QDropEvent>

DragDropEscLineEdit::DragDropEscLineEdit(QWidget* parent, int type) : EscLineEdit(parent, type) {}

void DragDropEscLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (isClientMimeData(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDropEscLineEdit::dropEvent(QDropEvent* event) {
    const QStringList uids = clientUidsFromMimeData(event->mimeData());
    if (uids.isEmpty()) {
        event->ignore();
        return;
    }
    // A drop of several clients reports the first one alone.
    emit addDroppedClient(uids.first());
    event->acceptProposedAction();
}
