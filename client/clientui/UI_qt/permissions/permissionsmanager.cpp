/*
 * Holds what one connection knows about permissions: the name and ID tables, the groups, the
 * permission lists per target, the needed permissions and the database IDs by unique identifier.
 * Server events enter through the on... methods; those that store something do so before they
 * signal it, so a listener can read it back at once. The name list comes from the disk cache or
 * the server: requestPermissions tries loadCache, which also records the identity that saveCache
 * needs after a download. A target's list counts as complete only while it is marked received, and
 * a clear also marks the requests in flight as stale, so that their answers are not kept. Calls
 * into the client library go through the Connection object.
 */
#include "permissionsmanager.h"

#include <QDir>

#include <algorithm>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "permi18n.h"
#include "permissionscachefile.h"
#include "serverview/serverview.h"

namespace {

const QString kChannel = QStringLiteral("PermManager");
const QString kCacheFileName = QStringLiteral("perm.dat");
// Virtual-server variables of the default groups.
constexpr int kDefaultServerGroupVariable = 25;
constexpr int kDefaultChannelGroupVariable = 26;

// The default groups' read errors are written with handler id 0.
void logLine(int level, const QString& text) { uilog::write(level, text, kChannel); }
// Every other line of the cache is one of its connection and carries its
// handler id, as the connection's own lines do.
void logLine(int level, const QString& text, uint64 scHandlerID) { uilog::write(level, text, kChannel, scHandlerID); }

}  // namespace

// Holds plain pointers and owns none of them: the constructor enters a manager and the destructor
// takes it out.
QHash<uint64, PermissionsManager*> PermissionsManager::m_instances;
// One setting for all connections, which is why clearAll leaves it alone.
bool PermissionsManager::m_advancedPermissions = false;

// ---- the connection as the library answers it

QString PermissionsManager::Connection::serverUniqueIdentifier(uint64 scHandlerID) const
{
    return getServerVariableAsQString(scHandlerID, kServerVariableUniqueIdentifier);
}

quint64 PermissionsManager::Connection::serverBuild(uint64 scHandlerID) const
{
    // -1 (unknown) turns into all ones, which counts as the newest server.
    return static_cast<quint64>(getServerBuildNumber(scHandlerID));
}

void PermissionsManager::Connection::serverAddress(QString* host, quint16* port) const
{
    // Reset first, so a tab that is not a ServerView yields an empty host and port 0 instead of
    // the caller's old values.
    host->clear();
    *port = 0;
    if (auto* view = qobject_cast<ServerView*>(m_serverTab)) view->getServerAddress(*host, *port);
}

unsigned int PermissionsManager::Connection::serverVariableAsUInt64(uint64 scHandlerID, int variable,
                                                                    quint64* value) const
{
    // A local of the library's own integer type, so that no pointer to a quint64 has to be passed
    // off as one.
    uint64 result = 0;
    const unsigned int error = vmxclient_getServerVariableAsUInt64(scHandlerID, variable, &result);
    *value = result;
    return error;
}

unsigned int PermissionsManager::Connection::requestPermissionList(uint64 scHandlerID)
{
    return vmxclient_requestPermissionList(scHandlerID, nullptr);
}

unsigned int PermissionsManager::Connection::requestClientDBIDfromUID(uint64 scHandlerID, const QByteArray& uid,
                                                                      const QByteArray& returnCode)
{
    return vmxclient_requestClientDBIDfromUID(scHandlerID, uid.constData(), returnCode.constData());
}

ErrorCallbackList* PermissionsManager::Connection::callbacks() const
{
    auto* view = qobject_cast<ServerView*>(m_serverTab);
    // Null for a tab that is not a ServerView; getClientDBIDFromUID then sends its request with an
    // empty return code.
    return view != nullptr ? view->errorCallbackList() : nullptr;
}

QString PermissionsManager::Connection::cacheFolder(const QString& serverUniqueIdentifier) const
{
    // The leading :: is needed: without it the name would resolve to the enclosing manager's
    // cacheFilePath, which takes no arguments.
    return ::cacheFilePath(serverUniqueIdentifier, QString());
}

// ---- life

