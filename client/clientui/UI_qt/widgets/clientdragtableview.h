#pragma once
// Table of clients whose selected rows can be dragged out; the drag shows
// the names of the dragged clients, each client once.

#include "widgets/improvedtableview.h"

#include <QModelIndexList>
#include <QPixmap>

class ClientDragTableView : public ImprovedTableView {
    Q_OBJECT

public:
    // The drag image is at most this many pixels tall and wide (the names
    // come from the server; see dragPixmap).
    static constexpr int kMaximumDragImageSide = 2048;

    explicit ClientDragTableView(QWidget* parent = nullptr);

    // Column of the client's name, column and item data role of its unique
    // identifier.
    void setClientColumns(int nameColumn, int uidColumn, int uidRole);

    // The drag image for these indexes: one line per distinct client.
    QPixmap dragPixmap(const QModelIndexList& indexes) const;
    // The name-column indexes of the selected rows, as a drag takes them.
    QModelIndexList dragIndexes() const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int m_nameColumn = 0;
    int m_uidColumn = 0;
    int m_uidRole = 0;
};
