/*
 * Keeps the contacts in memory, found by any of their identifiers, and for each contact a counted
 * entry per server and client id where it is visible. A sighting comes in through the list's
 * setLastSeen, which looks up the contact and calls its setSeen. When an entry's count falls to 0,
 * its changed signal makes the contact drop the entry and stamp the last-seen fields. The list
 * relays its contacts' property and nickname signals, so one connection to it covers them all.
 * Adding or removing a contact saves at once; the holder loads the list on first use and saves it
 * again when destroyed.
 */
#include "friendfoelist.h"

#include <QCoreApplication>

#include <vmxclient/vmxclient_properties.h>

#include "foundation/clienthelpers.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"

namespace {
// A static inside a function is built on first use, so it is ready whatever the initialisation
// order. While it is empty, now() uses the system clock.
std::function<QDateTime()>& testClock() {
    static std::function<QDateTime()> c;
    return c;
}
}  // namespace

// ---- seen entries

FriendFoeListSeenItem::FriendFoeListSeenItem(FriendFoeListItem* parent, const QString& serverUid,
                                             const QString& serverName, const QString& serverAddress, anyID clientId,
                                             const QString& nickname)
    : QObject(parent),
      m_serverUid(serverUid),
      m_clientId(clientId),
      m_serverName(serverName),
      m_serverAddress(serverAddress),
      m_nickname(nickname) {}

// The contact is the QObject parent, so an entry must not be given another parent.
FriendFoeListItem* FriendFoeListSeenItem::contact() const { return qobject_cast<FriendFoeListItem*>(parent()); }

// An unchanged name stays silent, so repeated sightings and server updates cause no needless
// signals.
void FriendFoeListSeenItem::setServerName(const QString& name) {
    if (name == m_serverName) return;
    m_serverName = name;
    emit changed(this);
}

// m_nickname holds the marked form, so the comparison needs the marked form too; comparing the raw
// name could report a change on every sighting.
void FriendFoeListSeenItem::setName(const QString& name) {
    const QString marked = markTextDirection(name);
    if (marked == m_nickname) return;
    m_nickname = marked;
    emit changed(this);
}

// The three-argument arg() fills all places in one pass, so a nickname that itself contains "%2"
// is shown as it is and not replaced by the server name.
QString FriendFoeListSeenItem::displayText() const {
    if (m_tracCount == 0) return {};
    // Each piece comes from the server: a direction override in one must
    // end with it, not turn the rest of the line around.
    return QCoreApplication::translate("FriendFoeListSeenItem", "%1 on %2 (%3)")
        .arg(closeDirectionOverrides(m_nickname), closeDirectionOverrides(m_serverName),
             closeDirectionOverrides(m_serverAddress));
}

// The count starts at 1 on construction, so a further sighting goes from 1 to 2 without a signal;
// only a rise from 0 to 1 is announced.
void FriendFoeListSeenItem::increaseTracCount() {
    if (++m_tracCount == 1) emit changed(this);
}

void FriendFoeListSeenItem::decreaseTracCount() {
    // A server that repeats a client's leave reaches this. The entry was
    // taken out of its contact's list when its count reached 0, so counting
    // on below 0 changes nothing anybody sees; the broken invariant is
    // logged and the call goes on, under the contact list's own source name,
    // the one every copy of the program writes.
    if (m_tracCount < 1)
        uilog::assertionAt(QStringLiteral("m_tracCount > 0"), "client/clientui/UI_qt/tools/friendfoelist", __LINE__);
    // Reaching exactly 0 is the signal on which the contact removes this entry. From 2 to 1
    // nothing is emitted, because one sighting is still open.
    if (--m_tracCount == 0) emit changed(this);
}

// ---- contacts

