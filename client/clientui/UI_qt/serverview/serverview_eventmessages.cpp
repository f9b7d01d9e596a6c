// Event lines of the tree: a channel deleted, a client added to or removed
// from a server group, a channel's password changed.

#include "serverview.h"

#include <QPersistentModelIndex>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "serverviewtreesupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

// Turns server events about deleted channels, changed channel passwords and server group
// membership into a printed line, mostly with a sound, and brings the tree and caches up to date.
// The handlers share the tree model and the own client ID, which selects the wording or
// notification meant for the user; an invoker ID of 0 stands for the server. Names and links are
// gathered before the model changes, because a deleted item can no longer supply them. Plug-ins
// are told last, when the view already reflects the event.
void ServerView::onDelChannel(uint64 channelID, anyID invokerID, const QString& invokerName,
                              const QString& invokerUniqueIdentifier)
{
    // Remembers the topmost visible row so the view does not jump when rows vanish. A persistent
    // index follows its row as others are removed and becomes invalid if that row itself goes, in
    // which case no scrolling back takes place. During connecting or a running subscribe operation
    // the position is not kept.
    QPersistentModelIndex top;
    if (m_connectStatus == STATUS_CONNECTION_ESTABLISHED && m_subscribeOperation == 0 && m_pTreeView != nullptr)
        top = QPersistentModelIndex(m_pTreeView->topVisibleIndex());
    const QString invoker = getClientLink(invokerID, invokerUniqueIdentifier, invokerName);
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    // A channel missing from the tree gives an empty link and name, yet the deletion is still
    // announced and forwarded.
    const QString link = item != nullptr ? channelLinkBBCode(channelID, item->getName(), true, false) : QString();
    const QString name = item != nullptr ? item->getName() : QString();
    int id = 0;
    QString text;
    // The test for 0 keeps a deletion by the server from passing as the user's own while
    // m_clientID is 0. With an own ID of 5, invoker 5 selects the "by you" notification, 0 the
    // server's and 7 another client's.
    if (invokerID != 0 && invokerID == m_clientID) {
        id = CHANNEL_DELETED_BY_YOU;
        text = tr("Channel %1 was deleted").arg(link);
    } else {
        id = invokerID == 0 ? CHANNEL_DELETED_BY_SERVER : CHANNEL_DELETED_BY_OTHER;
        text = tr("Channel %1 was deleted by %2").arg(link, invoker);
    }
    printNotificationMessage(text, id, TextMessageType_ChannelDeleted, 0, QString());
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, channelID, name, invokerID,
                                              invokerName);
    // The info frame and the context menu must let go of the item before delChannel() removes it
    // from the model, or they would be left with a pointer to a deleted channel.
    if (item != nullptr && m_pInfoFrame != nullptr) m_pInfoFrame->onTreeItemDeleted(item);
    if (item != nullptr && m_pContextItem == item) {
        m_pContextItem = nullptr;
        emit closeContextMenu();
    }
    m_pTreeModel->delChannel(channelID);
    svSeams().notifications->removeChannelSpeechName(m_scHandlerID, channelID);
    emit permChannelListChanged(getServerItem());
    emit treeColumnWidthReset();
    if (top.isValid() && m_pTreeView != nullptr) m_pTreeView->scrollTo(top, QAbstractItemView::PositionAtTop);
    forwardToPlugins<PluginExport_onDelChannelEvent>(m_scHandlerID, channelID, invokerID, invokerName,
                                                     invokerUniqueIdentifier);
}

void ServerView::onChannelPasswordChanged(uint64 channelID)
{
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_scHandlerID);
    // Only a channel with a cached password gets the line. The check has to come before the cache
    // is changed below, since afterwards it would no longer tell whether a password was known.
    if (cache->contains(channelID))
        printMessage(tr("The password of channel %1 has been changed.").arg(getChannelLink(channelID)),
                     TextMessageType_Normal);
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    auto pending = m_pendingChannelPasswords.find(channelID);
    // A pending entry holds the new password, so it moves into the cache and is used up. Without
    // one the cached password is outdated and is dropped. The tree item's remembered mark follows
    // the cache in both cases. The value is read before erase(), which invalidates the iterator.
    if (pending != m_pendingChannelPasswords.end()) {
        cache->setPassword(channelID, pending.value());
        m_pendingChannelPasswords.erase(pending);
        if (item != nullptr) item->setPasswordRemembered(true);
    } else {
        cache->removePassword(channelID);
        if (item != nullptr) item->setPasswordRemembered(false);
    }
    forwardToPlugins<PluginExport_onChannelPasswordChangedEvent>(m_scHandlerID, channelID);
}

