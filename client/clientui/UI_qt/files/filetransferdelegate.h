#pragma once
// Draws the transfer list's Progress column as a progress bar carrying the
// row's state text; no focus frame in any column.

#include <QStyledItemDelegate>

class FiletransferDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The bar's text and value for a progress, state text and update count.
    static QString barText(int progress, const QString& state, int updateCounter);
    static int barValue(int progress);
};
