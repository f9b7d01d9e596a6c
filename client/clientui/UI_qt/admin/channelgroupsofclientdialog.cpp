/*
 * Fills a tree with one row per channel, every row starting at the default channel group, and lets
 * the server's answers overwrite the rows where the client has another. An edit runs from the
 * delegate's combo box through changeChannelGroup to a server request. The chosen ID waits in the
 * cell's RequestedRole until the answer moves it to GroupRole or puts the old name back. The map
 * from channel ID to group cell ties answers to rows, so it must be cleared and refilled together
 * with the model.
 */
#include "channelgroupsofclientdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "widgets/windowcloseshortcut.h"

// Keyed by server connection handler ID. The constructor enters the window and the destructor
// takes it out; the hash owns nothing.
QHash<uint64, ChannelGroupsOfClientDialog*> ChannelGroupsOfClientDialog::m_dialogs;

namespace {

// Groups of any other type are kept out of the editor's choices, see reload().
constexpr int kRegularGroup = 1;
const char kSplitterKey[] = "ChannelGroupsOfClientDialogSplitter";

}  // namespace

// ---------------------------------------------------------------- delegate

QWidget* ChannelGroupsOfClientDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    // Column 1 holds the channel group and is the one edited with a combo box; the rest falls to
    // the base class.
    if (index.column() != 1) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setAutoFillBackground(true);
    // Remembered for onCurrentIndexChanged(), which gets a combo box index and no model index.
    m_channelID = index.data(ChannelGroupsOfClientDialog::ChannelIDRole).toULongLong();
    m_groupID = index.data(ChannelGroupsOfClientDialog::GroupRole).toULongLong();
    // The hash has no dependable order, so the groups go into a list that sortGroups() can
    // arrange.
    QList<SvGroup> groups;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        SvGroup g;
        g.id = it.key();
        g.name = it->name;
        g.sortID = it->sortID;
        groups.append(g);
    }
    sortGroups(groups);
    for (const SvGroup& g : groups) box->addItem(g.name, QVariant::fromValue<quint64>(g.id));
    // Connected only after filling: the first addItem() on an empty box already makes entry 0
    // current, and that would pass for a choice by the user and send a request.
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ChannelGroupsOfClientDelegate::onCurrentIndexChanged);
    // The list is opened by setEditorData(), once the cell's present group is the current entry.
    m_popupPending = true;
    return box;
}

void ChannelGroupsOfClientDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || box == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data().toString();
    // Without the blocker, showing the present group would run onCurrentIndexChanged() as if it
    // had been picked.
    const QSignalBlocker blocker(box);
    int found = box->findText(text, Qt::MatchFixedString);
    // A name that is not among the offered groups is added without an ID: the box can show it, but
    // picking it sends nothing.
    if (found < 0) {
        box->addItem(text);
        found = box->count() - 1;
    }
    box->setCurrentIndex(found);
    // The view calls this method again when the cell's data changes under an open editor; the flag
    // keeps the list from popping up each time.
    if (m_popupPending) {
        m_popupPending = false;
        box->showPopup();
    }
}

void ChannelGroupsOfClientDelegate::onCurrentIndexChanged(int index)
{
    auto* box = qobject_cast<QComboBox*>(sender());
    if (box == nullptr || index < 0) return;
    const QVariant data = box->itemData(index);
    // A text the server's group list does not know carries no group: it
    // is nothing the server could be asked to set.
    if (!data.isValid()) return;
    const uint64 groupID = data.toULongLong();
    if (groupID == m_groupID) return;
    // Set before commitData(), because setModelData() reads m_groupID. Example: in a cell with
    // group 8, picking 9 emits the change with 9 and then writes 9 to RequestedRole, while
    // GroupRole stays 8 until the server agrees.
    m_groupID = groupID;
    emit changeChannelGroup(m_channelID, groupID);
    emit commitData(box);
    emit closeEditor(box);
}

void ChannelGroupsOfClientDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                 const QModelIndex& index) const
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || box == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, box->currentText(), Qt::EditRole);
    // So far this is only a request. GroupRole is left alone, since a refusal needs it to restore
    // the name.
    model->setData(index, QVariant::fromValue<quint64>(m_groupID), ChannelGroupsOfClientDialog::RequestedRole);
}

// ---------------------------------------------------------------- window

ChannelGroupsOfClientDialog::ChannelGroupsOfClientDialog(ServerView* view, uint64 clientDBID)
    : ImprovedWidget(nullptr),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID()),
      m_clientDBID(clientDBID)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChannelGroupsOfClientDialog"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_channel_groups.png")));
    setWindowTitle(tr("Channel Groups of Client"));

    m_splitter = new QSplitter(this);
    // The callback is handed to code outside this class, so it holds a guarded pointer and does
    // nothing once the window is gone.
    QPointer<ChannelGroupsOfClientDialog> self(this);
    SvClientPicker picker = ServerViewSeams::current().permissions->makeClientPicker(
        view, m_splitter, [self](uint64 clientDatabaseID) {
            if (self) self->onClientChanged(clientDatabaseID);
        });
    m_clientChunk = picker.widget;
    m_setClient = picker.setClient;

    m_treeView = new QTreeView(this);
    m_model = new QStandardItemModel(this);
    m_treeView->setModel(m_model);
    m_delegate = new ChannelGroupsOfClientDelegate(this);
    connect(m_delegate, &ChannelGroupsOfClientDelegate::changeChannelGroup, this,
            &ChannelGroupsOfClientDialog::onChangeChannelGroup);
    m_treeView->setItemDelegate(m_delegate);
    m_treeView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_treeView->header()->setStretchLastSection(true);
    m_treeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The picker may come without a widget; the tree is then alone in the splitter.
    if (m_clientChunk != nullptr) m_splitter->addWidget(m_clientChunk);
    m_splitter->addWidget(m_treeView);

    auto* reloadButton = new QPushButton(tr("Reload"), this);
    m_removeAllButton = new QPushButton(tr("Remove all Channel Groups"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* row = new QHBoxLayout;
    row->addWidget(reloadButton);
    row->addStretch();
    row->addWidget(m_removeAllButton);
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter);
    layout->addLayout(row);
    connect(reloadButton, &QPushButton::clicked, this, &ChannelGroupsOfClientDialog::onReload);
    connect(m_removeAllButton, &QPushButton::clicked, this, &ChannelGroupsOfClientDialog::onRemoveAllGroups);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    connect(view, &ServerView::channelGroupClientList, this, &ChannelGroupsOfClientDialog::onChannelGroupClientList);
    // Closing also destroys the window, through WA_DeleteOnClose.
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);

    restoreGeometry();
    const QByteArray state = QByteArray::fromHex(
        SettingsDatabase::instance()->getValue(QStringLiteral("Global"), QLatin1String(kSplitterKey)).toString().toLatin1());
    // With no stored state, or one the splitter rejects, the tree gets three times the picker's
    // width.
    if (state.isEmpty() || !m_splitter->restoreState(state)) m_splitter->setSizes({100, 300});
    // Looked up by widget, since the tree's index is 1 with a picker and 0 without one.
    m_splitter->setStretchFactor(m_splitter->indexOf(m_treeView), 1);
    new WindowCloseShortcut(this);
    // No rows exist yet: they are built when the picker reports a client or Reload is pressed.
    m_dialogs.insert(m_scHandlerID, this);
}

ChannelGroupsOfClientDialog::~ChannelGroupsOfClientDialog()
{
    SettingsDatabase::instance()->setValue(QStringLiteral("Global"), QLatin1String(kSplitterKey),
                                           QString::fromLatin1(m_splitter->saveState().toHex()));
    // Removes only its own entry, so another window registered for the same connection would stay
    // reachable.
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
}

