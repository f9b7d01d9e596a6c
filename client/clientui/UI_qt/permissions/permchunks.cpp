/*
 * Provides a group list, a channel tree and a client picker for permission windows; each holds one
 * current ID and announces its change by signal. The group list is filled by addGroup() and
 * completed by finishGroupList(), which sorts it and restores the selection. User requests such as
 * renaming leave it as signals, and the rows follow when the list is filled again. The client
 * picker looks among the clients the library lists or the tree knows, then asks the server, whose
 * late answers are checked against the current input. In the group list, m_updating keeps the
 * code's own item changes from passing as user edits.
 */
#include "permchunks.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "permlog.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/textformat.h"
#include "groupadddialog.h"
#include "channelselectiondialog.h"
#include "permgroupcopydialog.h"
#include "permissionsprompts.h"
#include "permseams.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svfiletransfer.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"

namespace {

// Client properties the pickers read.
constexpr int kClientUniqueIdentifier = 0;
constexpr int kClientNickname = 1;
constexpr int kClientDatabaseID = 32;
constexpr unsigned int kErrorInvalidClientID = 0x0200;

// A blank icon still takes up the icon's space, so the name of a group without a picture lines up
// with the others.
QIcon transparentIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

QFont withWeight(QFont font, bool bold) {
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// A text of the client library, released after the copy.
bool clientString(uint64 scHandlerID, anyID clientID, int property, QString* out) {
    char* text = nullptr;
    // A failed call or a null text leaves the output as it was, so the caller has to supply its
    // own fallback.
    if (vmxclient_getClientVariableAsString(scHandlerID, clientID, static_cast<size_t>(property), &text) != 0 ||
        text == nullptr)
        return false;
    *out = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- groups

QStringList PermGroupsListModel::mimeTypes() const {
    // The standard drag check of Qt's item views compares the dragged formats with this list, so a
    // format missing here is refused before the drop.
    return {QStringLiteral("vmx/clientUIDList"), QStringLiteral("vmx/contactitem"),
            QStringLiteral("vmx/treeitem_client")};
}

// The editor starts with the bare name from RoleName, not with the item's text, which has the ID
// appended: for "Guest (8)" the user edits "Guest". The value goes into the editor's user
// property, or into "text" if it declares none.
void PermChunkGroupsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QByteArray property = editor->metaObject()->userProperty().name();
    editor->setProperty(property.isEmpty() ? "text" : property.constData(),
                        index.data(PermChunkGroups::RoleName).toString());
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(PermChunkGroups::kMaxGroupName);
}

PermChunkGroups::PermChunkGroups(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PermChunkGroups"));
    resize(274, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_listView = PermSeams::current().makeGroupsList(this);
    m_listView->setObjectName(QStringLiteral("groupsListView"));
    layout->addWidget(m_listView);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto button = [this, row](const char* name, const QString& tip, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setIcon(IconManager::getIcon(QLatin1String(icon)));
        row->addWidget(b);
        return b;
    };
    m_addButton = button("addGroupButton", tr("Add"), "16x16_add.png");
    m_renameButton = button("renameGroupButton", tr("Rename"), "16x16_edit.png");
    m_copyButton = button("copyGroupButton", tr("Copy"), "16x16_copy.png");
    m_removeButton = button("removeGroupButton", tr("Remove"), "16x16_delete.png");
    m_clientsButton = button("displayClientsButton", tr("Clients in channel group"), "16x16_permissions_clients.png");
    row->addSpacerItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    connect(m_addButton, &QToolButton::clicked, this, &PermChunkGroups::on_addGroupButton_clicked);
    connect(m_renameButton, &QToolButton::clicked, this, &PermChunkGroups::on_renameGroupButton_clicked);
    connect(m_copyButton, &QToolButton::clicked, this, &PermChunkGroups::on_copyGroupButton_clicked);
    connect(m_removeButton, &QToolButton::clicked, this, &PermChunkGroups::on_removeGroupButton_clicked);

    // The current group stays visibly highlighted while the list has no
    // focus.
    QPalette palette = m_listView->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    m_listView->setPalette(palette);

    m_model = new PermGroupsListModel(this);
    // Rows are ordered by the numeric key that addGroup() stores, not by the visible text.
    m_model->setSortRole(RoleSortKey);
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(new PermChunkGroupsDelegate(m_listView));
    // In-place editing stays off until updateActions() finds that the user may modify the current
    // group.
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* shortcut = new QShortcut(QKeySequence(QKeySequence::Delete), m_listView);
    // With this context the key counts while the list itself has the focus. When a name is being
    // edited the focus is in the editor, and Delete removes characters there instead of asking to
    // remove the group.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &PermChunkGroups::on_removeGroupButton_clicked);

    if (ServerViewSeams::current().fileTransfer)
        ServerViewSeams::current().fileTransfer->onIconAvailable(
            this, [this](const QString& uid, quint32 iconID, uint64 itemID, int tag, const QString& path) {
                onIconAvailable(uid, iconID, itemID, tag, path);
            });

    // Both values are asked for at the time of use, because the view and the handler ID are not
    // known until init() has run. Without a view the list counts as disconnected.
    connectStatus = [this] { return m_serverView ? m_serverView->getConnectStatus() : int(STATUS_DISCONNECTED); };
    serverBuild = [this] { return getServerBuildNumber(m_scHandlerID); };
}

PermChunkGroups::~PermChunkGroups() = default;

// Call this once per list: a second call would connect the handlers again, so one edit would send
// groupRenamed twice, and would build another menu.
void PermChunkGroups::init(bool serverGroups, ServerView* view, PermissionsManager* manager) {
    m_serverGroups = serverGroups;
    m_serverView = view;
    m_permissionsManager = manager;
    if (view != nullptr) m_scHandlerID = view->getServerConnectionHandlerID();
    else if (manager != nullptr) m_scHandlerID = manager->m_scHandlerID;

    // The selection model was created by setModel() in the constructor. Giving the view another
    // model later would replace it and lose this connection.
    connect(m_listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PermChunkGroups::onGroupChanged);
    connect(m_model, &QStandardItemModel::itemChanged, this, &PermChunkGroups::onItemChanged);
    if (!serverGroups)
        connect(m_clientsButton, &QToolButton::clicked, this, &PermChunkGroups::onDisplayClientsInChannelGroup);

    m_contextMenu = new QMenu(this);
    auto action = [this](const char* icon, const QString& text, int code, void (PermChunkGroups::*slot)()) {
        QAction* a = m_contextMenu->addAction(IconManager::getIcon(QLatin1String(icon)), text);
        a->setData(code);
        connect(a, &QAction::triggered, this, slot);
    };
    // The order of these entries matters, since prepareContextMenu() finds Add at position 0 and
    // Remove at position 3. The stored codes serve updateActions(), which does not depend on
    // positions.
    action("16x16_add.png", tr("Add"), ActionAdd, &PermChunkGroups::on_addGroupButton_clicked);
    action("16x16_edit.png", tr("Rename"), ActionRename, &PermChunkGroups::on_renameGroupButton_clicked);
    action("16x16_copy.png", tr("Copy"), ActionCopy, &PermChunkGroups::on_copyGroupButton_clicked);
    action("16x16_delete.png", tr("Remove"), ActionRemove, &PermChunkGroups::on_removeGroupButton_clicked);
    if (!serverGroups)
        action("16x16_permissions_clients.png", tr("Clients in channel group"), ActionClients,
               &PermChunkGroups::onDisplayClientsInChannelGroup);
    action("16x16_token.png", tr("Create Privilege Key"), ActionPrivilegeKey, &PermChunkGroups::onAddPrivilegeKey);

    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listView, &QWidget::customContextMenuRequested, this, &PermChunkGroups::onContextMenuRequested);
    m_listView->setAcceptDrops(serverGroups);
    // The list comes from a factory and is known here as a plain view, so the signal is looked up
    // by its text. Without the check, a list that lacks it would make connect() fail with a
    // warning at run time.
    if (serverGroups && m_listView->metaObject()->indexOfSignal("addDroppedClients(uint64,QStringList)") >= 0)
        connect(m_listView, SIGNAL(addDroppedClients(uint64, QStringList)), this,
                SIGNAL(requestAddClients(uint64, QStringList)));
}

// The rows go but m_currentGroupID stays, which lets finishGroupList() select the same group again
// after a refill.
void PermChunkGroups::clear() {
    m_model->clear();
}

// Without a manager a permission counts as 0, which the checks in this class read as not granted.
int PermChunkGroups::neededPermission(const char* name) const {
    return m_permissionsManager ? m_permissionsManager->getNeededPermission(QLatin1String(name)) : 0;
}

uint64 PermChunkGroups::defaultGroupID() const {
    if (!m_permissionsManager) return 0;
    return m_serverGroups ? m_permissionsManager->getDefaultServerGroupID()
                          : m_permissionsManager->getDefaultChannelGroupID();
}

// Group 8 named "Guest" shows as "Guest (8)", so groups of equal name can be told apart. The text
// is for display; comparisons and signals use the plain name in RoleName.
QString PermChunkGroups::displayText(const QString& name, uint64 groupID) const {
    return markTextDirection(unescapeHtml(name)) + QStringLiteral(" (") + QString::number(groupID) +
           QLatin1Char(')');
}

// Leaves m_updating set after adding a row, so a run of calls must end with finishGroupList().
// Until then onGroupChanged() and onItemChanged() return at once, and neither selection changes
// nor edits are reported.
void PermChunkGroups::addGroup(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB,
                               int sortID, uint iconID, int neededModifyPower, int neededMemberAddPower,
                               int neededMemberRemovePower) {
    // Template groups (type 0) and ServerQuery groups (type 2) get no row unless the user holds
    // the matching permission, so a later search by ID can come back empty for a group that was
    // passed in.
    if (type == 0 && neededPermission("b_serverinstance_modify_templates") == 0) return;
    if (type == 2 && neededPermission("b_serverinstance_modify_querygroup") == 0) return;
    m_updating = true;
    auto* item = new QStandardItem(displayText(name, groupID));
    item->setData(QVariant::fromValue<quint64>(groupID), RoleID);
    item->setData(name, RoleName);
    item->setData(type, RoleType);
    // A negative sort ID, widened and taken unsigned, sorts after all others.
    const quint64 key = sortID != 0 ? static_cast<quint64>(static_cast<qint64>(sortID)) : groupID;
    // A sort ID of 0 is replaced by the group ID: group 8 with sort ID 0 gets key 8 and lands
    // between groups with sort IDs 5 and 10. A sort ID of -1 becomes 18446744073709551615, the
    // largest key.
    item->setData(QVariant::fromValue<quint64>(key), RoleSortKey);
    item->setData(QVariant::fromValue<uint>(iconID), RoleIconID);
    item->setData(neededModifyPower, RoleModifyPower);
    item->setData(neededMemberAddPower, RoleMemberAddPower);
    item->setData(neededMemberRemovePower, RoleMemberRemovePower);
    item->setData(groupID == defaultGroupID, RoleDefault);
    QString toolTip;
    if (saveDB == 1) {
        item->setForeground(QBrush(Qt::blue));
        toolTip = tr("Permanent Group");
    } else {
        toolTip = tr("Temporary Group");
    }
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    auto appendTip = [&toolTip](const QString& line) {
        if (!toolTip.isEmpty()) toolTip += QLatin1Char('\n');
        toolTip += line;
    };
    if (type == 1) {
        QString path;
        if (ServerViewSeams::current().fileTransfer)
            path = ServerViewSeams::current().fileTransfer->getIconPath(m_scHandlerID, iconID, groupID, iconTag(),
                                                                        groupID);
        // An empty path gives the row a blank placeholder; onIconAvailable() puts the picture in
        // when one with the same icon ID arrives.
        item->setIcon(path.isEmpty() ? transparentIcon() : QIcon(path));
    } else if (type == 2) {
        item->setIcon(IconManager::getIcon(QStringLiteral("16x16_server_query.png")));
        appendTip(tr("ServerQuery Group"));
    } else if (type == 0) {
        item->setIcon(IconManager::getIcon(QStringLiteral("16x16_channel_expand_all.png")));
        appendTip(tr("Template Group"));
    }
    // Here the tip replaces the lines gathered above instead of adding to them, while the blue
    // colour of a permanent group stays.
    if (groupID == defaultGroupID) {
        item->setFont(withWeight(item->font(), true));
        toolTip = tr("Default Group");
    }
    item->setToolTip(toolTip);
    m_model->appendRow(item);
}

void PermChunkGroups::finishGroupList() {
    // The flag has to go down before the selection is set below, or onGroupChanged() would ignore
    // the change and groupChanged would not be sent.
    m_updating = false;
    // QStandardItemModel sorts stably: equal keys keep their order.
    m_model->sort(0, Qt::AscendingOrder);
    // The ID of a group just added or copied is not known here, so its row is found by the
    // remembered name; among equal names the first in sort order wins. If none matches, the former
    // group stays current, but it is announced again.
    if (!m_lastAddedName.isEmpty()) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            QStandardItem* item = m_model->item(row);
            if (item->data(RoleName).toString() == m_lastAddedName) {
                m_currentGroupID = item->data(RoleID).toULongLong();
                break;
            }
        }
        m_forceGroupChanged = true;
        m_lastAddedName.clear();
    }
    // With nothing current yet, the first row is taken. Since m_currentGroupID already holds its
    // ID at that point, onGroupChanged() would see no difference and stay silent without the force
    // flag.
    if (m_currentGroupID == 0 && m_model->rowCount() > 0) {
        m_currentGroupID = m_model->item(0)->data(RoleID).toULongLong();
        m_forceGroupChanged = true;
    }
    if (m_currentGroupID != 0) {
        if (QStandardItem* item = findGroupItem(m_currentGroupID)) {
            const QModelIndex index = item->index();
            if (m_listView->currentIndex() == index) {
                // Already current: the view reports no change, so run it here.
                onGroupChanged(index, index);
            } else {
                m_listView->setCurrentIndex(index);
            }
        }
    }
    updateActions();
}