PermissionsManager::PermissionsManager(uint64 scHandlerID, QObject* serverTab, std::shared_ptr<Connection> connection)
    : SvPermissionsManager(serverTab), m_scHandlerID(scHandlerID), m_serverView(serverTab),
      m_connection(connection ? std::move(connection) : std::make_shared<Connection>())
{
    // A connection passed in with a tab already set keeps that tab.
    if (m_connection->m_serverTab == nullptr) m_connection->m_serverTab = serverTab;
    m_instances.insert(m_scHandlerID, this);
    // For any other kind of tab nothing is wired here, and the three handlers run only when
    // someone calls them.
    if (auto* view = qobject_cast<ServerView*>(serverTab)) {
        connect(view, &ServerView::serverVariablesUpdated, this, &PermissionsManager::onReceiveServerUpdate);
        connect(view, &ServerView::connected, this, &PermissionsManager::onConnected);
        connect(view, &ServerView::connectionLost, this, &PermissionsManager::onDisconnected);
    }
}

PermissionsManager::~PermissionsManager()
{
    // Only this manager's own entry is erased. If a newer manager has registered under the same
    // handler ID, its entry stays; a missing entry is reported, as the constructor always makes
    // one.
    const auto it = m_instances.find(m_scHandlerID);
    if (it == m_instances.end())
        uilog::assertion(QStringLiteral("m_instances.contains(m_scHandlerID)"));
    else if (it.value() == this)
        m_instances.erase(it);
    clearAll();
}

PermissionsManager* PermissionsManager::instance(uint64 scHandlerID)
{
    // A missing manager is reported as a broken assumption before null is returned. Callers that
    // cannot be sure one exists should ask hasInstance first.
    const auto it = m_instances.constFind(scHandlerID);
    if (it == m_instances.constEnd()) {
        uilog::assertion(QStringLiteral("it != m_instances.constEnd()"));
        return nullptr;
    }
    return it.value();
}

bool PermissionsManager::hasInstance(uint64 scHandlerID) { return m_instances.contains(scHandlerID); }

void PermissionsManager::setAdvancedPermissions(bool on)
{
    m_advancedPermissions = on;
    // The loop walks the live table, so a slot on this signal must not create or destroy a
    // manager. as_const keeps the loop from detaching the hash.
    for (PermissionsManager* manager : std::as_const(m_instances)) emit manager->advancedPermissionsChanged();
}

// Forgets all that belongs to one session and emits nothing; handler ID, tab and connection stay.
// A new member that holds server data has to be reset here as well, or it carries over into the
// next session.
void PermissionsManager::clearAll()
{
    m_grantPermissionFlag = kGrantFlag;
    m_defaultServerGroupID = 0;
    m_defaultChannelGroupID = 0;
    m_cacheVersion.clear();
    m_serverUID.clear();
    m_cacheHost.clear();
    m_cachePort = 0;
    m_permissionNames.clear();
    m_permissionIDs.clear();
    m_permissionGroupEndIDs.clear();
    m_neededPermissions.clear();
    m_clientDBIDsByUID.clear();
    m_serverGroups.clear();
    m_channelGroups.clear();
    m_serverGroupListFinished = false;
    m_channelGroupListFinished = false;
    m_serverGroupPermissions.clear();
    m_channelGroupPermissions.clear();
    m_channelPermissions.clear();
    m_channelClientPermissions.clear();
    m_serverGroupPermsReceived.clear();
    m_channelGroupPermsReceived.clear();
    m_channelPermsReceived.clear();
    m_channelClientPermsReceived.clear();
    // Requests still open are forgotten too. An answer arriving after this finds no entry and is
    // not taken as stale.
    m_listsInFlight.clear();
}

void PermissionsManager::onConnected()
{
    // Set before the update below, whose signals may lead listeners to read the flag. An unknown
    // build reads as all ones, is not below the limit and so gets kGrantFlag.
    m_grantPermissionFlag = m_connection->serverBuild(m_scHandlerID) < kGroupedIDsBuild ? kOldGrantFlag : kGrantFlag;
    onReceiveServerUpdate();
}

void PermissionsManager::onDisconnected() { clearAll(); }

void PermissionsManager::onReceiveServerUpdate()
{
    // A failed read forgets the group without a change signal: the member
    // and the value read are both 0 afterwards.
    const auto read = [this](int variable, const char* what, uint64& member) -> uint64 {
        quint64 value = 0;
        const unsigned int error = m_connection->serverVariableAsUInt64(m_scHandlerID, variable, &value);
        if (error == ERROR_ok) return value;
        // Having no connection is an ordinary state here and is not logged.
        if (error != ERROR_not_connected)
            logLine(LogLevel_ERROR, QStringLiteral("Error querying default %1 group: %2").arg(QLatin1String(what)).arg(error));
        member = 0;
        return 0;
    };
    // Both variables are read before either signal goes out. If the stored group is 6 and the
    // server now says 8, the member becomes 8 and the signal carries 8; another update that reads
    // 8 stays silent.
    const uint64 serverGroup = read(kDefaultServerGroupVariable, "server", m_defaultServerGroupID);
    const uint64 channelGroup = read(kDefaultChannelGroupVariable, "channel", m_defaultChannelGroupID);
    if (serverGroup != m_defaultServerGroupID) {
        m_defaultServerGroupID = serverGroup;
        emit defaultServerGroupChanged(serverGroup);
    }
    if (channelGroup != m_defaultChannelGroupID) {
        m_defaultChannelGroupID = channelGroup;
        emit defaultChannelGroupChanged(channelGroup);
    }
}

