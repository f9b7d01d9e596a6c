#pragma once
// What the channel tree needs of the library and of subsystems built after
// it: the server view that owns the tree, the permission editor's group
// list, remote icons, the contact list and spoken names. Each later service
// is a small interface whose default gives the absent answer (no groups, no
// icon, no contact); the subsystem that builds it installs its own, tests
// install doubles. The library reads go through TreeLibrary so tests of the
// display rules can give every variable from a table.

#include <QDropEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <vmxclient/vmxclient_types.h>

#include "foundation/groupsortkey.h"

class TreeItem;
class TreeModel;
class FriendFoeListItem;
class FriendFoeListSeenItem;

// The library calls of the tree. The default forwards to the client library.
class TreeLibrary {
public:
    virtual ~TreeLibrary() = default;
    virtual unsigned int clientInt(uint64 h, anyID client, int property, int* out) const;
    virtual unsigned int clientUInt64(uint64 h, anyID client, int property, uint64* out) const;
    virtual unsigned int clientString(uint64 h, anyID client, int property, QString* out) const;
    virtual unsigned int channelInt(uint64 h, uint64 channel, int property, int* out) const;
    virtual unsigned int channelUInt64(uint64 h, uint64 channel, int property, uint64* out) const;
    virtual unsigned int serverInt(uint64 h, int property, int* out) const;
    virtual unsigned int serverString(uint64 h, int property, QString* out) const;
    virtual unsigned int ownClientId(uint64 h, anyID* out) const;
    virtual unsigned int setChannelName(uint64 h, uint64 channel, const QByteArray& utf8) const;
    virtual unsigned int flushChannel(uint64 h, uint64 channel) const;
    virtual unsigned int setOwnNickname(uint64 h, const QByteArray& utf8) const;
    virtual unsigned int flushOwnClient(uint64 h) const;
    virtual unsigned int setVolumeModifier(uint64 h, anyID client, float decibels) const;
    virtual unsigned int requestMute(uint64 h, anyID client, bool mute) const;
};

// A server group or channel group as the permission editor lists it.
struct TreeGroup {
    uint64 id = 0;
    QString name;
    int nameMode = 0;  // 1 prefix tag, 2 suffix tag
    int sortId = 0;
    quint32 iconId = 0;
};

// The order of the server's group lists (foundation/groupsortkey.h), for
// the tags beside a name and the group icons of a row.
inline bool treeGroupSortsBefore(const TreeGroup& a, const TreeGroup& b) {
    return groupSortsBefore(a.sortId, a.id, b.sortId, b.id);
}

// The connection's permission editor (its group lists).
class TreeGroupLookup {
public:
    virtual ~TreeGroupLookup() = default;
    virtual std::optional<TreeGroup> serverGroup(uint64 id) const = 0;
    virtual std::optional<TreeGroup> channelGroup(uint64 id) const = 0;
};

// The server view of the connection, as far as the tree reads and calls it.
// The server view sets the fields and emits the signals.
class ServerViewSeam : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    uint64 m_scHandlerID = 0;
    anyID m_clientID = 0;
    int m_connectStatus = 0;
    QString m_serverUID;
    float m_volumeModifier = 0.0f;
    bool m_awayMessageBesideNickName = true;
    // An earlier file drop is still being prepared.
    bool m_fileDropPending = false;

    virtual bool hasTalkerPermission() const { return false; }
    // Null while the connection has no permission editor.
    virtual const TreeGroupLookup* permissionsManager() const { return nullptr; }
    virtual anyID findClientByUID(const QString& /*uid*/) const { return 0; }
    virtual void uploadToChannel(QDropEvent* /*event*/, TreeItem* /*channel*/) {}
    // Looks up the clients connected under an identity; the answer runs
    // `done` unless `owner` is gone by then.
    virtual void requestClientIDs(const QString& /*uid*/, QObject* /*owner*/,
                                  std::function<void(const QList<anyID>&)> /*done*/) {}
    virtual void onRequestClientTalkPower(bool /*request*/) {}
    virtual void onGrantTalkPower(anyID /*client*/) {}
    virtual void onRevokeTalkPower(anyID /*client*/) {}
    // The handler id of the main window's current server tab.
    virtual uint64 currentServerConnectionHandlerID() const { return 0; }