// The map delivers ascending IDs and the sort is stable, so groups with equal keys end up in ID
// order: 6 and 9, both with sort ID 10, stay 6 before 9.
void PermChunkGroups::setGroups(const QMap<uint64, PermissionGroupInfo>& groups, uint64 defaultGroupID) {
    clear();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const PermissionGroupInfo& g = it.value();
        addGroup(it.key(), g.name, g.type, defaultGroupID, g.saveDB ? 1 : 0, g.sortID, g.iconID,
                 g.neededModifyPower, g.neededMemberAddPower, g.neededMemberRemovePower);
    }
    finishGroupList();
}

// Reads the view's selection, whereas findCurrentGroupItem() goes by m_currentGroupID. The two
// differ between clear() and finishGroupList(), when the view has no current row but the ID is
// still remembered.
uint64 PermChunkGroups::getSelectedGroupID() const {
    const QModelIndex index = m_listView->currentIndex();
    return index.isValid() ? index.data(RoleID).toULongLong() : 0;
}

QString PermChunkGroups::getSelectedGroupName() const {
    const QModelIndex index = m_listView->currentIndex();
    return index.isValid() ? index.data(RoleName).toString() : QString();
}

QStandardItem* PermChunkGroups::findGroupItem(uint64 groupID) const {
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->item(row)->data(RoleID).toULongLong() == groupID) return m_model->item(row);
    return nullptr;
}

