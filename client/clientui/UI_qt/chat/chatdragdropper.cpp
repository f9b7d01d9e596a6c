/*
 * Turns dropped server files into chat links, and null data into no text.
 */
#include "chatdragdropper.h"

#include <QStringList>

#include "richtextservices.h"

QString ChatDragDropper::fileLinksText(const QMimeData* data) {
    if (data == nullptr) return {};
    return RichTextServices::current().fileChatLinks(data).join(QLatin1Char(' '));
}
