/*
 * Answers the contact questions of the channel tree, chat tabs, server tabs, info frame, rich-text
 * views and main window from the one shared contact list. Calls come in through small adapter
 * classes that fetch the list when needed and turn contacts into the plain structures their
 * callers understand; an unknown contact yields a default or a false result. Changes travel the
 * other way, as signals of the list connected to the tree model, the chat widget or registered
 * listeners. The server tabs' adapter alone keeps state, a table of listener connections that it
 * must cut when it goes. install() puts the adapters in place and has to run before they can be
 * reached.
 */
#include "friendfoelist_seams.h"

#include <QPointer>
#include <QUrl>

#include "chat/chattabwidget.h"
#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "friendfoelist.h"
#include "friendfoemanager.h"
#include "serverview/seams/serverviewseams.h"
#include "tree/treemodel.h"

namespace {
// Fetched at each use, so no adapter stores a pointer to the list. The callers use the result
// without a null check.
FriendFoeListData* list() { return FriendFoeList::instance(); }

// Server text inside a client link: direction overrides closed, brackets
// escaped so it cannot end the link, HTML escaped so it carries no markup.
QString linkSafe(const QString& text) {
    // Turns "a]b" into "a\]b". HTML escaping is not done at this point: getDisplayNameWithId
    // applies it once to the assembled label, and doing it here too would show entities as text.
    QString shown = closeDirectionOverrides(text);
    shown.replace(QLatin1Char('['), QLatin1String("\\["));
    shown.replace(QLatin1Char(']'), QLatin1String("\\]"));
    return shown;
}
}  // namespace

// ---- channel tree

// Every contact's nickname and property changes reach the model through the
// list, once per model, rather than per contact as its clients are attached:
// a client that entered view while the server's identifier was not yet known
// (or whose seen entry was missing) is never attached, and with per-contact
// connections switching its contact's automatic mute on or off later did not
// mute or unmute that client at all. The model acts only on the clients of
// the contact it has in view; a removed contact is deleted and sends nothing
// more.
void FriendFoeTreeContacts::watchList(TreeModel* model) const {
    // The model is the receiver of every connection below, so Qt drops them when it is destroyed.
    // Call this once per model; a second call would deliver each change twice.
    FriendFoeListData* data = list();
    QObject::connect(data, &FriendFoeListData::friendFoeAdded, model, &TreeModel::onFriendFoeAdded);
    QObject::connect(data, &FriendFoeListData::friendFoeRemoved, model, &TreeModel::onFriendFoeRemoved);
    QObject::connect(data, &FriendFoeListData::friendFoeNickNameChanged, model, &TreeModel::onFriendFoeNickNameChanged);
    // The lambda converts the list's property enum to the int the model's slot takes. Passing the
    // model as context object ties the lambda's lifetime to it, so the captured pointer is not
    // used after the model is gone.
    QObject::connect(data, &FriendFoeListData::friendFoePropertyChanged, model,
                     [model](FriendFoeListItem::Property p, FriendFoeListItem* c) {
                         model->onFriendFoePropertyChanged(int(p), c);
                     });
    QObject::connect(data, &FriendFoeListData::idsAdded, model, &TreeModel::onFriendFoeIdsAdded);
}

// Connected list-wide by watchList (see there).
void FriendFoeTreeContacts::watchContact(FriendFoeListItem*, TreeModel*) const {}
void FriendFoeTreeContacts::unwatchContact(FriendFoeListItem*, TreeModel*) const {}

FriendFoeListItem* FriendFoeTreeContacts::setLastSeen(uint64 h, anyID client, const QString& uid,
                                                      const QString& address) const {
    return list()->setLastSeen(h, client, uid, address);
}

// A null contact gives a null entry, so the result of a failed look-up can be passed straight on;
// the entry functions below accept null in the same way.
FriendFoeListSeenItem* FriendFoeTreeContacts::getSeenItem(FriendFoeListItem* contact, const QString& serverUid,
                                                          anyID client) const {
    return contact ? contact->getSeenItem(serverUid, client) : nullptr;
}

