// The small slots behind the context actions: tree expansion, finding a
// client, contacts, and the windows of other parts of the program, each
// opened through its interface for this connection.

#include "serverview.h"

#include "foundation/textformat.h"
#include "seams/serverviewseams.h"
#include "seams/svsound3dwidget.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

namespace {

// The tree's signals and the view's slots they reach, by signature. The
// double click, the switch shortcut, client drops and the rename editor
// are wired with the tree itself.
struct TreeWire {
    // Both texts are signatures resolved at run time, so the compiler does not notice a renamed
    // slot or a changed parameter type: the entry here has to be changed along with it.
    const char* signal;
    const char* slot;
};
// The parameter list also selects between overloads. A middle click on a client reaches
// onClientConnectionInfoRequest with the clicked item, while the form without parameters works on
// the selection.
constexpr TreeWire kTreeWires[] = {
    {"customContextMenuRequested(QPoint)", "onTreeContextMenuRequest(QPoint)"},
    {"moveChannel(uint64,uint64,uint64)", "onMoveChannelRequest(uint64,uint64,uint64)"},
    {"channelSelect(uint64)", "onChannelInfoUpdateRequest(uint64)"},
    {"clientSelect(anyID)", "onClientInfoUpdateRequest(anyID)"},
    {"serverSelect()", "onRequestServerUpdate()"},
    {"setChannelOrder(uint64,uint64)", "onSetChannelOrder(uint64,uint64)"},
    {"serverMiddleClicked()", "onServerConnectionInfoRequest()"},
    {"clientDoubleClicked(TreeItem*)", "onClientDoubleClicked(TreeItem*)"},
    {"clientMiddleClicked(TreeItem*)", "onClientConnectionInfoRequest(TreeItem*)"},
    {"channelMiddleClicked(TreeItem*)", "onFileBrowserRequest(TreeItem*)"},
    {"channelShiftMiddleClicked(TreeItem*)", "onEditChannelRequest(TreeItem*)"},
    {"channelDelete(TreeItem*,bool)", "onDeleteChannelRequest(TreeItem*,bool)"},
    {"clientKickFromChannel(TreeItem*,bool)", "onKickClientFromChannelRequest(TreeItem*,bool)"},
    {"clientKickFromServer(TreeItem*,bool)", "onKickClientFromServerRequest(TreeItem*,bool)"},
};

// Succeeds only with a nonzero database id and a nonempty unique identifier, even when both
// library calls went well. The outputs may be partly written on failure, so callers must ignore
// them then, as those below do by returning.
bool readDatabaseIdAndUid(uint64 h, anyID clientID, uint64* databaseID, QString* uid)
{
    if (vmxclient_getClientVariableAsUInt64(h, clientID, client_database_id, databaseID) != 0) return false;
    char* value = nullptr;
    if (vmxclient_getClientVariableAsString(h, clientID, client_unique_identifier, &value) != 0) return false;
    *uid = QString::fromUtf8(value != nullptr ? value : "");
    if (value != nullptr) vmxclient_freeMemory(value);
    return *databaseID != 0 && !uid->isEmpty();
}

}  // namespace

void ServerView::connectTreeSignals()
{
    for (const TreeWire& wire : kTreeWires) connectByName(m_pTreeView, wire.signal, wire.slot);
    connect(m_pTreeModel, &TreeModel::treeItemDeleted, this, &ServerView::onTreeItemDeleted);
}

void ServerView::onTreeItemDeleted(TreeItem* item)
{
    // A channel that goes takes its file browser window with it. The tree
    // emptied when the connection ends is no channel going: its windows
    // stay, disabled, until the connection is back (the browsers follow
    // the view's connectionLost and connected for that).
    if (item != nullptr && item->getType() == Channel && m_connectStatus != STATUS_DISCONNECTED)
        if (auto* browser = qobject_cast<QWidget*>(browserOf(item->getID()))) browser->close();
    // The context menu was opened for this item, so it must close with it. The pointer is cleared
    // before the signal goes out, so that a receiver asking for the context item does not get one
    // that is being deleted.
    if (item == nullptr || item != m_pContextItem) return;
    m_pContextItem = nullptr;
    emit closeContextMenu();
}

// Gives the item a slot should act on: the one passed in, or else the selected one. A given item
// of the wrong type yields null and does not fall back to the selection. Callers must expect null,
// since the selection may be empty or of another type.
TreeItem* ServerView::contextTarget(int type, TreeItem* given) const
{
    TreeItem* item = given != nullptr ? given : getSelectedTreeItem();
    if (item == nullptr || item->getType() != type) return nullptr;
    return item;
}

