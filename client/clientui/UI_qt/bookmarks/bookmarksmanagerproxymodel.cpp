/*
 * Compares two sibling rows, first by folder flag and then through the base class.
 */
#include "bookmarksmanagerproxymodel.h"

#include "bookmarksroles.h"

bool BookmarksManagerProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Nested rows compare as equal, so the stable sort keeps their order.
    if (right.parent().isValid()) return false;
    const bool leftFolder = left.sibling(left.row(), 0).data(IsFolderRole).toInt() == 1;
    const bool rightFolder = right.sibling(right.row(), 0).data(IsFolderRole).toInt() == 1;
    if (leftFolder != rightFolder) return leftFolder;
    return QSortFilterProxyModel::lessThan(left, right);
}