// ---- look-ups

int PermissionsManager::getNeededPermission(const QString& name, bool* known) const
{
    // Cleared first, so each early return leaves it false. That separates a needed value of 0,
    // which sets it to true, from a permission about which nothing is known.
    if (known != nullptr) *known = false;
    const quint32 id = m_permissionIDs.value(name, 0);
    if (id == 0) return 0;
    const auto it = m_neededPermissions.constFind(id);
    if (it == m_neededPermissions.constEnd()) return 0;
    if (known != nullptr) *known = true;
    return it.value();
}

unsigned int PermissionsManager::getPermissionIDByName(const QString& name) const
{
    // 0 can stand for an unknown name because onPermissionList never stores that ID.
    return m_permissionIDs.value(name, 0);
}

bool PermissionsManager::permissionIDByName(const QString& name, unsigned int* id) const
{
    *id = getPermissionIDByName(name);
    // The output is written in either case and holds 0 when the name is unknown.
    return *id != 0;
}

QString PermissionsManager::getPermissionName(unsigned int id) const
{
    const auto it = m_permissionNames.constFind(id);
    return it != m_permissionNames.constEnd() ? it.value() : invalidPermissionName(id);
}

QString PermissionsManager::invalidPermissionName(unsigned int id)
{
    // Only the digits are put in upper case, not the prefix: ID 255 gives "Invalid permission:
    // 0xFF".
    return tr("Invalid permission: 0x%1").arg(QString::number(id, 16).toUpper());
}

QString PermissionsManager::getPermissionDescription(const QString& name)
{
    // The result is rich text, so the translation goes in unescaped and may carry markup.
    return QStringLiteral("<p>") + PermI18n::translate(name + QStringLiteral("_long")) + QStringLiteral("</p>");
}

const PermissionGroupInfo* PermissionsManager::getServerGroup(uint64 id) const
{
    // The pointer leads into the hash and holds only until m_serverGroups next changes, for
    // instance when a new group list begins. To keep a group, copy it, as findServerGroup does.
    const auto it = m_serverGroups.constFind(id);
    return it != m_serverGroups.constEnd() ? &it.value() : nullptr;
}

const PermissionGroupInfo* PermissionsManager::getChannelGroup(uint64 id) const
{
    // Valid only until m_channelGroups next changes.
    const auto it = m_channelGroups.constFind(id);
    return it != m_channelGroups.constEnd() ? &it.value() : nullptr;
}

QString PermissionsManager::getServerGroupName(uint64 id) const
{
    const PermissionGroupInfo* group = getServerGroup(id);
    return group != nullptr ? group->name : tr("Unknown (%1)").arg(id);
}

QString PermissionsManager::getChannelGroupName(uint64 id) const
{
    const PermissionGroupInfo* group = getChannelGroup(id);
    return group != nullptr ? group->name : tr("Unknown (%1)").arg(id);
}

void PermissionsManager::sortGroups(QList<GroupSortEntry*>& list)
{
    std::sort(list.begin(), list.end(), [](const GroupSortEntry* a, const GroupSortEntry* b) {
        // Equal sort keys fall back to the group ID, because std::sort does not keep the order of
        // equal entries. With the same key, group 3 always comes before group 7.
        if (a->sortKey != b->sortKey) return a->sortKey < b->sortKey;
        return a->groupID < b->groupID;
    });
}

SvGroup PermissionsManager::toSvGroup(uint64 id, const PermissionGroupInfo& info)
{
    SvGroup g;
    // The ID comes in separately because the stored info lacks it; it is only the key of the hash.
    g.id = id;
    g.type = info.type;
    g.sortID = info.sortID;
    g.name = info.name;
    g.permanent = info.saveDB;
    g.neededMemberAddPower = info.neededMemberAddPower;
    g.neededMemberRemovePower = info.neededMemberRemovePower;
    g.iconID = info.iconID;
    g.nameMode = info.nameMode;
    g.neededModifyPower = info.neededModifyPower;
    return g;
}