FriendFoeListItem::FriendFoeListItem(QObject* parent, const QStringList& ids,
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
                                     const QString& phoneticNickname)
    : QObject(parent),
      m_ids(ids),
      m_nickname(nickname),
      m_lastSeen(lastSeen),
      m_lastSeenServerName(lastSeenServerName),
      m_lastSeenServerAddress(lastSeenServerAddress),
      m_status(status),
      m_autoMute(autoMute),
      m_ignorePublicMessages(ignorePublicMessages),
      m_ignorePrivateMessages(ignorePrivateMessages),
      m_ignorePokes(ignorePokes),
      m_ignoreAvatar(ignoreAvatar),
      m_ignoreAwayMessage(ignoreAwayMessage),
      m_nickShowType(nickShowType),
      m_haveVolumeModifier(haveVolumeModifier),
      m_volumeModifier(volumeModifier),
      m_whisperAllow(whisperAllow),
      m_phoneticNickname(phoneticNickname) {
    // Only a contact whose parent is the list gets these relays. The last-seen signals are not
    // among them; a receiver has to connect to the contact itself for those.
    if (auto* list = qobject_cast<FriendFoeListData*>(parent)) {
        connect(this, &FriendFoeListItem::propertyChanged, list, &FriendFoeListData::friendFoePropertyChanged);
        connect(this, &FriendFoeListItem::nickNameChanged, list, &FriendFoeListData::friendFoeNickNameChanged);
    }
}

// Delegates so that the relays above are set up for stored records too. Many neighbouring
// arguments share a type, so swapping two compiles without complaint and mixes up settings; keep
// the order equal to the other constructor's.
FriendFoeListItem::FriendFoeListItem(QObject* parent, const Fields& f)
    : FriendFoeListItem(parent, f.ids, f.nickname, f.lastSeen, f.lastSeenServerName, f.lastSeenServerAddress, f.status, f.autoMute, f.ignorePublicMessages, f.ignorePrivateMessages, f.ignorePokes, f.ignoreAvatar, f.ignoreAwayMessage, f.nickShowType, f.haveVolumeModifier, f.volumeModifier, f.whisperAllow, f.phoneticNickname) {}

// A copy of the stored settings; the entries for current sightings are not part of it. A new
// stored field has to be added here, in Fields and in both constructors.
FriendFoeListItem::Fields FriendFoeListItem::fields() const {
    Fields f;
    f.ids = m_ids;
    f.nickname = m_nickname;
    f.lastSeen = m_lastSeen;
    f.lastSeenServerName = m_lastSeenServerName;
    f.lastSeenServerAddress = m_lastSeenServerAddress;
    f.status = m_status;
    f.autoMute = m_autoMute;
    f.ignorePublicMessages = m_ignorePublicMessages;
    f.ignorePrivateMessages = m_ignorePrivateMessages;
    f.ignorePokes = m_ignorePokes;
    f.ignoreAvatar = m_ignoreAvatar;
    f.ignoreAwayMessage = m_ignoreAwayMessage;
    f.nickShowType = m_nickShowType;
    f.haveVolumeModifier = m_haveVolumeModifier;
    f.volumeModifier = m_volumeModifier;
    f.whisperAllow = m_whisperAllow;
    f.phoneticNickname = m_phoneticNickname;
    return f;
}

FriendFoeListItem::~FriendFoeListItem() {
    const auto entries = m_seenItems;
    // The map is emptied before the signals go out, so a receiver that asks for the seen entries
    // finds none that are about to be deleted. Deleting them here, and not leaving them to
    // QObject's child cleanup, lets the signal be sent while this is still a whole contact. The
    // item pointer is valid only during the signal, and no last-seen stamp is made on this path.
    m_seenItems.clear();
    for (FriendFoeListSeenItem* entry : entries) {
        emit lastSeenItemRemoved(this, entry);
        delete entry;
    }
}

void FriendFoeListItem::setNickname(const QString& nickname) {
    if (nickname == m_nickname) return;
    m_nickname = nickname;
    emit nickNameChanged(this);
}

// Status, name mode and the flags signal only on a real change; volume, whisper and phonetic
// nickname signal on every call, even with the same value. Nothing is saved here.
void FriendFoeListItem::setProperty(Property property, const QVariant& value) {
    // Returns whether the flag changed, which decides if the signal is sent.
    auto setFlag = [&](bool& field) {
        const bool v = value.toBool();
        if (v == field) return false;
        field = v;
        return true;
    };
    bool emitIt = true;
    switch (property) {
    case Status: {
        // Out-of-range input is clamped, not refused: 7 becomes 2 (Neutral) and -1 becomes 0
        // (Friend).
        const int v = qBound(0, value.toInt(), 2);
        emitIt = v != m_status;
        m_status = v;
        break;
    }
    case NickShowType: {
        const int v = qBound(0, value.toInt(), 2);
        emitIt = v != m_nickShowType;
        m_nickShowType = v;
        break;
    }
    case AutoMute: emitIt = setFlag(m_autoMute); break;
    case IgnorePublicMessages: emitIt = setFlag(m_ignorePublicMessages); break;
    case IgnorePrivateMessages: emitIt = setFlag(m_ignorePrivateMessages); break;
    case IgnorePokes: emitIt = setFlag(m_ignorePokes); break;
    case IgnoreAvatar: emitIt = setFlag(m_ignoreAvatar); break;
    case IgnoreAwayMessage: emitIt = setFlag(m_ignoreAwayMessage); break;
    // Changes the decibels only; whether a modifier is in force is a separate field, set through
    // setVolume.
    case VolumeModifier: m_volumeModifier = float(value.toDouble()); break;
    case WhisperAllow: m_whisperAllow = value.toBool(); break;
    case PhoneticNickname: m_phoneticNickname = value.toString(); break;
    // An unknown property changes nothing and sends no signal.
    default: return;
    }
    if (emitIt) emit propertyChanged(property, this);
}

