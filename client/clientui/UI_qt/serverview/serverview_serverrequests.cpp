// Client and server requests of the tree: moves (with the channel password
// question and its retry), the shortcuts that end in a move, channel group
// and server edits, the permission list, the information panel's refresh and
// the reconnect after standby.

#include "serverview.h"

#include <QLineEdit>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "contextactionindex.h"
#include "errorcallbacklist.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

// Sends a client into a channel, settling the password first. A cached password goes out at once,
// a missing one is asked for and sent from the answer's callback, and a channel that needs none
// gets an empty one. Each of these paths ends in onMoveClientDataFilledRequest. A clientID of 0
// stands for the own client and is resolved only there.
void ServerView::onMoveClientRequest(anyID clientID, uint64 channelID, bool askPassword)
{
    // A channel that is no longer in the tree ends the request without a message.
    TreeItem* channel = m_pTreeModel->getChannelItem(channelID);
    if (channel == nullptr) return;
    const bool mayIgnore =
        m_pPermissionsManager->getNeededPermission(QStringLiteral("b_channel_join_ignore_password")) >= 1;
    // With the ignore permission the first try goes out without a password. If the server still
    // refuses it, movePasswordAnswer calls back with askPassword true, and this condition then
    // leads to the question despite the permission.
    if (channel->isPassword() && (!mayIgnore || askPassword)) {
        ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_scHandlerID);
        // The cache is asked before the user. movePasswordAnswer relies on this order: it drops a
        // refused entry before retrying, so the retry falls through to the question.
        if (cache->contains(channelID)) {
            emit cancelPasswordDialog();
            onMoveClientDataFilledRequest(cache->password(channelID), channelID, QVariant::fromValue(clientID));
            return;
        }
        SvPromptRequest request;
        request.key = QStringLiteral("channelPassword");
        request.kind = SvPromptRequest::TextInput;
        request.title = tr("Enter Channel Password");
        request.text = tr("Password for channel %1:").arg(escapeHtml(channel->getName()));
        request.echoMode = QLineEdit::Password;
        // Not modal: one question per channel, an open one is only raised.
        // A move that goes out without a question closes the open ones.
        const QPointer<ServerView> self(this);
        // The client travels through the question as a QVariant and comes back unchanged as the
        // callback's data, so the answer moves the client the question was opened for.
        QWidget* dialog = svSeams().prompts->askChannelPassword(
            this, request, channelID, channel->getName(), QVariant::fromValue(clientID),
            [self](const QString& password, quint64 channelId, const QVariant& data) {
                // Events ran while the question was open.
                if (self.isNull() || self->m_connectStatus != STATUS_CONNECTION_ESTABLISHED ||
                    self->m_pTreeModel->getChannelItem(channelId) == nullptr)
                    return;
                self->onMoveClientDataFilledRequest(password, channelId, data);
            });
        // Any later move that needs no question emits cancelPasswordDialog and so closes this
        // dialog. Qt drops the link itself when either side is destroyed.
        if (dialog != nullptr) connect(this, &ServerView::cancelPasswordDialog, dialog, &QWidget::close);
        return;
    }
    emit cancelPasswordDialog();
    onMoveClientDataFilledRequest(QString(), channelID, QVariant::fromValue(clientID));
}

// Sends the move under a return code whose answer comes back to movePasswordAnswer. The password
// may be empty; client must hold an anyID, because value() yields 0 for a type it cannot convert
// and 0 would move the own client.
void ServerView::onMoveClientDataFilledRequest(const QString& password, uint64 channelID, const QVariant& client)
{
    const anyID clientID = client.value<anyID>();
    // A typed password is only noted as pending here, since the server has not judged it yet;
    // movePasswordAnswer removes it on refusal. One that came from the cache needs no such note.
    if (!password.isEmpty() && !ChannelPasswordCache::forServer(m_scHandlerID)->contains(channelID))
        m_pendingChannelPasswords.insert(channelID, password);
    // The channel the user is in now is captured by value, so the answer can tell whether the user
    // has moved on since the request went out.
    const uint64 ownChannel = m_currentChannelID;
    const QString code = m_pErrorCallbackList->add(
        [this, clientID, ownChannel, channelID](const ECBData& data) {
            movePasswordAnswer(data, clientID, ownChannel, channelID);
        },
        false, this);
    const QByteArray secret = password.toUtf8();
    // Here 0 becomes the own client's id. The callback above keeps the original 0, which a retry
    // resolves again in this place. The UTF-8 buffers outlive the call, as the temporary one lasts
    // until the full expression ends.
    if (vmxclient_requestClientMove(m_scHandlerID, clientID == 0 ? m_clientID : clientID, channelID,
                                    secret.constData(), code.toUtf8().constData()) != ERROR_ok)
        svlog::warning(m_scHandlerID, "Error moving client into passworded channel");
}

