// Client and server requests and their answers.

#include "serverview.h"

void ServerView::onServerEdited(anyID, const QString&, const QString&) {}
void ServerView::onClientChannelGroupChanged(uint64, uint64, anyID, const QString&, const QString&, anyID, const QString&, const QString&) {}
void ServerView::onPermissionListFinished() {}
void ServerView::onPermissionOverview(uint64, uint64, int, uint64, uint64, uint, int, int, int, const QString&) {}
void ServerView::onClientNeededPermissionsFinished() {}