// `nickname` is the name the client uses on the server, contact->nickname() the one stored here.
// With "Al" stored and "Bob" connected, Both gives "Al Bob" and OnlyCustom "Al", apart from
// direction marks. Without a contact, or with OnlyConnected, the connected name is returned
// unmarked.
QString FriendFoeListItem::getDisplayName(const FriendFoeListItem* contact, const QString& nickname) {
    if (!contact) return nickname;
    switch (contact->nickShowType()) {
    case Both: return markTextDirection(contact->nickname(), 2) + QLatin1Char(' ') + markTextDirection(nickname);
    case OnlyCustom: return markTextDirection(contact->nickname());
    default: return nickname;
    }
}

QString FriendFoeListItem::getDisplayNameWithId(const FriendFoeListItem* contact, anyID clientId,
                                                const QString& nickname, const QString& uid) {
    return clientLinkBBCode(clientId, getDisplayName(contact, nickname), uid, true, false);
}

QString FriendFoeListItem::statusName(int status) {
    if (status == Friend) return QCoreApplication::translate("FriendFoeListItem", "Friend");
    if (status == Foe) return QCoreApplication::translate("FriendFoeListItem", "Foe");
    return QCoreApplication::translate("FriendFoeListItem", "Neutral");
}

QDateTime FriendFoeListItem::now() { return testClock() ? testClock()() : QDateTime::currentDateTime(); }
void FriendFoeListItem::setClockForTesting(std::function<QDateTime()> c) { testClock() = std::move(c); }

// A current sighting outranks any stamp, and an invalid date means no sighting was ever recorded.
// A stamp from today shows the time, as in "14:05:09 on Lobby"; an older one shows the date in the
// system's short format.
QString FriendFoeListItem::getLastSeenText() const {
    if (!m_seenItems.isEmpty()) return QCoreApplication::translate("FriendFoeListItem", "Now");
    if (!m_lastSeen.isValid()) return QCoreApplication::translate("FriendFoeListItem", "Never");
    const QString when = m_lastSeen.date() == now().date()
                             ? m_lastSeen.time().toString(QStringLiteral("hh:mm:ss"))
                             : QLocale::system().toString(m_lastSeen.date(), QLocale::ShortFormat);
    // The server's name and address came from outside: an override in
    // either ends with it.
    QString text = QCoreApplication::translate("FriendFoeListItem", "%1 on %2")
                       .arg(when, closeDirectionOverrides(m_lastSeenServerName));
    if (!m_lastSeenServerAddress.isEmpty())
        text += QStringLiteral(" (") + closeDirectionOverrides(m_lastSeenServerAddress) + QLatin1Char(')');
    return text;
}

// Entries are keyed by the server's identifier, not by the connection, so two connections to the
// same server give the same answer. Without an identifier the answer is false.
bool FriendFoeListItem::isSeenOn(uint64 scHandlerID, anyID clientId) const {
    const QString serverUid = getServerVariableAsQString(scHandlerID, virtualserver_unique_identifier);
    return !serverUid.isEmpty() && m_seenItems.contains(SeenKey(serverUid, clientId));
}

