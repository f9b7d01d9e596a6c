// Events handed on to the windows and plug-ins. Each slot does its small
// interface step first and then calls the event's export of every plug-in.

#include "serverview.h"

#include "foundation/bbcodetext.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"

void ServerView::onServerUpdated()
{
    refreshServerInfo();
    emit serverVariablesUpdated();
    forwardToPlugins<PluginExport_onServerUpdatedEvent>(m_scHandlerID);
}

void ServerView::onServerStop(const QString& shutdownMessage)
{
    // The server's text is shown as text, never as markup.
    printMessage(tr("Server has been shut down: %1").arg(escapeHtml(shutdownMessage)), TextMessageType_ServerError);
    forwardToPlugins<PluginExport_onServerStopEvent>(m_scHandlerID, shutdownMessage);
}

void ServerView::onConnectionInfo(anyID clientID)
{
    svSeams().serverTabs->refreshClientConnectionInfo(m_scHandlerID, clientID);
    forwardToPlugins<PluginExport_onConnectionInfoEvent>(m_scHandlerID, clientID);
}

void ServerView::onServerConnectionInfo()
{
    svSeams().serverTabs->refreshServerConnectionInfo(m_scHandlerID);
    forwardToPlugins<PluginExport_onServerConnectionInfoEvent>(m_scHandlerID);
}

void ServerView::onClientSelfVariableUpdate(int flag, const QString& oldValue, const QString& newValue)
{
    if (oldValue != newValue) {
        int id = 0;
        if (flag == client_input_muted)
            id = newValue == QLatin1String("1") ? SOUND_CAPTURE_MUTED : SOUND_CAPTURE_UNMUTED;
        else if (flag == client_output_muted)
            id = newValue == QLatin1String("1") ? SOUND_PLAYBACK_MUTED : SOUND_PLAYBACK_UNMUTED;
        else if (flag == client_away) {
            if (m_suppressNextAwayNotification)
                m_suppressNextAwayNotification = false;
            else
                id = newValue == QLatin1String("0") ? STATUS_SET_PRESENT : STATUS_SET_AWAY;
        }
        if (id != 0) svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id);
    }
    forwardToPlugins<PluginExport_onClientSelfVariableUpdateEvent>(m_scHandlerID, flag, oldValue, newValue);
}

void ServerView::onFileInfo(uint64 channelID, const QString& name, uint64 size, uint64 datetime)
{
    if (m_pInfoFrame != nullptr) m_pInfoFrame->checkImageFileInfo(channelID, name, size, datetime);
    emit fileInfoRequest(channelID, name, size, datetime);
    forwardToPlugins<PluginExport_onFileInfoEvent>(m_scHandlerID, channelID, name, size, datetime);
}

void ServerView::onServerGroupList(uint64 serverGroupID, const QString& name, int type, int iconID, int saveDB,
                               int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower,
                               int neededMemberRemovePower)
{
    if (m_pPermissionsManager != nullptr)
        m_pPermissionsManager->onServerGroupList(serverGroupID, name, type, iconID, saveDB, sortID, nameMode, neededModifyPower,
                                                   neededMemberAddPower, neededMemberRemovePower);
    // Plug-ins are promised the first five values; the sort order, name
    // mode and powers are not part of what they are given.
    forwardToPlugins<PluginExport_onServerGroupListEvent>(m_scHandlerID, serverGroupID, name, type, iconID, saveDB, 0, 0,
                                                          0, 0, 0);
}

void ServerView::onServerGroupListFinished()
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onServerGroupListFinished();
    m_pTreeModel->refreshAllClients();
    forwardToPlugins<PluginExport_onServerGroupListFinishedEvent>(m_scHandlerID);
}

void ServerView::onServerGroupByClientID(const QString& name, uint64 serverGroupID, uint64 clientDatabaseID)
{
    forwardToPlugins<PluginExport_onServerGroupByClientIDEvent>(m_scHandlerID, name, serverGroupID, clientDatabaseID);
}

void ServerView::onServerGroupPermList(uint64 serverGroupID, uint permissionID, int permissionValue,
                                       int permissionNegated, int permissionSkip)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onServerGroupPermList(serverGroupID, permissionID, permissionValue, permissionNegated, permissionSkip);
    forwardToPlugins<PluginExport_onServerGroupPermListEvent>(m_scHandlerID, serverGroupID, permissionID,
                                                              permissionValue, permissionNegated, permissionSkip);
}

