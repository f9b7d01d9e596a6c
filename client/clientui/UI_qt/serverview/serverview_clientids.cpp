// Client-ID callbacks of the view: the lookups of the clients connected
// under a unique identifier, fed by the connection's client-id events.

#include "serverview.h"

#include "clientidcallbacks.h"
#include "pluginforward.h"
#include "pluginsupport.h"

void ServerView::createClientIDCallbacks() {
    if (!m_pClientIDCallbacks) m_pClientIDCallbacks = new ClientIDCallbacks(m_pErrorCallbackList);
    // Built once with the view, like the lookups.
    connectPluginRequests();
}

void ServerView::connectPluginRequests() {
    // Plug-ins call from their own threads; the work is queued to the view.
    qRegisterMetaType<ChannelsList>("ChannelsList");
    qRegisterMetaType<ClientsList>("ClientsList");
    connect(this, &ServerView::pluginSubscribeChannelRequestSignal, this, &ServerView::onPluginSubscribeChannelRequest,
            Qt::QueuedConnection);
    connect(this, &ServerView::pluginRequestMuteClientsSignal, this, &ServerView::onPluginRequestMuteClients,
            Qt::QueuedConnection);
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
