// The permission tree's edit paths: what the user does in the tree becomes
// change records for the tab (values, flags and grants edited in place,
// permissions and grants added and removed, a whole category at once), and
// the context and header menus that offer it.
#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItem>

#include "foundation/uilog.h"
#include "permissionsmanager.h"
#include "permissionsprompts.h"
#include "permissionstree.h"
#include "permissionstreedelegate.h"
#include "permissionstreeview.h"
#include "permissionvaluesdialog.h"
#include "ui_permissionstree.h"

namespace {

// The permission the tree's skip warning follows: the notify methods show or hide the warning when
// a record carries its ID.
const QString kSkipChannelGroup = QStringLiteral("b_client_skip_channelgroup_permissions");
// Rows with this name hold an unsigned number, so valueOf parses them apart from the other rows,
// and addPermission opens their editor empty.
const QString kIconID = QStringLiteral("i_icon_id");
// The user's own value of this permission is proposed when a numeric permission is added, and the
// one after it when a grant is added.
const QString kGroupModifyPower = QStringLiteral("i_group_modify_power");
const QString kPermissionModifyPower = QStringLiteral("i_permission_modify_power");
// Both grant questions, for setting a grant to zero and for removing it, are asked under this one
// key.
const QString kGrantQuestionKey = QStringLiteral("RemoveGrantPermissions");

// A cell's text as the value it stands for: "i_icon_id" carries an unsigned
// icon ID in the same 32 bits; anything that is not a number is 0.
int numberOf(const QString& text, bool isIcon)
{
    // Icon IDs above 2147483647 do not fit a signed int. "4294967295" parsed as unsigned and cast
    // becomes -1, with all 32 bits kept; toInt would reject it and the value would be lost as 0.
    bool ok = false;
    if (isIcon) {
        const quint32 icon = text.toUInt(&ok);
        return ok ? static_cast<int>(icon) : 0;
    }
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

// The pointer is a QPointer, so this turns null by itself once a closed dialog has deleted itself.
PermissionValuesDialog* PermissionsTree::valuesDialog() const { return m_valuesDialog.data(); }

// Makes the actions and both menus once. The widgets of the form must exist by then, because
// Expand All and Collapse All connect straight to the tree view.
void PermissionsTree::createActions()
{
    // Indexed by ContextAction, so the order here must follow the enum. QT_TR_NOOP only marks the
    // texts for translation; tr() looks them up when the action is made.
    static const char* const kTexts[NUM_ACTIONS] = {
        QT_TR_NOOP("Add Permission"),        QT_TR_NOOP("Remove Permission"),
        QT_TR_NOOP("Add Grant Permission"),  QT_TR_NOOP("Remove Grant Permission"),
        QT_TR_NOOP("Copy Permission Name"),  QT_TR_NOOP("Add Permission Group"),
        QT_TR_NOOP("Remove Permission Group"), QT_TR_NOOP("Edit Permission Group"),
        QT_TR_NOOP("Expand All"),            QT_TR_NOOP("Collapse All")};
    // The tree is the parent, not the context menu. That lets prepareContextMenu clear the menu
    // and add the same actions again without deleting them.
    for (int i = 0; i < NUM_ACTIONS; ++i) m_actions[i] = new QAction(tr(kTexts[i]), this);
    connect(m_actions[ActAdd], &QAction::triggered, this, &PermissionsTree::onAddAction);
    connect(m_actions[ActRemove], &QAction::triggered, this, &PermissionsTree::onRemoveAction);
    connect(m_actions[ActAddGrant], &QAction::triggered, this, &PermissionsTree::onAddGrantAction);
    connect(m_actions[ActRemoveGrant], &QAction::triggered, this, &PermissionsTree::onRemoveGrantAction);
    connect(m_actions[ActCopyName], &QAction::triggered, this, &PermissionsTree::onCopyPermissionNameAction);
    connect(m_actions[ActAddGroup], &QAction::triggered, this, &PermissionsTree::onAddGroupAction);
    connect(m_actions[ActRemoveGroup], &QAction::triggered, this, &PermissionsTree::onRemoveGroupAction);
    connect(m_actions[ActEditGroup], &QAction::triggered, this, &PermissionsTree::onEditGroupAction);
    connect(m_actions[ActExpandAll], &QAction::triggered, permissionsTreeView, &QTreeView::expandAll);
    connect(m_actions[ActCollapseAll], &QAction::triggered, permissionsTreeView, &QTreeView::collapseAll);
    m_contextMenu = new QMenu(this);
    m_headerMenu = new QMenu(this);
    // In column order from ColValue on: the loop takes headers[col - ColValue], so Grant, column
    // 4, reads entry 3. A new column needs its text at the matching place.
    const QString headers[] = {tr("Value"), tr("Skip"), tr("Negate"), tr("Grant")};
    for (int col = ColValue; col < NUM_COLS; ++col) {
        QAction* a = m_headerMenu->addAction(headers[col - ColValue]);
        a->setCheckable(true);
        a->setChecked(true);
        // The column travels in the action's data; setUpHeaderMenu and onHeaderMenuTriggered read
        // it back from there instead of relying on the position in the menu.
        a->setData(col);
    }
    connect(m_headerMenu, &QMenu::triggered, this, &PermissionsTree::onHeaderMenuTriggered);
}

// Brings the header menu in line with the view: a tick means the column is shown. Setting ticks
// from code does not raise the menu's triggered signal, so this cannot loop back into
// onHeaderMenuTriggered.
void PermissionsTree::setUpHeaderMenu()
{
    const QList<QAction*> actions = m_headerMenu->actions();
    if (actions.size() != NUM_COLS - 1) uilog::assertion(QStringLiteral("actions.size() == NUM_COLS - 1"));
    for (QAction* a : actions) {
        const int col = a->data().toInt();
        a->setChecked(!permissionsTreeView->isColumnHidden(col));
        // Columns this tree is set up without are taken out of the menu, so the user cannot bring
        // them back from it.
        const bool absent = (col == ColNegate && m_noNegate) || (col == ColSkip && m_noSkip);
        a->setEnabled(!absent);
        a->setVisible(!absent);
    }
}

// The entry check of the edit paths: accepts only a first-column item that is currently in this
// tree's model. Null is refused, and so is an item taken out of the model, whose model() is null.
bool PermissionsTree::isColumn0(QStandardItem* item) const
{
    return item != nullptr && item->model() == m_model && item->column() == ColPermission;
}

// Supplies the starting numbers for new values and grants, so an unknown permission simply
// proposes 0.
int PermissionsTree::ownValue(const QString& name) const
{
    if (m_permissionsManager == nullptr) return 0;
    bool known = false;
    const int value = m_permissionsManager->getNeededPermission(name, &known);
    return known ? value : 0;
}

// The icon test comes first because its text needs the unsigned parse. A boolean row has its value
// in the check state, 1 or 0, and its text is ignored; any other row is read as a signed number.
int PermissionsTree::valueOf(QStandardItem* row) const
{
    QStandardItem* cell = columnItem(row, ColValue);
    if (cell == nullptr) return 0;
    if (row->data(ROLE_PERMISSION_NAME).toString() == kIconID) return numberOf(cell->text(), true);
    if (row->data(ROLE_IS_BOOLEAN).toBool()) return cell->checkState() == Qt::Checked ? 1 : 0;
    return numberOf(cell->text(), false);
}

// ---- change records

void PermissionsTree::notifyPermissionsAdded(unsigned int* ids, int* values, int* negated, int* skip, int count)
{
    // The target is read through the pointer at the moment of sending, so the record goes to
    // whatever target is current then, or to 0 without one.
    emit permissionAdded(m_currentID != nullptr ? *m_currentID : 0, ids, values, negated, skip, count);
    if (m_permissionsManager == nullptr) return;
    // An ID of 0 counts as not found here; without the skipID test below, a record with ID 0 would
    // switch the warning. A grant's ID has the grant flag added and is compared in that form.
    const unsigned int skipID = m_permissionsManager->getPermissionIDByName(kSkipChannelGroup);
    for (int i = 0; i < count; ++i)
        if (skipID != 0 && ids[i] == skipID) setSkipWarningVisible(values[i] != 0);
}

void PermissionsTree::notifyPermissionsRemoved(unsigned int* ids, int count)
{
    emit permissionRemoved(m_currentID != nullptr ? *m_currentID : 0, ids, count);
    // With the filter on set permissions active, a row that has just lost its value may no longer
    // belong in the view, so the filter is run again.
    if (m_proxyModel->grantedOnly()) m_proxyModel->refilter();
    if (m_permissionsManager == nullptr) return;
    const unsigned int skipID = m_permissionsManager->getPermissionIDByName(kSkipChannelGroup);
    for (int i = 0; i < count; ++i)
        if (skipID != 0 && ids[i] == skipID) setSkipWarningVisible(false);
}

// Replaces the base method rather than extending it: the signal sent is this class's own overload
// with channel and client database ID, and the one with a single target is not sent. The warning
// is therefore handled here again and must be kept in step with the base.
void PermissionsTree2::notifyPermissionsAdded(unsigned int* ids, int* values, int* negated, int* skip, int count)
{
    // Without the second ID no record goes out at all, whereas a missing first ID is sent as 0.
    if (m_currentID_2 == nullptr) {
        uilog::assertion(QStringLiteral("m_currentID_2"));
        return;
    }
    emit permissionAdded(m_currentID != nullptr ? *m_currentID : 0, *m_currentID_2, ids, values, negated, skip, count);
    if (m_permissionsManager == nullptr) return;
    const unsigned int skipID = m_permissionsManager->getPermissionIDByName(kSkipChannelGroup);
    for (int i = 0; i < count; ++i)
        if (skipID != 0 && ids[i] == skipID) setSkipWarningVisible(values[i] != 0);
}

// Counterpart of the method above: one signal with both target IDs, then the refilter and the
// warning as in the base.
void PermissionsTree2::notifyPermissionsRemoved(unsigned int* ids, int count)
{
    if (m_currentID_2 == nullptr) {
        uilog::assertion(QStringLiteral("m_currentID_2"));
        return;
    }
    emit permissionRemoved(m_currentID != nullptr ? *m_currentID : 0, *m_currentID_2, ids, count);
    if (m_proxyModel->grantedOnly()) m_proxyModel->refilter();
    if (m_permissionsManager == nullptr) return;
    const unsigned int skipID = m_permissionsManager->getPermissionIDByName(kSkipChannelGroup);
    for (int i = 0; i < count; ++i)
        if (skipID != 0 && ids[i] == skipID) setSkipWarningVisible(false);
}

// ---- edits in place

void PermissionsTree::onItemChanged(QStandardItem* item)
{
    // Code that writes cells itself sets m_busy around the writes. Without this test, filling the
    // tree or showing a proposed value would be sent back as if the user had typed it.
    if (m_busy || item == nullptr || m_permissionsManager == nullptr) return;
    QStandardItem* row = columnItem(item, ColPermission);
    if (row == nullptr || row->data(ROLE_IS_CATEGORY).toBool()) return;
    unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt();
    int value = 0, negated = 0, skip = 0;
    // A grant has no record type of its own. It travels as an ordinary entry whose ID is the
    // permission's with the grant flag added: with flag 0xFF00, permission 0x105 is sent as
    // 0xFF05. Skip and negated stay 0.
    if (item->column() == ColGrant) {
        value = numberOf(item->text(), false);
        id |= m_permissionsManager->m_grantPermissionFlag;
        // Text that is not a number also arrives here as 0, so typing "abc" raises the same
        // question as typing 0.
        if (value == 0) {
            // The row text is the server's permission name when there is no
            // translation: as written in the question, never as markup.
            const QString text =
                tr("<p>Are you sure you want to set the grant permission for<br>%1 to zero?</p><p>If you proceed, you "
                   "will no longer be able to change the<br>value of this permission.</p>")
                    .arg(row->text().toHtmlEscaped());
            // The persistent index follows the cell while the question is open, where the item
            // pointer could be left dangling. The row pointer is not looked up again, so nothing
            // below in this branch may use it; the ID was worked out beforehand for that reason.
            const QPersistentModelIndex where(item->index());
            const int answer = PermissionsPrompts::current().ask(tr("Confirmation"), text, kGrantQuestionKey, this);
            // The question ran an event loop: the tree may have been reset.
            item = where.isValid() ? m_model->itemFromIndex(where) : nullptr;
            if (item == nullptr) return;
            // Only answer 1 goes ahead. Any other puts back the last accepted grant, kept under
            // ROLE_GRANT_TEXT, with m_busy set so that restoring it does not count as another
            // edit.
            if (answer != 1) {
                m_busy = true;
                item->setText(item->data(ROLE_GRANT_TEXT).toString());
                m_busy = false;
                return;
            }
        }
        // Setting item data also reports a change, so storing the new accepted grant without
        // m_busy would run this method again from within itself.
        m_busy = true;
        item->setData(QString::number(value), ROLE_GRANT_TEXT);
        m_busy = false;
    } else {
        if (columnItem(row, ColValue) == nullptr) return;
        // A record describes the whole row, whichever cell was touched. Ticking Skip on a row with
        // value 75 sends value 75, negated 0, skip 1. A missing Skip or Negate cell counts as 0.
        value = valueOf(row);
        QStandardItem* skipCell = columnItem(row, ColSkip);
        QStandardItem* negateCell = columnItem(row, ColNegate);
        skip = skipCell != nullptr && skipCell->checkState() == Qt::Checked ? 1 : 0;
        negated = negateCell != nullptr && negateCell->checkState() == Qt::Checked ? 1 : 0;
    }
    notifyPermissionsAdded(&id, &value, &negated, &skip, 1);
}

// A boolean permission is shown as 1 and sent at once. Any other one gets a proposed value and an
// open editor, and nothing is sent until onEditFinished. With an own group modify power of 75 the
// editor opens on 75; Enter sends it, cancelling clears the row again.
void PermissionsTree::addPermission(QStandardItem* row)
{
    if (!isColumn0(row) || row->data(ROLE_IS_CATEGORY).toBool()) return;
    const unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt();
    if (m_disabledPermissions.contains(id)) {
        logInfo(QStringLiteral("Editing permission forbidden for this permission type"));
        return;
    }
    if (!row->data(ROLE_IS_BOOLEAN).toBool()) {
        QStandardItem* cell = columnItem(row, ColValue);
        if (cell == nullptr || !cell->index().isValid()) return;
        // Marks the open editor as one that adds a permission; onEditFinished ignores closing
        // editors while this is null.
        m_editItem = cell;
        m_busy = true;
        showPermissionValues(row, ownValue(kGroupModifyPower), 0, 0);
        // The proposed power is no sensible icon ID, so the cell is emptied after
        // showPermissionValues has filled the row and before the editor opens.
        if (row->data(ROLE_PERMISSION_NAME).toString() == kIconID) cell->setText(QString());
        // The view works on the proxy model, so the index of the source cell has to be mapped
        // before the view can edit it.
        permissionsTreeView->edit(m_proxyModel->mapFromSource(cell->index()));
        // m_busy stays set until the editor closes (onEditFinished).
        return;
    }
    m_busy = true;
    showPermissionValues(row, 1, 0, 0);
    m_busy = false;
    unsigned int ids[] = {id};
    int values[] = {1}, negated[] = {0}, skip[] = {0};
    notifyPermissionsAdded(ids, values, negated, skip, 1);
}

// Like the numeric case of addPermission, with the user's own permission modify power as the
// proposal. m_busy is left set for the editor, and onEditFinished sends the grant or takes it
// back.
void PermissionsTree::addGrantPermission(QStandardItem* row)
{
    if (!isColumn0(row) || row->data(ROLE_IS_CATEGORY).toBool()) return;
    QStandardItem* cell = columnItem(row, ColGrant);
    if (cell == nullptr || !cell->index().isValid()) return;
    m_editItem = cell;
    const QString proposed = QString::number(ownValue(kPermissionModifyPower));
    m_busy = true;
    cell->setText(proposed);
    cell->setData(proposed, ROLE_GRANT_TEXT);
    // An empty grant cell is made editable just for this; the cancel path and onRemoveGrantAction
    // turn it off again.
    cell->setEditable(true);
    permissionsTreeView->edit(m_proxyModel->mapFromSource(cell->index()));
}

// Finishes what addPermission or addGrantPermission began. The delegate's write into the cell was
// ignored by onItemChanged because m_busy was set, so the record is sent from here, once.
void PermissionsTree::onEditFinished(QWidget* /*editor*/, QAbstractItemDelegate::EndEditHint hint)
{
    // Editors opened on values that were already set have no m_editItem; their changes go out
    // through onItemChanged.
    if (m_editItem == nullptr) return;
    QStandardItem* cell = m_editItem;
    QStandardItem* row = columnItem(cell, ColPermission);
    if (row == nullptr || m_permissionsManager == nullptr) {
        m_editItem = nullptr;
        m_busy = false;
        return;
    }
    // Tab and Backtab leave the editor after the delegate wrote the cell:
    // sent like Enter, so that no row shows a value that was never sent.
    const bool send = hint == QAbstractItemDelegate::NoHint || hint == QAbstractItemDelegate::SubmitModelCache ||
                      hint == QAbstractItemDelegate::EditNextItem ||
                      hint == QAbstractItemDelegate::EditPreviousItem;
    // Let go before anything is sent, so that another editor closing during the signal is not
    // taken for this one.
    m_editItem = nullptr;
    if (send) {
        unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt();
        int value = 0, negated = 0, skip = 0;
        if (cell->column() == ColGrant) {
            id |= m_permissionsManager->m_grantPermissionFlag;
            value = numberOf(cell->text(), false);
            cell->setData(QString::number(value), ROLE_GRANT_TEXT);
        } else {
            value = valueOf(row);
            QStandardItem* skipCell = columnItem(row, ColSkip);
            QStandardItem* negateCell = columnItem(row, ColNegate);
            skip = skipCell != nullptr && skipCell->checkState() == Qt::Checked ? 1 : 0;
            negated = negateCell != nullptr && negateCell->checkState() == Qt::Checked ? 1 : 0;
        }
        // Cleared before the signal, so that whatever reacts to the record does not run with
        // onItemChanged switched off.
        m_busy = false;
        notifyPermissionsAdded(&id, &value, &negated, &skip, 1);
        return;
    }
    // Qt's hint for a cancelled edit. The proposal was never sent, so the row goes back to unset
    // locally and no removal record is needed.
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        if (cell->column() == ColGrant) {
            cell->setText(QString());
            cell->setData(QVariant(), ROLE_GRANT_TEXT);
            cell->setEditable(false);
        } else {
            clearPermissionValues(row, false);
        }
    }
    m_busy = false;
}

// Takes away the value and its flags but leaves the grant, which is an entry of its own with its
// own action. The cells are cleared under m_busy, so the one thing sent is the removal.
void PermissionsTree::removePermission(QStandardItem* row)
{
    if (!isColumn0(row) || row->data(ROLE_IS_CATEGORY).toBool()) return;
    unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt();
    m_busy = true;
    clearPermissionValues(row, false);
    m_busy = false;
    notifyPermissionsRemoved(&id, 1);
}

// ---- whole categories

void PermissionsTree::collectPermissionItems(QStandardItem* category, QList<QStandardItem*>& out) const
{
    for (int r = 0; r < category->rowCount(); ++r) {
        QStandardItem* child = category->child(r, ColPermission);
        if (child == nullptr) continue;
        if (child->data(ROLE_IS_CATEGORY).toBool())
            collectPermissionItems(child, out);
        else
            out.append(child);
    }
}

// Picks the number by the row's kind. With values from the dialog, a boolean row takes boolValue
// and another row intValue; without them a boolean gets 1 and a number the user's own group modify
// power.
int PermissionsTree::defaultPermissionValue(QStandardItem* row, const PermGroupValues* values) const
{
    if (row->data(ROLE_IS_BOOLEAN).toBool()) return values != nullptr ? (values->boolValue ? 1 : 0) : 1;
    return values != nullptr ? values->intValue : ownValue(kGroupModifyPower);
}

// Sets a category's permissions with one record. Take a boolean 5 that is unset, a number 6
// already set, and a disabled 7. With null values only 5 is sent, as 1. With a dialog's true, 50
// and skip, the record holds IDs 5 and 6, values 1 and 50, and skip 1 for both.
void PermissionsTree::addPermissionGroup(QStandardItem* category, const PermGroupValues* values)
{
    if (!isColumn0(category)) return;
    QList<QStandardItem*> rows;
    collectPermissionItems(category, rows);
    // Four parallel arrays: entry i of each belongs to the same permission, so a row must add to
    // all of them or to none.
    std::vector<unsigned int> ids;
    std::vector<int> vals, negated, skip;
    m_busy = true;
    for (QStandardItem* row : std::as_const(rows)) {
        if (row->data(ROLE_IS_CATEGORY).toBool()) {
            uilog::assertion(QStringLiteral("!(*iter)->data(ROLE_IS_CATEGORY).toBool()"));
            continue;
        }
        const unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt();
        if (m_disabledPermissions.contains(id)) continue;
        // Without values only what is not set yet; with them every row.
        if (values == nullptr && row->data(ROLE_IS_GRANTED).toBool()) continue;
        const int value = defaultPermissionValue(row, values);
        const int s = values != nullptr && values->skip ? 1 : 0;
        const int n = values != nullptr && values->negated ? 1 : 0;
        showPermissionValues(row, value, s, n);
        ids.push_back(id);
        vals.push_back(value);
        negated.push_back(n);
        skip.push_back(s);
    }
    m_busy = false;
    // Nothing to change, for instance because every row is set or disabled already: no empty
    // record is sent.
    if (ids.empty()) return;
    m_sendIds = std::move(ids);
    m_sendValues = std::move(vals);
    m_sendNegated = std::move(negated);
    m_sendSkip = std::move(skip);
    notifyPermissionsAdded(m_sendIds.data(), m_sendValues.data(), m_sendNegated.data(), m_sendSkip.data(),
                           int(m_sendIds.size()));
}

// Collects the rows first, clears those that are set and sends all their IDs in one record. As
// with a single removal the grants stay, and rows that are not set are neither cleared nor sent.
void PermissionsTree::removePermissionGroup(QStandardItem* category)
{
    if (!isColumn0(category)) return;
    QList<QStandardItem*> rows;
    collectPermissionItems(category, rows);
    std::vector<unsigned int> ids;
    m_busy = true;
    for (QStandardItem* row : std::as_const(rows)) {
        if (!row->data(ROLE_IS_GRANTED).toBool()) continue;
        if (row->data(ROLE_IS_CATEGORY).toBool()) {
            uilog::assertion(
                QStringLiteral("!(*iter)->data(ROLE_IS_CATEGORY).toBool() && (*iter)->data(ROLE_IS_GRANTED).toBool()"));
            continue;
        }
        clearPermissionValues(row, false);
        ids.push_back(row->data(ROLE_PERMISSION_ID).toUInt());
    }
    m_busy = false;
    if (ids.empty()) return;
    m_sendIds = std::move(ids);
    notifyPermissionsRemoved(m_sendIds.data(), int(m_sendIds.size()));
}

// The dialog does not block. It is given the target ID and the category's index as they are now,
// and its answer comes back later through onEditGroupFinished, which checks that both still hold.
void PermissionsTree::onEditGroupAction()
{
    if (!isColumn0(m_contextItem)) return;
    // At most one such dialog is tracked, so one still open is closed before the next is made.
    if (m_valuesDialog) m_valuesDialog->close();
    // Each opening its own dialog, for this category and this target.
    auto* dialog = new PermissionValuesDialog(this, m_currentID != nullptr ? *m_currentID : 0, m_contextItem->index());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->reset(m_permissionsManager);
    connect(dialog, &PermissionValuesDialog::editGroupFinished, this, &PermissionsTree::onEditGroupFinished);
    m_valuesDialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    m_contextItem = nullptr;
}

// The tree may have changed while the dialog was open. A dialog opened for target 6 is dropped if
// 8 is current when it is accepted; otherwise values chosen for one target would be written to
// another.
void PermissionsTree::onEditGroupFinished(const QPersistentModelIndex& index, uint64 targetID,
                                          const PermGroupValues* values)
{
    if (!index.isValid()) {
        logInfo(QStringLiteral("No valid index after perm group edit dialog was accepted"));
        return;
    }
    if (m_currentID == nullptr || targetID != *m_currentID) {
        logInfo(QStringLiteral("Group ID changed, aborting perm group edit dialog result"));
        return;
    }
    addPermissionGroup(m_model->itemFromIndex(index), values);
}

// ---- double click and menus

void PermissionsTree::onDoubleClicked(const QModelIndex& viewIndex)
{
    const QModelIndex source = m_proxyModel->mapToSource(viewIndex);
    if (!source.isValid()) return;
    QStandardItem* item = m_model->itemFromIndex(source);
    QStandardItem* row = item != nullptr ? columnItem(item, ColPermission) : nullptr;
    if (row == nullptr || row->data(ROLE_IS_CATEGORY).toBool()) return;
    if (source.column() == ColGrant) {
        QStandardItem* grant = columnItem(row, ColGrant);
        if (grant != nullptr && grant->text().isEmpty()) addGrantPermission(row);
        return;
    }
    if (!row->data(ROLE_IS_GRANTED).toBool()) addPermission(row);
}

bool PermissionsTree::prepareContextMenu(const QPoint& viewportPos)
{
    m_contextItem = nullptr;
    // Clearing deletes the separators, which the menu owns, but not the actions, which belong to
    // the tree.
    m_contextMenu->clear();
    // Over empty space the index is invalid. The menu then offers only Expand All and Collapse
    // All, and m_contextItem stays null.
    const QModelIndex viewIndex = permissionsTreeView->indexAt(viewportPos);
    bool permissionRow = false;
    if (viewIndex.isValid()) {
        QStandardItem* item = m_model->itemFromIndex(m_proxyModel->mapToSource(viewIndex));
        QStandardItem* row = item != nullptr ? columnItem(item, ColPermission) : nullptr;
        if (row == nullptr) return false;
        if (row->data(ROLE_IS_CATEGORY).toBool()) {
            m_contextMenu->addAction(m_actions[ActAddGroup]);
            m_contextMenu->addAction(m_actions[ActEditGroup]);
            m_contextMenu->addAction(m_actions[ActRemoveGroup]);
        } else {
            permissionRow = true;
            const bool set = row->data(ROLE_IS_GRANTED).toBool();
            m_contextMenu->addAction(m_actions[set ? ActRemove : ActAdd]);
            QStandardItem* grant = columnItem(row, ColGrant);
            const bool hasGrant = grant != nullptr && !grant->text().isEmpty();
            m_contextMenu->addAction(m_actions[hasGrant ? ActRemoveGrant : ActAddGrant]);
            // The same action object serves every row, so its state is set anew each time;
            // otherwise it could stay greyed out after a disabled permission.
            m_actions[ActAdd]->setEnabled(!m_disabledPermissions.contains(row->data(ROLE_PERMISSION_ID).toUInt()));
        }
        // Whichever column was clicked, the row's first cell is remembered, since the actions
        // accept only that one.
        m_contextItem = row;
        m_contextMenu->addSeparator();
    }
    m_contextMenu->addAction(m_actions[ActExpandAll]);
    m_contextMenu->addAction(m_actions[ActCollapseAll]);
    if (permissionRow) {
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(m_actions[ActCopyName]);
    }
    return true;
}

void PermissionsTree::onContextMenuRequested(const QPoint& pos)
{
    // popup() returns at once, so m_contextItem has to stay set until an action is triggered. The
    // cursor position is used because popup() wants global coordinates and pos is relative to the
    // view.
    if (prepareContextMenu(pos)) m_contextMenu->popup(QCursor::pos());
}

void PermissionsTree::onHeaderContextMenuRequested(const QPoint& /*pos*/) { m_headerMenu->popup(QCursor::pos()); }

void PermissionsTree::onHeaderMenuTriggered(QAction* action)
{
    if (action == nullptr) return;
    // A checkable action has already flipped when triggered arrives, so isChecked() is the new
    // state: ticked means shown.
    permissionsTreeView->setColumnHidden(action->data().toInt(), !action->isChecked());
}

// The action slots consume m_contextItem: it is dropped after use, so that a later trigger does
// not act on an old row. addPermission checks for null itself.
void PermissionsTree::onAddAction()
{
    addPermission(m_contextItem);
    m_contextItem = nullptr;
}

void PermissionsTree::onRemoveAction()
{
    removePermission(m_contextItem);
    m_contextItem = nullptr;
}

void PermissionsTree::onAddGrantAction()
{
    if (isColumn0(m_contextItem)) addGrantPermission(m_contextItem);
    m_contextItem = nullptr;
}

// Asks first, then clears the grant cell under m_busy and sends a removal of the flagged ID. Any
// answer but 1 leaves both the cell and the server untouched.
void PermissionsTree::onRemoveGrantAction()
{
    if (!isColumn0(m_contextItem) || m_permissionsManager == nullptr) return;
    QStandardItem* row = m_contextItem;
    const QString text =
        tr("<p>Are you sure you want to remove the grant permission for<br>%1?</p><p>If you proceed, you will no "
           "longer be able to change the<br>value of this permission.</p>")
            .arg(row->text().toHtmlEscaped());
    // Taken before the question, because the row pointer cannot be relied on afterwards; the item
    // is looked up again from this index.
    const QPersistentModelIndex where(row->index());
    if (PermissionsPrompts::current().ask(tr("Confirmation"), text, kGrantQuestionKey, this) != 1) return;
    // The question ran an event loop: the row may have gone with a reset.
    row = where.isValid() ? m_model->itemFromIndex(where) : nullptr;
    if (row == nullptr) return;
    QStandardItem* grant = columnItem(row, ColGrant);
    if (grant == nullptr) return;
    m_busy = true;
    grant->setText(QString());
    grant->setData(QVariant(), ROLE_GRANT_TEXT);
    // An empty grant cell is not to be typed into directly; addGrantPermission makes it editable
    // again when a grant is added.
    grant->setEditable(false);
    m_busy = false;
    unsigned int id = row->data(ROLE_PERMISSION_ID).toUInt() | m_permissionsManager->m_grantPermissionFlag;
    notifyPermissionsRemoved(&id, 1);
    m_contextItem = nullptr;
}

void PermissionsTree::onAddGroupAction()
{
    // Null values ask for the defaults and for filling only what is unset, unlike the result of
    // the edit dialog, which overwrites set rows too.
    if (isColumn0(m_contextItem)) addPermissionGroup(m_contextItem, nullptr);
    m_contextItem = nullptr;
}

void PermissionsTree::onRemoveGroupAction()
{
    if (isColumn0(m_contextItem)) removePermissionGroup(m_contextItem);
    m_contextItem = nullptr;
}

// Copies the permission's own name rather than the row's text, which can be a translation. It
// changes nothing in the tree, so m_contextItem is kept.
void PermissionsTree::onCopyPermissionNameAction()
{
    if (!isColumn0(m_contextItem)) return;
    PermissionsPrompts::current().setClipboardText(m_contextItem->data(ROLE_PERMISSION_NAME).toString());
}