void ServerView::onServerGroupPermListFinished(uint64 serverGroupID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onServerGroupPermListFinished(serverGroupID);
    forwardToPlugins<PluginExport_onServerGroupPermListFinishedEvent>(m_scHandlerID, serverGroupID);
}

void ServerView::onServerGroupClientList(uint64 serverGroupID, uint64 clientDatabaseID, const QString& clientNickName,
                                         const QString& clientUniqueID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onServerGroupClientList(serverGroupID, clientDatabaseID, clientNickName, clientUniqueID);
    forwardToPlugins<PluginExport_onServerGroupClientListEvent>(m_scHandlerID, serverGroupID, clientDatabaseID,
                                                                clientNickName, clientUniqueID);
}

void ServerView::onChannelGroupList(uint64 channelGroupID, const QString& name, int type, int iconID, int saveDB,
                               int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower,
                               int neededMemberRemovePower)
{
    if (m_pPermissionsManager != nullptr)
        m_pPermissionsManager->onChannelGroupList(channelGroupID, name, type, iconID, saveDB, sortID, nameMode, neededModifyPower,
                                                   neededMemberAddPower, neededMemberRemovePower);
    // As for server groups: the first five values, the others 0.
    forwardToPlugins<PluginExport_onChannelGroupListEvent>(m_scHandlerID, channelGroupID, name, type, iconID, saveDB, 0, 0,
                                                           0, 0, 0);
}

void ServerView::onChannelGroupListFinished()
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelGroupListFinished();
    m_pTreeModel->refreshAllClients();
    forwardToPlugins<PluginExport_onChannelGroupListFinishedEvent>(m_scHandlerID);
}

void ServerView::onChannelGroupPermList(uint64 channelGroupID, uint permissionID, int permissionValue,
                                        int permissionNegated, int permissionSkip)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelGroupPermList(channelGroupID, permissionID, permissionValue, permissionNegated, permissionSkip);
    forwardToPlugins<PluginExport_onChannelGroupPermListEvent>(m_scHandlerID, channelGroupID, permissionID,
                                                               permissionValue, permissionNegated, permissionSkip);
}

void ServerView::onChannelGroupPermListFinished(uint64 channelGroupID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelGroupPermListFinished(channelGroupID);
    forwardToPlugins<PluginExport_onChannelGroupPermListFinishedEvent>(m_scHandlerID, channelGroupID);
}

void ServerView::onChannelPermList(uint64 channelID, uint permissionID, int permissionValue, int permissionNegated,
                                   int permissionSkip)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelPermList(channelID, permissionID, permissionValue, permissionNegated, permissionSkip);
    forwardToPlugins<PluginExport_onChannelPermListEvent>(m_scHandlerID, channelID, permissionID, permissionValue,
                                                          permissionNegated, permissionSkip);
}

void ServerView::onChannelPermListFinished(uint64 channelID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelPermListFinished(channelID);
    forwardToPlugins<PluginExport_onChannelPermListFinishedEvent>(m_scHandlerID, channelID);
}

void ServerView::onClientPermList(uint64 clientDatabaseID, uint permissionID, int permissionValue,
                                  int permissionNegated, int permissionSkip)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onClientPermList(clientDatabaseID, permissionID, permissionValue, permissionNegated, permissionSkip);
    forwardToPlugins<PluginExport_onClientPermListEvent>(m_scHandlerID, clientDatabaseID, permissionID,
                                                         permissionValue, permissionNegated, permissionSkip);
}

void ServerView::onClientPermListFinished(uint64 clientDatabaseID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onClientPermListFinished(clientDatabaseID);
    forwardToPlugins<PluginExport_onClientPermListFinishedEvent>(m_scHandlerID, clientDatabaseID);
}

void ServerView::onChannelClientPermList(uint64 channelID, uint64 clientDatabaseID, uint permissionID,
                                         int permissionValue, int permissionNegated, int permissionSkip)
{
    if (m_pPermissionsManager != nullptr)
        m_pPermissionsManager->onChannelClientPermList(channelID, clientDatabaseID, permissionID, permissionValue,
                                                       permissionNegated, permissionSkip);
    forwardToPlugins<PluginExport_onChannelClientPermListEvent>(m_scHandlerID, channelID, clientDatabaseID,
                                                                permissionID, permissionValue, permissionNegated,
                                                                permissionSkip);
}

void ServerView::onChannelClientPermListFinished(uint64 channelID, uint64 clientDatabaseID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onChannelClientPermListFinished(channelID, clientDatabaseID);
    forwardToPlugins<PluginExport_onChannelClientPermListFinishedEvent>(m_scHandlerID, channelID, clientDatabaseID);
}

