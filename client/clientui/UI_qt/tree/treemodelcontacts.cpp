// Clients linked to their contacts: local muting, volume and spoken names
// follow the contact, and rows repaint when a contact changes.

#include "foundation/clienthelpers.h"
#include "treelog.h"
#include "treemodel.h"
#include "treeseams.h"

namespace {
// A contact's volume plus the view's playback gain never exceeds this.
constexpr float kMaxCombinedGain = 20.0f;
// onFriendFoePropertyChanged compares its plain int argument with these values, so the explicit
// numbers matter: renumbering one would route a change to the wrong branch.
enum ContactProperty { Status = 0, ShowType = 1, Automute = 2, IgnoreAway = 7, Phonetic = 10 };
}  // namespace

// Matches by unique identifier, so an identity connected twice yields both rows and a contact
// without ids yields none. The result is a list of its own, which callers can walk while they
// attach or refresh the rows.
QList<TreeItem*> TreeModel::clientsOfContact(FriendFoeListItem* contact) const {
    const QStringList ids = treeseams::contacts().info(contact).uniqueIds;
    QList<TreeItem*> items;
    for (TreeItem* c : m_clients)
        if (ids.contains(c->getUniqueIdentifier())) items.append(c);
    return items;
}

// Links a client row to its contact and brings mute, volume and change signals in line with it.
// The link takes two lookups: setLastSeen finds the contact, then getSeenItem finds its entry for
// this server and client. Null items and rows that are not clients are ignored.
void TreeModel::attachContact(TreeItem* item) {
    if (!item || item->getType() != Client) return;
    const TreeContacts& contacts = treeseams::contacts();
    const anyID id = static_cast<anyID>(item->getID());
    FriendFoeListItem* contact = contacts.setLastSeen(m_scHandlerID, id, item->getUniqueIdentifier(), m_serverAddress);
    if (!contact) {
        // A client without a contact is unmuted, which also lifts a mute that an earlier contact
        // had set.
        unmuteClient(m_scHandlerID, id);
        return;
    }
    QString serverUid;
    treeseams::library().serverString(m_scHandlerID, virtualserver_unique_identifier, &serverUid);
    FriendFoeListSeenItem* entry = contacts.getSeenItem(contact, serverUid, id);
    if (!entry) return;
    item->setContactEntry(entry);
    anyID own = 0;
    if (!ownClientId(&own, "Failed to get own client when client entered visibility")) return;
    // The own client is linked and repainted like the others but gets neither mute nor volume from
    // a contact.
    if (id != own) {
        if (contacts.info(contact).automute) muteClient(m_scHandlerID, id);
        else unmuteClient(m_scHandlerID, id);
        applyContactVolume(m_scHandlerID, id, contact, m_serverView ? m_serverView->m_volumeModifier : 0.0f, false);
    }
    refreshClient(item);
    // Attaching can run again for the same contact, through a second client or newly added ids.
    // Unwatching first keeps the model from being wired to it twice.
    contacts.unwatchContact(contact, this);
    contacts.watchContact(contact, this);
}

void TreeModel::onFriendFoeAdded(FriendFoeListItem* contact) {
    if (!contact) return;
    for (TreeItem* c : clientsOfContact(contact)) attachContact(c);
}

// Looks only at the ids just added, so clients linked through the contact's earlier ids are not
// attached again.
void TreeModel::onFriendFoeIdsAdded(FriendFoeListItem* contact, const QStringList& ids) {
    if (!contact) return;
    const QList<TreeItem*> clients = m_clients.values();
    for (TreeItem* c : clients)
        if (ids.contains(c->getUniqueIdentifier())) attachContact(c);
}

void TreeModel::onFriendFoeNickNameChanged(FriendFoeListItem* contact) {
    if (!contact) return;
    for (TreeItem* c : clientsOfContact(contact)) refreshClient(c);
}

