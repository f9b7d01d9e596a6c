#pragma once
// The manager's sorted view of its model: at the top level folders come
// before bookmarks, each group by name regardless of case; rows inside
// folders keep their order.

#include <QSortFilterProxyModel>

class BookmarksManagerProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
