// Server errors and permission errors of the connection.

#include "serverview.h"

void ServerView::onServerError(const QString&, uint, const QString&, const QString&) {}
void ServerView::onServerPermissionError(const QString&, uint, const QString&, uint) {}
bool ServerView::dispatchServerAnswer(const QString&, QString&, unsigned int, const unsigned int*) { return false; }
