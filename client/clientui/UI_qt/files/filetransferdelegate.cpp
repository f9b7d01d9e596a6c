/*
 * Paints column 0 as a progress bar from the row's progress, state text and update count, with
 * barValue giving the fill and barText the caption. Other columns go to the base class with the
 * focus state cleared.
 */
#include "filetransferdelegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QWidget>

#include "filetransfertreeview.h"

// A progress of -1 shows the state alone, while 45 with state "loading" gives "loading (45%)".
QString FiletransferDelegate::barText(int progress, const QString& state, int updateCounter) {
    if (progress == -1) return state;
    if (progress < 101) return QStringLiteral("%1 (%2%)").arg(state).arg(progress);
    // Above 100 the dots blink with every update.
    return updateCounter % 2 == 0 ? QStringLiteral("...%1...").arg(state) : state;
}

// Both -1 and values above 100 fill the bar, keeping the latter inside the 0 to 100 range set in
// paint().
int FiletransferDelegate::barValue(int progress) {
    if (progress == -1 || progress >= 101) return 100;
    return progress;
}

void FiletransferDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    if (index.column() != 0) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    const int p = index.data(FileTransferTreeView::ProgressRole).toInt();
    const QString state = index.data(FileTransferTreeView::StatusTextRole).toString();
    const int counter = index.data(FileTransferTreeView::UpdateCounterRole).toInt();
    QStyleOptionProgressBar bar;
    // Palette, font and enabled state come from the parent when it is a widget; otherwise the
    // option keeps its defaults.
    if (auto* widget = qobject_cast<QWidget*>(parent())) bar.initFrom(widget);
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = barValue(p);
    bar.text = barText(p, state, counter);
    bar.textAlignment = Qt::AlignHCenter;
    bar.textVisible = true;
    // Qt 6 reads the direction from the state alone.
    bar.state |= QStyle::State_Horizontal;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, nullptr);
}
