// Events handed on to the managers, windows and plug-ins.

#include "serverview.h"

void ServerView::onServerUpdated() {}
void ServerView::onServerStop(const QString&) {}
void ServerView::onConnectionInfo(anyID) {}
void ServerView::onServerConnectionInfo() {}
void ServerView::onClientSelfVariableUpdate(int, const QString&, const QString&) {}
void ServerView::onFileInfo(uint64, const QString&, uint64, uint64) {}
void ServerView::onServerGroupList(uint64, const QString&, int, int, int, int, int, int, int, int) {}
void ServerView::onServerGroupListFinished() {}
void ServerView::onServerGroupByClientID(const QString&, uint64, uint64) {}
void ServerView::onServerGroupPermList(uint64, uint, int, int, int) {}
void ServerView::onServerGroupPermListFinished(uint64) {}
void ServerView::onServerGroupClientList(uint64, uint64, const QString&, const QString&) {}
void ServerView::onChannelGroupList(uint64, const QString&, int, int, int, int, int, int, int, int) {}
void ServerView::onChannelGroupListFinished() {}
void ServerView::onChannelGroupPermList(uint64, uint, int, int, int) {}
void ServerView::onChannelGroupPermListFinished(uint64) {}
void ServerView::onChannelPermList(uint64, uint, int, int, int) {}
void ServerView::onChannelPermListFinished(uint64) {}
void ServerView::onClientPermList(uint64, uint, int, int, int) {}
void ServerView::onClientPermListFinished(uint64) {}
void ServerView::onChannelClientPermList(uint64, uint64, uint, int, int, int) {}
void ServerView::onChannelClientPermListFinished(uint64, uint64) {}
void ServerView::onPermissionListGroupEndID(uint) {}
void ServerView::onPermissionList(uint, const QString&, const QString&) {}
void ServerView::onPermissionOverviewFinished() {}
void ServerView::onClientNeededPermissions(uint, int) {}
void ServerView::onClientChatClosed(anyID, const QString&) {}
void ServerView::onClientChatComposing(anyID, const QString&) {}
void ServerView::onServerLog(const QString&) {}
void ServerView::onServerLogFinished(uint64, uint64) {}
void ServerView::onMessageList(uint64, const QString&, const QString&, uint64, int) {}
void ServerView::onMessageGet(uint64, const QString&, const QString&, const QString&, uint64) {}
void ServerView::onClientDBIDfromUID(const QString&, uint64) {}
void ServerView::onClientNamefromUID(const QString&, uint64, const QString&) {}
void ServerView::onClientNamefromDBID(const QString&, uint64, const QString&) {}
void ServerView::onComplainList(uint64, const QString&, uint64, const QString&, const QString&, uint64) {}
void ServerView::onBanList(uint64, const QString&, const QString&, const QString&, uint64, uint64, const QString&, uint64, const QString&, const QString&, int, const QString&) {}
void ServerView::onClientServerQueryLoginPassword(const QString&) {}
void ServerView::onPluginCommand(const QString&, const QString&) {}
void ServerView::onIncomingClientQuery(const QString&) {}
void ServerView::onServerTemporaryPasswordList(const QString&, const QString&, const QString&, const QString&, uint64, uint64, uint64, const QString&) {}
void ServerView::onPrivateChannelCreated(uint64, const QString&, anyID, const QString&, const QString&) {}
void ServerView::requestPluginInfoUpdate(int, quint64) {}