// Turns a refused channel password into a new question. It gives up when the user has changed
// channel meanwhile: a move sent from channel 5 to channel 9 asks nothing more if the user is in
// channel 7 by the time the refusal arrives.
void ServerView::movePasswordAnswer(const ECBData& data, anyID clientID, uint64 ownChannel, uint64 targetChannel)
{
    // The error line is left to the general handling in every case.
    if (data.error != ERROR_invalid_channel_password || targetChannel == 0 || m_currentChannelID != ownChannel) return;
    // The refused password must leave the cache before the retry; otherwise onMoveClientRequest
    // would find it there and send it again, refusal after refusal, without asking the user.
    ChannelPasswordCache::forServer(m_scHandlerID)->removePassword(targetChannel);
    m_pendingChannelPasswords.remove(targetChannel);
    onMoveClientRequest(clientID, targetChannel, true);
}

// Moves the own client to wherever the given client is. The channel is asked from the client
// library rather than read from the tree, and a failed lookup ends here, so no move is sent with
// the initial channel 0.
void ServerView::joinClientChannel(anyID clientID)
{
    if (clientID == 0) return;
    uint64 channel = 0;
    if (vmxclient_getChannelOfClient(m_scHandlerID, clientID, &channel) != ERROR_ok) {
        svlog::warning(m_scHandlerID, "Failed to get channel of client in join client channel request");
        return;
    }
    onMoveClientRequest(m_clientID, channel, false);
}

void ServerView::onJoinClientChannelRequest()
{
    TreeItem* item = getSelectedTreeItem();
    if (item == nullptr || item->getType() != Client || item->getID() == 0) return;
    // The id is narrowed to anyID only after the type check has shown that it belongs to a client
    // and not to a channel.
    joinClientChannel(static_cast<anyID>(item->getID()));
}

void ServerView::moveClientToOwnChannel(anyID clientID)
{
    // An id of 0 has to be stopped here, because further down it means the own client and the
    // request would move the user instead.
    if (clientID != 0) onMoveClientRequest(clientID, m_currentChannelID, false);
}

void ServerView::onMoveClientToOwnChannelRequest()
{
    TreeItem* item = getSelectedTreeItem();
    if (item == nullptr || item->getType() != Client || item->getID() == 0) return;
    onMoveClientRequest(static_cast<anyID>(item->getID()), m_currentChannelID, false);
}

// A double click on another channel joins it; on the channel the user is already in, it opens that
// channel's chat instead of sending a move that would change nothing.
void ServerView::onChannelDoubleClicked(TreeItem* item)
{
    if (item == nullptr || item->getType() != Channel) return;
    if (item->getID() == m_currentChannelID) {
        // The own channel's chat tab exists already: opening it as a chat
        // request makes it current and gives the chat input the focus. That
        // request takes the context item before the current one, so the
        // double-clicked channel is made the item it uses.
        TreeItem* const previous = m_pContextItem;
        m_pContextItem = item;
        onOpenChatRequest(0, QString(), QString());
        // The former context item is put back only if the chat request left ours in place; a value
        // set meanwhile is kept.
        if (m_pContextItem == item) m_pContextItem = previous;
        return;
    }
    onMoveClientRequest(0, item->getID(), false);
}

// The selected item must be a channel other than the current one. The 0 passed on stands for the
// own client, and the password steps are those of any other move.
void ServerView::onSwitchChannelRequest()
{
    TreeItem* item = getSelectedTreeItem();
    if (item == nullptr || item->getType() != Channel || item->getID() == m_currentChannelID) return;
    onMoveClientRequest(0, item->getID(), false);
}

