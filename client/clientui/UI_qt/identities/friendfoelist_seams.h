#pragma once
// The contact list as the earlier subsystems reach it: the channel tree
// (last-seen counting, colours, display names, mutes and volumes), the
// foundation's volume helper, the server tabs' contact questions, the info
// frame and the rich-text views. Each class answers from FriendFoeList.

#include <QHash>
#include <QList>
#include <QMetaObject>

#include <memory>

#include "chat/chatprogramhost.h"
#include "foundation/seams.h"
#include "identities/identitymanager_seams.h"
#include "servertabs/infoframeservices.h"
#include "servertabs/richtextservices.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeseams.h"

class FriendFoeTreeContacts : public TreeContacts {
public:
    void watchList(TreeModel* model) const override;
    // The list relays every contact's name and property changes, which
    // watchList connects already; a second path would repaint twice.
    void watchContact(FriendFoeListItem* contact, TreeModel* model) const override;
    void unwatchContact(FriendFoeListItem* contact, TreeModel* model) const override;
    FriendFoeListItem* setLastSeen(uint64 h, anyID client, const QString& uid, const QString& address) const override;
    FriendFoeListSeenItem* getSeenItem(FriendFoeListItem* contact, const QString& serverUid,
                                       anyID client) const override;
    FriendFoeListItem* contactOf(FriendFoeListSeenItem* entry) const override;
    FriendFoeListItem* getFriendFoe(const QString& uid) const override;
    TreeContactInfo info(const FriendFoeListItem* contact) const override;
    void setVolumeModifier(FriendFoeListItem* contact, float decibels) const override;
    void setSeenName(FriendFoeListSeenItem* entry, const QString& name) const override;
    void endTransaction(FriendFoeListSeenItem* entry) const override;
    void updateSeenItems(uint64 h, const QString& serverName, const QString& address) const override;
};

// The chat tabs' contacts: their tab texts follow a contact's changes.
class FriendFoeChatContacts : public ChatContacts {
public:
    FriendFoeListItem* contactOf(const QString& uniqueID) const override;
    ChatWidgetHost::Contact contact(const FriendFoeListItem* contact) const override;
    QString displayName(const FriendFoeListItem* contact, const QString& nickname) const override;
    void watch(ChatTabWidget* widget) const override;
};

class FriendFoeContactSeam : public ContactSeam {
public:
    bool hasVolumeModifier(const FriendFoeListItem* entry) const override;
    float volumeModifier(const FriendFoeListItem* entry) const override;
    void setVolumeModifier(FriendFoeListItem* entry, float decibels) const override;
};

// The tab seam with both halves: the identity store and the contacts.
class ContactSvIdentities : public StoreSvIdentities {
public:
    QString getDisplayName(const QString& uid, const QString& nickname) const override;
    QString getDisplayNameWithId(anyID clientID, const QString& nickname, const QString& uid) const override;
    bool setAutomute(const QString& nickname, const QString& uid, bool on) override;
    int contactStatus(const QString& uid) const override;
    bool ignoresPrivateMessages(const QString& uid) const override;
    bool ignoresPublicMessages(const QString& uid) const override;
    bool ignoresPokes(const QString& uid) const override;
    bool hasContact(const QString& uid) const override;
    void addContact(const QString& nickname, const QString& uid, int status) override;
    void removeContact(const QString& uid) override;
    QList<Contact> contacts() const override;
    int contactNickShowType(const QString& uid) const override;
    QString contactCustomNickname(const QString& uid) const override;
    WhisperContact whisperContact(const QString& uid) const override;
    FriendFoeListItem* contactEntry(const QString& uid) const override;
    bool setWhisperAllow(const QString& nickname, const QString& uid, bool allow) override;
    int addContactChangeListener(ContactChangeListener listener) override;
    void removeContactChangeListener(int id) override;
    int addContactNicknameListener(ContactNicknameListener listener) override;
    ~ContactSvIdentities() override;

private:
    // The list's connections of each listener, dropped with it.
    QHash<int, QList<QMetaObject::Connection>> m_listeners;
    int m_nextListener = 1;
};

// The info frame's services with the contact look-up added; everything else
// goes to the set installed before.
class ContactInfoFrameServices : public ForwardingInfoFrameServices {
public:
    using ForwardingInfoFrameServices::ForwardingInfoFrameServices;
    bool contact(const QString& uniqueID, InfoContact* entry) const override;
};

class ContactRichTextServices : public ForwardingRichTextServices {
public:
    using ForwardingRichTextServices::ForwardingRichTextServices;
    bool contact(const QString& uniqueID, QString* statusName, QString* customName) const override;
};

// The main window's contacts window.
class FriendFoeContactsSeam : public ContactsSeam {
public:
    QWidget* showContactManager(QWidget* existing, const QString& uid) override;
};

namespace friendfoeseams {
// Puts the contact list behind every seam above (the info frame and rich
// text on top of the sets installed so far).
void install();
}  // namespace friendfoeseams
