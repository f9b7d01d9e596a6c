/*
 * Works on a QStandardItemModel seen through a QSortFilterProxyModel: view indexes belong to the
 * proxy, while items belong to the source, so currentItem maps between them and removal acts on
 * the source. With any other model setup the item lookups give null and removal does nothing. The
 * event handlers deal with their special cases and leave the rest to the Qt base classes.
 */
#include "bookmarkstreeview.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

BookmarksTreeView::BookmarksTreeView(QWidget* parent) : QTreeView(parent) {}

QStandardItemModel* BookmarksTreeView::sourceModel() const {
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(model());
    return proxy ? qobject_cast<QStandardItemModel*>(proxy->sourceModel()) : nullptr;
}

QStandardItem* BookmarksTreeView::currentItem() const {
    const QModelIndex current = currentIndex();
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(model());
    QStandardItemModel* source = sourceModel();
    if (!current.isValid() || !proxy || !source) return nullptr;
    QStandardItem* item = source->itemFromIndex(proxy->mapToSource(current));
    if (!item) return nullptr;
    // Can set `item` to null when the row has no item in column 0, so callers must check the
    // result.
    toFirstColumn(item);
    return item;
}

void BookmarksTreeView::toFirstColumn(QStandardItem*& item) const {
    if (!item || item->column() == 0) return;
    QStandardItem* parent = item->parent();
    if (!parent) {
        QStandardItemModel* source = item->model();
        parent = source ? source->invisibleRootItem() : nullptr;
    }
    if (parent) item = parent->child(item->row(), 0);
}

void BookmarksTreeView::removeCurrentItem() {
    QStandardItem* item = currentItem();
    if (!item) return;
    QStandardItem* parent = item->parent();
    // QStandardItem::parent() is null for top-level items; their rows hang below the invisible
    // root.
    if (!parent) parent = item->model()->invisibleRootItem();
    parent->removeRow(item->row());
}

QList<QStandardItem*> BookmarksTreeView::findItemsStartingWith(const QString& prefix, QStandardItem* parent) const {
    QList<QStandardItem*> found;
    if (!parent) return found;
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        if (child->text().startsWith(prefix, Qt::CaseSensitive)) found << child;
        // Descends whether or not the child itself matched. Since it walks source items, rows
        // hidden by the proxy's filter are found too.
        found << findItemsStartingWith(prefix, child);
    }
    return found;
}

void BookmarksTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const bool middle = event->button() == Qt::MiddleButton;
    const bool ctrlLeft = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    if (middle || ctrlLeft) {
        event->accept();
        // The index is a proxy index, and it is invalid when the click hit empty space. The base
        // handler is skipped, so its own double-click signal and expanding don't happen as well.
        emit middleClicked(indexAt(event->position().toPoint()));
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void BookmarksTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Delete)) {
        removeCurrentItem();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool BookmarksTreeView::acceptsDropAt(const QPoint& position) const {
    const QModelIndex target = indexAt(position);
    const QModelIndex current = currentIndex();
    // The dragged row is taken to be the current one, so it can't be dropped on itself. Without a
    // current row the column is -1 and the drop is refused.
    return target.isValid() && target.column() == 0 && target != current && current.column() == 0;
}

void BookmarksTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDropAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
}

void BookmarksTreeView::dropEvent(QDropEvent* event) {
    // Tested again at the release position, because the drop is an event of its own.
    if (!acceptsDropAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    QAbstractItemView::dropEvent(event);
}
