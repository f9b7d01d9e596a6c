#include "imagehandler.h"

#include <QPainter>
#include <QTextImageFormat>

#include "foundation/uilog.h"
#include "textdocument.h"

ImageHandler::ImageHandler(QObject* parent) : QObject(parent) {}

bool ImageHandler::animates(QTextDocument* doc, const QTextFormat& format, QString* name) const {
    *name = format.toImageFormat().name();
    const TextDocument::ImageInfo info = TextDocument::imageInfo(*name);
    if (!info.animated || info.fileName.startsWith(QLatin1String("icon_"))) return false;
    auto* td = qobject_cast<TextDocument*>(doc);
    if (td == nullptr) {
        // The handler is registered on a TextDocument's own layout only.
        uilog::criticalAssertionAt(QStringLiteral("td"), TextDocument::kAssertionSource, __LINE__);
        return false;
    }
    if (info.fileName.startsWith(QLatin1String("avatar_"))) return td->animateAvatars();
    return td->animateImages();
}

QSizeF ImageHandler::intrinsicSize(QTextDocument* doc, int pos, const QTextFormat& format) {
    QString name;
    if (animates(doc, format, &name)) {
        const QSize size = static_cast<TextDocument*>(doc)->movieSize(name);
        // A movie that reports no size (its first frame does not decode) would
        // lay the image out at -1 x -1, over the text beside it, and draw
        // nothing: the default handler shows it still, or its placeholder.
        if (size.isValid()) return QSizeF(size);
    }
    return m_defaultHandler != nullptr ? m_defaultHandler->intrinsicSize(doc, pos, format) : QSizeF();
}

void ImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int pos,
                              const QTextFormat& format) {
    QString name;
    if (animates(doc, format, &name)) {
        const QPixmap pixmap = static_cast<TextDocument*>(doc)->moviePixmap(name);
        if (!pixmap.isNull()) {
            painter->drawPixmap(rect.topLeft(), pixmap);
            return;
        }
    }
    if (m_defaultHandler != nullptr) m_defaultHandler->drawObject(painter, rect, doc, pos, format);
}
