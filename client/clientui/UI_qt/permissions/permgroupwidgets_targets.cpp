// The tabs of one target each: a channel, a client, a client in a channel.
// No template page, no batches; answers are asked for errors only, and a
// refused edit reloads the target when it is still shown.
#include "permgroupwidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QSplitter>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "bridge/ecbdata.h"
#include "permchunks.h"
#include "permissionsmanager.h"
#include "permissionvaluesdialog.h"  // completes the tree's dialog pointer
#include "permissionstree.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "ui_permissionstree.h"

namespace {

// The lists treat this code as a finished list without entries, not as a failure.
constexpr unsigned int kErrorEmptyResult = 0x0501;
// On this code the tabs switch widgets off, so that the user can't cause more requests.
constexpr unsigned int kErrorFlooding = 0x020c;
// The three kinds go to the trees as int: 0xFFFFFFFD becomes -3, and the two below become -4 and
// -5, so they stay clear of kinds counted from zero upward.
constexpr quint32 kClientsKind = 0xFFFFFFFD;
constexpr quint32 kChannelsKind = 0xFFFFFFFC;
constexpr quint32 kChannelClientsKind = 0xFFFFFFFB;

// Without a manager the name can't be turned into an ID, so the list is empty; otherwise it holds
// exactly one ID.
QList<unsigned int> joinIgnorePassword(PermissionsManager* manager) {
    if (manager == nullptr) return {};
    return {manager->getPermissionIDByName(QStringLiteral("b_channel_join_ignore_password"))};
}

// The panes come in without a parent and are taken over by the splitter, which belongs to the tab.
// The order counts: left becomes index 0 and right index 1, and the callers' sizes and stretch
// factors rely on that.
QSplitter* makeSplitter(QWidget* tab, QWidget* left, QWidget* right) {
    auto* splitter = new QSplitter(Qt::Horizontal, tab);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return splitter;
}

}  // namespace

// ---------------------------------------------------------------- channels

PermChannelsWidget::PermChannelsWidget(ServerView* serverView, bool channelWillBeSet, QWidget* parent)
    : PermWidget(serverView, parent) {
    // Differs from the class name by one letter. The tree gets the same string in setup below, so
    // a change here reaches the tree as well.
    setObjectName(QStringLiteral("PermChannelWidget"));
    m_block = new PermChunkChannels;
    m_tree = new PermissionsTree;
    m_splitter = makeSplitter(this, m_block, m_tree);
    if (serverView != nullptr) m_block->fillChannels(serverView->getServerItem(), nullptr);
    // The tree gets a pointer to the block's current channel ID, not its value, so it needs no new
    // setup when the channel changes. The block therefore has to exist before this call.
    m_tree->setup(static_cast<int>(kChannelsKind), m_permissionsManager, serverView, true, true,
                  m_block->currentChannelIDPointer(), objectName(), joinIgnorePassword(m_permissionsManager), true);
    // Has to run before setCanView and before the request at the end, as both use the flag it
    // sets.
    readNeededPermissions();
    m_tree->setCanView(m_canViewPermissions);
    // Qt calls the slots in the order they were connected: the tab resets and fills or requests
    // first, and the tree's own onGroupChanged runs after it. Swapping the two lines would reverse
    // that.
    connect(m_block, &PermChunkChannels::channelChanged, this, &PermChannelsWidget::onChannelChanged);
    connect(m_block, &PermChunkChannels::channelChanged, m_tree, &PermissionsTree::onGroupChanged);
    if (m_permissionsManager) {
        // Entries come one signal at a time and a finished signal closes the list.
        // onChannelChanged calls the same two slots by hand when it replays a cached list.
        connect(m_permissionsManager, &SvPermissionsManager::channelPermListReceived, m_tree,
                &PermissionsTree::onReceiveGroupPermList);
        connect(m_permissionsManager, &SvPermissionsManager::channelPermListReceivedFinished, m_tree,
                &PermissionsTree::onReceiveGroupPermListFinished);
    }
    // The signal carries bare array pointers, so the slot has to run inside the emit, while the
    // arrays are still there.
    connect(m_tree, &PermissionsTree::permissionAdded, this, &PermChannelsWidget::onPermissionsAdded,
            Qt::DirectConnection);
    connect(m_tree, &PermissionsTree::permissionRemoved, this, &PermChannelsWidget::onPermissionsRemoved,
            Qt::DirectConnection);
    if (serverView != nullptr)
        connect(serverView, &ServerView::permChannelListChanged, this, &PermChannelsWidget::onChannelListChanged);
    connect(m_tree, &PermissionsTree::thisSwitchedNameDesc, this, &PermWidget::thisSwitchedNameDesc);
    connect(this, &PermWidget::otherSwitchedNameDesc, m_tree->form()->descNameComboBox, &QComboBox::setCurrentIndex);
    // Start widths of the block and the tree, in the order in which makeSplitter added them.
    restorePermSplitter(this, m_splitter, {180, 400});
    // Index 1 is the tree, the pane that gains from a wider window.
    m_splitter->setStretchFactor(1, 2);
    // The block was filled before the connections: its first report did
    // not reach the tab.
    if (!channelWillBeSet && m_canViewPermissions) requestChannelPermList(m_block->currentChannelID());
}