void ServerView::onPermissionListGroupEndID(uint groupEndID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onPermissionListGroupEndID(groupEndID);
    forwardToPlugins<PluginExport_onPermissionListGroupEndIDEvent>(m_scHandlerID, groupEndID);
}

void ServerView::onPermissionList(uint permissionID, const QString& permissionName,
                                  const QString& permissionDescription)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onPermissionList(permissionID, permissionName);
    forwardToPlugins<PluginExport_onPermissionListEvent>(m_scHandlerID, permissionID, permissionName,
                                                         permissionDescription);
}

void ServerView::onPermissionOverviewFinished()
{
    if (!m_pPermissionOverview.isNull()) svSeams().permissions->permissionOverviewFinished(m_pPermissionOverview.data());
    m_pPermissionOverview = nullptr;
    forwardToPlugins<PluginExport_onPermissionOverviewFinishedEvent>(m_scHandlerID);
}

void ServerView::onClientNeededPermissions(uint permissionID, int permissionValue)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onClientNeededPermission(permissionID, permissionValue);
    forwardToPlugins<PluginExport_onClientNeededPermissionsEvent>(m_scHandlerID, permissionID, permissionValue);
}

void ServerView::onClientChatClosed(anyID clientID, const QString& clientUniqueIdentity)
{
    const ChatTabSpecifier tab{m_scHandlerID, TextMessageTarget_CLIENT, clientID, {}, clientUniqueIdentity};
    if (svSeams().chat->hasTab(tab))
        svSeams().chat->printMessage(QString(), tr("Chat partner has closed the conversation"), tab,
                                     TextMessageType_ClientDisconnected, QString(), QString());
    forwardToPlugins<PluginExport_onClientChatClosedEvent>(m_scHandlerID, clientID, clientUniqueIdentity);
}

void ServerView::onClientChatComposing(anyID clientID, const QString& clientUniqueIdentity)
{
    svSeams().chat->setComposing(ChatTabSpecifier{m_scHandlerID, TextMessageTarget_CLIENT, clientID, {}, clientUniqueIdentity});
    forwardToPlugins<PluginExport_onClientChatComposingEvent>(m_scHandlerID, clientID, clientUniqueIdentity);
}

void ServerView::onServerLog(const QString& logMsg)
{
    emit serverLogMessage(m_scHandlerID, logMsg);
    forwardToPlugins<PluginExport_onServerLogEvent>(m_scHandlerID, logMsg);
}

void ServerView::onServerLogFinished(uint64 lastPos, uint64 fileSize)
{
    emit serverLogMessageFinished(m_scHandlerID, lastPos);
    forwardToPlugins<PluginExport_onServerLogFinishedEvent>(m_scHandlerID, lastPos, fileSize);
}

void ServerView::onMessageList(uint64 messageID, const QString& fromClientUniqueIdentity, const QString& subject,
                               uint64 timestamp, int flagRead)
{
    emit offlineMessageList(messageID, fromClientUniqueIdentity, subject, timestamp, flagRead);
    forwardToPlugins<PluginExport_onMessageListEvent>(m_scHandlerID, messageID, fromClientUniqueIdentity, subject,
                                                      timestamp, flagRead);
}

void ServerView::onMessageGet(uint64 messageID, const QString& fromClientUniqueIdentity, const QString& subject,
                              const QString& message, uint64 timestamp)
{
    emit offlineMessageGet(messageID, fromClientUniqueIdentity, subject, message, timestamp);
    forwardToPlugins<PluginExport_onMessageGetEvent>(m_scHandlerID, messageID, fromClientUniqueIdentity, subject,
                                                     message, timestamp);
}

void ServerView::onClientDBIDfromUID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID)
{
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->onClientDBIDfromUID(uniqueClientIdentifier, clientDatabaseID);
    emit clientDBIDfromUID(uniqueClientIdentifier, clientDatabaseID);
    forwardToPlugins<PluginExport_onClientDBIDfromUIDEvent>(m_scHandlerID, uniqueClientIdentifier, clientDatabaseID);
}

void ServerView::onClientNamefromUID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID,
                                     const QString& clientNickName)
{
    emit clientNamefromUID(uniqueClientIdentifier, clientDatabaseID, clientNickName);
    forwardToPlugins<PluginExport_onClientNamefromUIDEvent>(m_scHandlerID, uniqueClientIdentifier, clientDatabaseID,
                                                            clientNickName);
}