// The panel, the sound and the chat line depend on what is shown here, while the signal, the
// notification module and the plugins are told in every case, even for a client that is not in the
// tree.
void ServerView::onClientChannelGroupChanged(uint64 channelGroupID, uint64 channelID, anyID clientID,
                                             const QString& clientName, const QString& uniqueClientIdentifier,
                                             anyID invokerClientID, const QString& invokerName,
                                             const QString& invokerUniqueIdentity)
{
    if (m_pInfoFrame != nullptr && m_pInfoFrame->itemType() == 3 && m_pInfoFrame->itemID() == clientID)
        onClientInfoUpdateRequest(clientID);
    if (TreeItem* item = m_pTreeModel->getClientItem(clientID)) {
        const bool byUser = invokerClientID != 0;
        // Two questions pick one of four ids: is it the own client, and did a user do it? An
        // invoker of 0 counts as the server, so the own client with invoker 0 gives
        // YOU_CHANNELGROUP_CHANGED_BY_SERVER.
        const int id = clientID == m_clientID
                           ? (byUser ? YOU_CHANNELGROUP_CHANGED_BY_USER : YOU_CHANNELGROUP_CHANGED_BY_SERVER)
                           : (byUser ? CLIENT_CHANNELGROUP_CHANGED_BY_USER : CLIENT_CHANNELGROUP_CHANGED_BY_SERVER);
        svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, 0, QString(), clientID,
                                                  clientName);
        QString note;
        const uint64 inherited =
            getClientVariableAsUInt64(m_scHandlerID, clientID, client_channel_group_inherited_channel_id);
        // The note appears only when the group comes from another channel. With channelID 12 and
        // an inherited id of 3 the line names channel 3; with 12 and 12, or when no name is found,
        // the note stays empty.
        if (inherited != channelID) {
            const QString name = getChannelVariableAsQString(m_scHandlerID, inherited, channel_name);
            if (!name.isEmpty()) note = QLatin1Char(' ') + tr("[Inherited from: %1]").arg(escapeHtml(name));
        }
        // All four values go into one arg() call, which replaces the markers in a single pass.
        // Chained calls would also replace a "%2" that happens to stand in a group or client name.
        const QString text = tr("Channel group \"%1\"%2 was assigned to %3 by %4.")
                                 .arg(escapeHtml(m_pPermissionsManager->getChannelGroupName(channelGroupID)), note,
                                      getClientLink(clientID, uniqueClientIdentifier, clientName),
                                      getClientLink(invokerClientID, invokerUniqueIdentity, invokerName));
        printNotificationMessage(text, id, TextMessageType_GroupAssigned, clientID, uniqueClientIdentifier);
        // The client is looked up afresh instead of trusting the pointer taken before the sound
        // and the chat output.
        if (TreeItem* again = m_pTreeModel->getClientItem(clientID)) m_pTreeModel->refreshClient(again);
        Q_UNUSED(item);
    }
    emit channelGroupChanged(m_scHandlerID, channelGroupID, channelID, clientID);
    svSeams().notifications->onChannelGroupChanged(m_scHandlerID, channelGroupID, channelID, clientID);
    forwardToPlugins<PluginExport_onClientChannelGroupChangedEvent>(m_scHandlerID, channelGroupID, channelID, clientID,
                                                                    invokerClientID, invokerName,
                                                                    invokerUniqueIdentity);
}

// The return code serves only the display of the entry; the plugin event is forwarded without it.
void ServerView::onPermissionOverview(uint64 clientDatabaseID, uint64 channelID, int overviewType,
                                      uint64 overviewID1, uint64 overviewID2, uint permissionID,
                                      int permissionValue, int permissionNegated, int permissionSkip,
                                      const QString& returnCode)
{
    showPermissionOverviewEntry(clientDatabaseID, channelID, overviewType, overviewID1, overviewID2, permissionID,
                                permissionValue, permissionNegated, permissionSkip, returnCode);
    forwardToPlugins<PluginExport_onPermissionOverviewEvent>(m_scHandlerID, clientDatabaseID, channelID, overviewType,
                                                             overviewID1, overviewID2, permissionID, permissionValue,
                                                             permissionNegated, permissionSkip);
}

