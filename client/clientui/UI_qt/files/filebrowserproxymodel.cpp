/*
 * Puts folders ahead of files in a comparison by name, and leaves two entries of the same kind and
 * all other columns to Qt's comparison.
 */
#include "filebrowserproxymodel.h"

#include "filebrowserroles.h"

bool FileBrowserProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (sortColumn() == 0) {
        const QModelIndex l = left.sibling(left.row(), 0);
        const QModelIndex r = right.sibling(right.row(), 0);
        const bool leftDir = l.data(fbrole::IsDir).toBool();
        const bool rightDir = r.data(fbrole::IsDir).toBool();
        if (leftDir != rightDir) return leftDir;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
