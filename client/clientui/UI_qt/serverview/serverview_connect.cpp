// Connecting and reconnecting.

#include "serverview.h"

void ServerView::onConnectToServer() { onConnectToServer(m_connectInfo, false); }
void ServerView::onConnectToServer(const ConnectInfo&, bool) {}
void ServerView::onLookupFinished(const QString&, int, const QString&, bool, uint) {}
void ServerView::initiateConnection() {}
void ServerView::onHandleInvalidServerPassword() {}
void ServerView::onImprovedIdentityAvailable(const QString&, const QString&, bool*) {}
void ServerView::onAutoreconnect() {}
void ServerView::connectToNextServer() {}
void ServerView::handleConnected() {}
