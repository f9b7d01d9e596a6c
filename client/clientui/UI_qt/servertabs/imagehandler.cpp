#include "imagehandler.h"

ImageHandler::ImageHandler(QObject* parent) : QObject(parent) {}

bool ImageHandler::animates(QTextDocument*, const QTextFormat&, QString*) const { return false; }

QSizeF ImageHandler::intrinsicSize(QTextDocument* doc, int pos, const QTextFormat& format) {
    return m_defaultHandler != nullptr ? m_defaultHandler->intrinsicSize(doc, pos, format) : QSizeF();
}

void ImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int pos,
                              const QTextFormat& format) {
    if (m_defaultHandler != nullptr) m_defaultHandler->drawObject(painter, rect, doc, pos, format);
}
