/*
 * Shows a server's permissions as rows under fixed categories and fills in the values that one
 * target holds. setup() builds the rows from the manager's name list, reset() empties them for the
 * next target, and the receive slots then write each arriving permission into its row until the
 * finished slot ends the update. m_busy is up during these writes, and the row writers assert it.
 * A grant arrives as a permission ID of its own and is joined to its permission's row, or parked
 * in m_pendingGrants while there is no such row. PermissionsTree2 adds a second ID that must match
 * too.
 */
#include "permissionstree.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItem>
#include <QTreeView>

#include <algorithm>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "permi18n.h"
#include "permissionshelpwidget.h"
#include "permissionsmanager.h"
#include "permissionstreedelegate.h"
#include "permissionstreeview.h"
#include "permissionvaluesdialog.h"
#include "ui_permissionstree.h"
#include "widgets/esclineedit.h"
#include "widgets/focusshortcut.h"

namespace {

const QString kChannel = QStringLiteral("PermissionsTree");
const QString kSkipChannelGroup = QStringLiteral("b_client_skip_channelgroup_permissions");
const QString kIconID = QStringLiteral("i_icon_id");
const QString kGroup = QStringLiteral("Permissions");
// Serves both as the settings key and as the name of the single entry in the map stored under it.
const QString kShowDesc = QStringLiteral("ShowDesc");
const QString kHeaderState = QStringLiteral("TreeHeaderState");
const QString kFilter = QStringLiteral("Filter");
const QString kGrantedOnly = QStringLiteral("GrantedOnly");

// A tree's settings: key=value lines, read with or without the end-marker
// line some writers add.
SettingsHash readMap(const QString& key)
{
    SettingsHash map = mapFromSetting(SettingsDatabase::instance()->getValue(kGroup, key));
    map.remove(QString::fromLatin1(kSettingsEndMarker));
    return map;
}

// Writes just the map it is given and merges nothing, so a caller that must keep entries it does
// not own reads the map first, as the destructor does.
void writeMap(const QString& key, const SettingsHash& map)
{
    SettingsDatabase::instance()->setValue(kGroup, key, stringListFromSetting(map, QLatin1Char('\n')));
}

// The order of the table matters as well as the codes: on servers with grouped IDs a category is
// found by its position here. The names are only marked for translation; buildTree() passes them
// through tr().
struct Category {
    unsigned int code;
    const char* name;
};

// Each top-level category followed by its sub-categories; a sub-category's
// code has its top level's upper nibble.
const Category kCategories[] = {
    {0x1000, QT_TRANSLATE_NOOP("PermissionsTree", "Global")},
    {0x1100, QT_TRANSLATE_NOOP("PermissionsTree", "Information")},
    {0x1200, QT_TRANSLATE_NOOP("PermissionsTree", "Virtual Server Management")},
    {0x1300, QT_TRANSLATE_NOOP("PermissionsTree", "Administration")},
    {0x1400, QT_TRANSLATE_NOOP("PermissionsTree", "Settings")},
    {0x2000, QT_TRANSLATE_NOOP("PermissionsTree", "Virtual Server")},
    {0x2100, QT_TRANSLATE_NOOP("PermissionsTree", "Information")},
    {0x2200, QT_TRANSLATE_NOOP("PermissionsTree", "Administration")},
    {0x2300, QT_TRANSLATE_NOOP("PermissionsTree", "Settings")},
    {0x3000, QT_TRANSLATE_NOOP("PermissionsTree", "Channel")},
    {0x3100, QT_TRANSLATE_NOOP("PermissionsTree", "Information")},
    {0x3200, QT_TRANSLATE_NOOP("PermissionsTree", "Create")},
    {0x3300, QT_TRANSLATE_NOOP("PermissionsTree", "Modify")},
    {0x3400, QT_TRANSLATE_NOOP("PermissionsTree", "Delete")},
    {0x3500, QT_TRANSLATE_NOOP("PermissionsTree", "Access")},
    {0x4000, QT_TRANSLATE_NOOP("PermissionsTree", "Group")},
    {0x4100, QT_TRANSLATE_NOOP("PermissionsTree", "Information")},
    {0x4200, QT_TRANSLATE_NOOP("PermissionsTree", "Create")},
    {0x4300, QT_TRANSLATE_NOOP("PermissionsTree", "Modify")},
    {0x4400, QT_TRANSLATE_NOOP("PermissionsTree", "Delete")},
    {0x5000, QT_TRANSLATE_NOOP("PermissionsTree", "Client")},
    {0x5100, QT_TRANSLATE_NOOP("PermissionsTree", "Information")},
    {0x5200, QT_TRANSLATE_NOOP("PermissionsTree", "Admin")},
    {0x5300, QT_TRANSLATE_NOOP("PermissionsTree", "Basics")},
    {0x5400, QT_TRANSLATE_NOOP("PermissionsTree", "Modify")},
    {0x6000, QT_TRANSLATE_NOOP("PermissionsTree", "File Transfer")},
};

QStandardItem* emptyCell(bool enabled)
{
    auto* cell = new QStandardItem;
    cell->setEditable(false);
    cell->setEnabled(enabled);
    return cell;
}

}  // namespace

