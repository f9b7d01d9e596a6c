// Channel events: channels listed, created, moved and edited, their
// descriptions fetched when their page is shown, and channels created on the
// server subscribed while the view subscribes to all.

#include "serverview.h"

#include <QPersistentModelIndex>

#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "errorcallbacklist.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

// Keeps the channel tree in step with the server: each event updates the tree item first or around
// its message, then reports to notifications and plugins. New channels and edits both go through
// handleUpdateChannel, which copies the library's values into the item. Descriptions are fetched
// on demand and tracked by a state on the item: 1 changed, 3 requested, 0 up to date, 4 refused.
// m_editedChannelID links that fetch to an edit waiting for it, and the entries staged by a create
// wait under channel 0 until onNewChannelCreated takes them.
TreeItem* ServerView::handleNewChannel(uint64 channelID, uint64 parentID, const QString& name)
{
    auto* item = new TreeItem(channelID, Channel, name, QString(), false);
    m_pTreeModel->addItem(parentID, item);
    handleUpdateChannel(channelID, name);
    // Looked up by id again instead of trusting the pointer from above, so a model that holds no
    // item for this channel ends the method here.
    item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) return nullptr;
    bool expanded = true;
    // Until the own channel is known, channels start expanded whatever the settings say; the
    // settings apply to those that come later.
    if (m_currentChannelID != 0) {
        if (!svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("TreeExpandAll"), true)) {
            expanded = false;
        } else {
            const int level =
                svsettings::value(QStringLiteral("Application"), QStringLiteral("TreeExpandLevel"), 0).toInt();
            // Level 0 means no limit. With a limit of 2, items on levels 1 and 2 start expanded
            // and one on level 3 starts collapsed.
            expanded = level == 0 || item->level() <= level;
        }
    }
    item->setExpanded(expanded);
    const QString phonetic = getChannelVariableAsQString(m_scHandlerID, channelID, channel_name_phonetic);
    if (phonetic.isEmpty())
        svSeams().notifications->removeChannelSpeechName(m_scHandlerID, channelID);
    else
        svSeams().notifications->setChannelSpeechName(m_scHandlerID, channelID, phonetic);
    return item;
}

// Returns null when the channel is unknown or its flags cannot be read; callers must expect that.
// The name comes from the event, while flags and phonetic name come from the library.
TreeItem* ServerView::handleUpdateChannel(uint64 channelID, const QString& name)
{
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) {
        svlog::error(m_scHandlerID, "handleUpdateChannel(): invalid channelID");
        return nullptr;
    }
    // An update while a request is out counts as the description's arrival. This must come before
    // the info page is refreshed below: with the state still 3, that refresh would request the
    // description again, and the answer would lead back here.
    if (item->getDescriptionState() == 3) item->setDescriptionState(0);
    const int properties[] = {channel_flag_permanent, channel_flag_semi_permanent, channel_flag_default,
                              channel_flag_password};
    int values[4] = {0, 0, 0, 0};
    // The four flags are read before the item is changed, so a failure halfway does not leave it
    // with a new name and old flags.
    for (int i = 0; i < 4; ++i) {
        const unsigned int e = vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, properties[i], &values[i]);
        if (e != ERROR_ok) {
            if (e != ERROR_not_connected && e != ERROR_invalid_channelid)
                svlog::warning(m_scHandlerID, QStringLiteral("Error updating channel: %1").arg(e));
            return nullptr;
        }
    }
    item->setName(name);
    item->setPermanent(values[0] != 0);
    item->setSemiPermanent(values[1] != 0);
    item->setDefault(values[2] != 0);
    item->setPassword(values[3] != 0);
    const QString phonetic = getChannelVariableAsQString(m_scHandlerID, channelID, channel_name_phonetic);
    // An empty phonetic name has to remove the entry, or speech would go on using the one set
    // before the edit.
    if (phonetic.isEmpty())
        svSeams().notifications->removeChannelSpeechName(m_scHandlerID, channelID);
    else
        svSeams().notifications->setChannelSpeechName(m_scHandlerID, channelID, phonetic);
    m_pTreeModel->refreshChannelByID(channelID);
    // The rows of the clients directly in this channel are refreshed along with it.
    for (TreeItem* child : item->children())
        if (child->getType() == Client) m_pTreeModel->refreshClient(child);
    if (m_pTreeView != nullptr) {
        const QModelIndex current = m_pTreeView->currentIndex();
        // Only the item the user is on has its info page rebuilt; an update to some other channel
        // must not replace what is shown.
        if (current.isValid() && static_cast<TreeItem*>((current).internalPointer()) == item) onChannelInfoUpdateRequest(channelID);
    }
    emit channelEdited(channelID);
    // For the channel this client is in, the view's record of it is set again so that it picks up
    // the edited values.
    if (channelID == m_currentChannelID) setOwnChannel(m_clientID, channelID);
    return m_pTreeModel->getChannelItem(channelID);
}

