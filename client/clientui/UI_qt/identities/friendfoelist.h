#pragma once
// The one contact list of the process: friends, blocked and neutral clients
// keyed by their unique identifiers, with their per-client settings and
// where each is visible right now. The channel tree, the server tabs, the
// info frame and the contacts window all read and follow it; its records
// live in the settings group "Contacts", the defaults for new contacts in
// "FriendFoeDefaults". UI thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "foundation/singleton.h"

class FriendFoeListItem;

// (server unique identifier, client id): every entry of one server sorts
// next to the others, starting at (identifier, 0).
using SeenKey = QPair<QString, anyID>;

// One place where a contact's client is visible now.
class FriendFoeListSeenItem : public QObject {
    Q_OBJECT
public:
    // `nickname` is already direction-marked by the caller.
    FriendFoeListSeenItem(FriendFoeListItem* parent, const QString& serverUid, const QString& serverName,
                          const QString& serverAddress, anyID clientId, const QString& nickname);

    QString getServerUid() const { return m_serverUid; }
    anyID getClientId() const { return m_clientId; }
    QString getServerName() const { return m_serverName; }
    QString getServerAddress() const { return m_serverAddress; }
    QString getNickname() const { return m_nickname; }
    int getTracCount() const { return m_tracCount; }
    SeenKey key() const { return {m_serverUid, m_clientId}; }
    FriendFoeListItem* contact() const;

    void setServerName(const QString& name);
    void setName(const QString& name);
    // "nickname on server (address)" while counted, else empty.
    QString displayText() const;
    void increaseTracCount();
    void decreaseTracCount();

signals:
    void changed(FriendFoeListSeenItem* item);

private:
    QString m_serverUid;
    anyID m_clientId;
    QString m_serverName;
    QString m_serverAddress;
    QString m_nickname;
    int m_tracCount = 1;
};

class FriendFoeListItem : public QObject {
    Q_OBJECT
public:
    enum FriendFoeStatus { Friend = 0, Foe = 1, Neutral = 2 };
    enum NickShowMode { Both = 0, OnlyCustom = 1, OnlyConnected = 2 };
    enum Property {
        Status = 0,
        NickShowType = 1,
        AutoMute = 2,
        IgnorePublicMessages = 3,
        IgnorePrivateMessages = 4,
        IgnorePokes = 5,
        IgnoreAvatar = 6,
        IgnoreAwayMessage = 7,
        VolumeModifier = 8,
        WhisperAllow = 9,
        PhoneticNickname = 10,
    };
    Q_ENUM(Property)

    // Every stored field; a fresh contact has no current entries.
    struct Fields {
        QStringList ids;
        QString nickname;
        QDateTime lastSeen;
        QString lastSeenServerName;
        QString lastSeenServerAddress;
        int status = Neutral;
        bool autoMute = false;
        bool ignorePublicMessages = false;
        bool ignorePrivateMessages = false;
        bool ignorePokes = false;
        bool ignoreAvatar = false;
        bool ignoreAwayMessage = false;
        int nickShowType = Both;
        bool haveVolumeModifier = false;
        float volumeModifier = 0.0f;
        bool whisperAllow = true;
        QString phoneticNickname;
    };

    FriendFoeListItem(QObject* parent, const QStringList& ids,
                      const QString& nickname,
                      const QDateTime& lastSeen,
                      const QString& lastSeenServerName,
                      const QString& lastSeenServerAddress,
                      int status,
                      bool autoMute,
                      bool ignorePublicMessages,
                      bool ignorePrivateMessages,
                      bool ignorePokes,
                      bool ignoreAvatar,
                      bool ignoreAwayMessage,
                      int nickShowType,
                      bool haveVolumeModifier,
                      float volumeModifier,
                      bool whisperAllow,
                      const QString& phoneticNickname);
    // A stored record's fields, in the same order.
    FriendFoeListItem(QObject* parent, const Fields& fields);
    ~FriendFoeListItem() override;

    QStringList ids() const { return m_ids; }
    QString nickname() const { return m_nickname; }
    QDateTime lastSeen() const { return m_lastSeen; }
    QString lastSeenServerName() const { return m_lastSeenServerName; }
    QString lastSeenServerAddress() const { return m_lastSeenServerAddress; }
    int status() const { return m_status; }
    bool autoMute() const { return m_autoMute; }
    bool ignorePublicMessages() const { return m_ignorePublicMessages; }
    bool ignorePrivateMessages() const { return m_ignorePrivateMessages; }
    bool ignorePokes() const { return m_ignorePokes; }
    bool ignoreAvatar() const { return m_ignoreAvatar; }
    bool ignoreAwayMessage() const { return m_ignoreAwayMessage; }
    int nickShowType() const { return m_nickShowType; }
    bool haveVolumeModifier() const { return m_haveVolumeModifier; }
    float volumeModifier() const { return m_volumeModifier; }
    bool whisperAllow() const { return m_whisperAllow; }
    QString phoneticNickname() const { return m_phoneticNickname; }
    Fields fields() const;

    void setNickname(const QString& nickname);
    void setProperty(Property property, const QVariant& value);
    // Used by the list's volume and mute operations, which keep their own
    // signalling rules.
    void setAutoMuteFlag(bool mute) { m_autoMute = mute; }
    void setVolume(bool have, float decibels) {
        m_haveVolumeModifier = have;
        m_volumeModifier = decibels;
    }
    void emitPropertyChanged(Property property) { emit propertyChanged(property, this); }

    static QString getDisplayName(const FriendFoeListItem* contact, const QString& nickname);
    static QString getDisplayNameWithId(const FriendFoeListItem* contact, anyID clientId, const QString& nickname,
                                        const QString& uid);
    static QString statusName(int status);
    // The clock of the last-seen stamps and texts; tests set their own.
    static QDateTime now();
    static void setClockForTesting(std::function<QDateTime()> clock);

