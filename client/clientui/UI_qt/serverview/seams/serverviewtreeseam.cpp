/*
 * Lets the channel tree reach the server view: most calls pass straight through to m_view, while
 * group lookups, file drops and client-id requests are converted between the tree's types and the
 * view's. Nothing is cached here, so each answer reflects the view's state at the time of the
 * call.
 */
#include "serverviewtreeseam.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "../clientidcallbacks.h"
#include "../serverview.h"
#include "seams/serverviewseams.h"
#include "seams/svpermissions.h"
#include "treeitem.h"
#include "treemodel.h"

ServerViewTreeSeam::ServerViewTreeSeam(ServerView* view) : m_view(view), m_groups(view) {}

const TreeGroupLookup* ServerViewTreeSeam::permissionsManager() const
{
    // Null tells the tree that there is no permission data. The lookups check the manager again,
    // so a pointer obtained earlier yields nullopt once the manager is gone.
    return m_view->permissionsManager() != nullptr ? &m_groups : nullptr;
}

void ServerViewTreeSeam::uploadToChannel(QDropEvent* event, TreeItem* channel)
{
    if (event == nullptr || event->mimeData() == nullptr || channel == nullptr) return;
    QStringList paths;
    // Links that are not local files are skipped without failing the drop: two files and one web
    // link upload two paths.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (!paths.isEmpty()) m_view->uploadToChannel(paths, channel);
}

namespace {

std::optional<TreeGroup> toTreeGroup(const SvGroup& group)
{
    TreeGroup g;
    g.id = group.id;
    g.name = group.name;
    g.nameMode = group.nameMode;
    g.sortId = group.sortID;
    g.iconId = group.iconID;
    return g;
}

}  // namespace

std::optional<TreeGroup> ServerViewTreeSeam::Groups::serverGroup(uint64 id) const
{
    SvGroup group;
    const SvPermissionsManager* manager = m_view->permissionsManager();
    if (manager == nullptr || !manager->findServerGroup(id, &group)) return std::nullopt;
    return toTreeGroup(group);
}

std::optional<TreeGroup> ServerViewTreeSeam::Groups::channelGroup(uint64 id) const
{
    SvGroup group;
    const SvPermissionsManager* manager = m_view->permissionsManager();
    if (manager == nullptr || !manager->findChannelGroup(id, &group)) return std::nullopt;
    return toTreeGroup(group);
}

bool ServerViewTreeSeam::hasTalkerPermission() const { return m_view->hasTalkerPermission(); }

anyID ServerViewTreeSeam::findClientByUID(const QString& uid) const
{
    return m_view->findClientByUID(uid, nullptr);
}

void ServerViewTreeSeam::onRequestClientTalkPower(bool request) { m_view->onRequestClientTalkPower(request); }
void ServerViewTreeSeam::onGrantTalkPower(anyID client) { m_view->onGrantTalkPower(client); }
void ServerViewTreeSeam::onRevokeTalkPower(anyID client) { m_view->onRevokeTalkPower(client); }

uint64 ServerViewTreeSeam::currentServerConnectionHandlerID() const
{
    // Filling first ensures serverTabs is set before it is dereferenced; services already
    // installed stay.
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
            // Arrival order and duplicates are kept, so an id reported twice appears twice.
            for (const ClientIDCallbacks::ClientIDEntry& entry : data.clients) ids.append(entry.clientID);
            done(ids);
        },
        true, owner);
}