// For channels that are merely listed: no message, sound or scrolling, unlike onNewChannelCreated.
void ServerView::onNewChannel(uint64 channelID, uint64 channelParentID, const QString& channelName)
{
    handleNewChannel(channelID, channelParentID, channelName);
    forwardToPlugins<PluginExport_onNewChannelEvent>(m_scHandlerID, channelID, channelParentID);
}

// Announces a channel made while connected and, if this client made it, finishes the create: the
// password is remembered, the collected permissions are sent and the channel is selected.
void ServerView::onNewChannelCreated(uint64 channelID, uint64 channelParentID, anyID invokerID,
                                     const QString& invokerName, const QString& invokerUniqueIdentifier,
                                     const QString& channelName)
{
    // A persistent index follows its row when the new channel is inserted above it; a plain
    // QModelIndex would be invalid after that.
    QPersistentModelIndex top;
    if (m_connectStatus == STATUS_CONNECTION_ESTABLISHED && m_subscribeOperation == 0 && m_pTreeView != nullptr)
        top = QPersistentModelIndex(m_pTreeView->topVisibleIndex());
    handleNewChannel(channelID, channelParentID, channelName);
    const QString link = channelLinkById(channelID);
    const bool byUser = invokerID == m_clientID;
    const int id = byUser ? CHANNEL_CREATED_BY_YOU : CHANNEL_CREATED_BY_OTHER;
    const QString text = byUser ? tr("Channel %1 created successfully").arg(link)
                                : tr("Channel %1 created by %2")
                                      .arg(link, getClientLink(invokerID, invokerUniqueIdentifier, invokerName));
    printNotificationMessage(text, id, TextMessageType_ChannelCreated, 0, QString());
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, channelID, channelName,
                                              invokerID, invokerName);
    forwardToPlugins<PluginExport_onNewChannelCreatedEvent>(m_scHandlerID, channelID, channelParentID, invokerID,
                                                            invokerName, invokerUniqueIdentifier);
    // Entries under 0 belong to this client's own create. A channel made by someone else in the
    // meantime must not take them.
    if (byUser) {
        auto pending = m_pendingChannelPasswords.find(0);
        if (pending != m_pendingChannelPasswords.end()) {
            ChannelPasswordCache::forServer(m_scHandlerID)->setPassword(channelID, pending.value());
            // Erased once used, so the next channel made without a password does not inherit this
            // one.
            m_pendingChannelPasswords.erase(pending);
            if (TreeItem* item = m_pTreeModel->getChannelItem(channelID)) item->setPasswordRemembered(true);
        }
        if (!m_pendingChannelSettings.isEmpty()) {
            applyPendingChannelPermissions(channelID);
            // Cleared only after the call, which reads the permissions from this very member.
            m_pendingChannelSettings.clear();
        }
    }
    if (m_subscribeMode == 0) {
        const int limit = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_max_channel_subscriptions"));
        const int others = m_pTreeModel->countChannelsWithFlag(m_currentChannelID);
        // The new channel is counted in and the sum must stay below the limit: with a limit of 10,
        // 8 others give 9 and it is subscribed, while 9 others give 10 and it is not. -1 means no
        // limit.
        if (limit == -1 || others + 1 < limit) {
            const QString code = registerSubscriptionAnswer();
            // The library reads the ids up to a terminating 0.
            const uint64 ids[] = {channelID, 0};
            const unsigned int e =
                vmxclient_requestChannelSubscribe(m_scHandlerID, ids, code.toUtf8().constData());
            if (e != ERROR_ok)
                svlog::error(m_scHandlerID, QStringLiteral("Error autosubscribing new channel: %1").arg(e));
        }
    }
    if (m_pTreeView != nullptr) {
        if (!byUser) {
            // Someone else's channel must not make the list jump, so the row that was on top is
            // put back there. One's own channel is scrolled to and selected instead.
            if (top.isValid()) m_pTreeView->scrollTo(top, QAbstractItemView::PositionAtTop);
        } else {
            const QModelIndex index = m_pTreeModel->getIndex(channelID);
            if (index.isValid()) {
                m_pTreeView->scrollTo(index, QAbstractItemView::EnsureVisible);
                m_pTreeView->setCurrentIndex(index);
            }
        }
    }
    emit permChannelListChanged(getServerItem());
}

