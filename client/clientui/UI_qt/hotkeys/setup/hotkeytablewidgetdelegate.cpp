/*
 * Lets the style draw a cell's background and selection without text, then paints one or two lines
 * of text over it. The second line comes from SecondLineRole and is honoured outside column 0.
 * sizeHint reserves the height of two lines that paint later splits into halves.
 */
#include "hotkeys/setup/hotkeytablewidgetdelegate.h"

#include <QApplication>
#include <QPainter>

#include "hotkeys/setup/hotkeytablewidget.h"

void HotkeyTableWidgetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString secondLine = index.data(HotkeyTableWidget::SecondLineRole).toString();

    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // initStyleOption has filled in the display text; left there, the style would draw it beneath
    // the lines painted below.
    opt.text.clear();
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    // The style does not choose the pen for text drawn by hand, so the colour group and the
    // selected text colour are worked out from the option's state.
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->setPen(option.palette.color(
        group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));

    const QRect cell = option.rect;
    if (index.column() == 0 || secondLine.isEmpty()) {
        const Qt::Alignment align =
            index.column() == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter);
        painter->drawText(cell, int(align), text);
    } else {
        // Integer division: a cell 41 high gives two bands of 20, leaving the bottom pixel row
        // unused.
        const int h = (cell.bottom() - cell.top() + 1) / 2;
        painter->drawText(QRect(cell.left(), cell.top(), cell.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        // The first line is already drawn, so the smaller font affects the second alone; restore()
        // then takes it off the painter.
        QFont small = painter->font();
        small.setPixelSize(kSecondLinePixelSize);
        small.setWeight(QFont::Bold);
        painter->setFont(small);
        painter->drawText(QRect(cell.left(), cell.top() + h, cell.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                          secondLine);
    }
    painter->restore();
}

QSize HotkeyTableWidgetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Cells without a second line get the double height as well, which keeps rows even: a font
    // height of 16 gives 32.
    return QSize(base.width(), 2 * QFontMetrics(option.font).height());
}