void ServerView::onPermissionListFinished()
{
    // The permissions manager is told first, before push-to-talk and the actions are brought up to
    // date; the plugins hear of it last.
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onPermissionListFinished();
    checkForcePushToTalk();
    svSeams().mainWindow->updateAllActions();
    forwardToPlugins<PluginExport_onPermissionListFinishedEvent>(m_scHandlerID);
}

void ServerView::onClientNeededPermissionsFinished()
{
    // Without needed permissions the whole update is skipped, including the signal and the plugin
    // event.
    if (!m_pPermissionsManager->hasNeededPermissions()) return;
    checkForcePushToTalk();
    svSeams().mainWindow->updateAllActions();
    const int viewPower = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_serverquery_view_power"));
    // The query clients are refreshed only when the view power differs from the remembered one: 50
    // after 75 refreshes them, 75 after 75 does not.
    if (viewPower != m_queryClientViewPower) {
        m_queryClientViewPower = viewPower;
        refreshServerQueryClients();
    }
    updateContextActions();
    emit clientNeededPermissionsChanged();
    forwardToPlugins<PluginExport_onClientNeededPermissionsFinishedEvent>(m_scHandlerID);
}

void ServerView::handleUpdateServer()
{
    // Id 0 in the channel lookup yields the tree's server item.
    TreeItem* server = m_pTreeModel->getChannelItem(0);
    if (server == nullptr) {
        svlog::error(m_scHandlerID, "handleUpdateServer(): invalid server");
        return;
    }
    const QString name = getServerVariableAsQString(m_scHandlerID, virtualserver_name);
    // An empty name, as a failed read may give, does not overwrite the shown one. An unchanged
    // name skips the redraw and the signals, while the information and the banner below are
    // refreshed either way.
    if (!name.isEmpty() && name != server->getName()) {
        server->setName(name);
        m_pTreeModel->refreshServerItem();
        emit serverNameChanged(m_scHandlerID, getServerNameCached());
        emit treeColumnWidthReset();
    }
    refreshServerInfo();
    updateHostBanner();
}

void ServerView::onServerEdited(anyID editerID, const QString& editerName, const QString& editerUniqueIdentifier)
{
    // The new name is taken over first, so the tree already shows it when the sound and the chat
    // line follow.
    handleUpdateServer();
    const bool own = editerID == m_clientID;
    const int id = own ? SERVER_EDITED_BY_YOU : SERVER_EDITED_BY_OTHER;
    const QString text = own ? tr("Server properties edited successfully")
                             : tr("Server properties have been edited by %1")
                                   .arg(getClientLink(editerID, editerUniqueIdentifier, editerName));
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, 0, QString(), editerID,
                                              editerName);
    printNotificationMessage(text, id, TextMessageType_ServerEdited, 0, QString());
    svSeams().mainWindow->updateHosterButton();
    svSeams().notifications->setServerSpeechName(
        m_scHandlerID, getServerVariableAsQString(m_scHandlerID, virtualserver_name_phonetic));
    // handleUpdateServer redraws the server item only for a changed name; this call covers edits
    // that left the name alone.
    m_pTreeModel->refreshServerItem();
    setServerIconPath(QString());
    // Has to follow setServerIconPath, since the bookmark receives m_serverIconPath as it stands
    // after that call.
    svSeams().bookmarks->updateServerIcon(m_connectInfo.bookmarkUuid, m_serverIconPath);
    forwardToPlugins<PluginExport_onServerEditedEvent>(m_scHandlerID, editerID, editerName, editerUniqueIdentifier);
}

// Repeats the request that fits the page shown: 1 is the server, 2 a channel, 3 a client. Other
// page types, a missing panel or a connection not fully established leave everything as it is.
void ServerView::refreshInfoFrame()
{
    if (m_connectStatus != STATUS_CONNECTION_ESTABLISHED || m_pInfoFrame == nullptr) return;
    switch (m_pInfoFrame->itemType()) {
    case 1:
        refreshServerInfo();
        break;
    case 2:
        onChannelInfoUpdateRequest(m_pInfoFrame->itemID());
        break;
    case 3:
        onClientInfoUpdateRequest(static_cast<anyID>(m_pInfoFrame->itemID()));
        break;
    default:
        break;
    }
}