// Message and sound are prepared from the item before the tree changes; expansion, the current row
// and the own channel's path are put right afterwards.
void ServerView::onChannelMove(uint64 channelID, uint64 newChannelParentID, anyID invokerID,
                               const QString& invokerName, const QString& invokerUniqueIdentifier)
{
    // Persistent, because the move takes rows out and puts them in elsewhere, and the current row
    // must be found again after it.
    QPersistentModelIndex current;
    if (m_pTreeView != nullptr) current = QPersistentModelIndex(m_pTreeView->currentIndex());
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    const QString link = item != nullptr ? channelLinkBBCode(channelID, item->getName(), true, false) : QString();
    const QString name = item != nullptr ? item->getName() : QString();
    const QString parentLink = channelLinkById(newChannelParentID);
    const bool byUser = invokerID == m_clientID;
    const int id = byUser ? CHANNEL_MOVED_BY_YOU : CHANNEL_MOVED_BY_OTHER;
    const QString text =
        byUser ? tr("Channel %1 was moved, new parent channel is %2").arg(link, parentLink)
               : tr("Channel %1 was moved by %2, new parent channel is %3")
                     .arg(link, getClientLink(invokerID, invokerUniqueIdentifier, invokerName), parentLink);
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, channelID, name, invokerID,
                                              invokerName);
    printNotificationMessage(text, id, TextMessageType_ChannelMoved, invokerID, invokerUniqueIdentifier);
    m_pTreeModel->moveTreeItem(channelID, newChannelParentID, Channel);
    if (m_pTreeView != nullptr) {
        // The new parent is opened so that the moved channel does not vanish into a collapsed
        // branch.
        if (TreeItem* parent = m_pTreeModel->getChannelItem(newChannelParentID))
            m_pTreeView->expand(m_pTreeModel->indexOf(parent));
    }
    if (TreeItem* moved = m_pTreeModel->getChannelItem(channelID)) {
        // With children the expansion of the tree is applied again, since a whole branch has
        // moved; a channel without any needs only its own row expanded.
        if (moved->getChildCount() > 0)
            m_pTreeModel->refreshExpandState();
        else if (moved->isExpanded() && m_pTreeView != nullptr)
            m_pTreeView->expand(m_pTreeModel->indexOf(moved));
    }
    if (m_pTreeView != nullptr && current.isValid()) m_pTreeView->setCurrentIndex(current);
    if (m_currentChannelID != 0 && channelID == m_currentChannelID)
        m_currentChannelPath = m_pTreeModel->getChannelPath(m_currentChannelID);
    emit permChannelListChanged(getServerItem());
    emit treeColumnWidthReset();
    forwardToPlugins<PluginExport_onChannelMoveEvent>(m_scHandlerID, channelID, newChannelParentID, invokerID,
                                                      invokerName, invokerUniqueIdentifier);
}

void ServerView::onUpdateChannel(uint64 channelID, const QString& channelName)
{
    handleUpdateChannel(channelID, channelName);
    // An edit was waiting for this channel's description. handleUpdateChannel has just set its
    // state from 3 to 0, so onEditChannelRequest now opens the dialog instead of asking again.
    if (m_editedChannelID != 0 && channelID == m_editedChannelID) {
        // Cleared before the call, because onEditChannelRequest sets it anew if it has to wait
        // once more; clearing it afterwards would lose that.
        m_editedChannelID = 0;
        if (TreeItem* item = m_pTreeModel->getChannelItem(channelID)) onEditChannelRequest(item);
        return;
    }
    m_editedChannelID = 0;
    emit treeColumnWidthReset();
    forwardToPlugins<PluginExport_onUpdateChannelEvent>(m_scHandlerID, channelID);
}