QStandardItem* PermChunkGroups::findCurrentGroupItem() const {
    return findGroupItem(m_currentGroupID);
}

QString PermChunkGroups::getCurrentGroupName() const {
    QStandardItem* item = findCurrentGroupItem();
    return item != nullptr ? item->data(RoleName).toString() : QString();
}

// Returns -1 without a current group, because 0 is a real type, that of templates.
int PermChunkGroups::getCurrentGroupType() const {
    QStandardItem* item = findCurrentGroupItem();
    return item != nullptr ? item->data(RoleType).toInt() : -1;
}

// Undoes the visible part of an edit that was not taken over. onItemChanged() leaves the typed
// text in the item and RoleName as it was, so the old label can be rebuilt from there; the flag
// keeps setText() from looking like another edit.
void PermChunkGroups::restoreGroupText(uint64 groupID) {
    QStandardItem* item = findGroupItem(groupID);
    if (item == nullptr) return;
    m_updating = true;
    item->setText(displayText(item->data(RoleName).toString(), groupID));
    m_updating = false;
}

// The force flag is set even for an empty list. It then waits for the next group to become current
// and has it announced although its ID may be the same as before.
void PermChunkGroups::selectFirstGroup() {
    m_forceGroupChanged = true;
    if (m_model->rowCount() == 0) return;
    const QModelIndex first = m_model->index(0, 0);
    if (m_listView->currentIndex() == first)
        onGroupChanged(first, first);
    else
        m_listView->setCurrentIndex(first);
}

