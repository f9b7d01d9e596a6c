#pragma once
// The permission tree's view and its filter: the view tells which row is
// current; the filter hides permissions whose name and description miss
// the search text and, on request, those neither set nor granted for the
// target, keeping a category while anything below it passes.

#include <QSortFilterProxyModel>
#include <QTreeView>

class PermissionsTreeProxyModel : public QSortFilterProxyModel {
public:
    explicit PermissionsTreeProxyModel(QObject* parent = nullptr);
    ~PermissionsTreeProxyModel() override;

    bool grantedOnly() const { return m_grantedOnly; }
    // The search text, matched case-insensitively as plain text.
    QString searchText() const { return m_text; }
    void setSearchText(const QString& text)
    {
        m_text = text;
        invalidateFilter();
    }
    // True when the value changed (the caller re-runs the filter).
    bool setGrantedOnly(bool on);
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool permissionPasses(const QModelIndex& column0) const;
    bool hasAcceptedChild(const QModelIndex& category) const;

    bool m_grantedOnly = false;
    QString m_text;
};

class PermissionsTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;

signals:
    void currentPermissionsChanged(const QModelIndex& index);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
