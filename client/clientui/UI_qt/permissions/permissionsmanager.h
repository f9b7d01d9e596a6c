#pragma once
// The per-connection store of what the interface knows about the server's
// permission system: the permission list (names and IDs, also kept in a
// per-server cache file), the server and channel groups, the default
// groups, the own client's needed permissions, the permission lists the
// editors asked for, and client database IDs by unique identifier.
//
// The server tab feeds it every library event about permissions and groups
// (the on... operations below) and it re-emits them as its own signals, to
// which the editors connect. Everything runs on the UI thread.

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>

#include "serverview/seams/svpermissions.h"

class ErrorCallbackList;
struct ECBData;

struct PermissionValue {
    int value = 0;
    int negated = 0;
    int skip = 0;
};

struct PermissionGroupInfo {
    QString name;
    int type = 0;
    quint32 iconID = 0;
    bool saveDB = false;
    int sortID = 0;
    int nameMode = 0;
    int neededModifyPower = 0;
    int neededMemberAddPower = 0;
    int neededMemberRemovePower = 0;
};

struct GroupSortEntry {
    int sortKey = 0;  // the group's sort ID, or its ID's low 32 bits when that is 0
    uint64 groupID = 0;
    const PermissionGroupInfo* group = nullptr;
};

// The kinds of cached permission lists.
enum class PermListKind { ServerGroup, ChannelGroup, Channel, ChannelClient };

class PermissionsManager : public SvPermissionsManager {
    Q_OBJECT
public:
    // What the manager reads of and sends to its connection. The default
    // asks the client library and, when the parent is a server tab, takes
    // the tab's answer callbacks and address; tests put their own.
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual QString serverUniqueIdentifier(uint64 scHandlerID) const;
        // The server's build; all ones when unknown.
        virtual quint64 serverBuild(uint64 scHandlerID) const;
        // The address as the user typed it and its port.
        virtual void serverAddress(QString* host, quint16* port) const;
        virtual unsigned int serverVariableAsUInt64(uint64 scHandlerID, int variable, quint64* value) const;
        virtual unsigned int requestPermissionList(uint64 scHandlerID);
        virtual unsigned int requestClientDBIDfromUID(uint64 scHandlerID, const QByteArray& uid,
                                                      const QByteArray& returnCode);
        // Null when there is none: answers then cannot be routed.
        virtual ErrorCallbackList* callbacks() const;
        // The folder of the server's cache files ("" when it cannot be made).
        virtual QString cacheFolder(const QString& serverUniqueIdentifier) const;

