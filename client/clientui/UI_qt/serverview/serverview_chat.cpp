// Text messages, pokes and offline messages.

#include "serverview.h"

void ServerView::onTextMessage(anyID, anyID, anyID, const QString&, const QString&, const QString&) {}
void ServerView::onClientPoke(anyID, const QString&, const QString&, const QString&) {}
void ServerView::onClientUIDfromClientID(anyID, const QString&, const QString&) {}
