// Client-ID callbacks.

#include "serverview.h"

void ServerView::onClientIDs(const QString&, anyID, const QString&) {}
void ServerView::onClientIDsFinished() {}
void ServerView::createClientIDCallbacks() {}
void ServerView::deleteClientIDCallbacks() {}
