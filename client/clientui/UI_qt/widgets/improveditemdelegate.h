#pragma once
// Item delegate that never paints a focus frame.

#include <QStyledItemDelegate>

class ImprovedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ImprovedItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
