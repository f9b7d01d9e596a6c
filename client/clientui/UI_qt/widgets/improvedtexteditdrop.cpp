#include "widgets/improvedtexteditdrop.h"

#include "foundation/seams.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
const char* const kFilesFormat = "vmx/files";
}

ImprovedTextEditDrop::ImprovedTextEditDrop(QWidget* parent) : ImprovedTextEdit(parent) {
    setAcceptDrops(true);
    setAcceptRichText(false);
}

void ImprovedTextEditDrop::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kFilesFormat))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ImprovedTextEditDrop::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kFilesFormat))) {
        event->ignore();
        return;
    }
    const QString text = chatTextFromMimeData(event->mimeData());
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    append(text);
    activateWindow();
    setFocus();
    moveCursorToEnd();
    event->accept();
}