void ServerView::onUpdateChannelEdited(uint64 channelID, anyID invokerID, const QString& invokerName,
                                       const QString& invokerUniqueIdentifier, const QString& channelName)
{
    QPersistentModelIndex current;
    if (m_pTreeView != nullptr && m_pTreeView->currentIndex().isValid())
        current = QPersistentModelIndex(m_pTreeView->currentIndex());
    // The old link must be built before handleUpdateChannel writes the new name into the item.
    TreeItem* before = m_pTreeModel->getChannelItem(channelID);
    const QString oldLink = before != nullptr ? channelLinkBBCode(channelID, before->getName(), true, false) : QString();
    TreeItem* item = handleUpdateChannel(channelID, channelName);
    if (item == nullptr) return;
    const QString newLink = channelLinkBBCode(channelID, item->getName(), true, false);
    // The link contains the name, so a changed link means a rename. An empty old link means there
    // was no item before, which is no rename.
    const bool renamed = newLink != oldLink && !oldLink.isEmpty();
    const bool currentChannel = channelID == m_currentChannelID;
    const QString invoker = getClientLink(invokerID, invokerUniqueIdentifier, invokerName);
    int id = 0;
    QString text;
    // Invoker 0 is the server itself and has a single notification, whichever channel was edited;
    // the other two cases tell the current channel from the rest.
    if (invokerID == m_clientID) {
        id = currentChannel ? CHANNEL_EDITED_CURRENT_BY_YOU : CHANNEL_EDITED_OTHER_BY_YOU;
        text = renamed ? tr("Successfully renamed channel %1 to %2").arg(oldLink, newLink)
                       : tr("Channel %1 edited successfully").arg(newLink);
    } else if (invokerID == 0) {
        id = CHANNEL_EDITED_OTHER_BY_SERVER;
        text = tr("Channel %1 was edited by %2").arg(newLink, invoker);
    } else {
        id = currentChannel ? CHANNEL_EDITED_CURRENT_BY_OTHER : CHANNEL_EDITED_OTHER_BY_OTHER;
        text = renamed ? tr("Channel %1 was renamed to %2 by %3").arg(oldLink, newLink, invoker)
                       : tr("Channel %1 was edited by %2").arg(newLink, invoker);
    }
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, channelID, channelName,
                                              invokerID, invokerName);
    printNotificationMessage(text, id, TextMessageType_ChannelEdited, 0, QString());

    uint64 order = 0;
    if (const unsigned int e = vmxclient_getChannelVariableAsUInt64(m_scHandlerID, channelID, channel_order, &order);
        e != ERROR_ok) {
        if (e == ERROR_invalid_channelid)
            svlog::info(m_scHandlerID, "Error channel invalid id");
        else
            svlog::error(m_scHandlerID, "Error getting channel order");
        return;
    }
    bool resort = false;
    // order is the id of the channel directly above, with 0 for the first place. If that channel
    // is on row 2, this one belongs on row 3 and any other row calls for a resort; with order 0
    // any row but 0 does. If the channel above is not in the tree, the item stays where it is.
    if (order == 0) {
        resort = item->row() >= 1;
    } else if (TreeItem* above = m_pTreeModel->getChannelItem(order); above != nullptr) {
        resort = item->row() != above->row() + 1;
    }
    if (resort) {
        m_pTreeModel->resortChannel(item, item->getParent());
        // Resorting moves the item's row, so its expansion has to be applied to the view again.
        if (item->getChildCount() > 0)
            m_pTreeModel->refreshExpandState();
        else if (item->isExpanded() && m_pTreeView != nullptr)
            m_pTreeView->expand(m_pTreeModel->indexOf(item));
    }
    updateChannelFullState(channelID, nullptr);
    if (m_pTreeView != nullptr && current.isValid()) m_pTreeView->setCurrentIndex(current);
    if (renamed) {
        emit treeColumnWidthReset();
        // The permission editor's channel lists copy the names when filled:
        // without this they kept showing the old name of a renamed channel
        // until the user pressed Reload (permissions_window_live_test,
        // channelRenameRefillsTheLists).
        emit permChannelListChanged(getServerItem());
        // The chat tab of the own channel bears the channel's name and has to follow the rename.
        if (currentChannel)
            svSeams().chat->renameTab(item->getName(),
                                      ChatTabSpecifier{m_scHandlerID, TextMessageTarget_CHANNEL, channelID, {}, {}});
    }
    // An open channel dialog needs the current description even when the user is on another item.
    // For the current item handleUpdateChannel has already refreshed the info page, which requests
    // an outdated description itself.
    if (svSeams().adminDialogs->openChannelDialog(m_scHandlerID, channelID) != nullptr && m_pTreeView != nullptr) {
        const QModelIndex now = m_pTreeView->currentIndex();
        if (now.isValid() && static_cast<TreeItem*>((now).internalPointer()) != m_pTreeModel->getChannelItem(channelID))
            requestChannelDescription(channelID);
    }
    forwardToPlugins<PluginExport_onUpdateChannelEditedEvent>(m_scHandlerID, channelID, invokerID, invokerName,
                                                              invokerUniqueIdentifier);
}

