#include "widgets/emptyviewtext.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {
const QColor kTextColour(160, 160, 160);
}

void emptyviewtext::paint(QAbstractItemView* view, const QString& text, bool wrap) {
    if (text.isEmpty())
        return;
    if (view->model() && view->model()->rowCount(view->rootIndex()) > 0)
        return;
    QPainter painter(view->viewport());
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(kTextColour);
    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (wrap)
        flags |= Qt::TextWordWrap;
    // The view's own rectangle, not the viewport's: the text stays centred
    // on the whole view whatever the header takes.
    painter.drawText(view->rect(), flags, text);
}
