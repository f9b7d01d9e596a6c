#include "clientlookup.h"

#include "serverview/clientidcallbacks.h"
#include "serverview/serverview.h"

ClientLookup::ClientLookup(const QString& uid, ServerView* view, QObject* parent)
    : QObject(parent), m_uid(uid), m_view(view) {
    start();
}

void ClientLookup::start() {
    m_started.start();
    if (!m_view || !m_view->clientIDCallbacks()) return;
    // A refused request is logged by the client-id callbacks themselves
    // ("Error requesting client IDs" with the handler id); the task is
    // owned by this lookup and never runs once it is gone.
    QPointer<ClientLookup> self(this);
    m_view->clientIDCallbacks()->request(
        m_view->getServerConnectionHandlerID(), m_uid,
        [self](const ClientIDCallbackData& answer) {
            if (self) self->onClientIDs(answer);
        },
        true, this);
}

void ClientLookup::onClientIDs(const ClientIDCallbackData& answer) {
    m_clientIDs.clear();
    for (const ClientIDCallbacks::ClientIDEntry& entry : answer.clients) m_clientIDs.append(entry.clientID);
    emit clientLookupDone(m_uid, m_clientIDs);
}
