#include "serverviewtreeseam.h"

#include "../clientidcallbacks.h"
#include "../serverview.h"
#include "seams/serverviewseams.h"
#include "treeitem.h"
#include "treemodel.h"

ServerViewTreeSeam::ServerViewTreeSeam(ServerView* view) : m_view(view) {}

bool ServerViewTreeSeam::hasTalkerPermission() const { return m_view->hasTalkerPermission(); }

anyID ServerViewTreeSeam::findClientByUID(const QString& uid) const
{
    if (m_view->treeModel() == nullptr) return 0;
    TreeItem* item = m_view->treeModel()->getClientItemByUniqueID(uid);
    return item != nullptr ? static_cast<anyID>(item->getID()) : 0;
}

void ServerViewTreeSeam::onRequestClientTalkPower(bool request) { m_view->onRequestClientTalkPower(request); }
void ServerViewTreeSeam::onGrantTalkPower(anyID client) { m_view->onGrantTalkPower(client); }
void ServerViewTreeSeam::onRevokeTalkPower(anyID client) { m_view->onRevokeTalkPower(client); }

uint64 ServerViewTreeSeam::currentServerConnectionHandlerID() const
{
    ServerViewSeams::current().fillStandIns();
    return ServerViewSeams::current().serverTabs->currentServerConnectionHandlerID();
}

void ServerViewTreeSeam::requestClientIDs(const QString& uid, QObject* owner,
                                          std::function<void(const QList<anyID>&)> done)
{
    ClientIDCallbacks* lookups = m_view->clientIDCallbacks();
    if (lookups == nullptr || !done || uid.isEmpty()) return;
    lookups->request(
        m_view->getServerConnectionHandlerID(), uid,
        [done](const ClientIDCallbackData& data) {
            QList<anyID> ids;
            for (const ClientIDEntry& entry : data.clients) ids.append(entry.clientID);
            done(ids);
        },
        true, owner);
}
