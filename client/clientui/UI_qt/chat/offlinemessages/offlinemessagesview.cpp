/*
 * Keeps keyboard movement in column 0 and turns the selected rows into a drag. When a drag starts,
 * the Sender indexes of the selection go to the model for the payload and to the painter for the
 * picture.
 */
#include "chat/offlinemessages/offlinemessagesview.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QSet>

#include "chat/offlinemessages/offlinemessagesmodel.h"

QModelIndex OfflineMessagesView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex moved = QTreeView::moveCursor(cursorAction, modifiers);
    if (!moved.isValid()) return moved;
    return moved.sibling(moved.row(), 0);
}

QModelIndexList OfflineMessagesView::selectedSenderIndexes() const {
    QModelIndexList senders;
    if (model() == nullptr || selectionModel() == nullptr) return senders;
    // Walking the model's rows instead of the selection's ranges gives row order, whatever order
    // the rows were selected in.
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex sender = model()->index(row, OfflineMessagesModel::SenderColumn);
        if (sender.isValid() && selectionModel()->isSelected(sender)) senders << sender;
    }
    return senders;
}

QPixmap OfflineMessagesView::dragPixmap(const QModelIndexList& senderIndexes) const {
    QStringList texts;
    QSet<QString> seen;
    for (const QModelIndex& index : senderIndexes) {
        const QString uid =
            index.sibling(index.row(), OfflineMessagesModel::DataColumn).data(OfflineMessagesModel::SenderUidRole).toString();
        // Two messages from one sender give one line, and a row without a uid gives none.
        if (uid.isEmpty() || seen.contains(uid)) continue;
        seen.insert(uid);
        texts << index.data(Qt::DisplayRole).toString();
    }
    if (texts.isEmpty()) return {};
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& text : texts) widest = qMax(widest, metrics.horizontalAdvance(text));
    const int lines = static_cast<int>(texts.size());
    // Text widths of 40 and 70 with a line height of 15 give a pixmap of 94 by 36; the left 24
    // pixels stay blank.
    QPixmap pixmap(widest + 24, metrics.height() * lines + 6);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font());
    painter.drawText(QRectF(24, 3, widest, metrics.height() * lines + 3), texts.join(QLatin1Char('\n')), QTextOption());
    return pixmap;
}

void OfflineMessagesView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList senders = selectedSenderIndexes();
    QMimeData* data = model() != nullptr ? model()->mimeData(senders) : nullptr;
    // Without data no QDrag is created; otherwise the drag takes ownership of the data.
    if (data == nullptr) return;
    auto* drag = new QDrag(this);
    drag->setPixmap(dragPixmap(senders));
    drag->setMimeData(data);
    drag->exec(supportedActions);
}
