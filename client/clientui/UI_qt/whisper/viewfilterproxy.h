#pragma once
// Filter of the whisper dialog's quick-access tree: a row stays when it, an
// ancestor or a descendant matches, so a match keeps its whole path above
// it and its whole subtree below it visible.

#include <QSortFilterProxyModel>

class ViewFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matches(const QModelIndex& index) const;
    bool descendantMatches(const QModelIndex& index) const;
};
