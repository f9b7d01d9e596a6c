// The main window's chat line reaches a private chat through the base
// interface, which knows the partner only by client id and identifier.

#include "serverview.h"

void ServerView::sendPrivateTextMessage(uint64 clientID, const QString& uniqueID, const QString& bbcode) {
    ChatTabSpecifier target;
    target.scHandlerID = m_scHandlerID;
    target.mode = TextMessageTarget_CLIENT;
    target.targetID = static_cast<anyID>(clientID);
    target.name = uniqueID;
    target.uniqueID = uniqueID;
    sendPrivateTextMessage(target, bbcode);
}