// Servers below kGroupPowersListedBuild have the power read from the manager's cached group
// permissions instead of the row. The build is compared unsigned, so an unknown one (-1) uses the
// row. Without a current group the result is -1, which is below a power of 0.
int PermChunkGroups::getCurrentGroupNeededModifyPower() const {
    QStandardItem* item = findCurrentGroupItem();
    if (item == nullptr) return -1;
    if (static_cast<quint64>(serverBuild()) < kGroupPowersListedBuild) {
        if (!m_permissionsManager) return 0;
        return m_permissionsManager->getCachedGroupPermissionValue(m_serverGroups, m_currentGroupID,
                                                                   QStringLiteral("i_group_needed_modify_power"));
    }
    return item->data(RoleModifyPower).toInt();
}

void PermChunkGroups::updateActions() {
    // Builds compare unsigned: an unknown build (-1) counts as the newest.
    const quint64 build = static_cast<quint64>(serverBuild());
    // Equal power is enough: 75 against a needed 75 passes, 75 against 80 does not.
    bool canModify = neededPermission("i_group_modify_power") >= getCurrentGroupNeededModifyPower();
    if (build < kGroupPowersListedBuild)
        canModify = canModify && neededPermission(m_serverGroups ? "b_virtualserver_servergroup_permission_list"
                                                                 : "b_virtualserver_channelgroup_permission_list") != 0;
    bool canCreate = true;
    if (build >= kCreatePermissionBuild)
        canCreate = neededPermission(m_serverGroups ? "b_virtualserver_servergroup_create"
                                                    : "b_virtualserver_channelgroup_create") != 0;
    // Deleting needs the modify right on old servers too; from kDeletePermissionBuild on, a
    // permission of its own is required in addition.
    bool canDelete = canModify;
    if (build >= kDeletePermissionBuild)
        canDelete = canModify && neededPermission(m_serverGroups ? "b_virtualserver_servergroup_delete"
                                                                 : "b_virtualserver_channelgroup_delete") != 0;
    m_addButton->setEnabled(canCreate);
    m_copyButton->setEnabled(canCreate);
    m_renameButton->setEnabled(canModify);
    // For the default group this button is disabled, while in the menu prepareContextMenu() hides
    // the entry instead.
    m_removeButton->setEnabled(canDelete && m_currentGroupID != defaultGroupID());
    m_listView->setEditTriggers(canModify ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
    // The menu is created in init(), so before that the buttons are all there is to update.
    if (m_contextMenu == nullptr) return;
    for (QAction* a : m_contextMenu->actions()) {
        switch (a->data().toInt()) {
        case ActionAdd:
        case ActionCopy: a->setEnabled(canCreate); break;
        case ActionRemove: a->setEnabled(canDelete); break;
        case ActionRename: a->setEnabled(canModify); break;
        case ActionPrivilegeKey: a->setEnabled(neededPermission("b_virtualserver_token_add") != 0); break;
        case ActionClients: a->setEnabled(neededPermission("b_virtualserver_channelgroup_client_list") != 0); break;
        default: break;
        }
    }
}

// Over empty space Add alone remains visible, since the other entries need a group. Whether Remove
// is hidden for the default group depends on m_currentGroupID, not on the row under the pointer.
// Visibility is set here, but whether an entry is enabled comes from updateActions().
void PermChunkGroups::prepareContextMenu(const QPoint& pos) {
    const QModelIndex index = m_listView->indexAt(pos);
    const QList<QAction*> actions = m_contextMenu->actions();
    for (int i = 1; i < actions.size(); ++i) actions[i]->setVisible(index.isValid());
    if (index.isValid() && actions.size() > 3 && m_currentGroupID == defaultGroupID())
        actions[3]->setVisible(false);
}

void PermChunkGroups::onContextMenuRequested(const QPoint& pos) {
    if (m_contextMenu == nullptr) return;
    prepareContextMenu(pos);
    // Item views report the position in viewport coordinates, so mapping it from the view itself
    // would shift the menu by the frame.
    m_contextMenu->popup(m_listView->viewport()->mapToGlobal(pos));
}

void PermChunkGroups::onGroupChanged(const QModelIndex& current, const QModelIndex& /*previous*/) {
    if (m_updating || !current.isValid()) return;
    // Taking 0 as the old ID makes the comparison below succeed for an unchanged group as well.
    // The new ID is stored before the signal goes out, so a receiver that asks for the current
    // group gets the new one.
    const uint64 old = m_forceGroupChanged ? 0 : m_currentGroupID;
    m_currentGroupID = current.data(RoleID).toULongLong();
    if (m_currentGroupID != 0 && m_currentGroupID != old) emit groupChanged(m_currentGroupID);
    m_forceGroupChanged = false;
    updateActions();
}

void PermChunkGroups::on_addGroupButton_clicked() {
    if (connectStatus() == STATUS_DISCONNECTED) return;
    GroupAddDialog::showGroupAddDialog(m_serverGroups, this);
}

// This asks for the group but adds no row. The name is kept so that finishGroupList() can select
// the new group when the list is next filled; an empty name ends the matter without a signal.
void PermChunkGroups::onGroupAddDialogAccepted(const QString& name, int type, int templateIndex) {
    if (name.isEmpty()) return;
    m_lastAddedName = name;
    emit groupAdded(stripBBCode(name), type, templateIndex);
}

void PermChunkGroups::on_renameGroupButton_clicked() {
    const QModelIndex index = m_listView->currentIndex();
    if (!index.isValid()) {
        PermissionsPrompts::current().beep();
        return;
    }
    // Called with an index alone, edit() opens the editor whatever edit triggers are set, so the
    // button does not depend on the key setting made in updateActions().
    m_listView->edit(index);
}

// Runs after the editor has written its text, and for other item changes too, which is why the
// code's own changes are made under m_updating. For group 8 named "Guest", entering "Guest" again
// restores "Guest (8)" and sends nothing. Entering "Visitor" sends groupRenamed(8, "Visitor"), and
// RoleName keeps "Guest" until the list is filled again.
void PermChunkGroups::onItemChanged(QStandardItem* item) {
    if (m_updating || item == nullptr) return;
    m_updating = true;
    QString text = item->text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.left(kMaxGroupName);
    item->setText(text);
    const uint64 id = item->data(RoleID).toULongLong();
    if (text == item->data(RoleName).toString()) {
        item->setText(displayText(text, id));
        m_updating = false;
        return;
    }
    // The flag is lowered before the signal, since a directly connected receiver may change the
    // selection, and onGroupChanged() would otherwise ignore that.
    m_updating = false;
    emit groupRenamed(id, text);
}

void PermChunkGroups::on_copyGroupButton_clicked() {
    QStandardItem* current = findCurrentGroupItem();
    if (current == nullptr) {
        PermissionsPrompts::current().beep();
        return;
    }
    PermGroupCopyDialog::GroupMap groups;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        groups.insert(item->data(RoleID).toULongLong(),
                      {item->data(RoleName).toString(), item->data(RoleType).toInt()});
    }
    PermGroupCopyDialog::showDialog(m_serverGroups, current->data(RoleID).toULongLong(), groups, this);
}