QList<SvGroup> PermissionsManager::getServerGroups() const
{
    // The order is that of the hash and means nothing; callers that show the groups must sort
    // them.
    QList<SvGroup> list;
    for (auto it = m_serverGroups.constBegin(); it != m_serverGroups.constEnd(); ++it)
        list.append(toSvGroup(it.key(), it.value()));
    return list;
}

QList<SvGroup> PermissionsManager::getChannelGroups() const
{
    QList<SvGroup> list;
    for (auto it = m_channelGroups.constBegin(); it != m_channelGroups.constEnd(); ++it)
        list.append(toSvGroup(it.key(), it.value()));
    return list;
}

bool PermissionsManager::findServerGroup(uint64 id, SvGroup* out) const
{
    const PermissionGroupInfo* group = getServerGroup(id);
    if (group == nullptr) return false;
    // A null output is allowed and turns the call into a plain test for existence.
    if (out != nullptr) *out = toSvGroup(id, *group);
    return true;
}

bool PermissionsManager::findChannelGroup(uint64 id, SvGroup* out) const
{
    const PermissionGroupInfo* group = getChannelGroup(id);
    if (group == nullptr) return false;
    if (out != nullptr) *out = toSvGroup(id, *group);
    return true;
}

bool PermissionsManager::hasNeededPermissions() const
{
    // Needed permissions are looked up by name, so they answer only once
    // the permission list is there too.
    return !m_neededPermissions.isEmpty() && !m_permissionNames.isEmpty();
}

int PermissionsManager::getCachedGroupPermissionValue(bool serverGroup, uint64 groupID, const QString& name) const
{
    // Reads the cache and sends no request. An unknown name and a group without a cached list both
    // give 0, and a list that is still arriving is read as far as it has come.
    const quint32 id = getPermissionIDByName(name);
    if (id == 0) return 0;
    const QHash<uint64, PermissionList>& cache = serverGroup ? m_serverGroupPermissions : m_channelGroupPermissions;
    const auto list = cache.constFind(groupID);
    if (list == cache.constEnd()) return 0;
    return list.value().value(id).value;
}

bool PermissionsManager::isPermissionsIDFormatV2() const
{
    // An unknown build counts as the newest server and therefore as one that uses the grouped
    // format.
    return m_connection->serverBuild(m_scHandlerID) >= kGroupedIDsBuild;
}

// A list counts as cached while its target is marked received: the marks go
// with the lists, or the tabs would show the dropped lists as empty ones.
void PermissionsManager::clearServerGroupPermissions()
{
    m_serverGroupPermissions.clear();
    m_serverGroupPermsReceived.clear();
    // Null stands for every target of the kind. Answers to requests sent before this clear may
    // hold old values and must not be cached as current.
    markListsStale(ListKind::ServerGroup, nullptr);
}
void PermissionsManager::clearChannelGroupPermissions()
{
    m_channelGroupPermissions.clear();
    m_channelGroupPermsReceived.clear();
    markListsStale(ListKind::ChannelGroup, nullptr);
}
void PermissionsManager::clearChannelPermissions()
{
    m_channelPermissions.clear();
    m_channelPermsReceived.clear();
    markListsStale(ListKind::Channel, nullptr);
}
void PermissionsManager::clearChannelClientPermissions()
{
    m_channelClientPermissions.clear();
    m_channelClientPermsReceived.clear();
    markListsStale(ListKind::ChannelClient, nullptr);
}

PermissionsManager::ListKey PermissionsManager::listKey(ListKind kind, uint64 id, uint64 id2)
{
    // Kinds with a single ID use 0 as the second one; channel clients use the channel, then the
    // client. Requests, answers and stale checks must agree on this order, or they miss each
    // other's entries.
    return {static_cast<int>(kind), {id, id2}};
}

void PermissionsManager::listRequested(ListKind kind, uint64 id, uint64 id2)
{
    // One flag per request in the order sent; false means that nothing has outdated it yet.
    m_listsInFlight[listKey(kind, id, id2)].append(false);
}

// Takes off the flag of the oldest request, relying on answers to one target coming in the order
// of the requests. The finish handlers look at that flag through listIsStale, so this has to run
// after them.
void PermissionsManager::listAnswered(ListKind kind, uint64 id, uint64 id2)
{
    const auto it = m_listsInFlight.find(listKey(kind, id, id2));
    // An answer nobody recorded, such as one arriving after clearAll, is simply ignored.
    if (it == m_listsInFlight.end()) return;
    it->removeFirst();
    if (it->isEmpty()) m_listsInFlight.erase(it);
}