PermChannelsWidget::~PermChannelsWidget() {
    // The lists are cached in the manager, which can outlive the tab. Clearing them makes the next
    // tab ask the server instead of showing old values.
    if (m_permissionsManager) m_permissionsManager->clearChannelPermissions();
    savePermSplitter(this, m_splitter);
}

// Updates just the flag. The tree learns of it through setCanView in the constructor and through
// the argument of reset later on.
void PermChannelsWidget::readNeededPermissions() {
    m_canViewPermissions = neededPermission("b_virtualserver_channel_permission_list");
}

void PermChannelsWidget::setChannel(uint64 channelID) {
    // Sends nothing itself: the list follows from the block's channelChanged signal, which leads
    // to onChannelChanged.
    m_block->setCurrentChannel(channelID);
}

void PermChannelsWidget::requestChannelPermList(uint64 channelID) {
    if (channelID == 0) return;
    // The lambda below captures by value and uses no member, so it holds this number and the
    // channel ID but no pointer to the tab.
    const uint64 handler = m_scHandlerID;
    const bool sent = requestList(
        PermListKind::Channel, channelID, 0,
        [=](const char* code) { return vmxclient_requestChannelPermList(handler, channelID, code); },
        [this, channelID](const ECBData& data) {
            // A channel without permissions of its own is answered this way. For the tree it is a
            // complete list with no entries, so it gets the finished call and the error path below
            // is skipped.
            if (data.error == kErrorEmptyResult) {
                m_tree->onReceiveGroupPermListFinished(channelID);
                // The text is emptied so that this ordinary outcome leaves no error message in the
                // answer.
                data.errorMessage.clear();
                return;
            }
            if (data.error == kErrorFlooding) {
                // Both are switched off, since choosing another channel and editing would each
                // send again; refresh switches them on. The code then goes on to endUpdate,
                // because no list will come to close the update.
                m_block->setEnabled(false);
                m_tree->setEnabled(false);
            }
            m_tree->endUpdate();
        },
        QStringLiteral("Error requesting channel perm list"), false);
    // A call the library refused brings no answer, so the callback above will never close the
    // update that onChannelChanged opened.
    if (!sent) m_tree->endUpdate();
}

