/*
 * Paints an item by hand from its rectangle, in back-to-front order: background, swatch, name,
 * with the painter's state saved and restored around it.
 */
#include "toolwindows/serverlogcolordelegate.h"

#include <QPainter>

void ServerLogColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const QRect r = option.rect;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(option.state & QStyle::State_Selected ? option.palette.highlight() : QBrush(Qt::white));
    painter->drawRect(r);
    painter->setPen(QPen(Qt::black));
    painter->setBrush(QBrush(index.data(Qt::UserRole).value<QColor>(), Qt::SolidPattern));
    // 48 pixels wide, 4 pixels shorter than the item.
    painter->drawRect(QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + 49, r.bottom() - 2)));
    // The point is the text's baseline: with a font height of 16 the text sits 13 pixels below the
    // item's top.
    painter->drawText(QPoint(r.left() + 60, r.top() + option.fontMetrics.height() - 3),
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