void PermissionsManager::dropCachedList(ListKind kind, uint64 id, uint64 id2)
{
    switch (kind) {
    case ListKind::ServerGroup:
        m_serverGroupPermissions.remove(id);
        m_serverGroupPermsReceived.remove(id);
        break;
    case ListKind::ChannelGroup:
        m_channelGroupPermissions.remove(id);
        m_channelGroupPermsReceived.remove(id);
        break;
    case ListKind::Channel:
        m_channelPermissions.remove(id);
        m_channelPermsReceived.remove(id);
        break;
    case ListKind::ChannelClient:
        // These lists are nested by client, then channel, while the received mark is keyed by
        // channel, then client. Using find avoids creating an empty entry for a client that has
        // none.
        if (const auto lists = m_channelClientPermissions.find(id2); lists != m_channelClientPermissions.end())
            lists->remove(id);
        m_channelClientPermsReceived.remove(qMakePair(id, id2));
        break;
    }
    // Marks just this target's requests; others of the same kind stay good.
    const ListKey key = listKey(kind, id, id2);
    markListsStale(kind, &key);
}

void PermissionsManager::markListsStale(ListKind kind, const ListKey* only)
{
    // Flags only what is in flight now. Two open requests [false, false] become [true, true], and
    // a request sent afterwards makes it [true, true, false]: the first two answers are dropped
    // and the third is cached.
    for (auto it = m_listsInFlight.begin(); it != m_listsInFlight.end(); ++it)
        if (it.key().first == static_cast<int>(kind) && (only == nullptr || it.key() == *only)) it->fill(true);
}

bool PermissionsManager::listIsStale(ListKind kind, uint64 id, uint64 id2) const
{
    // The list that ends now is the one of the oldest request in flight.
    const auto it = m_listsInFlight.constFind(listKey(kind, id, id2));
    // A list without a recorded request counts as current.
    return it != m_listsInFlight.constEnd() && !it->isEmpty() && it->first();
}

// ---- database IDs by unique identifier

uint64 PermissionsManager::getClientDBIDFromUID(const QString& uid)
{
    // A known ID is returned at once and without a signal. Otherwise the call returns 0 and the
    // result follows through clientDBIDfromUIDReceived, so callers have to handle both ways.
    const auto it = m_clientDBIDsByUID.constFind(uid);
    if (it != m_clientDBIDsByUID.constEnd()) return it.value();
    ErrorCallbackList* callbacks = m_connection->callbacks();
    QString returnCode;
    if (callbacks != nullptr)
        returnCode = callbacks->add([this, uid](const ECBData& data) { onClientDBIDAnswer(data, uid); }, false, this);
    const unsigned int error =
        m_connection->requestClientDBIDfromUID(m_scHandlerID, uid.toUtf8(), returnCode.toUtf8());
    if (error != ERROR_ok) logLine(LogLevel_ERROR, QStringLiteral("Error requesting clientDatabaseID from UID"), m_scHandlerID);
    return 0;
}

void PermissionsManager::onClientDBIDAnswer(const ECBData& data, const QString& uid)
{
    // Success arrives through onClientDBIDfromUID instead, so this callback expects errors only;
    // an OK here is reported as a broken assumption.
    if (data.error == ERROR_ok) uilog::assertion(QStringLiteral("error.errorCode != ERROR_ok"));
    // An identifier the server does not know is an answer, not a fault to
    // show the user.
    if (data.error == ERROR_invalid_clientid) data.errorMessage.clear();
    // The 0 tells those waiting that no ID will come. It is not stored, so the next look-up asks
    // the server again.
    emit clientDBIDfromUIDReceived(uid, 0);
}

void PermissionsManager::onClientDBIDfromUID(const QString& uid, uint64 clientDatabaseID)
{
    // Stored before the signal, so a listener that calls getClientDBIDFromUID gets the ID straight
    // away.
    m_clientDBIDsByUID.insert(uid, clientDatabaseID);
    emit clientDBIDfromUIDReceived(uid, clientDatabaseID);
}

// ---- groups