    QString getLastSeenText() const;
    QList<FriendFoeListSeenItem*> getSeenItems() const { return m_seenItems.values(); }
    FriendFoeListSeenItem* getSeenItem(const QString& serverUid, anyID clientId) const {
        return m_seenItems.value(SeenKey(serverUid, clientId), nullptr);
    }
    bool isSeenOn(uint64 scHandlerID, anyID clientId) const;
    void setSeen(const QString& serverUid, anyID clientId, const QString& serverName, const QString& serverAddress,
                 const QString& nickname);
    void updateServerName(const QString& serverUid, const QString& serverName);
    void updateLastSeen(FriendFoeListSeenItem* item);

signals:
    void nickNameChanged(FriendFoeListItem* contact);
    void lastSeenChanged(FriendFoeListItem* contact);
    void lastSeenItemAdded(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void lastSeenItemChanged(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void lastSeenItemRemoved(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void propertyChanged(FriendFoeListItem::Property property, FriendFoeListItem* contact);
    void idsAdded(FriendFoeListItem* contact, const QStringList& ids);

public slots:
    void onLastSeenItemChanged(FriendFoeListSeenItem* item);

private:
    QStringList m_ids;
    QString m_nickname;
    QDateTime m_lastSeen;
    QString m_lastSeenServerName;
    QString m_lastSeenServerAddress;
    int m_status = Neutral;
    bool m_autoMute = false;
    bool m_ignorePublicMessages = false;
    bool m_ignorePrivateMessages = false;
    bool m_ignorePokes = false;
    bool m_ignoreAvatar = false;
    bool m_ignoreAwayMessage = false;
    int m_nickShowType = Both;
    bool m_haveVolumeModifier = false;
    float m_volumeModifier = 0.0f;
    bool m_whisperAllow = true;
    QString m_phoneticNickname;
    QMap<SeenKey, FriendFoeListSeenItem*> m_seenItems;
};

// The defaults a client gets when it becomes a contact, read afresh from
// "FriendFoeDefaults" at every use.
struct FriendFoeStatusDefaults {
    QString displayMode;  // "Both", "OnlyCustom", "OnlyConnected" (or whatever is stored)
    bool autoMute = false;
    bool ignorePublicMessages = false;
    bool ignorePrivateMessages = false;
    bool ignorePokes = false;
    bool ignoreAvatar = false;
    bool ignoreAwayMessage = false;
    bool ignoreWhisper = false;

    int nickShowType() const;
    // 0 friend, 1 foe, anything else neutral.
    static FriendFoeStatusDefaults read(int status);
    static QString defaultDisplayMode(int status);
    static QString stripDisplayNicknamePrefix(const QString& value);
    // "Friend", "Foe", "Other".
    static QString statusKeyName(int status);
};

// Record texts of "Contacts" and of the defaults' flag records: lines of
// key=value; a line without "=" is its own key and value; the first
// occurrence of a key counts.
namespace friendfoerecord {
QHash<QString, QString> parse(const QString& text);
bool toBool(const QString& text);
// Fields of one stored record; false when it is to be skipped (no nickname).
bool read(const QString& text, FriendFoeListItem::Fields* out);
QStringList write(const FriendFoeListItem::Fields& fields);
}  // namespace friendfoerecord

class FriendFoeListData : public QObject {
    Q_OBJECT
public:
    FriendFoeListData();
    ~FriendFoeListData() override;

    QList<FriendFoeListItem*> getFriendFoes() const { return m_friendFoes; }
    FriendFoeListItem* getFriendFoe(const QString& uid) const { return m_uidMap.value(uid, nullptr); }
    void addFriendFoe(const QString& nickname, const QString& uid, int status);
    void removeFriendFoe(FriendFoeListItem* contact);
    void removeFriendFoe(const QString& uid);
    bool setAutoMute(const QString& nickname, const QString& uid, bool mute);
    void setVolumeModifier(const QString& nickname, const QString& uid, float decibels);
    void removeVolumeModifier(const QString& uid);
    FriendFoeListItem* setLastSeen(uint64 scHandlerID, anyID clientId, const QString& uid, const QString& address);
    void updateSeenItems(uint64 scHandlerID, const QString& serverName);
    void save();
    void load();

signals:
    void friendFoeAdded(FriendFoeListItem* contact);
    void friendFoeRemoved(FriendFoeListItem* contact);
    void friendFoePropertyChanged(FriendFoeListItem::Property property, FriendFoeListItem* contact);
    void friendFoeNickNameChanged(FriendFoeListItem* contact);
    void idsAdded(FriendFoeListItem* contact, const QStringList& ids);

private:
    void insert(FriendFoeListItem* contact);

    QList<FriendFoeListItem*> m_friendFoes;
    QMap<QString, FriendFoeListItem*> m_uidMap;
};

class FriendFoeList;

// The holder's base: instance() gives the data object, not the holder, so
// that every caller reaches the contacts through the same one call. The
// holder is registered only once it has loaded, so it goes away before the
// settings database it saves into.
template <>
class Singleton<FriendFoeList> : public SingletonBase {
public:
    static FriendFoeListData* instance();
    static bool hasInstance() { return s_holder != nullptr; }

protected:
    Singleton() = default;
    ~Singleton() override = default;
    static inline FriendFoeList* s_holder = nullptr;
};

// The holder: made and loaded on first use, saved and deleted with the other
// singletons at quit.
class FriendFoeList : public Singleton<FriendFoeList> {
public:
    ~FriendFoeList() override;

private:
    friend class Singleton<FriendFoeList>;
    FriendFoeList();
    FriendFoeListData* m_data;
};
