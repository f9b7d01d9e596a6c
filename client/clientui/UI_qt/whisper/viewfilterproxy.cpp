/*
 * Filters a tree so that a row stays when its first-column text, that of an ancestor or that of a
 * descendant matches the filter expression.
 */
#include "whisper/viewfilterproxy.h"

bool ViewFilterProxy::matches(const QModelIndex& index) const {
    return index.data(Qt::DisplayRole).toString().contains(filterRegularExpression());
}

bool ViewFilterProxy::descendantMatches(const QModelIndex& index) const {
    const QAbstractItemModel* model = sourceModel();
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, index);
        if (matches(child) || descendantMatches(child)) return true;
    }
    return false;
}

bool ViewFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (filterRegularExpression().pattern().isEmpty()) return true;
    if (!sourceModel()) return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid()) return false;
    if (matches(index)) return true;
    // A matching ancestor keeps its whole subtree visible.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (matches(up)) return true;
    // Comes last because it may walk the entire subtree; it keeps the parents that lead to a
    // match.
    return descendantMatches(index);
}
