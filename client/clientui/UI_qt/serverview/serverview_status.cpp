// Connection status changes.

#include "serverview.h"

void ServerView::onConnectStatusChange(int, uint) {}
void ServerView::resetConnectionState() {}
