/*
 * Decides which rows of a two-level or deeper tree show under the base class's filter pattern, and
 * in which order. For each source row filterAcceptsRow tries the row's own text, then its
 * ancestors, then its descendants, so a hit keeps both the path above it and the subtree below it.
 * The class holds no state of its own.
 */
#include "customizetoolbartreeproxymodel.h"

#include "foundation/uilog.h"

namespace {
// Must stay equal to CustomizeToolbar::CategoryNumberRole; with another role the categories would
// no longer sort by their number.
constexpr int kCategoryNumberRole = Qt::UserRole + 3;
}

CustomizeToolbarTreeProxyModel::CustomizeToolbarTreeProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

bool CustomizeToolbarTreeProxyModel::textMatches(const QModelIndex& sourceIndex) const {
    return filterRegularExpression().match(sourceIndex.data(Qt::DisplayRole).toString()).hasMatch();
}

bool CustomizeToolbarTreeProxyModel::parentMatches(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) {
        uilog::assertion(QStringLiteral("index.isValid()"));
        return false;
    }
    // Starts at the parent, so a top-level row gives false here.
    for (QModelIndex p = sourceIndex.parent(); p.isValid(); p = p.parent())
        if (textMatches(p)) return true;
    return false;
}

bool CustomizeToolbarTreeProxyModel::childMatches(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) {
        uilog::assertion(QStringLiteral("index.isValid()"));
        return false;
    }
    const QAbstractItemModel* model = sourceIndex.model();
    // Recursion ends at rows without children, where the loop does not run.
    for (int row = 0; row < model->rowCount(sourceIndex); ++row) {
        const QModelIndex child = model->index(row, 0, sourceIndex);
        if (textMatches(child) || childMatches(child)) return true;
    }
    return false;
}

bool CustomizeToolbarTreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex ind = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!ind.isValid()) {
        uilog::assertion(QStringLiteral("ind.isValid()"));
        return false;
    }
    if (filterRegularExpression().pattern().isEmpty()) return true;
    if (textMatches(ind)) return true;
    if (parentMatches(ind)) return true;
    return childMatches(ind);
}

// For category numbers 1 and 2, (1, 2) answers false and (2, 1) true, so a descending sort puts 1
// first.
bool CustomizeToolbarTreeProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // The view sorts in the descending order a header starts with; both
    // answers are turned round so that what shows is ascending.
    if (!left.parent().isValid() && !right.parent().isValid())
        return !(left.data(kCategoryNumberRole).toUInt() < right.data(kCategoryNumberRole).toUInt());
    return !QSortFilterProxyModel::lessThan(left, right);
}