// ---- expansion

void ServerView::setSubtreeExpanded(TreeItem* item, bool expand)
{
    // Null is accepted, so the slots can pass the result of contextTarget without a check. The
    // walk goes down through channels at any depth and passes over the clients among the children.
    if (item == nullptr || item->getType() != Channel) return;
    m_pTreeView->setExpanded(m_pTreeModel->indexOf(item), expand);
    for (TreeItem* child : item->children())
        if (child->getType() == Channel) setSubtreeExpanded(child, expand);
}

void ServerView::onExpandAll()
{
    m_pTreeModel->setAllChannelsExpanded(true);
    m_pTreeView->expandAll();
}

void ServerView::onCollapseAll()
{
    m_pTreeModel->setAllChannelsExpanded(false);
    m_pTreeView->collapseAll();
    // The first level stays visible.
    if (TreeItem* server = getServerItem()) m_pTreeView->expand(m_pTreeModel->indexOf(server));
}

void ServerView::onExpandSubchannels() { setSubtreeExpanded(contextTarget(Channel), true); }

void ServerView::onCollapseSubchannels() { setSubtreeExpanded(contextTarget(Channel), false); }

void ServerView::onScrollToThisClient()
{
    TreeItem* item = contextTarget(Client);
    // An id of 0 stands for no client here, as in onSetClientVolumeRequest.
    if (item == nullptr || item->getID() == 0) return;
    const QModelIndex index = m_pTreeModel->indexOf(item);
    if (!index.isValid()) return;
    m_pTreeView->scrollTo(index);
    m_pTreeView->setCurrentIndex(index);
}

// ---- 3D sound

void ServerView::onSetup3DSound()
{
    // One 3D editor per view: an open one is brought to the front instead of building a second.
    // Only the minimized bit is cleared, so a maximized window keeps its size.
    if (auto* open = qobject_cast<QWidget*>(m_pSound3DWidget.data())) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->raise();
        open->activateWindow();
        return;
    }
    TreeItem* channel = contextTarget(Channel);
    if (channel == nullptr) return;
    // Kept by value, because the item pointer may be stale once the editor has been shown; the
    // channel is looked up again by this id afterwards.
    const uint64 channelID = channel->getID();
    QString path = channel->getName();
    // Builds the path from the inside out and stops before level 0, so the root's name stays out.
    // For C inside B inside A it grows from "C" to "B/C" to "A/B/C".
    for (TreeItem* above = channel->getParent(); above != nullptr && above->level() > 0; above = above->getParent())
        path = above->getName() + QLatin1Char('/') + path;

    SvNotifications* sound = svSeams().notifications.get();
    SvSound3DWidget* widget = sound->makeSound3DWidget(m_scHandlerID, path);
    if (widget == nullptr) return;
    m_pSound3DWidget = widget;
    widget->setChannelID(channelID);
    // Connected before the editor is shown and filled, so a client that moves in between still
    // reaches it.
    connect(widget, &SvSound3DWidget::widgetClose, this, &ServerView::onSound3DWidgetClose);
    connect(this, &ServerView::clientMoved, widget, &SvSound3DWidget::onClientMoved);
    connect(this, &ServerView::changedChannel, widget, &SvSound3DWidget::onChangedChannel);
    connect(this, &ServerView::changedToChannelPathName, widget, &SvSound3DWidget::onChangedToChannelPathName);
    widget->show();
    // The tree may have changed while the editor was shown.
    channel = m_pTreeModel->getChannelItem(channelID);
    if (channel != nullptr) {
        for (TreeItem* child : channel->children()) {
            // Query clients are left out, as are subchannels. The fourth argument of addClient
            // marks the user's own client.
            if (child->getType() != Client || child->isQueryClient()) continue;
            const anyID id = static_cast<anyID>(child->getID());
            widget->addClient(0, 0, id, id == m_clientID, QString(), QString());
        }
    }
    sound->updateCurrentServer3D();
}

// ---- avatars

void ServerView::onSelectAvatar()
{
    // The flag goes along with the size, so that a limit the server has not reported can be told
    // from a real value.
    bool known = false;
    const int size = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_max_avatar_filesize"), &known);
    svSeams().toolWindows->uploadAvatar(m_scHandlerID, m_clientID, size, known);
}

void ServerView::onDeleteAvatarOther()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    // A client in view is addressed by its connection id. One that is not has to be named by its
    // unique identifier, which does not depend on being seen.
    if (item->isInView())
        svSeams().toolWindows->haltAvatarTransfer(m_scHandlerID, static_cast<anyID>(item->getID()));
    else
        svSeams().toolWindows->haltAvatarTransferByUid(m_scHandlerID, item->getUniqueIdentifier());
}