void PermChannelsWidget::onChannelChanged(uint64 channelID) {
    // During a rebuild this drops the report of the channel already shown. At other times the mark
    // is 0, so the same test drops a report of channel 0, which means no channel.
    if (channelID == m_ignoreChannelID) return;
    // Opened only when a list will be loaded; the finished call or an endUpdate in the request's
    // error paths is there to close it.
    if (m_canViewPermissions) m_tree->beginUpdate();
    m_tree->reset(m_canViewPermissions);
    if (!m_canViewPermissions || !m_permissionsManager) return;
    // The set of received channels is asked, not the map of lists. A channel in the set without
    // stored entries counts as answered: value() gives an empty list, the loop does nothing and
    // the finished call still comes.
    if (m_permissionsManager->m_channelPermsReceived.contains(channelID)) {
        // A copy, so the loop is not disturbed if the manager's map changes while the tree takes
        // the entries.
        const PermissionsManager::PermissionList list = m_permissionsManager->m_channelPermissions.value(channelID);
        for (auto it = list.cbegin(); it != list.cend(); ++it)
            m_tree->onReceiveGroupPermList(channelID, it.key(), it->value, it->negated, it->skip);
        m_tree->onReceiveGroupPermListFinished(channelID);
        return;
    }
    // Not cached: the entries come later through the manager's signals, connected to the tree in
    // the constructor.
    requestChannelPermList(channelID);
}

void PermChannelsWidget::onChannelListChanged(TreeItem* root) {
    // Rebuilding can make the block report its channel again, and reloading for that would reset
    // the tree for nothing. With channel 7 shown, a report of 7 is dropped; if 7 is gone and the
    // block moves to 3, that differs from the mark and loads as usual.
    m_ignoreChannelID = m_block->currentChannelID();
    m_block->setChannels(root);
    // Has to be taken back after the rebuild, or choosing that channel later would show nothing
    // new.
    m_ignoreChannelID = 0;
}

// Runs for errors only, as the edits pass false for successesToo. A refused edit leaves the tree
// showing something the server does not have, hence the reload.
void PermChannelsWidget::onEditAnswer(const ECBData& data, uint64 channelID) {
    if (data.error == kErrorFlooding) {
        m_block->setEnabled(false);
        m_tree->setEnabled(false);
        return;
    }
    // The user may have moved on before the answer came. A refusal for channel 7 that arrives
    // while 9 is shown changes nothing, and 7 is read again when it is next chosen, because the
    // edit dropped its cached list.
    if (channelID == m_block->currentChannelID()) onChannelChanged(channelID);
}

// The request for channels takes neither negation nor skip, so both arrays are left unused.
void PermChannelsWidget::onPermissionsAdded(uint64 channelID, unsigned int* ids, int* values, int* /*negated*/,
                                            int* /*skip*/, int count) {
    const uint64 handler = m_scHandlerID;
    // The lambda holds the caller's bare pointers, which is fine because send makes the call
    // before it returns; don't store or delay it. The cached list is dropped only when the call
    // was accepted, since a refused one changed nothing on the server.
    if (send([=](const char* code) { return vmxclient_requestChannelAddPerm(handler, channelID, ids, values, count, code); },
             [this, channelID](const ECBData& data) { onEditAnswer(data, channelID); }, false,
             QStringLiteral("Error requesting adding channel permission")) &&
        m_permissionsManager)
        m_permissionsManager->dropCachedList(PermListKind::Channel, channelID);
}

void PermChannelsWidget::onPermissionsRemoved(uint64 channelID, unsigned int* ids, int count) {
    const uint64 handler = m_scHandlerID;
    // Removal needs just the IDs. The && keeps the order: send first, then drop the cached list if
    // the library took the request.
    if (send([=](const char* code) { return vmxclient_requestChannelDelPerm(handler, channelID, ids, count, code); },
             [this, channelID](const ECBData& data) { onEditAnswer(data, channelID); }, false,
             QStringLiteral("Error requesting deleting channel permission")) &&
        m_permissionsManager)
        m_permissionsManager->dropCachedList(PermListKind::Channel, channelID);
}

