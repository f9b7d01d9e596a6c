/*
 * Filters the permission tree by search text and by whether a permission is set or granted, and
 * signals when another row becomes current. filterAcceptsRow tests a permission by its own data,
 * while a category depends on what lies below it. Both filters must pass when both are on.
 */
#include "permissionstreeview.h"

#include "permissionstree.h"

PermissionsTreeProxyModel::PermissionsTreeProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

PermissionsTreeProxyModel::~PermissionsTreeProxyModel() = default;

bool PermissionsTreeProxyModel::setGrantedOnly(bool on)
{
    if (on == m_grantedOnly) return false;
    m_grantedOnly = on;
    return true;
}

// Expects the column 0 index, where the roles are held. The text may occur in either the
// description or the name.
bool PermissionsTreeProxyModel::permissionPasses(const QModelIndex& column0) const
{
    const QString& text = m_text;
    if (!text.isEmpty() &&
        !column0.data(PermissionsTree::ROLE_PERMISSION_DESCRIPTION).toString().contains(text, Qt::CaseInsensitive) &&
        !column0.data(PermissionsTree::ROLE_PERMISSION_NAME).toString().contains(text, Qt::CaseInsensitive))
        return false;
    if (m_grantedOnly) {
        const bool set = column0.data(PermissionsTree::ROLE_IS_GRANTED).toBool();
        const QModelIndex grant = column0.sibling(column0.row(), PermissionsTree::ColGrant);
        // Any grant text counts, so a permission that is not set but has a grant of "0" stays
        // visible.
        if (!set && grant.data().toString().isEmpty()) return false;
    }
    return true;
}

// Searches depth first and stops at the first match. A category's own name is not tested, and an
// empty category is hidden while a filter is on.
bool PermissionsTreeProxyModel::hasAcceptedChild(const QModelIndex& category) const
{
    const QAbstractItemModel* model = sourceModel();
    for (int row = 0; row < model->rowCount(category); ++row) {
        const QModelIndex child = model->index(row, 0, category);
        const bool passes = child.data(PermissionsTree::ROLE_IS_CATEGORY).toBool() ? hasAcceptedChild(child)
                                                                                    : permissionPasses(child);
        if (passes) return true;
    }
    return false;
}

bool PermissionsTreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Nothing to hide: every row passes without looking at its data.
    if (!m_grantedOnly && m_text.isEmpty()) return true;
    const QModelIndex column0 = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!column0.isValid()) return false;
    if (column0.data(PermissionsTree::ROLE_IS_CATEGORY).toBool()) return hasAcceptedChild(column0);
    return permissionPasses(column0);
}

void PermissionsTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // No signal is sent when the current index becomes invalid, so receivers always get a usable
    // one.
    if (current.isValid()) emit currentPermissionsChanged(current);
}
