#include "widgets/improvedtexteditdrop.h"

#include "foundation/seams.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const char* const kFilesFormat = "vmx/files";
}

ImprovedTextEditDrop::ImprovedTextEditDrop(QWidget* parent) : ImprovedTextEdit(parent) {
    setAcceptDrops(true);
    setAcceptRichText(false);
}

void ImprovedTextEditDrop::dragEnterEvent(QDragEnterEvent* event) {
    // Server files from the file browser carry no text, and a text edit
    // takes only drags with text: left to the text edit, the entry was
    // refused, so Qt sent neither move nor drop and dropping files here did
    // nothing. Other data keeps the text edit's own handling.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kFilesFormat))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    ImprovedTextEdit::dragEnterEvent(event);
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
    // A new paragraph of plain text. Appended the usual way, a text that
    // looked like markup (a server file named "<b>notes</b>.txt", or one
    // holding "&lt;") was read as HTML: the tags went from the file's name,
    // the link sent no longer named the file, and an image tag in a name the
    // server gave made the editor load a file of this computer.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (!document()->isEmpty())
        end.insertBlock();
    end.insertText(text);
    activateWindow();
    setFocus();
    moveCursorToEnd();
    event->accept();
}
