/*
 * Decides which rows of the source table pass the search text and how two cells compare; the
 * constructor makes both ignore case and keeps the order current as the source changes.
 */
#include "toolwindows/urlcatcherfilter.h"

#include <QDateTime>
#include <QRegularExpression>

UrlCatcherFilter::UrlCatcherFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
}

bool UrlCatcherFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // The pattern carries its own case setting, and an empty one accepts every row.
    const QRegularExpression& pattern = filterRegularExpression();
    if (pattern.pattern().isEmpty()) return true;
    const QAbstractItemModel* model = sourceModel();
    for (int column : {int(UrlColumn), int(NamesColumn)}) {
        const QString text = model->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        if (pattern.match(text).hasMatch()) return true;
    }
    return false;
}

// Compared as numbers, 9 sorts before 10, which as display texts would come the other way round.
bool UrlCatcherFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    switch (left.column()) {
        case TimesColumn:
            return left.data(SortRole).toLongLong() < right.data(SortRole).toLongLong();
        case LastColumn:
            return left.data(SortRole).toDateTime() < right.data(SortRole).toDateTime();
        default:
            return left.data(Qt::DisplayRole).toString().compare(right.data(Qt::DisplayRole).toString(),
                                                                 Qt::CaseInsensitive) < 0;
    }
}