void PermissionsManager::onServerGroupList(uint64 id, const QString& name, int type, int iconID, int saveDB,
                                           int sortID, int nameMode, int neededModifyPower,
                                           int neededMemberAddPower, int neededMemberRemovePower)
{
    // A list after a finished one is a new list: groups it no longer names
    // are gone.
    if (m_serverGroupListFinished) {
        // Cleared by the first entry of the next list and not when a list ends, so the finished
        // groups stay readable in between.
        m_serverGroups.clear();
        m_serverGroupListFinished = false;
    }
    PermissionGroupInfo& g = m_serverGroups[id];
    // A group listed twice is overwritten as a whole. The icon ID is stored unsigned, so -1
    // becomes 4294967295, while the signal below passes on the signed number.
    g = PermissionGroupInfo{name, type, static_cast<quint32>(iconID), saveDB != 0, sortID, nameMode,
                            neededModifyPower, neededMemberAddPower, neededMemberRemovePower};
    emit serverGroupListReceived(id, name, type, m_defaultServerGroupID, saveDB != 0 ? 1 : 0, sortID, iconID,
                                 neededModifyPower, neededMemberAddPower, neededMemberRemovePower);
}

void PermissionsManager::onServerGroupListFinished()
{
    // Set before the signal; from here on the next entry starts a new list.
    m_serverGroupListFinished = true;
    emit serverGroupListFinished();
}

void PermissionsManager::onChannelGroupList(uint64 id, const QString& name, int type, int iconID, int saveDB,
                                            int sortID, int nameMode, int neededModifyPower,
                                            int neededMemberAddPower, int neededMemberRemovePower)
{
    // Channel groups have a finished flag of their own, so a new list of one kind does not wipe
    // the other.
    if (m_channelGroupListFinished) {
        m_channelGroups.clear();
        m_channelGroupListFinished = false;
    }
    PermissionGroupInfo& g = m_channelGroups[id];
    g = PermissionGroupInfo{name, type, static_cast<quint32>(iconID), saveDB != 0, sortID, nameMode,
                            neededModifyPower, neededMemberAddPower, neededMemberRemovePower};
    emit channelGroupListReceived(id, name, type, m_defaultChannelGroupID, saveDB != 0 ? 1 : 0, sortID, iconID,
                                  neededModifyPower, neededMemberAddPower, neededMemberRemovePower);
}

void PermissionsManager::onChannelGroupListFinished()
{
    m_channelGroupListFinished = true;
    emit channelGroupListFinished();
}

// ---- permission lists of groups, channels and channel clients

namespace {

// An entry for a target whose list was complete begins a new list.
template <typename Key>
void storeEntry(QHash<Key, QHash<quint32, PermissionValue>>& cache, QSet<Key>& received, const Key& key,
                unsigned int permissionID, int value, int negated, int skip)
{
    // remove returns true only if the mark was there. For a complete group 6, the first new entry
    // takes the mark away and empties the old list; the second finds no mark and is added. The
    // target stays unmarked, and so incomplete, until its finish handler runs.
    if (received.remove(key)) cache[key].clear();
    cache[key].insert(permissionID, PermissionValue{value, negated, skip});
}

}  // namespace

void PermissionsManager::onServerGroupPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip)
{
    // Stored even when the request is already stale, since that is decided only at the end of the
    // list.
    storeEntry(m_serverGroupPermissions, m_serverGroupPermsReceived, id, permissionID, value, negated, skip);
    emit serverGroupPermListReceived(id, permissionID, value, negated, skip);
}

void PermissionsManager::onServerGroupPermListFinished(uint64 id)
{
    // The entries of a stale list are thrown away and the target stays unmarked, so it does not
    // pass for cached. The finished signal still goes out, as whoever waits for the end of the
    // list needs it in both cases.
    if (listIsStale(ListKind::ServerGroup, id, 0))
        m_serverGroupPermissions.remove(id);
    else
        m_serverGroupPermsReceived.insert(id);
    emit serverGroupPermListReceivedFinished(id);
}

void PermissionsManager::onChannelGroupPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip)
{
    storeEntry(m_channelGroupPermissions, m_channelGroupPermsReceived, id, permissionID, value, negated, skip);
    emit channelGroupPermListReceived(id, permissionID, value, negated, skip);
}

void PermissionsManager::onChannelGroupPermListFinished(uint64 id)
{
    // The second ID of 0 has to match the key under which the request was recorded.
    if (listIsStale(ListKind::ChannelGroup, id, 0))
        m_channelGroupPermissions.remove(id);
    else
        m_channelGroupPermsReceived.insert(id);
    emit channelGroupPermListReceivedFinished(id);
}

void PermissionsManager::onChannelPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip)
{
    storeEntry(m_channelPermissions, m_channelPermsReceived, id, permissionID, value, negated, skip);
    emit channelPermListReceived(id, permissionID, value, negated, skip);
}

