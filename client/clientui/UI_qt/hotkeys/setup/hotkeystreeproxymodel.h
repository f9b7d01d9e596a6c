#pragma once
// The filter between the hotkey dialog's action tree and its view: hides
// advanced actions unless asked for, filters by the typed text while
// keeping the path to every hit and everything below it, and keeps the
// bold marking of the tree to one chain of rows (a row and its ancestors).

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class HotkeysTreeProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit HotkeysTreeProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* sourceModel) override;

    // False: rows marked advanced are hidden. Re-run the filter
    // (`invalidateFilter`) after changing it.
    bool m_showAdvanced = false;
    void setShowAdvanced(bool show);

public slots:
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matches(const QModelIndex& sourceIndex) const;
    bool anyDescendantMatches(const QModelIndex& sourceIndex) const;

    QPersistentModelIndex m_boldIndex;
};