void PermChannelsWidget::onClientNeededPermissionsChanged() {
    readNeededPermissions();
    // The tab passes itself, and the new flag decides whether it can be chosen at all.
    emit enableTab(this, m_canViewPermissions);
    refresh();
}

// The order matters: the cache is cleared before the block is filled, because a channel reported
// during the filling goes to onChannelChanged, which would otherwise replay the old list.
void PermChannelsWidget::refresh() {
    m_block->setEnabled(true);
    m_tree->setEnabled(true);
    if (m_permissionsManager) m_permissionsManager->clearChannelPermissions();
    m_tree->reset(m_canViewPermissions);
    // The old entries go first, then the block is filled anew from the server item. Without a
    // server view it stays empty.
    m_block->clear();
    if (m_serverView != nullptr) m_block->fillChannels(m_serverView->getServerItem(), nullptr);
}

void PermChannelsWidget::clear() {
    m_block->clear();
    // Resets with true whatever the right is, and sends nothing. The cached lists stay in the
    // manager.
    m_tree->reset(true);
}

// ---------------------------------------------------------------- clients

PermClientWidget::PermClientWidget(ServerView* serverView, QWidget* parent) : PermWidget(serverView, parent) {
    setObjectName(QStringLiteral("PermClientWidget"));
    m_picker = new PermChunkClient;
    m_tree = new PermissionsTree;
    m_splitter = makeSplitter(this, m_picker, m_tree);
    // Comes before the tree's setup and the connections, so nothing the picker reports here
    // reaches the tab.
    m_picker->setServerView(serverView);
    // The tree gets a pointer to the picker's client ID and, unlike the channel tabs, an empty
    // list in place of the join permission.
    m_tree->setup(static_cast<int>(kClientsKind), m_permissionsManager, serverView, true, false,
                  m_picker->clientDatabaseIDPointer(), objectName(), {}, true);
    readNeededPermissions();
    m_tree->setCanView(m_canViewPermissions);
    // Connected before the tree's slot for the same reason as in the channel tab: the tab resets
    // and requests first.
    connect(m_picker, &PermChunkClient::clientChanged, this, &PermClientWidget::onClientChanged);
    connect(m_picker, &PermChunkClient::clientChanged, m_tree, &PermissionsTree::onGroupChanged);
    if (m_permissionsManager) {
        connect(m_permissionsManager, &PermissionsManager::clientPermListReceived, m_tree,
                &PermissionsTree::onReceiveGroupPermList);
        connect(m_permissionsManager, &PermissionsManager::clientPermListReceivedFinished, m_tree,
                &PermissionsTree::onReceiveGroupPermListFinished);
    }
    connect(m_tree, &PermissionsTree::permissionAdded, this, &PermClientWidget::onPermissionsAdded,
            Qt::DirectConnection);
    connect(m_tree, &PermissionsTree::permissionRemoved, this, &PermClientWidget::onPermissionsRemoved,
            Qt::DirectConnection);
    connect(m_tree, &PermissionsTree::thisSwitchedNameDesc, this, &PermWidget::thisSwitchedNameDesc);
    connect(this, &PermWidget::otherSwitchedNameDesc, m_tree->form()->descNameComboBox, &QComboBox::setCurrentIndex);
    restorePermSplitter(this, m_splitter, {180, 400});
    m_splitter->setStretchFactor(1, 2);
    // No client is chosen yet, so there is no target to edit. setClient and onClientChanged enable
    // the tree.
    m_tree->setEnabled(false);
}

// Clears no cache, as this tab never reads lists from one.
PermClientWidget::~PermClientWidget() {
    savePermSplitter(this, m_splitter);
}

void PermClientWidget::readNeededPermissions() {
    m_canViewPermissions = neededPermission("b_virtualserver_client_permission_list");
}

