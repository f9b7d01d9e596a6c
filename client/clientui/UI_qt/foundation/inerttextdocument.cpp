/*
 * Answers resource requests from memory and leaves the URL parameter unnamed, so nothing opens it.
 */
#include "inerttextdocument.h"

#include <QImage>

QVariant InertTextDocument::loadResource(int type, const QUrl&) {
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QString();
}