FriendFoeListItem* FriendFoeTreeContacts::contactOf(FriendFoeListSeenItem* entry) const {
    return entry ? entry->contact() : nullptr;
}

FriendFoeListItem* FriendFoeTreeContacts::getFriendFoe(const QString& uid) const { return list()->getFriendFoe(uid); }

// Reads the values at the time of the call, so the caller has to ask again after a change signal.
// A null contact returns the structure with its defaults.
TreeContactInfo FriendFoeTreeContacts::info(const FriendFoeListItem* c) const {
    TreeContactInfo i;
    if (!c) return i;
    i.uniqueIds = c->ids();
    i.nickname = c->nickname();
    i.status = c->status();
    i.nicknameShowType = c->nickShowType();
    i.automute = c->autoMute();
    i.ignoreAwayMessage = c->ignoreAwayMessage();
    i.haveVolumeModifier = c->haveVolumeModifier();
    i.volumeModifier = c->volumeModifier();
    i.phoneticNickname = c->phoneticNickname();
    return i;
}

// Goes through the contact's property setter and passes only the amount; the separate flag for
// having a modifier is not passed here. Widening to double loses nothing.
void FriendFoeTreeContacts::setVolumeModifier(FriendFoeListItem* contact, float decibels) const {
    if (contact) contact->setProperty(FriendFoeListItem::VolumeModifier, double(decibels));
}

void FriendFoeTreeContacts::setSeenName(FriendFoeListSeenItem* entry, const QString& name) const {
    if (entry) entry->setName(name);
}

void FriendFoeTreeContacts::endTransaction(FriendFoeListSeenItem* entry) const {
    if (entry) entry->decreaseTracCount();
}

// The address argument is accepted for the interface but not used; only the connection and the
// server name are passed on.
void FriendFoeTreeContacts::updateSeenItems(uint64 h, const QString& serverName, const QString&) const {
    list()->updateSeenItems(h, serverName);
}

// ---- chat tabs

FriendFoeListItem* FriendFoeChatContacts::contactOf(const QString& uniqueID) const {
    return list()->getFriendFoe(uniqueID);
}

ChatWidgetHost::Contact FriendFoeChatContacts::contact(const FriendFoeListItem* c) const {
    ChatWidgetHost::Contact out;
    if (!c) return out;
    out.uniqueIDs = c->ids();
    out.status = c->status();
    out.customName = c->nickname();
    out.nickShowType = c->nickShowType();
    return out;
}

QString FriendFoeChatContacts::displayName(const FriendFoeListItem* c, const QString& nickname) const {
    return FriendFoeListItem::getDisplayName(c, nickname);
}