// Redraws the panel only if it shows the very item the image belongs to. An image of type 2 with
// id 7 matches a panel of type 3 with id 7 on the same connection, and nothing else.
void ServerView::onImageAvailable(uint64 scHandlerID, uint64 itemID, short itemType)
{
    // The senders count the pages 0 server, 1 channel, 2 client; the panel
    // one higher.
    if (scHandlerID != m_scHandlerID || m_pInfoFrame == nullptr || m_pInfoFrame->itemType() != itemType + 1 ||
        m_pInfoFrame->itemID() != itemID)
        return;
    // The page's images are cached by the document: cleared, the page takes
    // the new file instead of the one it drew before.
    m_pInfoFrame->clearDocument();
    if (itemType == 2)
        onClientInfoUpdateRequest(static_cast<anyID>(itemID));
    else
        onChannelInfoUpdateRequest(itemID);
}

void ServerView::onClientInfoUpdateRequest(anyID clientID)
{
    updateContextActions();
    if (m_connectStatus == STATUS_DISCONNECTED) return;
    // The first call for a client only requests its variables and returns without drawing. A later
    // call finds the id in the set and goes on to the page.
    if (!m_requestedClientInfos.contains(clientID)) {
        const unsigned int e = vmxclient_requestClientVariables(m_scHandlerID, clientID, nullptr);
        // The id is remembered only once the request was accepted, so a failed one is tried again
        // at the next call. Three errors are passed over without a log line: not connected,
        // unknown client id, currently not possible.
        if (e == ERROR_ok)
            m_requestedClientInfos.insert(clientID);
        else if (e != ERROR_not_connected && e != ERROR_invalid_clientid && e != ERROR_currently_not_possible)
            svlog::warning(m_scHandlerID, QStringLiteral("Error requesting client variables: %1").arg(e));
        return;
    }
    int priority = 0;
    // If the variable cannot be read, the action keeps its present check mark instead of falling
    // back to the initial 0.
    if (m_contextActions[contextaction::A_PrioritySpeaker] != nullptr &&
        vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_priority_speaker, &priority) == ERROR_ok)
        m_contextActions[contextaction::A_PrioritySpeaker]->setChecked(priority != 0);
    if (m_pInfoFrame != nullptr) m_pInfoFrame->showClientInfo(m_scHandlerID, m_pTreeModel->getClientItem(clientID));
}

// Gives the tree item behind the client page, or null when the panel is missing, shows another
// kind of page, or the client is not in the tree. Callers must check for null.
TreeItem* ServerView::shownClientItem() const
{
    // The panel's third kind of page is the client's.
    if (m_pInfoFrame == nullptr || m_pInfoFrame->itemType() != 3 || m_pTreeModel == nullptr) return nullptr;
    return m_pTreeModel->getClientItem(static_cast<anyID>(m_pInfoFrame->itemID()));
}

// Only the identity of the client on display counts; a change to anyone else leaves the panel
// untouched.
void ServerView::onUpdateInfoForClient(const QString& uniqueID)
{
    TreeItem* client = shownClientItem();
    if (client != nullptr && client->getUniqueIdentifier() == uniqueID) refreshInfoFrame();
}

void ServerView::onFriendFoeNickNameChanged(const SvIdentities::SeenOn& seenOn)
{
    // An empty seenOn is turned away before the call below. The check works with the panel's
    // client id alone and so does not need the client's tree item.
    if (m_pInfoFrame == nullptr || m_pInfoFrame->itemType() != 3 || !seenOn) return;
    if (seenOn(m_scHandlerID, static_cast<anyID>(m_pInfoFrame->itemID()))) refreshInfoFrame();
}

void ServerView::onFriendFoeAddedOrRemoved(const QStringList& uniqueIDs)
{
    TreeItem* client = shownClientItem();
    if (client != nullptr && uniqueIDs.contains(client->getUniqueIdentifier())) refreshInfoFrame();
}

// Connects again with the stored connection data, but only if m_reconnectAfterDisconnect is set;
// otherwise the tab stays as it is.
void ServerView::reconnectAfterStandby()
{
    if (m_reconnectAfterDisconnect) onConnectToServer(m_connectInfo, true);
}
