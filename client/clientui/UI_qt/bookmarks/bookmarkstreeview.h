#pragma once
// The manager's tree: a middle or Ctrl double click is reported on its own
// (connect in a new tab), Delete removes the current row, and rows can only
// be dropped over column 0 of another row.

#include <QList>
#include <QTreeView>

class QStandardItem;
class QStandardItemModel;

class BookmarksTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit BookmarksTreeView(QWidget* parent = nullptr);

    // The column-0 source item of the current row, or null.
    QStandardItem* currentItem() const;
    // Replaces an item outside column 0 by the column-0 item of its row.
    void toFirstColumn(QStandardItem*& item) const;
    // Removes the current row with its whole sub-tree, unasked.
    void removeCurrentItem();
    // Column-0 items below `parent`, pre-order, whose text starts with
    // `prefix` (case-sensitive).
    QList<QStandardItem*> findItemsStartingWith(const QString& prefix, QStandardItem* parent) const;

    QStandardItemModel* sourceModel() const;

signals:
    void middleClicked(const QModelIndex& index);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDropAt(const QPoint& position) const;
};
