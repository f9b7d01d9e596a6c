#pragma once
// The inbox's order: column 0 by read flag (unread first when ascending),
// column 3 by the stored time stamp, others as the base proxy does.

#include <QSortFilterProxyModel>

class OfflineMessagesSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