        QObject* m_serverTab = nullptr;
    };

    // `serverTab` becomes the parent; a server tab's signals are connected.
    PermissionsManager(uint64 scHandlerID, QObject* serverTab, std::shared_ptr<Connection> connection = nullptr);
    ~PermissionsManager() override;

    // The manager of a connection; null (and an assertion line) without one.
    static PermissionsManager* instance(uint64 scHandlerID);
    // True when the connection has a manager; asks without logging.
    static bool hasInstance(uint64 scHandlerID);
    static void setAdvancedPermissions(bool on);
    static bool advancedPermissions() { return m_advancedPermissions; }

    // Build numbers from which servers number permissions by groups, and
    // from which a build is taken as unknown for the cache key.
    static constexpr quint64 kGroupedIDsBuild = 1352201072;
    static constexpr quint64 kUnknownBuildFrom = 5680278000;
    static constexpr quint32 kGrantFlag = 0x8000;
    static constexpr quint32 kOldGrantFlag = 0xFF00;

    // Look-ups.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override;
    unsigned int getPermissionIDByName(const QString& name) const;
    QString getPermissionName(unsigned int id) const override;
    static QString invalidPermissionName(unsigned int id);
    static QString getPermissionDescription(const QString& name);
    const PermissionGroupInfo* getServerGroup(uint64 id) const;
    const PermissionGroupInfo* getChannelGroup(uint64 id) const;
    QString getServerGroupName(uint64 id) const override;
    QString getChannelGroupName(uint64 id) const override;
    static void sortGroups(QList<GroupSortEntry*>& list);
    uint64 getClientDBIDFromUID(const QString& uid);
    int getCachedGroupPermissionValue(bool serverGroup, uint64 groupID, const QString& name) const;
    uint64 getDefaultServerGroupID() const { return m_defaultServerGroupID; }
    uint64 getDefaultChannelGroupID() const { return m_defaultChannelGroupID; }
    bool isPermissionsIDFormatV2() const;
    void clearServerGroupPermissions();
    void clearChannelGroupPermissions();
    void clearChannelPermissions();
    void clearChannelClientPermissions();

    // The permission lists asked for and not answered yet. Lists and
    // answers arrive in the order of the requests, a request's list before
    // its answer. A list asked for before its target's cached list was
    // dropped shows the target before the change that dropped it: the tabs
    // still show it, but it does not fill the cache again, so the next
    // display asks the server. A channel client list is keyed by channel ID
    // and client database ID.
    using ListKind = PermListKind;
    void listRequested(ListKind kind, uint64 id, uint64 id2 = 0);
    void listAnswered(ListKind kind, uint64 id, uint64 id2 = 0);
    void dropCachedList(ListKind kind, uint64 id, uint64 id2 = 0);

    // The permission list and its cache file.
    void requestPermissions() override;
    bool loadCache();
    void saveCache();
    // The cache file's path for the server ("" when there is no folder).
    QString cacheFilePath() const;

    // What the server tab and the tree read through the seam.
    bool permissionIDByName(const QString& name, unsigned int* id) const override;
    bool hasNeededPermissions() const override;
    QList<SvGroup> getServerGroups() const override;
    QList<SvGroup> getChannelGroups() const override;
    bool findServerGroup(uint64 id, SvGroup* out) const override;
    bool findChannelGroup(uint64 id, SvGroup* out) const override;
    uint64 defaultServerGroup() const override { return m_defaultServerGroupID; }
    uint64 defaultChannelGroup() const override { return m_defaultChannelGroupID; }

    // Feed operations (the server tab's library events, in their order).
    void onServerGroupList(uint64 id, const QString& name, int type, int iconID, int saveDB, int sortID,
                           int nameMode, int neededModifyPower, int neededMemberAddPower,
                           int neededMemberRemovePower) override;
    void onServerGroupListFinished() override;
    void onChannelGroupList(uint64 id, const QString& name, int type, int iconID, int saveDB, int sortID,
                            int nameMode, int neededModifyPower, int neededMemberAddPower,
                            int neededMemberRemovePower) override;
    void onChannelGroupListFinished() override;
    void onServerGroupPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip) override;
    void onServerGroupPermListFinished(uint64 id) override;
    void onChannelGroupPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip) override;
    void onChannelGroupPermListFinished(uint64 id) override;
    void onChannelPermList(uint64 id, unsigned int permissionID, int value, int negated, int skip) override;
    void onChannelPermListFinished(uint64 id) override;
    void onClientPermList(uint64 clientDatabaseID, unsigned int permissionID, int value, int negated,
                          int skip) override;
    void onClientPermListFinished(uint64 clientDatabaseID) override;
    void onChannelClientPermList(uint64 channelID, uint64 clientDatabaseID, unsigned int permissionID, int value,
                                 int negated, int skip) override;
    void onChannelClientPermListFinished(uint64 channelID, uint64 clientDatabaseID) override;
    void onServerGroupClientList(uint64 groupID, uint64 clientDatabaseID, const QString& nickname,
                                 const QString& uid) override;
    void onClientNeededPermission(unsigned int permissionID, int value) override;
    void onClientDBIDfromUID(const QString& uid, uint64 clientDatabaseID) override;
    void onPermissionList(unsigned int permissionID, const QString& name) override;
    void onPermissionListGroupEndID(unsigned int id) override;
    void onPermissionListFinished() override;

    // Members the editors read directly.
    static QHash<uint64, PermissionsManager*> m_instances;
    static bool m_advancedPermissions;
    uint64 m_scHandlerID = 0;
    QObject* m_serverView = nullptr;
    uint64 m_defaultServerGroupID = 0;
    uint64 m_defaultChannelGroupID = 0;
    bool m_channelGroupListFinished = false;
    bool m_serverGroupListFinished = false;
    quint32 m_grantPermissionFlag = kGrantFlag;
    QHash<quint32, QString> m_permissionNames;
    QHash<QString, quint32> m_permissionIDs;
    QList<quint32> m_permissionGroupEndIDs;
    QMap<uint64, PermissionGroupInfo> m_serverGroups;
    QMap<uint64, PermissionGroupInfo> m_channelGroups;
    QHash<quint32, int> m_neededPermissions;
    QHash<QString, uint64> m_clientDBIDsByUID;
    using PermissionList = QHash<quint32, PermissionValue>;
    QHash<uint64, PermissionList> m_serverGroupPermissions;
    QHash<uint64, PermissionList> m_channelGroupPermissions;
    QHash<uint64, PermissionList> m_channelPermissions;
    QHash<uint64, QHash<uint64, PermissionList>> m_channelClientPermissions;  // client, channel
    QSet<uint64> m_serverGroupPermsReceived;
    QSet<uint64> m_channelGroupPermsReceived;
    QSet<uint64> m_channelPermsReceived;
    QSet<QPair<uint64, uint64>> m_channelClientPermsReceived;  // (channel, client)
    QString m_serverUID;
    QString m_cacheVersion;