void ChannelGroupsOfClientDialog::showChannelGroupsOfClient(ServerView* view, uint64 clientDBID,
                                                            const QString& clientText)
{
    if (view == nullptr) return;
    // An open window of this connection is reused and merely switched to the new client.
    ChannelGroupsOfClientDialog* dialog = m_dialogs.value(view->getServerConnectionHandlerID());
    if (dialog == nullptr) dialog = new ChannelGroupsOfClientDialog(view, clientDBID);
    dialog->show();
    dialog->raise();
    dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
    dialog->activateWindow();
    // Needed for new and reused windows alike; the tree follows when the picker calls back into
    // onClientChanged().
    if (dialog->m_setClient) dialog->m_setClient(clientDBID, clientText);
}

void ChannelGroupsOfClientDialog::onClientChanged(uint64 clientDatabaseID)
{
    m_clientDBID = clientDatabaseID;
    reload();
}

void ChannelGroupsOfClientDialog::onReload()
{
    reload();
}

// Walks the channel tree depth first. Sub-channels hang below their parent's name cell, while
// every group cell is entered in m_channelItems, so an answer for a nested channel finds its cell
// without a search through the tree.
void ChannelGroupsOfClientDialog::addChannelRows(const TreeItem* parentItem, QStandardItem* parentRow,
                                                 const QString& defaultName, uint64 defaultID)
{
    for (const TreeItem* child : parentItem->children()) {
        if (child == nullptr || child->getType() != Channel) continue;
        auto* name = new QStandardItem(markTextDirection(child->getName()));
        name->setEditable(false);
        auto* group = new QStandardItem(defaultName);
        group->setData(QVariant::fromValue<quint64>(child->getID()), ChannelIDRole);
        group->setData(QVariant::fromValue<quint64>(defaultID), GroupRole);
        group->setEditable(true);
        parentRow->appendRow({name, group});
        m_channelItems.insert(child->getID(), group);
        if (child->getChildCount() > 0) addChannelRows(child, name, defaultName, defaultID);
    }
}

void ChannelGroupsOfClientDialog::reload()
{
    // The map goes first, because clearing the model deletes the items it points to.
    m_channelItems.clear();
    m_model->clear();
    m_model->setHorizontalHeaderLabels({tr("Channel"), tr("Channel Group")});
    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (manager == nullptr) return;
    const uint64 defaultID = manager->defaultChannelGroup();
    const QString defaultName = manager->getChannelGroupName(defaultID);
    if (const TreeItem* server = m_serverView->getServerItem())
        addChannelRows(server, m_model->invisibleRootItem(), defaultName, defaultID);
    m_treeView->expandAll();
    m_treeView->resizeColumnToContents(0);
    // Without a client the channels are still listed, but nothing can be edited and no request
    // goes out.
    m_treeView->setEnabled(m_clientDBID != 0);
    m_removeAllButton->setEnabled(m_clientDBID != 0);
    if (m_clientDBID == 0) return;

    QHash<uint64, ChannelGroupEntry> groups;
    for (const SvGroup& g : manager->getChannelGroups())
        if (g.type == kRegularGroup) groups.insert(g.id, ChannelGroupEntry{manager->getChannelGroupName(g.id), g.sortID});
    m_delegate->setGroups(groups);

    // An empty result is no failure here: the client has no group of its own anywhere, and the
    // default already in the rows is right. The message is therefore emptied.
    const QString code = m_serverView->errorCallbackList()->add(
        [](const ECBData& data) {
            if (data.error == ERROR_database_empty_result_set) data.errorMessage.clear();
        },
        false, this);
    // Only the client is named, channel and group are 0; the answers arrive in
    // onChannelGroupClientList().
    if (vmxclient_requestChannelGroupClientList(m_scHandlerID, 0, m_clientDBID, 0, code.toUtf8().constData()) !=
        ERROR_ok)
        adminlog::error(QStringLiteral("Error requesting channelgroup list for client"));
}

