// Client updates and talk status.

#include "serverview.h"

void ServerView::onUpdateClient(anyID, anyID, const QString&, const QString&) {}
void ServerView::onTalkStatusChange(int, int, anyID) {}