void FriendFoeListItem::setSeen(const QString& serverUid, anyID clientId, const QString& serverName,
                                const QString& serverAddress, const QString& nickname) {
    // The same client on the same server, sighted again, shares one entry: the count rises and the
    // names are refreshed, while the address stays that of the first sighting. Each such call
    // needs its own decreaseTracCount before the entry can go.
    if (FriendFoeListSeenItem* entry = getSeenItem(serverUid, clientId)) {
        entry->increaseTracCount();
        entry->setServerName(serverName);
        entry->setName(nickname);
        return;
    }
    auto* entry = new FriendFoeListSeenItem(this, serverUid, serverName, serverAddress, clientId,
                                            markTextDirection(nickname));
    connect(entry, &FriendFoeListSeenItem::changed, this, &FriendFoeListItem::onLastSeenItemChanged);
    // Stored before the signals, so that receivers already find the entry and read "Now" as the
    // last-seen text.
    m_seenItems.insert(entry->key(), entry);
    emit lastSeenItemAdded(this, entry);
    // Only the first entry changes the last-seen text to "Now"; further ones leave it alone.
    if (m_seenItems.size() == 1) emit lastSeenChanged(this);
}

void FriendFoeListItem::updateServerName(const QString& serverUid, const QString& serverName) {
    // Keys sort by server first, so the walk starts at the server's lowest client id and stops at
    // the next server. Changing a name is harmless to the iteration: the name is not in the key,
    // and the signal it raises removes nothing while the count is above 0.
    for (auto it = m_seenItems.lowerBound(SeenKey(serverUid, 0)); it != m_seenItems.end() && it.key().first == serverUid;
         ++it)
        it.value()->setServerName(serverName);
}

// Stamps the contact with the place it has just left. If it is still visible elsewhere, the text
// stays "Now" until the last entry goes.
void FriendFoeListItem::updateLastSeen(FriendFoeListSeenItem* item) {
    m_lastSeen = now();
    m_lastSeenServerName = item->getServerName();
    m_lastSeenServerAddress = item->getServerAddress();
    emit lastSeenChanged(this);
}

void FriendFoeListItem::onLastSeenItemChanged(FriendFoeListSeenItem* item) {
    if (!item) return;
    // Still counted, so a name changed and the signal is just passed on; at 0 or below the entry
    // is leaving.
    if (item->getTracCount() > 0) {
        emit lastSeenItemChanged(this, item);
        return;
    }
    // Only the entry under its own key is taken out; a stale one (deleted
    // already) is not in the map any more.
    if (m_seenItems.value(item->key()) != item) return;
    // Taken out before updateLastSeen, whose signal makes receivers read the text again; with the
    // entry still in the map they would get "Now".
    m_seenItems.remove(item->key());
    // The entry is the sender of the signal being handled, so deleting it at once would destroy it
    // inside its own method. Deferred deletion also keeps it readable for the stamp and the
    // receivers below.
    item->deleteLater();
    updateLastSeen(item);
    emit lastSeenItemRemoved(this, item);
}

// ---- the list

FriendFoeListData::FriendFoeListData() = default;

FriendFoeListData::~FriendFoeListData() {
    // Children go with the QObject; the list must not point at them meanwhile.
    m_friendFoes.clear();
    m_uidMap.clear();
}

void FriendFoeListData::insert(FriendFoeListItem* contact) {
    m_friendFoes.append(contact);
    // Every identifier leads to the same contact. If another contact already had one, the later
    // contact takes it over in the map, while both stay in the list.
    for (const QString& id : contact->ids()) m_uidMap.insert(id, contact);
    emit friendFoeAdded(contact);
}

void FriendFoeListData::addFriendFoe(const QString& nickname, const QString& uid, int status) {
    if (uid.isEmpty() || nickname.isEmpty()) return;
    // A known client keeps its status and settings. setAutoMute and setVolumeModifier rely on this
    // when they call here without checking first.
    if (getFriendFoe(uid)) return;
    // The defaults say whether whispers are ignored, the contact whether they are allowed, so that
    // flag is negated below.
    const FriendFoeStatusDefaults d = FriendFoeStatusDefaults::read(status);
    // Never seen, no volume modifier, no phonetic nickname; the status as
    // asked for.
    insert(new FriendFoeListItem(this, QStringList{uid}, nickname, QDateTime(), QString(), QString(), status,
                                 d.autoMute, d.ignorePublicMessages, d.ignorePrivateMessages, d.ignorePokes,
                                 d.ignoreAvatar, d.ignoreAwayMessage, d.nickShowType(), false, 0.0f, !d.ignoreWhisper,
                                 QString()));
    save();
}