// Finds its rows through the stored contact entry, not through unique ids as clientsOfContact
// does, so just the rows linked to this contact are reset.
void TreeModel::onFriendFoeRemoved(FriendFoeListItem* contact) {
    if (!contact) return;
    const TreeContacts& contacts = treeseams::contacts();
    const QList<TreeItem*> clients = m_clients.values();
    for (TreeItem* c : clients) {
        if (!c->getContactEntry() || contacts.contactOf(c->getContactEntry()) != contact) continue;
        const anyID id = static_cast<anyID>(c->getID());
        // The entry must go before refreshClient, because clientText and clientForeground read the
        // contact through it.
        c->setContactEntry(nullptr);
        contacts.unwatchContact(contact, this);
        unmuteClient(m_scHandlerID, id);
        treelog::model(m_scHandlerID, treelog::kInfo, QStringLiteral("Resetting client volume modifier to 0"));
        if (treeseams::library().setVolumeModifier(m_scHandlerID, id, 0.0f) != 0)
            treelog::model(m_scHandlerID, treelog::kWarning, QStringLiteral("Error resetting client volume modifier on friend/foe removed"));
        // The spoken name falls back to the client's own phonetic nickname, or to an empty name if
        // that read fails.
        QString phonetic;
        treeseams::library().clientString(m_scHandlerID, id, client_nickname_phonetic, &phonetic);
        treeseams::speechNames().setClientSpeechName(m_scHandlerID, id, phonetic);
        refreshClient(c);
    }
}

void TreeModel::onFriendFoePropertyChanged(int property, FriendFoeListItem* contact) {
    if (!contact) return;
    const TreeContacts& contacts = treeseams::contacts();
    const TreeContactInfo info = contacts.info(contact);
    if (property == Status || property == ShowType || property == Automute || property == IgnoreAway ||
        property == Phonetic) {
        anyID own = 0;
        ownClientId(&own, "Failed to get own client id when automuting");
        for (TreeItem* c : clientsOfContact(contact)) {
            const anyID id = static_cast<anyID>(c->getID());
            if (property == Automute && id != own) {
                int muted = 0;
                // If the mute state can't be read, no mute request is sent and the row is only
                // repainted.
                if (treeseams::library().clientInt(m_scHandlerID, id, client_is_muted, &muted) != 0) {
                    refreshClient(c);
                    continue;
                }
                // Already in the wanted state: with muted 1 and automute true, both sides are true
                // and neither a request nor a repaint follows.
                if ((muted != 0) == info.automute) continue;
                if (treeseams::library().requestMute(m_scHandlerID, id, info.automute) != 0)
                    treelog::model(m_scHandlerID, treelog::kWarning,
                                   info.automute ? QStringLiteral("Error requesting mute client in friend/foe prop changed")
                                                 : QStringLiteral("Error requesting unmute client in friend/foe prop changed"));
            } else if (property == Phonetic) {
                QString name = info.phoneticNickname;
                // The contact's phonetic name wins; an empty one falls back to the client's own.
                if (name.isEmpty()) treeseams::library().clientString(m_scHandlerID, id, client_nickname_phonetic, &name);
                treeseams::speechNames().setClientSpeechName(m_scHandlerID, id, name);
            }
            refreshClient(c);
        }
    }
    // Runs for every property, also for those that repaint no row above.
    for (const QString& uid : info.uniqueIds) emit updateInfoForClient(uid);
}

// Lowers contact volumes that would pass the limit together with the new view gain; it never
// raises one.
void TreeModel::setClientVolumeModifier(float viewModifier) {
    const TreeContacts& contacts = treeseams::contacts();
    const QList<TreeItem*> clients = m_clients.values();
    for (TreeItem* c : clients) {
        FriendFoeListItem* contact = contacts.getFriendFoe(c->getUniqueIdentifier());
        if (!contact) continue;
        const TreeContactInfo info = contacts.info(contact);
        // With a view gain of 6, a contact at 10 gives 16 and is left alone. One at 18 gives 24,
        // so its stored volume becomes 20 - 6 = 14.
        if (!info.haveVolumeModifier || info.volumeModifier + viewModifier <= kMaxCombinedGain) continue;
        const float modifier = kMaxCombinedGain - viewModifier;
        contacts.setVolumeModifier(contact, modifier);
        const anyID id = static_cast<anyID>(c->getID());
        treelog::model(m_scHandlerID, treelog::kInfo, QStringLiteral("setClientVolumeModifier: %1 %2").arg(id).arg(modifier));
        const unsigned int e = treeseams::library().setVolumeModifier(m_scHandlerID, id, modifier);
        if (e != 0 && e != 0x0200)
            treelog::model(m_scHandlerID, treelog::kWarning, QStringLiteral("Error setting client volume modifier: %1").arg(e));
    }
}
