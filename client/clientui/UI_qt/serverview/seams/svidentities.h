#pragma once
// Identities and contacts. The stand-in makes one identity the first time
// one is asked for and keeps it in the secrets file; there are no contacts.

#include <QString>
#include <QStringList>
#include <QList>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class FriendFoeListItem;

class SvIdentities {
public:
    virtual ~SvIdentities() = default;
    // An empty name means the default identity.
    virtual QString getIdentity(const QString& name);
    virtual void setIdentity(const QString& name, const QString& identity);
    // Asks the improver for `level`; `done` runs with (name, improved
    // identity, handled flag) when it is ready. False when an improver is
    // open already. Absent: no improver runs, nothing follows.
    using ImprovedDone = std::function<void(const QString&, const QString&, bool*)>;
    virtual bool improveIdentity(const QString& /*name*/, int /*level*/, ImprovedDone /*done*/) { return true; }
    virtual QString getDefaultIdentityName() const { return QStringLiteral("Default"); }
    // The plain name of a client as its contact shows it (the nickname
    // when there is no contact).
    virtual QString getDisplayName(const QString& /*uid*/, const QString& nickname) const { return nickname; }
    // A contact's display name of a client, as a BBCode client link.
    virtual QString getDisplayNameWithId(anyID clientID, const QString& nickname, const QString& uid) const;
    // Sets a contact's automatic mute, adding the client as a neutral
    // contact first when muting; false when nothing changed (no contact
    // list: always false, the library mutes instead).
    virtual bool setAutomute(const QString& /*nickname*/, const QString& /*uid*/, bool /*on*/) { return false; }
    // 0 friend, 1 blocked, 2 none.
    virtual int contactStatus(const QString& /*uid*/) const { return 2; }
    // Contact flags of an identity; the stand-in has no contacts.
    virtual bool ignoresPrivateMessages(const QString& /*uid*/) const { return false; }
    virtual bool ignoresPublicMessages(const QString& /*uid*/) const { return false; }
    virtual bool ignoresPokes(const QString& /*uid*/) const { return false; }
    // The contact list: whether an identity is a contact (of any status),
    // adding one (0 friend, 1 blocked) and removing one. Absent: no list.
    virtual bool hasContact(const QString& /*uid*/) const { return false; }
    virtual void addContact(const QString& /*nickname*/, const QString& /*uid*/, int /*status*/) {}
    virtual void removeContact(const QString& /*uid*/) {}
    // Every contact in the list's order: its nickname and its identities
    // (never empty). Absent: no contacts.
    struct Contact {
        QString nickname;
        QStringList uniqueIDs;
    };
    virtual QList<Contact> contacts() const { return {}; }
    // How a contact is named in tab texts: 0 custom name and nickname, 1
    // only the custom name, other values (and no contact: -1) the nickname.
    virtual int contactNickShowType(const QString& /*uid*/) const { return -1; }
    virtual QString contactCustomNickname(const QString& /*uid*/) const { return {}; }
    // A contact's whisper settings: its whisper permission (property 9),
    // automatic mute (property 2) and volume modifier (dB). Absent: no
    // contact (found false).
    struct WhisperContact {
        bool found = false;
        bool whisperAllow = false;
        bool automute = false;
        bool haveVolumeModifier = false;
        float volumeModifier = 0.0f;
    };
    virtual WhisperContact whisperContact(const QString& /*uid*/) const { return {}; }
    // The contact list's entry of `uid` (for the foundation's contact
    // helpers, which reach its fields through the contact seam); null when
    // there is none.
    virtual FriendFoeListItem* contactEntry(const QString& /*uid*/) const { return nullptr; }
    // Sets a contact's whisper permission (property 9), adding the client
    // as a neutral contact first when it has none; false when no contact
    // list is there to take it.
    virtual bool setWhisperAllow(const QString& /*nickname*/, const QString& /*uid*/, bool /*allow*/) { return false; }
    // Told of every contact added or removed (property -1) and every
    // property change, with the contact's unique ids; the id removes the
    // listener. Absent: no contact ever changes.
    using ContactChangeListener = std::function<void(const QStringList& uniqueIDs, int property)>;
    virtual int addContactChangeListener(ContactChangeListener /*listener*/) { return 0; }
    virtual void removeContactChangeListener(int /*id*/) {}
    // Told when a contact's custom nickname changed, with the contact's
    // unique ids and a test whether the contact was seen as that client
    // of that connection; removed like the listener above. Absent: never.
    using SeenOn = std::function<bool(uint64 scHandlerID, anyID clientID)>;
    using ContactNicknameListener = std::function<void(const QStringList& uniqueIDs, const SeenOn& seenOn)>;
    virtual int addContactNicknameListener(ContactNicknameListener /*listener*/) { return 0; }
};
