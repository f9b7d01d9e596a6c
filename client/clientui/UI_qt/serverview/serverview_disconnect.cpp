// The disconnect request.

#include "serverview.h"

void ServerView::onDisconnectRequest(bool) {}
void ServerView::onEmitDisconnectedSucessfully() { emit disconnectedSucessfully(m_scHandlerID); }