// Follows the same pattern as watchList: the widget is the receiver, so the connections end with
// it, and a second call would double each update. Added, removed and renamed contacts share the
// one-argument overload, while property and identifier changes carry their extra argument to
// overloads of their own, which is why qOverload has to name the signature.
void FriendFoeChatContacts::watch(ChatTabWidget* widget) const {
    FriendFoeListData* data = list();
    QObject::connect(data, &FriendFoeListData::friendFoeAdded, widget,
                     qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
    QObject::connect(data, &FriendFoeListData::friendFoeRemoved, widget,
                     qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
    QObject::connect(data, &FriendFoeListData::friendFoeNickNameChanged, widget,
                     qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
    QObject::connect(data, &FriendFoeListData::friendFoePropertyChanged, widget,
                     [widget](FriendFoeListItem::Property p, FriendFoeListItem* c) {
                         widget->onFriendFoeChanged(int(p), c);
                     });
    QObject::connect(data, &FriendFoeListData::idsAdded, widget,
                     qOverload<FriendFoeListItem*, const QStringList&>(&ChatTabWidget::onFriendFoeChanged));
}

// ---- foundation

bool FriendFoeContactSeam::hasVolumeModifier(const FriendFoeListItem* entry) const {
    return entry && entry->haveVolumeModifier();
}
// Returns 0.0 for a missing contact, which is also a valid stored amount, so ask hasVolumeModifier
// to tell the two apart.
float FriendFoeContactSeam::volumeModifier(const FriendFoeListItem* entry) const {
    return entry ? entry->volumeModifier() : 0.0f;
}
void FriendFoeContactSeam::setVolumeModifier(FriendFoeListItem* entry, float decibels) const {
    if (entry) entry->setProperty(FriendFoeListItem::VolumeModifier, double(decibels));
}

// ---- server tabs

QString ContactSvIdentities::getDisplayName(const QString& uid, const QString& nickname) const {
    // An unknown uid hands a null contact to the naming function shared with the chat tabs, so the
    // fallback is decided in that one place.
    return FriendFoeListItem::getDisplayName(list()->getFriendFoe(uid), nickname);
}

// Builds a client link whose label follows the contact's show type. With nickname "Bob", custom
// name "Al]" and type Both, the label is \[Al\]\] Bob before direction marks and HTML escaping:
// the outer brackets are escaped by the literals, the inner one by linkSafe. An unknown contact,
// or any other type than Both and OnlyCustom, shows the plain nickname.
QString ContactSvIdentities::getDisplayNameWithId(anyID clientID, const QString& nickname, const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    // The display rules of the contact, on pieces made safe one by one so a
    // custom name cannot close the bracket it stands in either.
    const QString nick = markTextDirection(linkSafe(nickname));
    QString shown = nick;
    if (c && c->nickShowType() == FriendFoeListItem::Both)
        shown = QStringLiteral("\\[") + markTextDirection(linkSafe(c->nickname())) + QStringLiteral("\\] ") + nick;
    else if (c && c->nickShowType() == FriendFoeListItem::OnlyCustom)
        shown = markTextDirection(linkSafe(c->nickname()));
    else
        shown = linkSafe(nickname);
    // All three values go into a single arg() call, which fills the markers in one pass. Chained
    // calls would search text already inserted: a uid of "+a" is encoded as "%2Ba", whose "%2"
    // would be taken for a marker. The encoding also keeps slashes and brackets in the uid from
    // breaking the link target.
    return QStringLiteral("[URL=client://%1/%2]%3[/URL]")
        .arg(QString::number(clientID), QString::fromLatin1(QUrl::toPercentEncoding(uid)), escapeHtml(shown));
}

bool ContactSvIdentities::setAutomute(const QString& nickname, const QString& uid, bool on) {
    return list()->setAutoMute(nickname, uid, on);
}
int ContactSvIdentities::contactStatus(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    // An unknown uid reports 2, the same as a contact stored with status 2; hasContact separates
    // the two cases.
    return c ? c->status() : 2;
}
// Somebody without a contact entry is not ignored: this and the two queries below return false for
// an unknown uid.
bool ContactSvIdentities::ignoresPrivateMessages(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    return c && c->ignorePrivateMessages();
}
bool ContactSvIdentities::ignoresPublicMessages(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    return c && c->ignorePublicMessages();
}
bool ContactSvIdentities::ignoresPokes(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    return c && c->ignorePokes();
}
bool ContactSvIdentities::hasContact(const QString& uid) const { return list()->getFriendFoe(uid) != nullptr; }
void ContactSvIdentities::addContact(const QString& nickname, const QString& uid, int status) {
    list()->addFriendFoe(nickname, uid, status);
}
void ContactSvIdentities::removeContact(const QString& uid) { list()->removeFriendFoe(uid); }
QList<SvIdentities::Contact> ContactSvIdentities::contacts() const {
    QList<Contact> out;
    for (const FriendFoeListItem* c : list()->getFriendFoes()) {
        // A stored record without identifier names nobody.
        if (c->ids().isEmpty()) continue;
        out.append({c->nickname(), c->ids()});
    }
    return out;
}
int ContactSvIdentities::contactNickShowType(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    // -1 lies outside the stored range of 0 to 2, so here, unlike in contactStatus, the caller can
    // recognise a missing contact.
    return c ? c->nickShowType() : -1;
}
QString ContactSvIdentities::contactCustomNickname(const QString& uid) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uid);
    return c ? c->nickname() : QString();
}

// Check found before using the other members: for an empty or unknown uid they keep their defaults
// and describe no contact.
SvIdentities::WhisperContact ContactSvIdentities::whisperContact(const QString& uid) const {
    WhisperContact out;
    const FriendFoeListItem* c = uid.isEmpty() ? nullptr : list()->getFriendFoe(uid);
    if (!c) return out;
    out.found = true;
    out.whisperAllow = c->whisperAllow();
    out.automute = c->autoMute();
    out.haveVolumeModifier = c->haveVolumeModifier();
    out.volumeModifier = c->volumeModifier();
    return out;
}

// Hands out the list's own object, not a copy. Removing the contact deletes it, so do not keep the
// pointer past that.
FriendFoeListItem* ContactSvIdentities::contactEntry(const QString& uid) const {
    return uid.isEmpty() ? nullptr : list()->getFriendFoe(uid);
}

// Creates a neutral contact when the uid has none, also when allow is true, since the setting is
// stored on a contact. Returns false if there is nothing to store it on.
bool ContactSvIdentities::setWhisperAllow(const QString& nickname, const QString& uid, bool allow) {
    // Without an identity nobody could be found again by it.
    if (uid.isEmpty()) return false;
    FriendFoeListData* data = list();
    if (!data->getFriendFoe(uid)) data->addFriendFoe(nickname, uid, FriendFoeListItem::Neutral);
    // Looked up again after the add, so an add that produced no contact ends in false instead of a
    // null access.
    FriendFoeListItem* c = data->getFriendFoe(uid);
    if (!c) return false;
    // Always reported, also when unchanged: the receiver then takes a
    // blocked client off the allowed lists it may still be on.
    c->setProperty(FriendFoeListItem::WhisperAllow, allow);
    return true;
}

// Calls the listener with a contact's ids and either the number of the changed property or
// kAddedOrRemoved. The returned id is what removeContactChangeListener needs; ids start at 1, so 0
// means that an empty listener was refused.
int ContactSvIdentities::addContactChangeListener(ContactChangeListener listener) {
    if (!listener) return 0;
    FriendFoeListData* data = list();
    // One listener object serves all three connections, so any state it keeps is not split into
    // separate copies. It lives as long as a connection still holds it.
    auto shared = std::make_shared<ContactChangeListener>(std::move(listener));
    constexpr int kAddedOrRemoved = -1;
    // The removal is reported before the contact is deleted, so its ids
    // are still there to read.
    const auto addedOrRemoved = [shared](FriendFoeListItem* c) {
        if (c) (*shared)(c->ids(), kAddedOrRemoved);
    };
    // The list is both sender and context object, so these connections do not end with whoever
    // registered the listener. The owner must remove it before anything the listener captured is
    // destroyed.
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(data, &FriendFoeListData::friendFoeAdded, data, addedOrRemoved);
    connections << QObject::connect(data, &FriendFoeListData::friendFoeRemoved, data, addedOrRemoved);
    connections << QObject::connect(data, &FriendFoeListData::friendFoePropertyChanged, data,
                                    [shared](FriendFoeListItem::Property p, FriendFoeListItem* c) {
                                        if (c) (*shared)(c->ids(), int(p));
                                    });
    // Nickname listeners draw from the same counter and table, so an id is unique across both
    // kinds.
    const int id = m_nextListener++;
    m_listeners.insert(id, connections);
    return id;
}

// Besides the ids, the listener receives a function that tells whether the renamed contact is seen
// as a given client on a given connection. Removal goes through removeContactChangeListener, as
// for the other kind.
int ContactSvIdentities::addContactNicknameListener(ContactNicknameListener listener) {
    if (!listener) return 0;
    FriendFoeListData* data = list();
    auto shared = std::make_shared<ContactNicknameListener>(std::move(listener));
    const QMetaObject::Connection connection =
        QObject::connect(data, &FriendFoeListData::friendFoeNickNameChanged, data, [shared](FriendFoeListItem* c) {
            if (c == nullptr) return;
            // The listener may keep the function it is given. The guarded pointer turns null when
            // the contact is deleted, and a late call then answers false instead of reaching a
            // dead object.
            QPointer<FriendFoeListItem> contact(c);
            (*shared)(c->ids(), [contact](uint64 h, anyID clientID) {
                return contact != nullptr && contact->isSeenOn(h, clientID);
            });
        });
    const int id = m_nextListener++;
    m_listeners.insert(id, {connection});
    return id;
}

void ContactSvIdentities::removeContactChangeListener(int id) {
    // take() removes the entry while returning it, so an unknown id or a second removal yields an
    // empty list and does nothing.
    for (const QMetaObject::Connection& c : m_listeners.take(id)) QObject::disconnect(c);
}

// The connections have the list as context, not this object, so they would outlive it and go on
// calling the listeners if they were not cut here.
ContactSvIdentities::~ContactSvIdentities() {
    // A connection whose list is gone already (at quit) disconnects as a
    // no-op.
    for (const auto& connections : std::as_const(m_listeners))
        for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
}

// ---- info frame and rich text

bool ContactInfoFrameServices::contact(const QString& uniqueID, InfoContact* entry) const {
    // The return value tells whether the contact exists; entry may be null when that is all the
    // caller wants. On false, entry is left as it was.
    const FriendFoeListItem* c = list()->getFriendFoe(uniqueID);
    if (!c) return false;
    if (entry) {
        entry->nickname = c->nickname();
        entry->ignoreAvatar = c->ignoreAvatar();
        entry->ignoreAwayMessage = c->ignoreAwayMessage();
        entry->haveVolumeModifier = c->haveVolumeModifier();
        entry->volumeModifier = c->volumeModifier();
    }
    return true;
}

// Either output pointer may be null on its own, and neither is written when the uid is unknown.
// The status is given as its name, not its number.
bool ContactRichTextServices::contact(const QString& uniqueID, QString* statusName, QString* customName) const {
    const FriendFoeListItem* c = list()->getFriendFoe(uniqueID);
    if (!c) return false;
    if (statusName) *statusName = FriendFoeListItem::statusName(c->status());
    if (customName) *customName = c->nickname();
    return true;
}

// ---- main window

QWidget* FriendFoeContactsSeam::showContactManager(QWidget* existing, const QString& uid) {
    // The cast gives null for a null pointer as well as for a widget of another type, and both
    // lead to a new window. That window has no parent, so the caller must keep the returned
    // pointer and pass it in again, or the next call opens a second one. A pointer to a destroyed
    // window must not be passed.
    auto* window = qobject_cast<FriendFoeManager*>(existing);
    if (!window) window = new FriendFoeManager(nullptr);
    // Shown first because raising and activating do not bring back a minimised window; the contact
    // is selected last, once the window is up.
    window->showNormal();
    window->raise();
    window->activateWindow();
    window->adjustToolBoxSize();
    window->selectFriendFoe(uid);
    return window;
}

namespace friendfoeseams {
void install() {
    // The tree and foundation seams take plain addresses, so these two adapters are static and
    // stay valid until the program ends. A repeated call registers the same objects again.
    static const FriendFoeTreeContacts tree;
    treeseams::setContacts(&tree);
    static const FriendFoeContactSeam foundation;
    foundationseams::setContacts(&foundation);
    // The new object starts with an empty listener table. Listeners registered with an identities
    // object set earlier are not carried over, so install before anyone registers.
    ServerViewSeams::current().identities = std::make_shared<ContactSvIdentities>();
    ChatProgramHost::setContacts(std::make_shared<FriendFoeChatContacts>());
    MainWindowSeams::current().contacts = std::make_shared<FriendFoeContactsSeam>();
    // The set installed so far is fetched before it is replaced, and becomes the target for
    // everything but the contact look-up. Order matters, here and for the rich text below: base
    // services must already be installed, and a later set that does not forward would hide the
    // look-up.
    InfoFrameServices::install(std::make_shared<ContactInfoFrameServices>(InfoFrameServices::installedServices()));
    RichTextServices::install(std::make_shared<ContactRichTextServices>(RichTextServices::installedServices()));
}
}  // namespace friendfoeseams
