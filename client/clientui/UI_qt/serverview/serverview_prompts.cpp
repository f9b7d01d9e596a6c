// Server identity, privilege-key and version questions.

#include "serverview.h"

void ServerView::onServerProtocolVersion(int) {}
void ServerView::checkServerIdentity() {}
void ServerView::onResetServerUID() {}
void ServerView::handlePrivilegeKeyResult(const ECBData&) {}
void ServerView::clearUsedPrivilegeKey() {}
void ServerView::showClientOutdatedWarning() {}
