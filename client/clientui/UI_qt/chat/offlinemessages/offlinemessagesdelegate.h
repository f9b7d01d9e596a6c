#pragma once
// Item painting of the inbox: no focus frame on items.

#include <QStyledItemDelegate>

class OfflineMessagesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
