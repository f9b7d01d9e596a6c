#pragma once
// Draws the popup items of the highlight dialog's colour boxes: a swatch of
// the item's Qt::UserRole colour, then its name.

#include <QStyledItemDelegate>

class ServerLogColorDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
