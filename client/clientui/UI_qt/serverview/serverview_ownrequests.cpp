// Post-connect steps, host message, offline messages and the own client's requests.

#include "serverview.h"

bool ServerView::showHostMessage() { return true; }
void ServerView::updateUnreadOfflineMessages(int) {}
void ServerView::onHandlePostConnect() {}
void ServerView::revokeAllTalkPower() {}
void ServerView::setInputMuted(bool) {}
void ServerView::setOutputMuted(bool) {}
void ServerView::setInputDeactivated(bool) {}
void ServerView::setAway(bool, const QString&) {}
void ServerView::onGrantTalkPower(anyID) {}
void ServerView::onRevokeTalkPower(anyID) {}
void ServerView::onRequestClientTalkPower(bool) {}
void ServerView::onSetPrioritySpeakerRequest(bool) {}
void ServerView::onChannelCommander(bool) {}
void ServerView::onClientDescriptionRequest() {}
void ServerView::onMuteClient() {}
void ServerView::onUnmuteClient() {}
void ServerView::onSetPhoneticsNickname(const QString&) {}
void ServerView::onPluginMenuItemTriggered(QAction*) {}
