// Client-ID callbacks of the view: the lookups of the clients connected
// under a unique identifier, fed by the connection's client-id events.

#include "serverview.h"

#include "clientidcallbacks.h"
#include "foundation/clienthelpers.h"
#include "pluginforward.h"
#include "pluginsupport.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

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

anyID ServerView::findClientByUID(const QString& uid, uint64* databaseID) const {
    if (uid.isEmpty() || m_pTreeModel == nullptr) return 0;
    const TreeItem* item = m_pTreeModel->getClientItemByUniqueID(uid);
    if (item == nullptr) return 0;
    const auto clientID = static_cast<anyID>(item->getID());
    if (databaseID != nullptr) *databaseID = getClientVariableAsUInt64(m_scHandlerID, clientID, client_database_id);
    return clientID;
}

void ServerView::onClientIDs(const QString& uniqueClientIdentifier, anyID clientID, const QString& clientName) {
    if (m_pClientIDCallbacks) m_pClientIDCallbacks->addClientID(uniqueClientIdentifier, clientID, clientName);
    forwardToPlugins<PluginExport_onClientIDsEvent>(m_scHandlerID, uniqueClientIdentifier, clientID, clientName);
}

void ServerView::onClientIDsFinished() { forwardToPlugins<PluginExport_onClientIDsFinishedEvent>(m_scHandlerID); }
