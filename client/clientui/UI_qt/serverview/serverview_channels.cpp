// Channel events: created, moved, edited, descriptions.

#include "serverview.h"

void ServerView::onNewChannel(uint64, uint64, const QString&) {}
void ServerView::onNewChannelCreated(uint64, uint64, anyID, const QString&, const QString&, const QString&) {}
void ServerView::onChannelMove(uint64, uint64, anyID, const QString&, const QString&) {}
void ServerView::onUpdateChannel(uint64, const QString&) {}
void ServerView::onUpdateChannelEdited(uint64, anyID, const QString&, const QString&, const QString&) {}
void ServerView::onChannelDescriptionUpdate(uint64) {}