// The name is remembered as for an added group, so the next fill selects the copy by the same
// search.
void PermChunkGroups::onPermGroupCopyDialogAccepted(PermGroupCopyDialogResult* result) {
    if (result == nullptr || result->name.isEmpty()) return;
    m_lastAddedName = result->name;
    emit groupCopied(stripBBCode(result->name), result->targetGroupID, result->type, result->sourceGroupID);
}

void PermChunkGroups::on_removeGroupButton_clicked() {
    if (m_currentGroupID == 0 || connectStatus() == STATUS_DISCONNECTED) {
        PermissionsPrompts::current().beep();
        return;
    }
    QStandardItem* item = findCurrentGroupItem();
    if (item == nullptr) return;
    // The row stays in place until the list is filled again. The last argument is true for a
    // template group, which is type 0.
    emit groupRemoved(m_currentGroupID, item->data(RoleName).toString(), item->data(RoleType).toInt() == 0);
}

void PermChunkGroups::onAddPrivilegeKey() {
    if (findCurrentGroupItem() == nullptr) {
        PermissionsPrompts::current().beep();
        return;
    }
    PermSeams::current().showPrivilegeKeyForGroup(m_serverView, this, m_serverGroups, m_currentGroupID);
}

void PermChunkGroups::onDisplayClientsInChannelGroup() {
    // Without a current group the dialog asks for the clients of group 0,
    // of which the server lists none.
    if (!m_serverView) return;
    ChannelSelectionDialog::showDialog(m_serverView, m_currentGroupID, getSelectedGroupName(), this);
}

