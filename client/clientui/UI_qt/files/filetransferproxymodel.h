#pragma once
// Orders the transfer list: by the Progress column, state rank (loading
// first, finished last) and then progress; by any other column as text.

#include <QHash>
#include <QSortFilterProxyModel>

class FiletransferProxyModel : public QSortFilterProxyModel {
public:
    explicit FiletransferProxyModel(QObject* parent = nullptr);
    int rank(const QString& stateText) const { return m_ranks.value(stateText, 0); }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QHash<QString, int> m_ranks;
};