signals:
    void serverGroupListReceived(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB,
                                 int sortID, int iconID, int neededModifyPower, int neededMemberAddPower,
                                 int neededMemberRemovePower);
    void serverGroupPermListReceived(uint64 groupID, uint permissionID, int value, int negated, int skip);
    void serverGroupPermListReceivedFinished(uint64 groupID);
    void serverGroupClientListReceived(uint64 groupID, uint64 clientDatabaseID, const QString& nickname,
                                       const QString& uid);
    void channelGroupListReceived(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB,
                                  int sortID, int iconID, int neededModifyPower, int neededMemberAddPower,
                                  int neededMemberRemovePower);
    void channelGroupPermListReceived(uint64 groupID, uint permissionID, int value, int negated, int skip);
    void channelGroupPermListReceivedFinished(uint64 groupID);
    void clientPermListReceived(uint64 clientDatabaseID, uint permissionID, int value, int negated, int skip);
    void clientPermListReceivedFinished(uint64 clientDatabaseID);
    void channelClientPermListReceived(uint64 channelID, uint64 clientDatabaseID, uint permissionID, int value,
                                       int negated, int skip);
    void channelClientPermListReceivedFinished(uint64 channelID, uint64 clientDatabaseID);
    // permissionsReceived, defaultServerGroupChanged,
    // defaultChannelGroupChanged, channelPermListReceived,
    // channelPermListReceivedFinished, serverGroupListFinished and
    // channelGroupListFinished come from the seam's class.
    void clientDBIDfromUIDReceived(const QString& uid, uint64 clientDatabaseID);
    void advancedPermissionsChanged();

public slots:
    void onReceiveServerUpdate();
    void onConnected();
    void onDisconnected();

private:
    void onClientDBIDAnswer(const ECBData& data, const QString& uid);
    void clearAll();
    using ListKey = QPair<int, QPair<uint64, uint64>>;
    static ListKey listKey(ListKind kind, uint64 id, uint64 id2);
    // Marks the lists in flight of one target, or of every target of the
    // kind, as showing a state that was changed since.
    void markListsStale(ListKind kind, const ListKey* only);
    bool listIsStale(ListKind kind, uint64 id, uint64 id2) const;
    static SvGroup toSvGroup(uint64 id, const PermissionGroupInfo& info);

    std::shared_ptr<Connection> m_connection;
    // The address the current list is for; the cache file is used only
    // for a list that came from the same address.
    QString m_cacheHost;
    quint16 m_cachePort = 0;
    // Per target, one flag for each of its requests in flight, oldest
    // first: set when the list it brings is stale.
    QHash<ListKey, QList<bool>> m_listsInFlight;
};
