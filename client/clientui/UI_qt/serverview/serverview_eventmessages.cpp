// Event messages: channel deletion, password changes, server group changes.

#include "serverview.h"

void ServerView::onDelChannel(uint64, anyID, const QString&, const QString&) {}
void ServerView::onChannelPasswordChanged(uint64) {}
void ServerView::onServerGroupClientAdded(anyID, const QString&, const QString&, uint64, anyID, const QString&, const QString&) {}
void ServerView::onServerGroupClientDeleted(anyID, const QString&, const QString&, uint64, anyID, const QString&, const QString&) {}