void PermissionsManager::onChannelPermListFinished(uint64 id)
{
    // As with groups, only a list that nothing has outdated gets its received mark.
    if (listIsStale(ListKind::Channel, id, 0))
        m_channelPermissions.remove(id);
    else
        m_channelPermsReceived.insert(id);
    emit channelPermListReceivedFinished(id);
}

void PermissionsManager::onClientPermList(uint64 clientDatabaseID, unsigned int permissionID, int value, int negated,
                                          int skip)
{
    // Client permissions are not cached in this class; entries and end are only passed on, so a
    // listener has to collect them itself.
    emit clientPermListReceived(clientDatabaseID, permissionID, value, negated, skip);
}

void PermissionsManager::onClientPermListFinished(uint64 clientDatabaseID)
{
    emit clientPermListReceivedFinished(clientDatabaseID);
}

void PermissionsManager::onChannelClientPermList(uint64 channelID, uint64 clientDatabaseID, unsigned int permissionID,
                                                 int value, int negated, int skip)
{
    // The shared storeEntry does not fit here: the list sits under client, then channel, but its
    // mark under the pair of channel and client. The steps are the same: the first entry after a
    // complete list empties it.
    const QPair<uint64, uint64> key(channelID, clientDatabaseID);
    PermissionList& list = m_channelClientPermissions[clientDatabaseID][channelID];
    if (m_channelClientPermsReceived.remove(key)) list.clear();
    list.insert(permissionID, PermissionValue{value, negated, skip});
    emit channelClientPermListReceived(channelID, clientDatabaseID, permissionID, value, negated, skip);
}

void PermissionsManager::onChannelClientPermListFinished(uint64 channelID, uint64 clientDatabaseID)
{
    // A stale list loses only this channel's entries; the client's lists for other channels stay.
    if (!listIsStale(ListKind::ChannelClient, channelID, clientDatabaseID))
        m_channelClientPermsReceived.insert(qMakePair(channelID, clientDatabaseID));
    else if (const auto lists = m_channelClientPermissions.find(clientDatabaseID);
             lists != m_channelClientPermissions.end())
        lists->remove(channelID);
    emit channelClientPermListReceivedFinished(channelID, clientDatabaseID);
}

void PermissionsManager::onServerGroupClientList(uint64 groupID, uint64 clientDatabaseID, const QString& nickname,
                                                 const QString& uid)
{
    emit serverGroupClientListReceived(groupID, clientDatabaseID, nickname, uid);
}

void PermissionsManager::onClientNeededPermission(unsigned int permissionID, int value)
{
    // Stored without a signal; a later value for the same permission replaces the earlier one.
    m_neededPermissions.insert(permissionID, value);
}

// ---- the permission list and its cache file

void PermissionsManager::requestPermissions()
{
    // With a list already loaded nothing is sent and nothing is signalled, so a caller must not
    // wait for permissionsReceived in that case.
    if (!m_permissionNames.isEmpty()) return;
    // On a cache hit the signal fires inside this call, so listeners must be connected before it.
    if (loadCache()) {
        logLine(LogLevel_INFO, QStringLiteral("Loading permissions from cache"), m_scHandlerID);
        emit permissionsReceived();
        return;
    }
    logLine(LogLevel_INFO, QStringLiteral("Requesting permissions from server"), m_scHandlerID);
    const unsigned int error = m_connection->requestPermissionList(m_scHandlerID);
    // A request that could not be sent is logged at most; permissionsReceived does not follow from
    // here.
    if (error != ERROR_ok && error != ERROR_not_connected)
        logLine(LogLevel_ERROR, QStringLiteral("Error requesting permissions: %1").arg(error), m_scHandlerID);
}

QString PermissionsManager::cacheFilePath() const
{
    // Without the server's folder there is no file: never one beside the
    // program or in the working directory.
    const QString folder = m_connection->cacheFolder(m_serverUID);
    if (folder.isEmpty()) return QString();
    return QDir(folder).filePath(kCacheFileName);
}

