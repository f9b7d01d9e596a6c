/*
 * Maps Qt's model indexes onto a tree of items and announces changes to the views. An index
 * carries its item as internal pointer; getItem turns it back into the item, with the root
 * standing in for an invalid index. Cell data and flags come from the items, while the header
 * texts are kept here. Row and column edits are checked first and then run between the matching
 * begin and end calls. Column edits start at the root, so they reach the whole tree whatever
 * parent is given.
 */
#include "abstracttreemodel.h"

#include "abstracttreeitem.h"

AbstractTreeModel::AbstractTreeModel(const QStringList& headers, AbstractTreeItem* rootItem, bool columnsEditable,
                                     AbstractTreeItem* spareItem, QObject* parent)
    : QAbstractItemModel(parent),
      m_headers(headers),
      m_rootItem(rootItem),
      m_columnsEditable(columnsEditable),
      m_spareItem(spareItem) {}

// The two items are deleted separately, so the spare item must not be a node in the root's tree,
// which the root deletes itself.
AbstractTreeModel::~AbstractTreeModel() {
    delete m_rootItem;
    delete m_spareItem;
}

AbstractTreeItem* AbstractTreeModel::getItem(const QModelIndex& index) const {
    if (index.isValid()) {
        if (auto* item = static_cast<AbstractTreeItem*>(index.internalPointer())) return item;
    }
    return m_rootItem;
}

QModelIndex AbstractTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return QModelIndex();
    AbstractTreeItem* child = getItem(parent)->child(row);
    if (!child) return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex AbstractTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    AbstractTreeItem* parentItem = getItem(index)->parentItem();
    // The root is never shown, so items directly below it must report an invalid parent.
    if (!parentItem || parentItem == m_rootItem) return QModelIndex();
    // The row is the parent's own place among its siblings: for a child of the third top-level
    // item it is 2.
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

// Children hang off column 0 only (index() gives none elsewhere), so a cell
// of another column has no rows: views would otherwise ask for children that
// do not exist.
int AbstractTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return getItem(parent)->childCount();
}

// The root's column count stands for every level of the tree.
int AbstractTreeModel::columnCount(const QModelIndex&) const { return m_rootItem->columnCount(); }

QVariant AbstractTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    AbstractTreeItem* item = getItem(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return item->data(index.column(), role);
        case Qt::DecorationRole:
            return item->decoration(index.column(), role);
        default:
            // An empty value makes the views use their own defaults for fonts, colours and the
            // like.
            return QVariant();
    }
}

bool AbstractTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    const bool taken = getItem(index)->setData(index.column(), value);
    if (taken) emit dataChanged(index, index);
    return taken;
}

Qt::ItemFlags AbstractTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return getItem(index)->flags(index.column());
}

// A section outside the header list has no text and cannot be renamed.
QVariant AbstractTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

bool AbstractTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (role != Qt::EditRole || orientation != Qt::Horizontal) return false;
    if (section < 0 || section >= m_headers.size()) return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// Rows and columns are announced to views only when the item will really
// change: an announcement the item then refuses leaves every view believing
// in rows that do not exist.
bool AbstractTreeModel::insertRows(int position, int rows, const QModelIndex& parent) {
    AbstractTreeItem* item = getItem(parent);
    // A request that changes nothing still goes to the item, unannounced, for its answer: a bad
    // position gives false, a count of 0 at a valid position gives true.
    if (!item->canInsertChildren(position, rows)) return item->insertChildren(position, rows, m_rootItem->columnCount());
    // Qt takes the last new row inclusively: 3 rows at position 2 are announced as 2 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool ok = item->insertChildren(position, rows, m_rootItem->columnCount());
    endInsertRows();
    return ok;
}

bool AbstractTreeModel::removeRows(int position, int rows, const QModelIndex& parent) {
    AbstractTreeItem* item = getItem(parent);
    if (!item->canRemoveChildren(position, rows)) return item->removeChildren(position, rows);
    // Has to come before the deletion, because indexes of these rows hold plain pointers to the
    // items.
    beginRemoveRows(parent, position, position + rows - 1);
    const bool ok = item->removeChildren(position, rows);
    endRemoveRows();
    return ok;
}

bool AbstractTreeModel::insertColumns(int position, int columns, const QModelIndex& parent) {
    if (!m_columnsEditable) return false;
    const bool accepted = position >= 0 && position <= m_rootItem->columnCount();
    if (!accepted || columns < 1) return m_rootItem->insertColumns(position, columns);
    beginInsertColumns(parent, position, position + columns - 1);
    const bool ok = m_rootItem->insertColumns(position, columns);
    endInsertColumns();
    // The header list may be shorter than the columns, so the place is capped at its end. With 2
    // headers, 2 columns inserted at 4 put their empty texts at 2 and 3.
    for (int i = 0; i < columns; ++i) m_headers.insert(qMin<qsizetype>(position + i, m_headers.size()), QString());
    return ok;
}

bool AbstractTreeModel::removeColumns(int position, int columns, const QModelIndex& parent) {
    if (!m_columnsEditable) return false;
    const bool accepted = position >= 0 && static_cast<qint64>(position) + columns <= m_rootItem->columnCount();
    if (!accepted || columns < 1) return m_rootItem->removeColumns(position, columns);
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool ok = m_rootItem->removeColumns(position, columns);
    endRemoveColumns();
    for (int i = 0; i < columns; ++i) {
        // Columns past the end of the header list have no text to remove: with 3 headers, removing
        // 2 columns at position 2 drops one text.
        if (position < m_headers.size()) m_headers.removeAt(position);
    }
    return ok;
}
