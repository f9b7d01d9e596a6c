/*
 * Paints the closed box in layers: the style draws frame and arrow from an option stripped of text
 * and icon, then the swatch and the item's text go on top.
 */
#include "toolwindows/loghighlightcombobox.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

void LogHighlightComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    const QRect r = option.rect;
    const int index = currentIndex();
    // Without a current item the colour stays invalid, which leaves the brush empty and the swatch
    // a bare outline.
    const QColor colour = index >= 0 ? itemData(index, Qt::UserRole).value<QColor>() : QColor();
    // Inclusive corners (left + 3, top + 3) .. (50, bottom - 4).
    const QRect swatch(QPoint(r.left() + 3, r.top() + 3), QPoint(50, r.bottom() - 4));
    painter.setBrush(colour.isValid() ? QBrush(colour, Qt::SolidPattern) : QBrush());
    painter.drawRect(swatch);
    const QRect text(QPoint(62, r.top() + 4), QPoint(r.right(), r.bottom() - 4));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index >= 0 ? itemText(index) : QString());
}