signals:
    void statusChanged(uint64 handlerId, int status);
    void connectionLost(uint64 handlerId);
    void treeColumnWidthReset();
};

// What a contact holds that the tree reads.
struct TreeContactInfo {
    QStringList uniqueIds;
    QString nickname;
    int status = 2;  // 0 friend, 1 blocked, 2 neutral
    int nicknameShowType = 2;  // 0 custom and real, 1 custom only, 2 real only
    bool automute = false;
    bool ignoreAwayMessage = false;
    bool haveVolumeModifier = false;
    float volumeModifier = 0.0f;
    QString phoneticNickname{};
};

// The contact list. Its signals reach the model's public slots: the list
// calls watchList once per model, and watchContact / unwatchContact wire one
// contact's own signals to one model.
class TreeContacts {
public:
    virtual ~TreeContacts() = default;
    virtual void watchList(TreeModel* /*model*/) const {}
    virtual void watchContact(FriendFoeListItem* /*contact*/, TreeModel* /*model*/) const {}
    virtual void unwatchContact(FriendFoeListItem* /*contact*/, TreeModel* /*model*/) const {}
    virtual FriendFoeListItem* setLastSeen(uint64 /*h*/, anyID /*client*/, const QString& /*uid*/,
                                           const QString& /*address*/) const {
        return nullptr;
    }
    virtual FriendFoeListSeenItem* getSeenItem(FriendFoeListItem* /*contact*/, const QString& /*serverUid*/,
                                               anyID /*client*/) const {
        return nullptr;
    }
    virtual FriendFoeListItem* contactOf(FriendFoeListSeenItem* /*entry*/) const { return nullptr; }
    virtual FriendFoeListItem* getFriendFoe(const QString& /*uid*/) const { return nullptr; }
    virtual TreeContactInfo info(const FriendFoeListItem* /*contact*/) const { return {}; }
    virtual void setVolumeModifier(FriendFoeListItem* /*contact*/, float /*decibels*/) const {}
    virtual void setSeenName(FriendFoeListSeenItem* /*entry*/, const QString& /*name*/) const {}
    virtual void endTransaction(FriendFoeListSeenItem* /*entry*/) const {}
    virtual void updateSeenItems(uint64 /*h*/, const QString& /*serverName*/, const QString& /*address*/) const {}
};

// Remote icons of the connection: a file path, empty while not available.
class TreeRemoteIcons {
public:
    virtual ~TreeRemoteIcons() = default;
    virtual QString getIconPath(uint64 /*h*/, quint32 /*iconId*/, uint64 /*ownerId*/, int /*ownerKind*/,
                                uint64 /*extra*/) const {
        return {};
    }
};

// The in-game overlay as the tree shows it: whether a client's own data
// says he uses it (his overlay mark), and what a double click on that mark
// does. The stand-in knows no client using it and has nothing to start.
class TreeOverlay {
public:
    virtual ~TreeOverlay() = default;
    virtual bool clientHasOverlay(uint64 /*h*/, anyID /*client*/) const { return false; }
    virtual bool isInstalled() const { return false; }
    virtual void startOverlay() const {}
    virtual void installOverlay() const {}
};

// Names under which spoken notifications announce clients.
class TreeSpeechNames {
public:
    virtual ~TreeSpeechNames() = default;
    virtual void setClientSpeechName(uint64 /*h*/, anyID /*client*/, const QString& /*name*/) const {}
};

// The installed services; installing null puts the stand-in (or, for the
// library, the real calls) back. The caller keeps ownership.
namespace treeseams {
const TreeLibrary& library();
void setLibrary(const TreeLibrary* library);
const TreeContacts& contacts();
void setContacts(const TreeContacts* contacts);
const TreeRemoteIcons& remoteIcons();
void setRemoteIcons(const TreeRemoteIcons* icons);
const TreeSpeechNames& speechNames();
void setSpeechNames(const TreeSpeechNames* names);
const TreeOverlay& overlay();
void setOverlay(const TreeOverlay* overlay);
}  // namespace treeseams