PermissionsTree::PermissionsTree(QWidget* parent)
    : QWidget(parent), m_model(new QStandardItemModel(this))
{
    // The form connects the on_<object>_<signal> slots by name.
    setupUi(this);
    filterClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    permissionHelpButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_about.png")));
    skipWarningLabel1->setPixmap(IconManager::getIcon(QStringLiteral("16x16_warning.png")).pixmap(16, 16));
    setSkipWarningVisible(false);
    noPermissionsLabel->hide();
    m_model->setColumnCount(NUM_COLS);
    m_proxyModel = new PermissionsTreeProxyModel(this);
    m_proxyModel->setSourceModel(m_model);
    permissionsTreeView->setModel(m_proxyModel);
    m_delegate = new PermissionsTreeDelegate(this);
    permissionsTreeView->setItemDelegate(m_delegate);
    permissionsTreeView->header()->setDefaultSectionSize(30);
    // Escape empties the filter and stops there: unhandled, it would reach
    // the permissions window, which closes on Escape.
    connect(filterLineEdit, &EscLineEdit::escapePressed, filterLineEdit, &QLineEdit::clear);
    // Typing, the clear button, Escape and the restored text in setup() all change the line edit,
    // so all of them reach onFiltering() through this one connection.
    connect(filterLineEdit, &QLineEdit::textChanged, this, &PermissionsTree::onFiltering);
    connect(filterClearButton, &QToolButton::clicked, filterLineEdit, &QLineEdit::clear);
    new FocusShortcut(filterLineEdit);
    connect(permissionsTreeView, &PermissionsTreeView::currentPermissionsChanged, this,
            &PermissionsTree::onCurrentPermissionsChanged);
    PermissionsTreeView* view = permissionsTreeView;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // reset() emits this same signal by hand with a null editor, so the slot also runs when an
    // addition is abandoned because the target changes.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, &PermissionsTree::onEditFinished);
    connect(view, &QAbstractItemView::doubleClicked, this, &PermissionsTree::onDoubleClicked);
    connect(view, &QWidget::customContextMenuRequested, this, &PermissionsTree::onContextMenuRequested);
    connect(view->header(), &QWidget::customContextMenuRequested, this,
            &PermissionsTree::onHeaderContextMenuRequested);
    connect(m_model, &QStandardItemModel::itemChanged, this, &PermissionsTree::onItemChanged);
    createActions();
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &PermissionsTree::on_permissionHelpButton_clicked);
    // Index 0 means descriptions and any other stored value means names. With nothing stored the
    // value is 0, so descriptions are the default.
    const int index = readMap(kShowDesc).value(kShowDesc, 0).toInt() == 0 ? 0 : 1;
    m_showDescriptions = index == 0;
    descNameComboBox->setCurrentIndex(index);
    // Connected after the index is restored; otherwise restoring it would run the slot for a
    // choice the user did not just make.
    connect(descNameComboBox, &QComboBox::currentIndexChanged, this, &PermissionsTree::onSwitchNameDesc);
}