void ServerView::onServerGroupClientAdded(anyID clientID, const QString& clientName,
                                          const QString& clientUniqueIdentity, uint64 serverGroupID,
                                          anyID invokerClientID, const QString& invokerName,
                                          const QString& invokerUniqueIdentity)
{
    // Sound and line are limited to clients present in the tree. The signal, the notification
    // service and the plug-ins below learn of the change either way.
    if (m_pTreeModel->getClientItem(clientID) != nullptr) {
        const bool own = clientID == m_clientID;
        const bool byServer = invokerClientID == 0;
        // Two questions pick one of four notifications: is it the user, and did the server do it?
        // The own client with invoker 0 gives YOU_SERVERGROUP_ADDED_BY_SERVER; another client with
        // invoker 7 gives CLIENT_SERVERGROUP_ADDED_BY_USER.
        const int id = own ? (byServer ? YOU_SERVERGROUP_ADDED_BY_SERVER : YOU_SERVERGROUP_ADDED_BY_USER)
                           : (byServer ? CLIENT_SERVERGROUP_ADDED_BY_SERVER : CLIENT_SERVERGROUP_ADDED_BY_USER);
        svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, 0, QString(), clientID,
                                                  clientName);
        // The numbers follow the argument order, not the sentence: %1 is the group, %2 the client,
        // %3 the invoker. Passing the three strings in one arg() call replaces them in a single
        // pass, so a "%3" inside a group or client name is left alone.
        const QString text =
            tr("%2 was added to server group \"%1\" by %3.")
                .arg(escapeHtml(m_pPermissionsManager->getServerGroupName(serverGroupID)),
                     getClientLink(clientID, clientUniqueIdentity, clientName),
                     getClientLink(invokerClientID, invokerUniqueIdentity, invokerName));
        printNotificationMessage(text, id, TextMessageType_GroupAssigned, clientID, clientUniqueIdentity);
        if (TreeItem* item = m_pTreeModel->getClientItem(clientID)) m_pTreeModel->refreshClient(item);
    }
    emit serverGroupsChanged(m_scHandlerID, serverGroupID, clientID);
    svSeams().notifications->onServerGroupsChanged(m_scHandlerID, serverGroupID, clientID);
    forwardToPlugins<PluginExport_onServerGroupClientAddedEvent>(m_scHandlerID, clientID, clientName,
                                                                 clientUniqueIdentity, serverGroupID, invokerClientID,
                                                                 invokerName, invokerUniqueIdentity);
}

// Unlike the added case, this does not ask whether the client is in the tree, so a removal is
// announced for absent clients too. The tree is then refreshed by ID, with no item looked up here.
void ServerView::onServerGroupClientDeleted(anyID clientID, const QString& clientName,
                                            const QString& clientUniqueIdentity, uint64 serverGroupID,
                                            anyID invokerClientID, const QString& invokerName,
                                            const QString& invokerUniqueIdentity)
{
    const bool own = clientID == m_clientID;
    const bool byServer = invokerClientID == 0;
    const int id = own ? (byServer ? YOU_SERVERGROUP_REMOVED_BY_SERVER : YOU_SERVERGROUP_REMOVED_BY_USER)
                       : (byServer ? CLIENT_SERVERGROUP_REMOVED_BY_SERVER : CLIENT_SERVERGROUP_REMOVED_BY_USER);
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, 0, QString(), clientID,
                                              clientName);
    const QString text = tr("%2 was removed from server group \"%1\" by %3.")
                             .arg(escapeHtml(m_pPermissionsManager->getServerGroupName(serverGroupID)),
                                  getClientLink(clientID, clientUniqueIdentity, clientName),
                                  getClientLink(invokerClientID, invokerUniqueIdentity, invokerName));
    printNotificationMessage(text, id, TextMessageType_GroupRevoked, clientID, clientUniqueIdentity);
    m_pTreeModel->refreshClientByID(clientID);
    emit serverGroupsChanged(m_scHandlerID, serverGroupID, clientID);
    svSeams().notifications->onServerGroupsChanged(m_scHandlerID, serverGroupID, clientID);
    forwardToPlugins<PluginExport_onServerGroupClientDeletedEvent>(m_scHandlerID, clientID, clientName,
                                                                   clientUniqueIdentity, serverGroupID,
                                                                   invokerClientID, invokerName,
                                                                   invokerUniqueIdentity);
}