// The former default group is not passed in, so the loop visits every row and sets both states.
// Changing a font or a role reports the item as changed, hence the flag around the loop.
void PermChunkGroups::onDefaultGroupChanged(uint64 defaultGroupID) {
    m_updating = true;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        const bool isDefault = item->data(RoleID).toULongLong() == defaultGroupID;
        item->setFont(withWeight(item->font(), isDefault));
        item->setData(isDefault, RoleDefault);
    }
    m_updating = false;
}

void PermChunkGroups::onIconAvailable(const QString& serverUID, quint32 iconID, uint64 /*itemID*/, int tag,
                                      const QString& path) {
    // Pictures for other servers or with another tag are passed over. Several groups can share an
    // icon ID, so the loop below does not stop at the first match.
    if (!m_serverView || serverUID != m_serverView->getServerUniqueIdentifier() || tag != iconTag()) return;
    m_updating = true;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        if (item->data(RoleIconID).toUInt() == iconID) item->setIcon(QIcon(path));
    }
    m_updating = false;
}

// ---------------------------------------------------------------- channels

PermChunkChannels::PermChunkChannels(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PermChunkChannels"));
    resize(168, 210);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("channelsTreeWidget"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({QStringLiteral("1")});
    m_tree->setMinimumWidth(150);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->hide();
    // Without stretching, and with the column sized to its contents, deeply nested or long names
    // can be reached by scrolling sideways instead of being cut off.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &PermChunkChannels::onChannelChanged);
}

void PermChunkChannels::clear() {
    m_tree->clear();
}

// A null server item leaves the shown tree alone. Clearing keeps m_currentChannelID, from which
// fillChannels() restores the selection.
void PermChunkChannels::setChannels(TreeItem* serverItem) {
    if (serverItem == nullptr) return;
    clear();
    fillChannels(serverItem, nullptr);
}

// Copies the channels depth first in the order of the children and skips nodes of other types. The
// outermost call must get the server node, as the selection and the expanding below depend on it.
void PermChunkChannels::fillChannels(TreeItem* node, QTreeWidgetItem* parent) {
    if (node == nullptr) return;
    const QList<TreeItem*> children = node->children();
    for (TreeItem* child : children) {
        if (child == nullptr || child->getType() != Channel) continue;
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, markTextDirection(child->getName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint64>(child->getID()));
        if (child->getChildCount() > 0) fillChannels(child, item);
    }
    // Calls for nested channels end here, so selecting waits until the whole tree is built and
    // happens once.
    if (node->getType() != Server) return;
    if (m_currentChannelID != 0) {
        const uint64 wanted = m_currentChannelID;
        // The ID is zeroed first, so that it tells afterwards whether the channel was found. If
        // channel 7 was current and is gone, it stays 0 and the first top-level channel is taken
        // below.
        m_currentChannelID = 0;
        for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
            if ((*it)->data(0, Qt::UserRole).toULongLong() == wanted) {
                m_tree->setCurrentItem(*it);
                m_currentChannelID = wanted;
                break;
            }
        }
    }
    if (m_currentChannelID == 0 && m_tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = m_tree->topLevelItem(0);
        m_tree->setCurrentItem(first);
        m_currentChannelID = first->data(0, Qt::UserRole).toULongLong();
    }
    m_tree->expandAll();
}

// Bold marks the current channel, so the previous one has to be set back. A null current item is
// ignored and leaves the remembered ID as it is.
void PermChunkChannels::onChannelChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (current == nullptr) return;
    current->setFont(0, withWeight(current->font(0), true));
    if (previous != nullptr) previous->setFont(0, withWeight(previous->font(0), false));
    m_currentChannelID = current->data(0, Qt::UserRole).toULongLong();
    emit channelChanged(m_currentChannelID);
}