// The tree is enabled first and the picker set last, so that onClientChanged has the final say:
// with ID 0 it disables the tree again.
void PermClientWidget::setClient(uint64 clientDatabaseID, const QString& name) {
    m_tree->setEnabled(true);
    m_picker->setClient(clientDatabaseID, name);
}

// No cached lists here: each change of client resets the tree and asks the server again, even for
// a client shown a moment ago.
void PermClientWidget::onClientChanged(uint64 clientDatabaseID) {
    m_tree->setEnabled(clientDatabaseID != 0);
    m_tree->reset(m_canViewPermissions);
    if (m_canViewPermissions) requestClientPermList(clientDatabaseID);
}

// Uses send and not requestList, so the manager is not told which list is on its way. Nothing
// needs that here, as no cached list can turn stale.
void PermClientWidget::requestClientPermList(uint64 clientDatabaseID) {
    if (clientDatabaseID == 0) return;
    const uint64 handler = m_scHandlerID;
    send([=](const char* code) { return vmxclient_requestClientPermList(handler, clientDatabaseID, code); },
         [this, clientDatabaseID](const ECBData& data) {
             // A client without permissions of its own: the tree is told that the list is
             // complete, and the message is emptied as in the channel tab.
             if (data.error == kErrorEmptyResult) {
                 m_tree->onReceiveGroupPermListFinished(clientDatabaseID);
                 data.errorMessage.clear();
             } else if (data.error == kErrorFlooding) {
                 // Only the tree is switched off. The picker stays usable, and choosing another
                 // client enables the tree again.
                 m_tree->setEnabled(false);
             }
         },
         false, QStringLiteral("Error requesting client perm list"));
}

void PermClientWidget::onEditAnswer(const ECBData& data, uint64 clientDatabaseID) {
    if (data.error == kErrorFlooding) {
        m_tree->setEnabled(false);
        return;
    }
    // The answer belongs to a client who is no longer shown, so the present view is left alone.
    if (clientDatabaseID != m_picker->clientDatabaseID()) return;
    m_tree->setEnabled(clientDatabaseID != 0);
    // Throws away the refused edit before the real list is asked for; without the right to view,
    // the tree stays empty.
    m_tree->reset(m_canViewPermissions);
    if (m_canViewPermissions) requestClientPermList(clientDatabaseID);
}

void PermClientWidget::onPermissionsAdded(uint64 clientDatabaseID, unsigned int* ids, int* values, int* /*negated*/,
                                          int* skip, int count) {
    const uint64 handler = m_scHandlerID;
    // Client permissions carry no negation: it is not sent.
    send([=](const char* code) {
             // skip is sent here, while the two channel tabs leave it out. The order is ids,
             // values, skip: the two int arrays could be swapped without a compiler error.
             return vmxclient_requestClientAddPerm(handler, clientDatabaseID, ids, values, skip, count, code);
         },
         [this, clientDatabaseID](const ECBData& data) { onEditAnswer(data, clientDatabaseID); }, false,
         QStringLiteral("Error requesting adding client permission"));
}

void PermClientWidget::onPermissionsRemoved(uint64 clientDatabaseID, unsigned int* ids, int count) {
    const uint64 handler = m_scHandlerID;
    // There is no cached list to drop afterwards, so the result of send is not used.
    send([=](const char* code) { return vmxclient_requestClientDelPerm(handler, clientDatabaseID, ids, count, code); },
         [this, clientDatabaseID](const ECBData& data) { onEditAnswer(data, clientDatabaseID); }, false,
         QStringLiteral("Error requesting deleting client permission"));
}

void PermClientWidget::onClientNeededPermissionsChanged() {
    readNeededPermissions();
    emit enableTab(this, m_canViewPermissions);
    refresh();
}

void PermClientWidget::refresh() {
    // Without a chosen client there is nothing to show or ask.
    m_tree->setEnabled(m_picker->clientDatabaseID() != 0);
    m_tree->reset(m_canViewPermissions);
    // With no client chosen the ID is 0 and the request returns at once.
    if (m_canViewPermissions) requestClientPermList(m_picker->clientDatabaseID());
}

