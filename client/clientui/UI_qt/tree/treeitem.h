#pragma once
// One node of a connection's channel tree: the server, a channel or a
// client. A plain value holder so a row can be shown without asking the
// library again; the model creates, indexes and deletes items.

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class FriendFoeListSeenItem;  // a contact's last-seen entry (contact list)

enum ItemType : qint32 { Server = 0, Channel = 1, Client = 2 };
Q_DECLARE_METATYPE(ItemType)

// Clickable status icons of a row (their character codes).
enum TreeIconKind { IconRequestTalkPower = 43, IconTalker = 46, IconOverwolf = 60, IconNone = 61 };

// Where the painting drew one status icon (viewport coordinates of the
// 16x16 square's top-left corner); hover 3 while the pointer is over it.
struct TreeIconPosition {
    qint32 kind = IconNone;
    qint32 x = 0;
    qint32 y = 0;
    qint32 hover = 0;
    bool operator==(const TreeIconPosition&) const = default;
};

class TreeItem {
    Q_DECLARE_TR_FUNCTIONS(TreeItem)
public:
    TreeItem(uint64 id, ItemType type, const QString& name, const QString& uniqueId, bool queryClient);
    // A client item outside the model (for a menu on a client not in view);
    // the caller owns it.
    static TreeItem* createDetached(uint64 id, ItemType type, const QString& name, const QString& uniqueId);

    ItemType getType() const { return m_type; }
    TreeItem* getParent() const { return m_pParentItem; }
    void setParent(TreeItem* parent) { m_pParentItem = parent; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    const QList<TreeItem*>& children() const { return m_children; }

    TreeItem* child(int row) const;
    int row() const;
    int level() const;
    void appendChild(TreeItem* item, int row);
    void removeChildren(int row, int count);
    void detachFromParent();
    // Replaces the child list in one go (the model's reordering on reset).
    void setChildren(const QList<TreeItem*>& children) { m_children = children; }

    int getClientCount() const;
    bool hasSubChannels() const;
    bool hasClients() const;
    bool containsClients() const;
    QString getChannelTypeText() const;

    static TreeItem* findItemAbove(const QList<TreeItem*>& list, uint64 id, bool* isFirst);

    void clearIconPositions() { m_iconPositions.clear(); }
    void setIconPosition(const TreeIconPosition& position) { m_iconPositions.insert(position.kind, position); }
    QHash<int, TreeIconPosition> getIconPositions() const { return m_iconPositions; }
    TreeIconPosition iconAt(const QPoint& point);

    uint64 getID() const { return m_id; }
    QString getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString getUniqueIdentifier() const { return m_uniqueId; }

#define VMX_TREE_FIELD(Type, getter, setter, member) \
    Type getter() const { return member; }            \
    void setter(Type value) { member = value; }
    VMX_TREE_FIELD(bool, isPassword, setPassword, m_password)
    VMX_TREE_FIELD(bool, isPermanent, setPermanent, m_permanent)
    VMX_TREE_FIELD(bool, isSemiPermanent, setSemiPermanent, m_semiPermanent)
    VMX_TREE_FIELD(bool, isDefault, setDefault, m_default)
    VMX_TREE_FIELD(bool, isFull, setFull, m_full)
    VMX_TREE_FIELD(bool, isTalking, setTalking, m_talking)
    VMX_TREE_FIELD(bool, isExpanded, setExpanded, m_expanded)
    VMX_TREE_FIELD(bool, isPasswordRemembered, setPasswordRemembered, m_passwordSaved)
    VMX_TREE_FIELD(int, getDescriptionState, setDescriptionState, m_descriptionState)
    VMX_TREE_FIELD(int, getTalkPower, setTalkPower, m_talkPower)
    VMX_TREE_FIELD(bool, isTalker, setTalker, m_talker)
    VMX_TREE_FIELD(bool, isTalkRequest, setTalkRequest, m_talkRequest)
    VMX_TREE_FIELD(FriendFoeListSeenItem*, getContactEntry, setContactEntry, m_contactEntry)
    VMX_TREE_FIELD(bool, isOnWhisperList, setOnWhisperList, m_onWhisperList)
    VMX_TREE_FIELD(bool, isWhispering, setWhispering, m_whispering)
    VMX_TREE_FIELD(bool, isQueryClient, setQueryClient, m_queryClient)
    VMX_TREE_FIELD(bool, isRecordingAnnounced, setRecordingAnnounced, m_recordingAnnounced)
    VMX_TREE_FIELD(bool, isInView, setInView, m_inView)
    VMX_TREE_FIELD(bool, isSpacer, setSpacer, m_spacer)
    VMX_TREE_FIELD(const QString&, getSpacerText, setSpacerText, m_spacerText)
    VMX_TREE_FIELD(int, getSpacerAlignment, setSpacerAlignment, m_spacerAlignment)
    VMX_TREE_FIELD(bool, isChannelCommander, setChannelCommander, m_channelCommander)
    VMX_TREE_FIELD(const QString&, getAvatar, setAvatar, m_avatar)
    VMX_TREE_FIELD(bool, isPrioritySpeaker, setPrioritySpeaker, m_prioritySpeaker)
#undef VMX_TREE_FIELD
    // Clients keep their description where channels keep the spacer text.
    const QString& getDescription() const { return m_spacerText; }
    void setDescription(const QString& text) { m_spacerText = text; }

private:
    QList<TreeItem*> m_children;
    TreeItem* m_pParentItem = nullptr;
    uint64 m_id;
    ItemType m_type;
    QString m_name;
    QString m_uniqueId;
    bool m_password = false;
    bool m_permanent = false;
    bool m_semiPermanent = false;
    bool m_default = false;
    bool m_full = false;
    bool m_talking = false;
    bool m_expanded = false;
    bool m_passwordSaved = false;
    int m_descriptionState = 2;
    int m_talkPower = 0;
    bool m_talker = false;
    bool m_talkRequest = false;
    FriendFoeListSeenItem* m_contactEntry = nullptr;
    bool m_onWhisperList = false;
    bool m_whispering = false;
    bool m_queryClient = false;
    bool m_recordingAnnounced = false;
    bool m_inView = true;
    QHash<int, TreeIconPosition> m_iconPositions;
    bool m_spacer = false;
    QString m_spacerText;
    int m_spacerAlignment = 0;
    bool m_channelCommander = false;
    QString m_avatar;
    bool m_prioritySpeaker = false;
};