void ChannelGroupsOfClientDialog::onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID,
                                                           uint64 channelGroupID)
{
    // The signal belongs to the connection and not to this window's request, so records of another
    // client, such as the one shown before, are dropped.
    if (clientDatabaseID != m_clientDBID) return;
    QStandardItem* cell = m_channelItems.value(channelID);
    // A channel created after the last reload has no row.
    if (cell == nullptr) return;
    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (manager == nullptr) return;
    // One change for both roles: every change makes the tree look the row up.
    m_model->setItemData(cell->index(), {{Qt::DisplayRole, manager->getChannelGroupName(channelGroupID)},
                                         {GroupRole, QVariant::fromValue<quint64>(channelGroupID)}});
}

void ChannelGroupsOfClientDialog::onChangeChannelGroup(uint64 channelID, uint64 channelGroupID)
{
    if (m_clientDBID == 0 || !m_serverView) return;
    // The callback keeps the channel ID to find the row again, as other cells may be edited before
    // the answer comes.
    const QString code = m_serverView->errorCallbackList()->add(
        [this, channelID](const ECBData& data) { onChangeChannelGroupAnswer(data, channelID); }, true, this);
    // The request takes parallel arrays; the address of a single variable serves as an array of
    // length 1.
    const uint64 group = channelGroupID, channel = channelID, client = m_clientDBID;
    const unsigned int error =
        vmxclient_requestSetClientChannelGroup(m_scHandlerID, &group, &channel, &client, 1, code.toUtf8().constData());
    if (error != ERROR_ok) adminlog::error(QStringLiteral("Failed to change channel groups of client: %1").arg(error));
}

void ChannelGroupsOfClientDialog::onChangeChannelGroupAnswer(const ECBData& data, uint64 channelID)
{
    QStandardItem* cell = m_channelItems.value(channelID);
    // The rows have been rebuilt without this channel since the request was sent.
    if (cell == nullptr) {
        reload();
        return;
    }
    if (data.error == ERROR_ok) {
        const QVariant requested = cell->data(RequestedRole);
        // A reload between request and answer made new cells without a pending choice, so the
        // server is asked for the present state.
        if (!requested.isValid()) {
            reload();
            return;
        }
        // Confirmed: the pending ID becomes the group a later refusal would fall back to.
        cell->setData(requested, GroupRole);
    } else {
        // Refused: setModelData() already put the new name in the cell, so the old one is looked
        // up from the unchanged GroupRole.
        cell->setText(m_delegate->group(cell->data(GroupRole).toULongLong()).name);
    }
    // Emptied in both cases, or a later answer could take up a choice that is already settled.
    cell->setData(QVariant(), RequestedRole);
}

void ChannelGroupsOfClientDialog::onRemoveAllGroups()
{
    if (m_clientDBID == 0 || m_model->rowCount() == 0 || !m_serverView) return;
    const SvPermissionsManager* manager = m_serverView->permissionsManager();
    if (manager == nullptr) return;
    const uint64 defaultID = manager->defaultChannelGroup();
    // Three parallel arrays, one position per assignment. Example: with default 8 and channels 3,
    // 5 and 7 in groups 8, 9 and 10, channel 3 is skipped, groups becomes {8, 8}, channels holds 5
    // and 7, and clients holds the client's ID twice. The hash decides the order, which does not
    // matter while the three stay in step.
    std::vector<uint64> groups, channels, clients;
    for (auto it = m_channelItems.cbegin(); it != m_channelItems.cend(); ++it) {
        if (it.value()->data(GroupRole).toULongLong() == defaultID) continue;
        groups.push_back(defaultID);
        channels.push_back(it.key());
        clients.push_back(m_clientDBID);
    }
    if (channels.empty()) return;
    const QString code = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) {
            // The cells are not touched here: success reads everything back from the server, and a
            // failure leaves the rows as they were.
            if (data.error == ERROR_ok) reload();
        },
        true, this);
    const unsigned int error =
        vmxclient_requestSetClientChannelGroup(m_scHandlerID, groups.data(), channels.data(), clients.data(),
                                               int(channels.size()), code.toUtf8().constData());
    if (error != ERROR_ok)
        adminlog::error(QStringLiteral("Failed to remove all channel groups of client: %1").arg(error));
}