void ServerView::onChannelDescriptionUpdate(uint64 channelID)
{
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) {
        svlog::error(m_scHandlerID, "onChannelDescriptionUpdate(): Failed to get item");
        return;
    }
    // Marks the text held here as outdated. It is requested at once only if the info page shows
    // this channel; otherwise the state stays 1 until the page or the channel dialog asks for it.
    item->setDescriptionState(1);
    if (m_pInfoFrame != nullptr && m_pInfoFrame->itemType() == 2 && m_pInfoFrame->itemID() == channelID)
        onChannelInfoUpdateRequest(channelID);
    forwardToPlugins<PluginExport_onChannelDescriptionUpdateEvent>(m_scHandlerID, channelID);
}

void ServerView::onChannelInfoUpdateRequest(uint64 channelID)
{
    updateContextActions();
    if (m_connectStatus == STATUS_DISCONNECTED) return;
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr || item->getType() != Channel) {
        svlog::error(m_scHandlerID, "onChannelInfoUpdateRequest: Failed to get channel item");
        return;
    }
    // Any state but 0 requests the description again, including a refused one, as permissions may
    // have changed. The page is shown right away and is rebuilt when the answer updates the
    // channel.
    if (item->getDescriptionState() != 0) requestChannelDescription(channelID);
    if (m_pInfoFrame != nullptr) m_pInfoFrame->showChannelInfo(m_scHandlerID, m_pTreeModel->getChannelItem(channelID));
}

// The result comes by two routes: the text arrives as a channel update, a refusal through
// channelDescriptionAnswer.
void ServerView::requestChannelDescription(uint64 channelID)
{
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) return;
    // Set before sending, since handleUpdateChannel recognises the arriving description by this
    // state.
    item->setDescriptionState(3);
    // Taken along for the message about missing permissions, as the item may be gone when the
    // answer arrives.
    const QString name = item->getName();
    const QString code = m_pErrorCallbackList->add(
        [this, channelID, name](const ECBData& data) { channelDescriptionAnswer(data, channelID, name); }, false,
        this);
    const unsigned int e = vmxclient_requestChannelDescription(m_scHandlerID, channelID, code.toUtf8().constData());
    if (e != ERROR_ok && e != ERROR_not_connected)
        svlog::info(m_scHandlerID, QStringLiteral("Error requesting channel description: %1").arg(e));
}

void ServerView::channelDescriptionAnswer(const ECBData& data, uint64 channelID, const QString& channelName)
{
    // The channel was deleted while the request was under way, which is not worth an error to the
    // user.
    if (data.error == ERROR_invalid_channelid) {
        data.errorMessage.clear();
        return;
    }
    // Success needs nothing here, and other errors keep their message for the general report.
    if (data.error != ERROR_insufficient_client_permissions) return;
    data.errorMessage.clear();
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item != nullptr) item->setDescriptionState(4);
    // If an edit was waiting, the refusal is not printed: the dialog opens without a fresh
    // description, and state 4, set above, lets onEditChannelRequest through without a new
    // request.
    if (channelID != m_editedChannelID) {
        printMessage(tr("No permissions to view the description of channel %1")
                         .arg(channelLinkBBCode(channelID, channelName, true, false)),
                     TextMessageType_ServerError);
    } else {
        m_editedChannelID = 0;
        if (item != nullptr) onEditChannelRequest(item);
    }
}

// Leaves the pending permissions in place; onNewChannelCreated clears them afterwards.
void ServerView::applyPendingChannelPermissions(uint64 channelID)
{
    applyChannelPermissions(channelID, m_pendingChannelSettings);
}

