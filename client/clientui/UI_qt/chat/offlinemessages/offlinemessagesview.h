#pragma once
// The inbox's list view: the current index always sits in column 0, and a
// drag carries the selected rows' distinct senders.

#include <QTreeView>

class OfflineMessagesView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // The cursor movement to the row below the current one (the inbox's
    // next message after a delete).
    QModelIndex rowBelowCurrent() { return moveCursor(MoveDown, Qt::NoModifier); }
    // The selected rows' Sender indexes, top to bottom.
    QModelIndexList selectedSenderIndexes() const;
    // The drag picture of those senders (one per line); null for none.
    QPixmap dragPixmap(const QModelIndexList& senderIndexes) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
