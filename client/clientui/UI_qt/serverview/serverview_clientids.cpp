// Client-ID callbacks of the view: the lookups of the clients connected
// under a unique identifier, fed by the connection's client-id events.

#include "serverview.h"

#include "clientidcallbacks.h"
#include "pluginforward.h"
#include "pluginsupport.h"

void ServerView::createClientIDCallbacks() {
    if (!m_pClientIDCallbacks) m_pClientIDCallbacks = new ClientIDCallbacks(m_pErrorCallbackList);
}

void ServerView::deleteClientIDCallbacks() {
    delete m_pClientIDCallbacks;
    m_pClientIDCallbacks = nullptr;
}

void ServerView::onClientIDs(const QString& uniqueClientIdentifier, anyID clientID, const QString& clientName) {
    if (m_pClientIDCallbacks) m_pClientIDCallbacks->addClientID(uniqueClientIdentifier, clientID, clientName);
    forwardToPlugins<PluginExport_onClientIDsEvent>(m_scHandlerID, uniqueClientIdentifier, clientID, clientName);
}

void ServerView::onClientIDsFinished() { forwardToPlugins<PluginExport_onClientIDsFinishedEvent>(m_scHandlerID); }
