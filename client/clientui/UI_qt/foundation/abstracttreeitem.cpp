/*
 * Keeps the parent and child links of a tree and makes the structural edits on them. Row edits
 * change one item's own list, with createChild supplying the new nodes, whereas column edits run
 * down the whole subtree. Deleting an item deletes everything below it but does not take it out of
 * its parent's list; removeChildren does both.
 */
#include "abstracttreeitem.h"

AbstractTreeItem::AbstractTreeItem(AbstractTreeItem* parent) : m_parent(parent) {}

AbstractTreeItem::~AbstractTreeItem() { qDeleteAll(m_children); }

Qt::ItemFlags AbstractTreeItem::flags(int) const { return Qt::ItemIsSelectable | Qt::ItemIsEnabled; }

void AbstractTreeItem::insertColumn(int) {}

void AbstractTreeItem::removeColumn(int) {}

AbstractTreeItem* AbstractTreeItem::child(int row) const {
    if (row < 0 || row >= m_children.size()) return nullptr;
    return m_children.at(row);
}

int AbstractTreeItem::childCount() const { return static_cast<int>(m_children.size()); }

int AbstractTreeItem::childNumber() const {
    if (!m_parent) return 0;
    return static_cast<int>(m_parent->m_children.indexOf(const_cast<AbstractTreeItem*>(this)));
}

AbstractTreeItem* AbstractTreeItem::parentItem() const { return m_parent; }

bool AbstractTreeItem::canInsertChildren(int position, int count) const {
    // A count below 1 is refused here because it would add nothing, although insertChildren
    // accepts it.
    return position >= 0 && position <= childCount() && count >= 1;
}

bool AbstractTreeItem::canRemoveChildren(int position, int count) const {
    // The sum is made in 64 bits so that large arguments cannot overflow. With 5 children,
    // position 3 and count 2 pass, count 3 does not.
    return position >= 0 && count >= 1 && static_cast<qint64>(position) + count <= childCount();
}

bool AbstractTreeItem::insertChildren(int position, int count, int) {
    if (position < 0 || position > childCount()) return false;
    for (int i = 0; i < count; ++i) m_children.insert(position, createChild(this));
    return true;
}

bool AbstractTreeItem::removeChildren(int position, int count) {
    if (position < 0 || static_cast<qint64>(position) + count > childCount()) return false;
    // The position stays the same because each removal moves the following children up by one.
    for (int i = 0; i < count; ++i) delete m_children.takeAt(position);
    return true;
}

bool AbstractTreeItem::insertColumns(int position, int columns) {
    if (position < 0 || position > columnCount()) return false;
    for (int i = 0; i < columns; ++i) insertColumn(position);
    for (AbstractTreeItem* c : std::as_const(m_children)) c->insertColumns(position, columns);
    return true;
}

bool AbstractTreeItem::removeColumns(int position, int columns) {
    if (position < 0 || static_cast<qint64>(position) + columns > columnCount()) return false;
    for (int i = 0; i < columns; ++i) removeColumn(position);
    for (AbstractTreeItem* c : std::as_const(m_children)) c->removeColumns(position, columns);
    return true;
}
