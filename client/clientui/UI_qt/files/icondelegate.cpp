#include "icondelegate.h"

#include <QListView>

IconDelegate::IconDelegate(QListView* view) : QStyledItemDelegate(view) {
    if (view) {
        m_gridWidth = view->gridSize().width();
        m_gridHeight = view->gridSize().height();
    }
}

QSize IconDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_gridWidth > 0 && size.width() >= m_gridWidth) size.setWidth(m_gridWidth - 10);
    if (m_gridHeight > 0 && size.height() >= m_gridHeight) size.setHeight(m_gridHeight - 10);
    return size;
}
