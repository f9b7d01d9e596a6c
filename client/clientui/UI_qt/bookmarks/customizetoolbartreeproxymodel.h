#pragma once
// The available toolbar entries, filtered and sorted: a filter matching an
// entry shows it under its category, one matching a category shows all of
// its entries; categories sort by number, entries by text.

#include <QSortFilterProxyModel>

class CustomizeToolbarTreeProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit CustomizeToolbarTreeProxyModel(QObject* parent = nullptr);

    bool parentMatches(const QModelIndex& sourceIndex) const;
    bool childMatches(const QModelIndex& sourceIndex) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool textMatches(const QModelIndex& sourceIndex) const;
};
