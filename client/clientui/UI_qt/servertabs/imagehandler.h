#pragma once
// Draws the images of a TextDocument: animated ones from the document's
// movie, all others through the handler the layout had before.

#include <QObject>
#include <QTextObjectInterface>

class ImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ImageHandler(QObject* parent);

    void setDefaultHandler(QTextObjectInterface* handler) { m_defaultHandler = handler; }
    QTextObjectInterface* defaultHandler() const { return m_defaultHandler; }

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

private:
    // The image's own file when it is to be animated in this document.
    bool animates(QTextDocument* doc, const QTextFormat& format, QString* name) const;

    QTextObjectInterface* m_defaultHandler = nullptr;
};
