#pragma once
// Sort order of a file browser: by name, folders before files; every other
// column by its own sort key.

#include <QSortFilterProxyModel>

class FileBrowserProxyModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
