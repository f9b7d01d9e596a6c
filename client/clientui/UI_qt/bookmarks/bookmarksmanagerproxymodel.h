#pragma once
// The manager's view of its model, and the order "Sort by Name" gives it
// (then taken into the model): at the top level folders come before
// bookmarks, each group by name regardless of case; rows inside folders
// keep their order.

#include <QSortFilterProxyModel>

class BookmarksManagerProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