void ServerView::onClientNamefromDBID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID,
                                      const QString& clientNickName)
{
    emit clientNamefromDBID(uniqueClientIdentifier, clientDatabaseID, clientNickName);
    forwardToPlugins<PluginExport_onClientNamefromDBIDEvent>(m_scHandlerID, uniqueClientIdentifier, clientDatabaseID,
                                                             clientNickName);
}

void ServerView::onComplainList(uint64 targetClientDatabaseID, const QString& targetClientNickName,
                                uint64 fromClientDatabaseID, const QString& fromClientNickName,
                                const QString& complainReason, uint64 timestamp)
{
    emit complainList(targetClientDatabaseID, targetClientNickName, fromClientDatabaseID, fromClientNickName,
                      complainReason, timestamp);
    forwardToPlugins<PluginExport_onComplainListEvent>(m_scHandlerID, targetClientDatabaseID, targetClientNickName,
                                                       fromClientDatabaseID, fromClientNickName, complainReason,
                                                       timestamp);
}

void ServerView::onBanList(uint64 banid, const QString& ip, const QString& name, const QString& uid,
                           uint64 creationTime, uint64 durationTime, const QString& invokerName, uint64 invokercldbid,
                           const QString& invokeruid, const QString& reason, int numberOfEnforcements,
                           const QString& lastNickName)
{
    emit banList(banid, ip, name, uid, creationTime, durationTime, invokerName, invokercldbid, invokeruid, reason,
                 numberOfEnforcements, lastNickName);
    forwardToPlugins<PluginExport_onBanListEvent>(m_scHandlerID, banid, ip, name, uid, creationTime, durationTime,
                                                  invokerName, invokercldbid, invokeruid, reason,
                                                  numberOfEnforcements, lastNickName);
}

void ServerView::onClientServerQueryLoginPassword(const QString& loginPassword)
{
    // The password itself is never logged.
    svSeams().adminDialogs->showServerQueryPassword(this, loginPassword);
    forwardToPlugins<PluginExport_onClientServerQueryLoginPasswordEvent>(m_scHandlerID, loginPassword);
}

void ServerView::onPluginCommand(const QString& pluginName, const QString& pluginCommand)
{
    // One plug-in, found by its id; its activation is not asked.
    if (g_pluginSupport != nullptr) g_pluginSupport->pluginCommandEvent(m_scHandlerID, pluginName, pluginCommand);
}

void ServerView::onIncomingClientQuery(const QString& commandText)
{
    forwardToPlugins<PluginExport_onIncomingClientQueryEvent>(m_scHandlerID, commandText);
}

void ServerView::onServerTemporaryPasswordList(const QString& clientNickname, const QString& uniqueClientIdentifier,
                                               const QString& description, const QString& password,
                                               uint64 timestampStart, uint64 timestampEnd, uint64 targetChannelID,
                                               const QString& targetChannelPW)
{
    emit serverTemporaryPasswordList(clientNickname, uniqueClientIdentifier, description, password, timestampStart,
                                     timestampEnd, targetChannelID, targetChannelPW);
    forwardToPlugins<PluginExport_onServerTemporaryPasswordListEvent>(m_scHandlerID, clientNickname,
                                                                      uniqueClientIdentifier, description, password,
                                                                      timestampStart, timestampEnd, targetChannelID,
                                                                      targetChannelPW);
}

void ServerView::onPrivateChannelCreated(uint64 channelID, const QString& tempPassword, anyID invokerClientID,
                                         const QString& invokerName, const QString& invokerUniqueIdentity)
{
    forwardToPlugins<PluginExport_onPrivateChannelCreatedEvent>(m_scHandlerID, channelID, tempPassword,
                                                                invokerClientID, invokerName, invokerUniqueIdentity);
}

void ServerView::requestPluginInfoUpdate(int itemType, quint64 itemID)
{
    // The plug-in's item types: 0 server, 1 channel, 2 client; the panel
    // counts 1 server, 2 channel, 3 client.
    if (itemType < 0 || itemType > 2) {
        svlog::warning(m_scHandlerID, QStringLiteral("Invalid item type in plugin requestInfoUpdate: %1").arg(itemType));
        return;
    }
    if (m_pInfoFrame == nullptr || m_pInfoFrame->itemType() != itemType + 1 || m_pInfoFrame->itemID() != itemID) return;
    if (itemType == 0)
        refreshServerInfo();
    else if (itemType == 1)
        m_pInfoFrame->showChannelInfo(m_scHandlerID, m_pTreeModel->getChannelItem(itemID));
    else
        m_pInfoFrame->showClientInfo(m_scHandlerID, m_pTreeModel->getClientItem(static_cast<anyID>(itemID)));
}
