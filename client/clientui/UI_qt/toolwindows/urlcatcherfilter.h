#pragma once
// Search and sort of the "Collected URLs" table: a row shows when its link
// or its sender names contain the search text (ignoring case); the count
// sorts as a number, the last mention as a date, the texts ignoring case.

#include <QSortFilterProxyModel>

class UrlCatcherFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // The columns of the table.
    enum Column { UrlColumn = 0, TimesColumn = 1, LastColumn = 2, NamesColumn = 3, ColumnCount = 4 };
    // The sort value of each cell.
    static constexpr int SortRole = Qt::UserRole;

    explicit UrlCatcherFilter(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