// ---- permissions and groups

void ServerView::onClientPermissions()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    uint64 databaseID = 0;
    QString uid;
    if (!readDatabaseIdAndUid(m_scHandlerID, static_cast<anyID>(item->getID()), &databaseID, &uid)) return;
    // Kind 1 is a client, named by database id and unique identifier with channel 0.
    // onChannelPermissions uses kind 2 the other way round: the client fields empty and the
    // channel id set.
    svSeams().permissions->showPermissionsWidget(m_scHandlerID, 1, databaseID, uid, 0);
}

void ServerView::onChannelPermissions()
{
    TreeItem* item = contextTarget(Channel);
    if (item == nullptr) return;
    svSeams().permissions->showPermissionsWidget(m_scHandlerID, 2, 0, QString(), item->getID());
}

void ServerView::onShowChannelGroupsOfClient()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    uint64 databaseID = 0;
    QString uid;
    if (!readDatabaseIdAndUid(m_scHandlerID, static_cast<anyID>(item->getID()), &databaseID, &uid)) return;
    svSeams().adminDialogs->showChannelGroupsOfClient(m_scHandlerID, databaseID, uid);
}

void ServerView::onOpenServerGroupDialog()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    svSeams().adminDialogs->showServerGroupsDialog(this, m_scHandlerID, static_cast<anyID>(item->getID()));
}

// ---- contacts

void ServerView::addContactToList(int status)
{
    TreeItem* item = contextTarget(Client);
    // A contact needs both a name to show and an identifier to be found by, so an item lacking
    // either adds nothing.
    if (item == nullptr || item->getName().isEmpty() || item->getUniqueIdentifier().isEmpty()) return;
    svSeams().identities->addContact(item->getName(), item->getUniqueIdentifier(), status);
}

// The status is 0 for a friend and 1 for a foe; both go through addContactToList and its checks.
void ServerView::onAddToFriendList() { addContactToList(0); }

void ServerView::onAddToFoeList() { addContactToList(1); }

void ServerView::onRemoveFromFriendFoeList()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    svSeams().identities->removeContact(item->getUniqueIdentifier());
}

void ServerView::onEditInFriendFoeList()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr) return;
    svSeams().mainWindow->openContactManager(item->getUniqueIdentifier());
}

void ServerView::onContextSendOfflineMessage()
{
    TreeItem* item = contextTarget(Client);
    if (item == nullptr || item->getName().isEmpty() || item->getUniqueIdentifier().isEmpty()) return;
    svSeams().chat->openOfflineCompose(m_scHandlerID, item->getName(), item->getUniqueIdentifier());
}

// ---- other windows

void ServerView::onSetClientVolumeRequest() { onSetClientVolumeRequest(0); }

// An id of 0 asks for the selected client, which is how the form without parameters uses it. With
// a nonzero id the tree is not consulted, so the selection does not matter.
void ServerView::onSetClientVolumeRequest(anyID clientID)
{
    if (clientID == 0) {
        TreeItem* item = contextTarget(Client);
        if (item == nullptr || item->getID() == 0) return;
        clientID = static_cast<anyID>(item->getID());
    }
    svSeams().notifications->showUserVolumeWidget(m_scHandlerID, clientID);
}

void ServerView::onViewIcons() { svSeams().fileTransfer->showIconViewer(this, m_pMainWindow); }

void ServerView::onEditVirtualServer()
{
    // Without a server item in the tree there is no server to edit, and the dialog does not open.
    if (getServerItem() == nullptr) return;
    svSeams().serverTabs->showVirtualServerEditDialog(this);
}

void ServerView::onAddTempPassword() { svSeams().adminDialogs->showTempPasswordAdd(this, m_pMainWindow); }

void ServerView::onClientConnectionInfoRequest() { onClientConnectionInfoRequest(nullptr); }

// Serves both the middle click, which passes the item, and the context action, which passes null
// and so means the selection.
void ServerView::onClientConnectionInfoRequest(TreeItem* item)
{
    item = contextTarget(Client, item);
    if (item == nullptr) return;
    svSeams().serverTabs->showClientConnectionInfo(this, static_cast<anyID>(item->getID()),
                                                    markTextDirection(item->getName()));
}

void ServerView::onServerConnectionInfoRequest() { svSeams().serverTabs->showServerConnectionInfo(m_scHandlerID); }
