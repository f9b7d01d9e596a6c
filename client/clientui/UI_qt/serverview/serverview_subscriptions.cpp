// Channel subscriptions.

#include "serverview.h"

void ServerView::onChannelSubscribe(uint64) {}
void ServerView::onChannelSubscribeFinished() {}
void ServerView::onChannelUnsubscribe(uint64) {}
void ServerView::onChannelUnsubscribeFinished() {}
void ServerView::requestSubscribeChannels(bool, bool, const QList<quint64>&, const QString&) {}
void ServerView::requestMuteClients(bool, const QList<anyID>&) {}