// The ID is stored even when the tree has no such channel yet, so the next fill can select it.
void PermChunkChannels::setCurrentChannel(uint64 channelID) {
    const uint64 old = m_currentChannelID;
    m_currentChannelID = channelID;
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
        if ((*it)->data(0, Qt::UserRole).toULongLong() != channelID) continue;
        m_tree->setCurrentItem(*it);
        // For the channel already current the tree reports no change, so the handler is called
        // directly; there is no previous item whose bold type would have to go.
        if (channelID == old) onChannelChanged(*it, nullptr);
        break;
    }
}

// ---------------------------------------------------------------- client

PermChunkClient::PermChunkClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PermChunkClient"));
    resize(200, 207);
    setMinimumWidth(200);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(tr("Drag & Drop client here or enter client unique ID:"));
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    layout->addWidget(label);
    m_clientLineEdit = new QLineEdit;
    m_clientLineEdit->setObjectName(QStringLiteral("clientLineEdit"));
    // AlignAbsolute keeps the identifier on the left in right-to-left layouts as well, where
    // AlignLeft alone would be mirrored.
    m_clientLineEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->addWidget(m_clientLineEdit);
    layout->addSpacing(10);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addSpacing(10);
    auto* nicknameLabel = new QLabel(tr("Nickname:"));
    nicknameLabel->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(nicknameLabel);
    // "Invalid" stands here until a first lookup; one that finds nobody writes "Unknown" instead.
    m_clientNameLineEdit = new QLineEdit(tr("Invalid"));
    m_clientNameLineEdit->setObjectName(QStringLiteral("clientNameLineEdit"));
    m_clientNameLineEdit->setReadOnly(true);
    layout->addWidget(m_clientNameLineEdit);
    auto* uniqueIdLabel = new QLabel(tr("Unique ID:"));
    uniqueIdLabel->setObjectName(QStringLiteral("label_4"));
    layout->addWidget(uniqueIdLabel);
    m_clientUniqueIdLineEdit = new QLineEdit(tr("Invalid"));
    m_clientUniqueIdLineEdit->setObjectName(QStringLiteral("clientUniqueIdLineEdit"));
    m_clientUniqueIdLineEdit->setReadOnly(true);
    layout->addWidget(m_clientUniqueIdLineEdit);
    layout->addStretch();
    // The lookup waits for Enter rather than following each key, since it may send a request to
    // the server.
    connect(m_clientLineEdit, &QLineEdit::returnPressed, this, &PermChunkClient::onClientChanged);
    setAcceptDrops(true);
}

// The view's signals deliver the names the server sends back, and both slots check them against
// the input field. Calling this twice with the same view would connect them twice and announce
// each matching answer twice.
void PermChunkClient::setServerView(ServerView* view) {
    m_serverView = view;
    if (view == nullptr) return;
    connect(view, &ServerView::clientNamefromDBID, this, &PermChunkClient::onClientNamefromDBID);
    connect(view, &ServerView::clientNamefromUID, this, &PermChunkClient::onClientNamefromUID);
}

// The text decides who is looked up. The given ID holds just until a result replaces it, for
// instance while the server's answer is awaited.
void PermChunkClient::setClient(uint64 databaseID, const QString& text) {
    m_clientLineEdit->setText(text);
    m_clientDatabaseID = databaseID;
    onClientChanged();
}

// Returns 0 when nobody matches, when the list cannot be read and for database ID 0. The list ends
// with a client ID of 0, and clients whose property cannot be read are passed over.
anyID PermChunkClient::findClientByDatabaseID(uint64 scHandlerID, uint64 databaseID) {
    anyID* clients = nullptr;
    if (databaseID == 0 || vmxclient_getClientList(scHandlerID, &clients) != 0 || clients == nullptr) return 0;
    anyID found = 0;
    for (anyID* c = clients; *c != 0; ++c) {
        uint64 id = 0;
        if (vmxclient_getClientVariableAsUInt64(scHandlerID, *c, kClientDatabaseID, &id) == 0 && id == databaseID) {
            // Leaving the loop by break instead of returning lets the list be released below in
            // both cases.
            found = *c;
            break;
        }
    }
    vmxclient_freeMemory(clients);
    return found;
}