PermissionsTree::~PermissionsTree()
{
    // The key is empty until setup() has set it, and then there is no entry to save under.
    if (m_settingsKey.isEmpty()) return;
    // Other entries of the map (the window's "AdvancedView") stay.
    SettingsHash map = readMap(m_settingsKey);
    // reset(false) clears the model and with it the header's columns. Saving the header then would
    // replace the user's column layout with an empty one.
    if (m_model->rowCount() > 0)
        map.insert(kHeaderState, QString::fromLatin1(permissionsTreeView->header()->saveState().toHex()));
    map.insert(kFilter, filterLineEdit->text());
    map.insert(kGrantedOnly, grantedOnlyCheckBox->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    writeMap(m_settingsKey, map);
}

// Expects the manager to have its permission names already, since the rows are built here. The
// settings are applied last, because filtering and expanding need rows to work on.
void PermissionsTree::setup(int iconOwnerType, PermissionsManager* manager, QObject* serverView, bool noNegate,
                            bool noSkip, uint64* currentId, const QString& settingsKey,
                            const QList<unsigned int>& disabledIds, bool noEasySwitch)
{
    m_iconOwnerType = iconOwnerType;
    m_permissionsManager = manager;
    m_noNegate = noNegate;
    m_noSkip = noSkip;
    // The pointer is kept, not the ID: the receive slots read the current target through it for
    // every entry. The variable must therefore outlive the tree's use of it, and changing it
    // redirects the tree at once.
    m_currentID = currentId;
    // The delegate's icons and picker belong to the server view's own
    // connection.
    m_delegate->setServerView(qobject_cast<QWidget*>(serverView));
    m_delegate->setPermissionsManager(manager);
    // Key, disabled IDs and the two column flags must be set before buildTree(), which reads all
    // of them.
    m_settingsKey = settingsKey;
    m_disabledPermissions = disabledIds;
    if (noEasySwitch) {
        switchToEasyButton->setEnabled(false);
        switchToEasyButton->hide();
    } else {
        switchToEasyButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_setup_wizard.png")));
        connect(switchToEasyButton, &QToolButton::clicked, this, &PermissionsTree::switchToEasyPermissions);
    }
    buildTree();
    const SettingsHash map = readMap(m_settingsKey);
    filterLineEdit->setText(map.value(kFilter).toString());
    // click() rather than setChecked(), because the slot hangs on the clicked signal, which
    // setChecked() does not emit; the box would be ticked with no filter applied.
    if (map.value(kGrantedOnly).toString() == QLatin1String("true")) grantedOnlyCheckBox->click();
}

void PermissionsTree::logInfo(const QString& text) const
{
    uilog::write(LogLevel_INFO, text, kChannel, m_permissionsManager != nullptr ? m_permissionsManager->m_scHandlerID : 0);
}

void PermissionsTree::setSkipWarningVisible(bool visible)
{
    skipWarningLabel1->setVisible(visible);
    skipWarningLabel2->setVisible(visible);
}

// All bits of the flag must be set, not just one. With flag 0x8000, ID 0x8012 is a grant; with
// 0xFF00 it is not, while 0xFF12 is. The manager must not be null.
bool PermissionsTree::isGrantID(unsigned int id) const
{
    const quint32 flag = m_permissionsManager->m_grantPermissionFlag;
    return (id & flag) == flag;
}

void PermissionsTree::buildTree()
{
    // Rows already present are kept, so repeated calls do nothing until reset() has dropped the
    // items.
    if (!m_items.isEmpty() || m_permissionsManager == nullptr) return;
    m_busy = true;
    m_model->setHorizontalHeaderLabels({tr("Permission"), tr("Value"), tr("Skip"), tr("Negate"), tr("Grant")});
    QHash<unsigned int, QStandardItem*> byCode;
    QStandardItem* top = nullptr;
    for (const Category& c : kCategories) {
        auto* item = new QStandardItem(tr(c.name));
        item->setEditable(false);
        item->setData(true, ROLE_IS_CATEGORY);
        QList<QStandardItem*> row{item};
        for (int col = 1; col < NUM_COLS; ++col) row << emptyCell(true);
        // 0x1000 has a zero second nibble and opens a new top level; 0x1100 goes under the one
        // opened last. The table must therefore start with a top-level entry, or top would still
        // be null.
        if ((c.code & 0x0F00) == 0) {
            m_model->appendRow(row);
            top = item;
        } else {
            top->appendRow(row);
        }
        // Filled in table order, which the lookup by end ID below relies on.
        m_categoryItems.append(item);
        byCode.insert(c.code, item);
    }
    const bool grouped = m_permissionsManager->isPermissionsIDFormatV2();
    logInfo(QStringLiteral("Is new permID server: %1").arg(grouped ? 1 : 0));
    // Ascending IDs: the hash's own order changes from one process to the next.
    QList<quint32> ids = m_permissionsManager->m_permissionNames.keys();
    std::sort(ids.begin(), ids.end());
    const QList<quint32>& ends = m_permissionsManager->m_permissionGroupEndIDs;
    const bool oldServer = m_permissionsManager->m_grantPermissionFlag != PermissionsManager::kGrantFlag;
    for (quint32 id : ids) {
        // Grants get no row of their own; their value goes into the Grant column of the permission
        // they belong to.
        if (isGrantID(id)) continue;
        const bool disabled = m_disabledPermissions.contains(id);
        QString name = m_permissionsManager->m_permissionNames.value(id);
        if (name.isEmpty()) name = PermissionsManager::invalidPermissionName(id);
        QString description = PermI18n::translate(name);
        if (description.isEmpty()) description = name;
        // Server names are plain item text; the tool tip is only ever our
        // own catalogue's text (unknown names have none).
        auto* item = new QStandardItem(m_showDescriptions ? description : name);
        item->setEditable(false);
        item->setEnabled(!disabled);
        item->setData(id, ROLE_PERMISSION_ID);
        item->setData(name, ROLE_PERMISSION_NAME);
        item->setData(description, ROLE_PERMISSION_DESCRIPTION);
        // The b_ prefix alone decides whether the value cell is later shown as a check box or as a
        // number.
        item->setData(name.startsWith(QStringLiteral("b_")), ROLE_IS_BOOLEAN);
        item->setData(false, ROLE_IS_GRANTED);
        item->setData(false, ROLE_IS_CATEGORY);
        item->setForeground(QColor(Qt::darkGray));
        item->setToolTip(PermissionsManager::getPermissionDescription(name));
        // The Grant cell stays enabled even when the permission itself is disabled.
        QList<QStandardItem*> row{item, emptyCell(!disabled), emptyCell(!disabled), emptyCell(!disabled),
                                  emptyCell(true)};
        m_items.insert(id, item);
        // An old server's grant can be matched only by low byte: permission 0x1105 is filed under
        // 0x05, where grant 0xFF05 will look for it.
        if (oldServer) m_itemsByLowByte.insert(id & 0xFF, item);
        QStandardItem* parent = nullptr;
        if (grouped) {
            // Each end ID closes the category at the same position, so the first end that is not
            // below the ID decides. With ends 10 and 25, ID 12 goes to the second category. An ID
            // beyond the last end finds no parent.
            for (int i = 0; i < ends.size(); ++i)
                if (id <= ends.at(i)) {
                    if (i < m_categoryItems.size()) parent = m_categoryItems.at(i);
                    break;
                }
        } else {
            // Here the high byte of the ID is the category code: 0x3207 belongs to 0x3200.
            parent = byCode.value(id & 0xFF00, nullptr);
        }
        // A permission without a known category is still listed, at the top level.
        if (parent != nullptr)
            parent->appendRow(row);
        else
            m_model->appendRow(row);
    }
    QHeaderView* header = permissionsTreeView->header();
    const QString state = readMap(m_settingsKey).value(kHeaderState).toString();
    // Restoring can fail on a state that does not fit; the default widths then apply, just as when
    // nothing was saved.
    if (state.isEmpty() || !header->restoreState(QByteArray::fromHex(state.toLatin1()))) {
        header->resizeSection(ColPermission, 200);
        for (int col = ColValue; col < NUM_COLS; ++col) header->resizeSection(col, 50);
    }
    // Must follow restoreState(), since a saved header state includes which sections are hidden
    // and would undo these two calls.
    permissionsTreeView->setColumnHidden(ColNegate, m_noNegate);
    permissionsTreeView->setColumnHidden(ColSkip, m_noSkip);
    setUpHeaderMenu();
    m_busy = false;
}

void PermissionsTree::setCanView(bool canView)
{
    m_canView = canView;
    topWidget->setVisible(canView);
    noPermissionsLabel->setVisible(!canView);
}

// Prepares the tree for another target and leaves the rows without values. Without the right to
// view, the rows are dropped as well, and the next call with canView true builds them again.
void PermissionsTree::reset(bool canView)
{
    // An addition in progress is undone, not sent for the next target.
    emit m_delegate->closeEditor(nullptr, QAbstractItemDelegate::RevertModelCache);
    // The rows may be deleted below, which would leave this pointer dangling.
    m_contextItem = nullptr;
    setCanView(canView);
    // Parked grants belong to the previous target and would otherwise appear on the next one's
    // rows.
    m_pendingGrants.clear();
    if (!canView) {
        // The containers only point at the items, which the model owns and clear() deletes, so
        // they have to be emptied along with it.
        m_categoryItems.clear();
        m_items.clear();
        m_itemsByLowByte.clear();
        m_model->clear();
        return;
    }
    // No rows can also mean that the name list was empty at the last build. The categories were
    // added even then, so the model is cleared first to keep them from appearing twice.
    if (m_items.isEmpty()) {
        m_model->clear();
        m_categoryItems.clear();
        // clear() also removed the columns, which have to exist again before the rows are added.
        m_model->setColumnCount(NUM_COLS);
        buildTree();
    }
    clearAllPermissionValues();
}

// Pairs with endUpdate() and must not be nested: a second call would find the tree collapsed and
// forget which categories were open. Callers that may already be inside an update check m_busy
// first.
void PermissionsTree::beginUpdate()
{
    if (QWidget* p = parentWidget()) p->setCursor(Qt::BusyCursor);
    m_busy = true;
    PermissionsTreeView* view = permissionsTreeView;
    m_scrollPosition = view->verticalScrollBar()->value();
    // Read before collapseAll(), which would leave nothing to remember. The indexes are persistent
    // ones of the source model, so they stay usable while filtering adds and removes rows in the
    // proxy.
    m_expandedIndexes.clear();
    for (QStandardItem* c : std::as_const(m_categoryItems))
        if (view->isExpanded(m_proxyModel->mapFromSource(c->index()))) m_expandedIndexes.append(c->index());
    view->collapseAll();
    if (m_valuesDialog) m_valuesDialog->close();
    setSkipWarningVisible(false);
}

// Also ends updates that a first list entry started without beginUpdate(). No expansion or scroll
// position was recorded for those, so both are left as they are.
void PermissionsTree::endUpdate()
{
    PermissionsTreeView* view = permissionsTreeView;
    if (m_proxyModel->grantedOnly()) {
        view->expandAll();
    } else {
        // An index turns invalid when its row was deleted during the update, as after a cleared
        // model.
        for (const QPersistentModelIndex& i : std::as_const(m_expandedIndexes))
            if (i.isValid()) view->expand(m_proxyModel->mapFromSource(i));
    }
    m_expandedIndexes.clear();
    // Comes after expanding, because the scroll bar's range depends on the open rows and would cut
    // the value short. -1 means that no position was recorded.
    if (m_scrollPosition >= 0 && !m_proxyModel->grantedOnly()) view->verticalScrollBar()->setValue(m_scrollPosition);
    m_scrollPosition = -1;
    m_busy = false;
    if (QWidget* p = parentWidget()) p->unsetCursor();
}

// Finds the cell in the same row as a column 0 item. A top-level item reports no parent, so the
// model's invisible root stands in for it. The result can be null, which callers have to check.
QStandardItem* PermissionsTree::columnItem(QStandardItem* item, int column) const
{
    QStandardItem* parent = item->parent() != nullptr ? item->parent() : m_model->invisibleRootItem();
    if (item->row() >= parent->rowCount()) uilog::assertion(QStringLiteral("item->row() < parentItem->rowCount()"));
    if (column >= parent->columnCount()) {
        uilog::assertion(QStringLiteral("col < parentItem->columnCount()"));
        return nullptr;
    }
    return parent->child(item->row(), column);
}

// Returns the row a grant belongs to, or null if there is none. With flag 0x8000, grant 0x8012
// leads to permission 0x0012.
QStandardItem* PermissionsTree::grantRow(unsigned int grantID) const
{
    const quint32 flag = m_permissionsManager->m_grantPermissionFlag;
    // Grouped servers: the grant is its permission's ID with the flag; old
    // servers keep only the low byte of the permission in a grant's ID.
    if (flag == PermissionsManager::kGrantFlag) return m_items.value(grantID & ~flag, nullptr);
    return m_itemsByLowByte.value(grantID & 0xFF, nullptr);
}

void PermissionsTree::showPermissionValues(QStandardItem* row, int value, int skip, int negated)
{
    // The writes below emit itemChanged, which is connected to onItemChanged(); m_busy has to be
    // up to tell them from the user's own edits.
    if (!m_busy) uilog::assertion(QStringLiteral("m_busy"));
    row->setData(true, ROLE_IS_GRANTED);
    // Removes the grey that marks a permission as not granted, so the view's normal text colour
    // applies again.
    row->setData(QVariant(), Qt::ForegroundRole);
    QStandardItem* valueCell = columnItem(row, ColValue);
    QStandardItem* skipCell = columnItem(row, ColSkip);
    QStandardItem* negateCell = columnItem(row, ColNegate);
    if (valueCell == nullptr || skipCell == nullptr || negateCell == nullptr) return;
    if (row->data(ROLE_IS_BOOLEAN).toBool()) {
        valueCell->setText(QString());
        valueCell->setEditable(false);
        valueCell->setCheckable(true);
        valueCell->setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked);
    } else {
        // Making the cell uncheckable is not enough: as long as a check state is stored, the view
        // draws a box. An icon value of -1 is shown as 4294967295.
        valueCell->setCheckable(false);
        valueCell->setData(QVariant(), Qt::CheckStateRole);
        // The icon's ID is an unsigned number carried in the signed value.
        valueCell->setText(row->data(ROLE_PERMISSION_NAME).toString() == kIconID
                               ? QString::number(static_cast<quint32>(value))
                               : QString::number(value));
        valueCell->setEditable(true);
    }
    for (auto [cell, on] : {std::pair{skipCell, skip != 0}, std::pair{negateCell, negated != 0}}) {
        cell->setEditable(false);
        cell->setCheckable(true);
        cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// Leaves ROLE_IS_GRANTED and the colour alone, so a row with a grant but no value still counts as
// not granted. The number is also kept under its own role, apart from the displayed text.
void PermissionsTree::showGrant(QStandardItem* row, int grant)
{
    QStandardItem* cell = columnItem(row, ColGrant);
    if (cell == nullptr) return;
    cell->setText(QString::number(grant));
    cell->setData(QString::number(grant), ROLE_GRANT_TEXT);
    cell->setEditable(true);
}

// Value and grant are separate permissions, so the value can be cleared while the grant stays.
// This relies on Grant being the last column, right after Negate.
void PermissionsTree::clearPermissionValues(QStandardItem* row, bool withGrant)
{
    if (!m_busy) uilog::assertion(QStringLiteral("m_busy"));
    row->setData(false, ROLE_IS_GRANTED);
    row->setForeground(QColor(Qt::darkGray));
    for (int col = ColValue; col <= (withGrant ? ColGrant : ColNegate); ++col) {
        QStandardItem* cell = columnItem(row, col);
        if (cell == nullptr) continue;
        cell->setText(QString());
        cell->setCheckable(false);
        cell->setData(QVariant(), Qt::CheckStateRole);
        cell->setEditable(false);
        if (col == ColGrant) cell->setData(QVariant(), ROLE_GRANT_TEXT);
    }
}

void PermissionsTree::clearAllPermissionValues()
{
    // Inside a running update only the rows are cleared, and whoever began the update ends it.
    const bool wasBusy = m_busy;
    if (!wasBusy) beginUpdate();
    for (QStandardItem* row : std::as_const(m_items)) clearPermissionValues(row, true);
    if (!wasBusy) endUpdate();
}

void PermissionsTree::onReceiveGroupPermList(uint64 targetID, uint permissionID, int value, int negated, int skip)
{
    // The list may be for a target other than the one shown; its entries are ignored.
    if (m_currentID == nullptr || targetID != *m_currentID || m_permissionsManager == nullptr) return;
    // The first entry of a list opens the update if nothing else has. It skips beginUpdate(), so
    // the tree does not collapse. The finished slot for the same target lowers m_busy again.
    if (!m_busy) {
        if (QWidget* p = parentWidget()) p->setCursor(Qt::BusyCursor);
        m_busy = true;
    }
    const quint32 flag = m_permissionsManager->m_grantPermissionFlag;
    if (!isGrantID(permissionID)) {
        QStandardItem* row = m_items.value(permissionID, nullptr);
        if (row == nullptr) return;
        // Mind the order: this slot receives negated before skip, while showPermissionValues()
        // takes skip first.
        showPermissionValues(row, value, skip, negated);
        // Rebuilds the grant's ID from the permission's: 0x0012 gives 0x8012 with flag 0x8000, and
        // 0x1105 gives 0xFF05 with flag 0xFF00.
        const auto pending = m_pendingGrants.constFind(permissionID | flag);
        if (pending != m_pendingGrants.constEnd()) {
            showGrant(row, pending.value());
            m_pendingGrants.remove(permissionID | flag);
        }
        // The warning is only ever raised here; it goes away when an update begins or the group
        // changes.
        if (permissionID == m_permissionsManager->getPermissionIDByName(kSkipChannelGroup) && value != 0)
            setSkipWarningVisible(true);
        return;
    }
    // For a grant the number arrives in value; skip and negated have no meaning for its cell and
    // are dropped.
    if (QStandardItem* row = grantRow(permissionID))
        showGrant(row, value);
    else
        m_pendingGrants.insert(permissionID, value);
}

void PermissionsTree::onReceiveGroupPermListFinished(uint64 targetID)
{
    if (m_currentID == nullptr || targetID != *m_currentID) return;
    // The new values can change which rows pass an active filter. This runs before endUpdate(), so
    // that its expansion covers the final set of rows.
    if (m_proxyModel->grantedOnly() || !filterLineEdit->text().isEmpty()) m_proxyModel->refilter();
    endUpdate();
}

void PermissionsTree::onFiltering(const QString& text)
{
    m_proxyModel->setSearchText(text);
    // Matches may lie in closed categories, so these are opened. Emptying the filter does not
    // close them again.
    if (!text.isEmpty() || m_proxyModel->grantedOnly()) permissionsTreeView->expandAll();
}

void PermissionsTree::on_grantedOnlyCheckBox_clicked(bool checked)
{
    if (m_proxyModel->setGrantedOnly(checked)) m_proxyModel->refilter();
    if (checked || !filterLineEdit->text().isEmpty()) permissionsTreeView->expandAll();
}

void PermissionsTree::onCurrentPermissionsChanged(const QModelIndex& viewIndex)
{
    if (!viewIndex.isValid() || m_permissionsManager == nullptr) return;
    PermissionsHelpWidget* pane = PermissionsHelpWidget::instance(m_permissionsManager);
    if (pane == nullptr) return;
    const QModelIndex source = m_proxyModel->mapToSource(viewIndex);
    // The name and category flag are stored in column 0 only, whichever cell of the row is
    // current.
    const QModelIndex column0 = source.sibling(source.row(), ColPermission);
    if (!column0.data(ROLE_IS_CATEGORY).toBool()) pane->showPermissionInfo(column0.data(ROLE_PERMISSION_NAME).toString());
}

void PermissionsTree::on_permissionHelpButton_clicked()
{
    if (m_permissionsManager == nullptr) return;
    PermissionsHelpWidget::showPermissionsHelpWidget(m_permissionsManager, this);
    // The selection has not changed, so no signal would fill the pane; it is given the current row
    // directly.
    onCurrentPermissionsChanged(permissionsTreeView->currentIndex());
}

void PermissionsTree::onSelectPermission(const QString& name) { onSelectPermission(name, false); }

// Selects a permission's row, first giving up the filters if they hide it. `retried` limits this
// to one further attempt, so a row that stays hidden cannot cause endless recursion.
void PermissionsTree::onSelectPermission(const QString& name, bool retried)
{
    if (m_permissionsManager == nullptr) return;
    const unsigned int id = m_permissionsManager->getPermissionIDByName(name);
    // The row is found by the whole ID: looked up by its low byte alone, a
    // permission above 255 found another permission's row (or none), and
    // the help pane's choice selected the wrong permission.
    QStandardItem* row = id != 0 ? m_items.value(id, nullptr) : nullptr;
    if (row == nullptr) return;
    // Invalid when the proxy filters the row out, though the row exists in the model.
    const QModelIndex viewIndex = m_proxyModel->mapFromSource(row->index());
    if (viewIndex.isValid()) {
        permissionsTreeView->setCurrentIndex(viewIndex);
        permissionsTreeView->scrollTo(viewIndex, QAbstractItemView::EnsureVisible);
        return;
    }
    if (retried) return;
    filterLineEdit->clear();
    // A real click, so that the clicked slot runs and the hidden rows return before the second
    // attempt.
    if (grantedOnlyCheckBox->isChecked()) grantedOnlyCheckBox->click();
    onSelectPermission(name, true);
}

// The warning was about the previous group; the new group's list raises it again if needed.
void PermissionsTree::onGroupChanged(uint64) { setSkipWarningVisible(false); }

void PermissionsTree::onSwitchNameDesc(int index)
{
    const bool descriptions = index == 0;
    if (descriptions == m_showDescriptions) return;
    m_showDescriptions = descriptions;
    const bool wasBusy = m_busy;
    // setText() emits itemChanged for every row, and these are not edits by the user. The earlier
    // state is restored afterwards, as the switch may happen in the middle of an update.
    m_busy = true;
    for (QStandardItem* row : std::as_const(m_items))
        row->setText(row->data(descriptions ? ROLE_PERMISSION_DESCRIPTION : ROLE_PERMISSION_NAME).toString());
    m_busy = wasBusy;
    writeMap(kShowDesc, SettingsHash{{kShowDesc, QString::number(index)}});
    emit thisSwitchedNameDesc(index);
}

// ---- a client in a channel

void PermissionsTree2::setup(int iconOwnerType, PermissionsManager* manager, QObject* serverView, bool noNegate,
                             bool noSkip, uint64* currentId, uint64* currentId2, const QString& settingsKey,
                             const QList<unsigned int>& disabledIds, bool noEasySwitch)
{
    // Set before the base setup, so both target pointers are in place once the rows exist.
    m_currentID_2 = currentId2;
    PermissionsTree::setup(iconOwnerType, manager, serverView, noNegate, noSkip, currentId, settingsKey, disabledIds,
                           noEasySwitch);
}

// Checks the client here and leaves the channel to the base slot, so an entry is shown only if
// both match. Another client's entry in the same channel stops here.
void PermissionsTree2::onReceiveGroupPermList(uint64 channelID, uint64 clientDatabaseID, uint permissionID, int value,
                                              int negated, int skip)
{
    if (m_currentID_2 == nullptr) {
        uilog::assertion(QStringLiteral("m_currentID_2"));
        return;
    }
    if (clientDatabaseID != *m_currentID_2) return;
    PermissionsTree::onReceiveGroupPermList(channelID, permissionID, value, negated, skip);
}

void PermissionsTree2::onReceiveGroupPermListFinished(uint64 channelID, uint64 clientDatabaseID)
{
    if (m_currentID_2 == nullptr) {
        uilog::assertion(QStringLiteral("m_currentID_2"));
        return;
    }
    // Without this check, the end of another client's list in the same channel would close the
    // update of the one being shown.
    if (clientDatabaseID != *m_currentID_2) return;
    PermissionsTree::onReceiveGroupPermListFinished(channelID);
}
