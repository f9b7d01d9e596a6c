#pragma once
// Draws the hotkey table's cells: one line, or in the Action column the
// action text above a small bold second line (device or hotkey system).

#include <QStyledItemDelegate>

class HotkeyTableWidgetDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The second line's font size in pixels.
    static constexpr int kSecondLinePixelSize = 11;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
