#pragma once
// Keeps icon-view items 10 pixels inside their grid cell.

#include <QStyledItemDelegate>

class QListView;

class IconDelegate : public QStyledItemDelegate {
public:
    explicit IconDelegate(QListView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_gridWidth = -1;
    int m_gridHeight = -1;
};