// Takes the input as a database ID if it reads as a number and as a unique ID otherwise. A client
// found locally is shown at once. If not, a request goes out and the old result stays visible
// until onClientNamefromDBID(), onClientNamefromUID() or onClientLookupError() runs.
void PermChunkClient::onClientChanged() {
    if (!m_serverView) return;
    const uint64 handler = m_serverView->getServerConnectionHandlerID();
    const QString text = m_clientLineEdit->text();
    // An emptied field names nobody: "Unknown" and nobody chosen (0), as
    // the server's refusal of an empty identifier would give, without
    // asking it (its refusal would print an error the user did not cause
    // into the server tab).
    if (text.isEmpty()) {
        const QString unknown = tr("Unknown");
        show(0, unknown, unknown);
        return;
    }
    bool isNumber = false;
    // "42" is looked up as database ID 42. Digits too many for 64 bits fail to convert and are
    // treated as a unique ID.
    const uint64 entered = text.toULongLong(&isNumber, 10);
    anyID clientID = 0;
    uint64 databaseID = 0;
    // The text is captured by value, so an error arriving later can be compared with what the
    // field holds by then.
    auto callback = [this, text](const ECBData& data) { onClientLookupError(data, text); };
    if (isNumber) {
        databaseID = entered;
        clientID = findClientByDatabaseID(handler, entered);
        if (clientID == 0) {
            const QString code = m_serverView->errorCallbackList()->add(callback, false, this);
            if (vmxclient_requestClientNamefromDBID(handler, entered, code.toUtf8().constData()) != 0)
                permlog::error(QStringLiteral("Error requesting client name from DBID"));
            return;
        }
    } else {
        // The tree's client of that identity (an empty one names nobody).
        clientID = m_serverView ? m_serverView->findClientByUID(text, &databaseID) : 0;
        if (clientID == 0) {
            const QString code = m_serverView->errorCallbackList()->add(callback, false, this);
            if (vmxclient_requestClientNamefromUID(handler, text.toUtf8().constData(), code.toUtf8().constData()) != 0)
                permlog::error(QStringLiteral("Error requesting client name from UID"));
            return;
        }
    }
    // A property that cannot be read becomes "Unknown", but the database ID is still announced
    // because the client itself was found.
    QString nickname, uid;
    if (!clientString(handler, clientID, kClientNickname, &nickname)) nickname = tr("Unknown");
    if (!clientString(handler, clientID, kClientUniqueIdentifier, &uid)) uid = tr("Unknown");
    show(databaseID, nickname, uid);
}

// The fields and the stored ID are updated before the signal, so a receiver that reads them back
// sees the new client.
void PermChunkClient::show(uint64 databaseID, const QString& nickname, const QString& uid) {
    m_clientNameLineEdit->setText(nickname);
    m_clientUniqueIdLineEdit->setText(uid);
    m_clientDatabaseID = databaseID;
    emit clientChanged(databaseID);
}

// The comparison is numeric, so the input "007" accepts the answer for database ID 7. Answers for
// other IDs are dropped, as the user may have typed something else in the meantime.
void PermChunkClient::onClientNamefromDBID(const QString& uid, uint64 clientDatabaseID, const QString& nickname) {
    bool isNumber = false;
    const uint64 entered = m_clientLineEdit->text().toULongLong(&isNumber, 10);
    if (!isNumber || entered != clientDatabaseID) return;
    show(clientDatabaseID, nickname, uid);
}

// Unique IDs are compared as exact text, including case, so an answer to an earlier input changes
// nothing.
void PermChunkClient::onClientNamefromUID(const QString& uid, uint64 clientDatabaseID, const QString& nickname) {
    if (m_clientLineEdit->text() != uid) return;
    show(clientDatabaseID, nickname, uid);
}

void PermChunkClient::onClientLookupError(const ECBData& data, const QString& asked) {
    // This comes before the comparison with the input, so the message is cleared for an outdated
    // lookup too.
    if (data.error == kErrorInvalidClientID) data.errorMessage.clear();
    // The answer to an input the user has since replaced: the client now
    // chosen stays (a success for it was never awaited, a failure of the
    // old one says nothing about it).
    if (m_clientLineEdit->text() != asked) return;
    m_clientNameLineEdit->setText(tr("Unknown"));
    m_clientUniqueIdLineEdit->setText(tr("Unknown"));
    m_clientDatabaseID = 0;
    // 0 tells receivers that no client is chosen, so they do not go on with the previous one.
    emit clientChanged(0);
}

// Drags without client data are not accepted. For the others the window comes to the front, so
// that a partly covered field can be reached during the drag.
void PermChunkClient::dragEnterEvent(QDragEnterEvent* event) {
    if (!isClientMimeData(event->mimeData())) return;
    window()->raise();
    event->acceptProposedAction();
    // acceptProposedAction() has just set the proposed action, so the copy must be set after it or
    // it would be overwritten.
    event->setDropAction(Qt::CopyAction);
}

void PermChunkClient::dragMoveEvent(QDragMoveEvent* event) {
    // Qt sends move events after an accepted enter event, so the data was already checked there.
    event->acceptProposedAction();
}

void PermChunkClient::dropEvent(QDropEvent* event) {
    // With the event ignored, the source is not told of a completed move, although the data is
    // still used below.
    event->ignore();
    const QList<ClientMimeItem> clients = decodeClientMimeData(event->mimeData());
    if (clients.isEmpty()) return;
    // Of several dragged clients the first counts. Its unique ID goes through the same lookup as
    // typed text.
    m_clientLineEdit->setText(clients.first().uniqueIdentifier);
    onClientChanged();
}
