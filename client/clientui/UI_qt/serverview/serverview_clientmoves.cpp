// Client move events: joins, leaves, switches, time-outs, kicks and bans.

#include "serverview.h"

void ServerView::onClientMove(anyID, uint64, uint64, int, const QString&, const QString&, int, const QString&, int) {}
void ServerView::onClientMoveSubscription(anyID, uint64, uint64, int, const QString&, int, const QString&, int) {}
void ServerView::onClientMoveTimeout(anyID, uint64, uint64, int, const QString&, const QString&, int, const QString&, int) {}
void ServerView::onClientMoveMoved(anyID, uint64, uint64, int, anyID, const QString&, const QString&, const QString&, const QString&, int, const QString&, int) {}
void ServerView::onClientKickFromChannel(anyID, uint64, uint64, int, anyID, const QString&, const QString&, const QString&, const QString&, int, const QString&, int) {}
void ServerView::onClientKickFromServer(anyID, uint64, uint64, int, anyID, const QString&, const QString&, const QString&, const QString&, int, const QString&, int) {}
void ServerView::onClientBanFromServer(anyID, uint64, uint64, int, anyID, const QString&, const QString&, uint64, const QString&, const QString&, int, const QString&, int) {}