void PermClientWidget::clear() {
    // The picker keeps its client, so a later refresh loads that client again.
    m_tree->reset(true);
}

// ---------------------------------------------------------------- clients in channels

PermChannelClientWidget::PermChannelClientWidget(ServerView* serverView, QWidget* parent)
    : PermWidget(serverView, parent) {
    setObjectName(QStringLiteral("PermChannelClientWidget"));
    m_picker = new PermChunkClient;
    m_block = new PermChunkChannels;
    m_tree = new PermissionsTree2;
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 0 keeps the picker at its own height, and the block below takes the rest with
    // stretch 1.
    leftLayout->addWidget(m_picker, 0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    leftLayout->addWidget(line);
    leftLayout->addWidget(m_block, 1);
    // The picker, the line and the block share one pane, so the splitter has two panes although
    // the tab has three parts.
    m_splitter = makeSplitter(this, left, m_tree);
    m_picker->setServerView(serverView);
    if (serverView != nullptr) m_block->fillChannels(serverView->getServerItem(), nullptr);
    // Two pointers, channel first and client second: the tree can follow either picker without a
    // new setup.
    m_tree->setup(static_cast<int>(kChannelClientsKind), m_permissionsManager, serverView, true, true,
                  m_block->currentChannelIDPointer(), m_picker->clientDatabaseIDPointer(), objectName(),
                  joinIgnorePassword(m_permissionsManager), true);
    readNeededPermissions();
    m_tree->setCanView(m_canViewPermissions);
    // Either picker changes the target. For both, the tab's own slot is connected before the
    // tree's, so the reset and the load come first.
    connect(m_picker, &PermChunkClient::clientChanged, this, &PermChannelClientWidget::onClientChanged);
    connect(m_block, &PermChunkChannels::channelChanged, this, &PermChannelClientWidget::onChannelChanged);
    connect(m_picker, &PermChunkClient::clientChanged, m_tree, &PermissionsTree::onGroupChanged);
    connect(m_block, &PermChunkChannels::channelChanged, m_tree, &PermissionsTree::onGroupChanged);
    if (m_permissionsManager) {
        // PermissionsTree2 has more than one function of this name; qOverload picks the one with a
        // channel ID and a client ID in front.
        connect(m_permissionsManager, &PermissionsManager::channelClientPermListReceived, m_tree,
                qOverload<uint64, uint64, uint, int, int, int>(&PermissionsTree2::onReceiveGroupPermList));
        connect(m_permissionsManager, &PermissionsManager::channelClientPermListReceivedFinished, m_tree,
                qOverload<uint64, uint64>(&PermissionsTree2::onReceiveGroupPermListFinished));
    }
    connect(m_tree, &PermissionsTree2::permissionAdded, this, &PermChannelClientWidget::onPermissionsAdded,
            Qt::DirectConnection);
    connect(m_tree, &PermissionsTree2::permissionRemoved, this, &PermChannelClientWidget::onPermissionsRemoved,
            Qt::DirectConnection);
    if (serverView != nullptr)
        connect(serverView, &ServerView::permChannelListChanged, this, &PermChannelClientWidget::onChannelListChanged);
    // Connected through the base class, which declares this signal.
    connect(m_tree, &PermissionsTree::thisSwitchedNameDesc, this, &PermWidget::thisSwitchedNameDesc);
    connect(this, &PermWidget::otherSwitchedNameDesc, m_tree->form()->descNameComboBox, &QComboBox::setCurrentIndex);
    // Two panes: the left one and the tree both start at 180.
    restorePermSplitter(this, m_splitter, {180, 180, 400});
    if (m_picker->clientDatabaseID() != 0)
        requestChannelClientPermList(m_block->currentChannelID(), m_picker->clientDatabaseID());
    // Stays off until a client is given, by setClientAndChannel or through the picker.
    m_tree->setEnabled(false);
}

PermChannelClientWidget::~PermChannelClientWidget() {
    // As in the channel tab, the manager can live on, and a later tab should not start from these
    // lists.
    if (m_permissionsManager) m_permissionsManager->clearChannelClientPermissions();
    savePermSplitter(this, m_splitter);
}

void PermChannelClientWidget::readNeededPermissions() {
    m_canViewPermissions = neededPermission("b_virtualserver_channelclient_permission_list");
}

// All three go together: a change in either picker or an edit in the tree would send a request.
void PermChannelClientWidget::setTargetsEnabled(bool on) {
    m_picker->setEnabled(on);
    m_block->setEnabled(on);
    m_tree->setEnabled(on);
}

// Both setters can lead to a load of their own. Going from client 5 in channel 1 to client 8 in
// channel 3, the first can show 8 in 1 and the second then shows 8 in 3, so the wanted pair comes
// last.
void PermChannelClientWidget::setClientAndChannel(uint64 clientDatabaseID, const QString& name, uint64 channelID) {
    m_picker->setClient(clientDatabaseID, name);
    m_block->setCurrentChannel(channelID);
    m_tree->setEnabled(true);
}

// With ID 0 showChannelClient returns without touching the tree, so the line after it has to
// disable the tree.
void PermChannelClientWidget::onClientChanged(uint64 clientDatabaseID) {
    showChannelClient(clientDatabaseID, m_block->currentChannelID());
    m_tree->setEnabled(clientDatabaseID != 0);
}

void PermChannelClientWidget::onChannelChanged(uint64 channelID) {
    // Same mark as in the channel tab: it drops the repeated report during a rebuild and, being 0
    // otherwise, a report of channel 0.
    if (channelID != m_ignoreChannelID) showChannelClient(m_picker->clientDatabaseID(), channelID);
}

void PermChannelClientWidget::onChannelListChanged(TreeItem* root) {
    // Set around the rebuild so that a new channel list does not reset the tree when the shown
    // channel is still there.
    m_ignoreChannelID = m_block->currentChannelID();
    m_block->setChannels(root);
    m_ignoreChannelID = 0;
}

// Shared by both pickers and by the reload after a refused edit. It takes the cached list when
// there is one and asks the server otherwise.
void PermChannelClientWidget::showChannelClient(uint64 clientDatabaseID, uint64 channelID) {
    if (clientDatabaseID == 0) return;
    m_tree->reset(m_canViewPermissions);
    if (!m_canViewPermissions || !m_permissionsManager) return;
    // The key is a pair with the channel first, while the nested map below is looked up by client
    // and then by channel. All IDs are uint64, so a swap would compile and simply find nothing or
    // the wrong list.
    if (m_permissionsManager->m_channelClientPermsReceived.contains({channelID, clientDatabaseID})) {
        const PermissionsManager::PermissionList list =
            m_permissionsManager->m_channelClientPermissions.value(clientDatabaseID).value(channelID);
        // Replays the entries through the slot that the manager's signal uses, so cached and fresh
        // lists fill the tree alike.
        for (auto it = list.cbegin(); it != list.cend(); ++it)
            m_tree->onReceiveGroupPermList(channelID, clientDatabaseID, it.key(), it->value, it->negated, it->skip);
        m_tree->onReceiveGroupPermListFinished(channelID, clientDatabaseID);
        return;
    }
    requestChannelClientPermList(channelID, clientDatabaseID);
}

void PermChannelClientWidget::requestChannelClientPermList(uint64 channelID, uint64 clientDatabaseID) {
    // Both halves of the target are needed: a client without a channel, or the reverse, sends
    // nothing.
    if (channelID == 0 || clientDatabaseID == 0) return;
    const uint64 handler = m_scHandlerID;
    // The result is not used: unlike the channel tab, this one opens no update beforehand, so a
    // refused call leaves nothing to close.
    requestList(
        PermListKind::ChannelClient, channelID, clientDatabaseID,
        [=](const char* code) {
            return vmxclient_requestChannelClientPermList(handler, channelID, clientDatabaseID, code);
        },
        [this, channelID, clientDatabaseID](const ECBData& data) {
            if (data.error == kErrorEmptyResult) {
                m_tree->onReceiveGroupPermListFinished(channelID, clientDatabaseID);
                data.errorMessage.clear();
            } else if (data.error == kErrorFlooding) {
                // Switches off the pickers too, since either of them could send the next request.
                setTargetsEnabled(false);
            }
        },
        QStringLiteral("Error requesting channelclient perm list"));
}

void PermChannelClientWidget::onEditAnswer(const ECBData& data, uint64 clientDatabaseID, uint64 channelID) {
    if (data.error == kErrorFlooding) {
        setTargetsEnabled(false);
        return;
    }
    // Both IDs have to match. If the edit was for client 5 in channel 7 and the tab now shows
    // client 5 in channel 9, the refusal is ignored.
    if (clientDatabaseID == m_picker->clientDatabaseID() && channelID == m_block->currentChannelID())
        showChannelClient(clientDatabaseID, channelID);
}

// As for channels, negation and skip are not part of this request.
void PermChannelClientWidget::onPermissionsAdded(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids,
                                                 int* values, int* /*negated*/, int* /*skip*/, int count) {
    const uint64 handler = m_scHandlerID;
    // send uses the array pointers before it returns. The cached list of this pair is then
    // dropped, so showing the pair again reads the new state from the server.
    if (send([=](const char* code) {
                 return vmxclient_requestChannelClientAddPerm(handler, channelID, clientDatabaseID, ids, values, count,
                                                              code);
             },
             [this, clientDatabaseID, channelID](const ECBData& data) { onEditAnswer(data, clientDatabaseID, channelID); },
             false, QStringLiteral("Error requesting adding channelclient permission")) &&
        m_permissionsManager)
        m_permissionsManager->dropCachedList(PermListKind::ChannelClient, channelID, clientDatabaseID);
}

void PermChannelClientWidget::onPermissionsRemoved(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids,
                                                   int count) {
    const uint64 handler = m_scHandlerID;
    // If the library refuses the call, the && stops here and the cached list, which still matches
    // the server, is kept.
    if (send([=](const char* code) {
                 return vmxclient_requestChannelClientDelPerm(handler, channelID, clientDatabaseID, ids, count, code);
             },
             [this, clientDatabaseID, channelID](const ECBData& data) { onEditAnswer(data, clientDatabaseID, channelID); },
             false, QStringLiteral("Error requesting deleting channelclient permission")) &&
        m_permissionsManager)
        m_permissionsManager->dropCachedList(PermListKind::ChannelClient, channelID, clientDatabaseID);
}

void PermChannelClientWidget::onClientNeededPermissionsChanged() {
    // The flag is read first, since both enableTab and the reset inside refresh pass it on.
    readNeededPermissions();
    emit enableTab(this, m_canViewPermissions);
    refresh();
}

void PermChannelClientWidget::refresh() {
    setTargetsEnabled(true);
    // Cleared before the block is filled, since a channel reported by the filling goes through
    // showChannelClient, which prefers a cached list.
    if (m_permissionsManager) m_permissionsManager->clearChannelClientPermissions();
    m_tree->reset(m_canViewPermissions);
    m_block->clear();
    // The picker is not touched, so its client is the one shown with the channel the block reports
    // next.
    if (m_serverView != nullptr) m_block->fillChannels(m_serverView->getServerItem(), nullptr);
}

// Empties the block and the tree but keeps the chosen client and the cached lists.
void PermChannelClientWidget::clear() {
    m_block->clear();
    m_tree->reset(true);
}