bool PermissionsManager::loadCache()
{
    // Identifier, address and version are recorded even if the load then fails, because saveCache
    // files the downloaded list under them.
    m_serverUID = m_connection->serverUniqueIdentifier(m_scHandlerID);
    m_connection->serverAddress(&m_cacheHost, &m_cachePort);
    if (m_serverUID.isEmpty()) return false;
    const quint64 build = m_connection->serverBuild(m_scHandlerID);
    // Without a known build there is no key to compare. The emptied version also makes saveCache
    // skip the list once it arrives.
    if (build >= kUnknownBuildFrom) {
        m_cacheVersion.clear();
        return false;
    }
    m_cacheVersion = QString::number(build);
    const QString path = cacheFilePath();
    // No file is the normal case on a first visit and is not logged, unlike a file that cannot be
    // read.
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QByteArray bytes;
    QString error;
    if (!permissionscachefile::readFile(path, &bytes, &error)) {
        logLine(LogLevel_INFO, QStringLiteral("Failed to open permissions cache file for reading"), m_scHandlerID);
        return false;
    }
    // Decoded into a local and moved into the members only after the last check, so a failure at
    // any point leaves the tables as they were.
    PermissionsCacheContents contents;
    const bool v2 = isPermissionsIDFormatV2();
    // A rejected file leaves nothing behind: the server's list then comes
    // into empty tables, so no name of the file outlives it.
    if (!permissionscachefile::decode(bytes, v2, &contents, &error)) return false;
    // A file from another build may number or name permissions differently, so the list is fetched
    // anew.
    if (contents.key != m_cacheVersion) return false;
    if (contents.host != m_cacheHost || contents.port != m_cachePort) return false;
    // An empty name table would look like no list at all to requestPermissions, and a grouped
    // format without group ends is incomplete; both send the request to the server.
    if (contents.names.isEmpty() || (v2 && contents.groupEndIDs.isEmpty())) return false;
    m_permissionNames = std::move(contents.names);
    m_permissionIDs = std::move(contents.ids);
    m_permissionGroupEndIDs = v2 ? std::move(contents.groupEndIDs) : QList<quint32>();
    return true;
}

void PermissionsManager::saveCache()
{
    // Needs the identity recorded by loadCache: a server without an identifier or with an unknown
    // build gets no cache file.
    if (m_permissionNames.isEmpty() || m_serverUID.isEmpty() || m_cacheVersion.isEmpty()) return;
    const QString path = cacheFilePath();
    PermissionsCacheContents contents;
    contents.key = m_cacheVersion;
    contents.names = m_permissionNames;
    contents.ids = m_permissionIDs;
    contents.groupEndIDs = m_permissionGroupEndIDs;
    contents.host = m_cacheHost;
    contents.port = m_cachePort;
    QString error;
    // An empty path ends the test before anything is written and is logged like a failed write.
    // The format flag must be the one loadCache passes to decode, as it decides whether the group
    // end IDs are part of the file.
    if (path.isEmpty() ||
        !permissionscachefile::writeFile(path, permissionscachefile::encode(contents, isPermissionsIDFormatV2()),
                                         &error))
        logLine(LogLevel_WARNING, QStringLiteral("Failed to open permissions cache file for writing"), m_scHandlerID);
}

void PermissionsManager::onPermissionList(unsigned int permissionID, const QString& name)
{
    // ID 0 and a nameless entry name nothing a look-up could ask for.
    if (permissionID == 0 || name.isEmpty()) return;
    // The two tables stay each other's inverse: a server that lists a name
    // twice or an ID twice keeps its last word, and no stale half of an
    // earlier pair makes an edit land on another permission.
    const auto oldName = m_permissionNames.constFind(permissionID);
    // Say 5 is "a" and the server sends 5 as "b": "a" loses its ID. If it then sends 7 as "b", the
    // next check drops the name of 5, and only 7 and "b" remain, each leading to the other.
    if (oldName != m_permissionNames.constEnd() && oldName.value() != name) m_permissionIDs.remove(oldName.value());
    const auto oldID = m_permissionIDs.constFind(name);
    if (oldID != m_permissionIDs.constEnd() && oldID.value() != permissionID) m_permissionNames.remove(oldID.value());
    m_permissionNames.insert(permissionID, name);
    m_permissionIDs.insert(name, permissionID);
}

void PermissionsManager::onPermissionListGroupEndID(unsigned int id)
{
    // A server that claims an old build and still sends group ends is
    // outside input, not a broken invariant: noted, kept, carried on.
    if (!isPermissionsIDFormatV2()) uilog::assertion(QStringLiteral("isPermissionsIDFormatV2()"));
    // Kept in the order of arrival, without sorting or a check for duplicates.
    m_permissionGroupEndIDs.append(id);
}

void PermissionsManager::onPermissionListFinished()
{
    // Saved before the signal, but a failed write is only logged: the tables in memory are
    // complete and listeners can use them either way.
    saveCache();
    emit permissionsReceived();
}