void FriendFoeListData::removeFriendFoe(FriendFoeListItem* contact) {
    if (!contact) return;
    // The pointer is looked up before it is used, so one that is not in the list is ignored
    // without being followed.
    const qsizetype at = m_friendFoes.indexOf(contact);
    if (at < 0) return;
    m_friendFoes.removeAt(at);
    // An identifier that another contact has taken over stays with that contact.
    for (const QString& id : contact->ids())
        if (m_uidMap.value(id) == contact) m_uidMap.remove(id);
    // Sent when the contact can no longer be looked up but still exists, so receivers can read it;
    // they must drop their pointer before returning.
    emit friendFoeRemoved(contact);
    delete contact;
    save();
}

// Any one identifier removes the whole contact with all its others; an unknown one does nothing.
void FriendFoeListData::removeFriendFoe(const QString& uid) { removeFriendFoe(getFriendFoe(uid)); }

bool FriendFoeListData::setAutoMute(const QString& nickname, const QString& uid, bool mute) {
    // Muting a stranger needs a contact to hold the flag, so a neutral one is made. Unmuting never
    // creates one.
    if (mute) addFriendFoe(nickname, uid, FriendFoeListItem::Neutral);
    FriendFoeListItem* contact = getFriendFoe(uid);
    // The result is true only if the flag was flipped here.
    if (!contact || contact->autoMute() == mute) return false;
    contact->setAutoMuteFlag(mute);
    contact->emitPropertyChanged(FriendFoeListItem::AutoMute);
    return true;
}

void FriendFoeListData::setVolumeModifier(const QString& nickname, const QString& uid, float decibels) {
    // Creates a neutral contact if there is none. With an empty nickname and an unknown identifier
    // none is made, hence the null check below.
    addFriendFoe(nickname, uid, FriendFoeListItem::Neutral);
    FriendFoeListItem* contact = getFriendFoe(uid);
    if (!contact) return;
    contact->setVolume(true, decibels);
    contact->emitPropertyChanged(FriendFoeListItem::VolumeModifier);
}

void FriendFoeListData::removeVolumeModifier(const QString& uid) {
    FriendFoeListItem* contact = getFriendFoe(uid);
    if (!contact) return;
    // Only the modifier goes; the contact stays, even if it was created just to hold the volume.
    contact->setVolume(false, 0.0f);
    contact->emitPropertyChanged(FriendFoeListItem::VolumeModifier);
}

// Tracks known contacts only and returns null for anyone else. The server's identifier is part of
// the entry's key, so without it nothing is recorded.
FriendFoeListItem* FriendFoeListData::setLastSeen(uint64 scHandlerID, anyID clientId, const QString& uid,
                                                  const QString& address) {
    const QString serverUid = getServerVariableAsQString(scHandlerID, virtualserver_unique_identifier);
    if (serverUid.isEmpty()) return nullptr;
    FriendFoeListItem* contact = getFriendFoe(uid);
    if (!contact) return nullptr;
    const QString serverName = getServerVariableAsQString(scHandlerID, virtualserver_name);
    const QString nickname = getClientVariableAsQString(scHandlerID, clientId, client_nickname);
    contact->setSeen(serverUid, clientId, serverName, address, nickname);
    return contact;
}

void FriendFoeListData::updateSeenItems(uint64 scHandlerID, const QString& serverName) {
    const QString serverUid = getServerVariableAsQString(scHandlerID, virtualserver_unique_identifier);
    if (serverUid.isEmpty()) return;
    // Contacts without an entry on this server are not affected, and stored last-seen names keep
    // the old server name.
    for (FriendFoeListItem* contact : m_friendFoes) contact->updateServerName(serverUid, serverName);
}

// ---- the holder

FriendFoeList::FriendFoeList() : m_data(new FriendFoeListData) {
    // s_holder is still null here, so nothing called from load() may use instance(): it would
    // start building a second holder.
    m_data->load();
}

FriendFoeList::~FriendFoeList() {
    unregisterSingleton(this);
    // Saving has to come before the delete, which destroys the contacts. s_holder is cleared last,
    // so a call to instance() in between does not create and load a new list.
    m_data->save();
    delete m_data;
    s_holder = nullptr;
}

FriendFoeListData* Singleton<FriendFoeList>::instance() {
    if (!s_holder) {
        auto* holder = new FriendFoeList;
        s_holder = holder;
        registerSingleton(holder);
    }
    return s_holder->m_data;
}
