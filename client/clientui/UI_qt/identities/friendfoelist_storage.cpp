// The stored form of the contact list ("Contacts", one record of key=value
// lines per contact) and of the status defaults ("FriendFoeDefaults").

#include "foundation/settings/settingsdatabase.h"
#include "friendfoelist.h"

namespace {
const QString kContacts = QStringLiteral("Contacts");
const QString kDefaults = QStringLiteral("FriendFoeDefaults");
}  // namespace


// Gives the contacts fresh keys from a running count, so three contacts are stored under "0", "1"
// and "2". Old entries go first, or a list that has shrunk would leave its former higher keys
// behind. Removal and rewriting share one transaction, so the two belong together as one change.
void FriendFoeListData::save() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    db->beginTransaction();
    if (db->exists(kContacts, QString())) db->remove(kContacts, QString());
    int n = 0;
    for (const FriendFoeListItem* contact : m_friendFoes)
        db->setAll(kContacts, QString::number(n++), friendfoerecord::write(contact->fields()));
    db->commitTransaction();
}

void FriendFoeListData::load() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    // The keys in the order the database lists them (the order the records
    // were written, the list's order when it was saved), then each record.
    for (const QString& key : db->getKeys(kContacts)) {
        FriendFoeListItem::Fields f;
        if (!friendfoerecord::read(db->getValue(kContacts, key, QString()).toString(), &f)) continue;
        // A record is dropped whole if even one of its IDs is already in m_uidMap; a record
        // without IDs passes this check.
        bool known = false;
        for (const QString& id : f.ids) known = known || m_uidMap.contains(id);
        if (known) continue;
        insert(new FriendFoeListItem(this, f));
    }
}

// ---- status defaults

QString FriendFoeStatusDefaults::statusKeyName(int status) {
    if (status == 0) return QStringLiteral("Friend");
    if (status == 1) return QStringLiteral("Foe");
    return QStringLiteral("Other");
}

QString FriendFoeStatusDefaults::defaultDisplayMode(int status) {
    return status == 2 ? QStringLiteral("OnlyConnected") : QStringLiteral("Both");
}

QString FriendFoeStatusDefaults::stripDisplayNicknamePrefix(const QString& value) {
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    // Cuts up to and including the first '=', so "DisplayNicknameFoe=Both" gives "Both". Text
    // without the prefix or without '=' comes back unchanged.
    if (value.startsWith(QLatin1String("DisplayNickname")) && eq >= 0) return value.mid(eq + 1);
    return value;
}

int FriendFoeStatusDefaults::nickShowType() const {
    if (displayMode == QLatin1String("Both")) return FriendFoeListItem::Both;
    if (displayMode == QLatin1String("OnlyCustom")) return FriendFoeListItem::OnlyCustom;
    // Any unknown text also ends here, so a damaged setting still gives a valid mode.
    return FriendFoeListItem::OnlyConnected;
}

// Combines two entries per status: for status 1 the mode comes from "DisplayNicknameFoe" and the
// flags from the record "foe". Without a database the built-in defaults apply to both.
FriendFoeStatusDefaults FriendFoeStatusDefaults::read(int status) {
    // Statuses other than friend and foe are neutral here as everywhere.
    const int s = status == 0 || status == 1 ? status : 2;
    FriendFoeStatusDefaults d;
    const QString name = statusKeyName(s);
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString mode = db ? db->getValue(kDefaults, QStringLiteral("DisplayNickname") + name, defaultDisplayMode(s)).toString()
                            : defaultDisplayMode(s);
    d.displayMode = stripDisplayNicknamePrefix(mode);
    const QHash<QString, QString> r =
        friendfoerecord::parse(db ? db->getValue(kDefaults, name.toLower(), QString()).toString() : QString());
    // The value of a flag the record lacks: on for a foe, off for the other two. A flag that is
    // present wins, even over a foe's default.
    const bool def = s == 1;
    auto flag = [&](const char* key) {
        const auto it = r.constFind(QLatin1String(key));
        return it == r.constEnd() ? def : friendfoerecord::toBool(*it);
    };
    d.autoMute = flag("AutoMute");
    d.ignorePublicMessages = flag("IgnorePublicMessages");
    d.ignorePrivateMessages = flag("IgnorePrivateMessages");
    d.ignorePokes = flag("IgnorePokes");
    d.ignoreAvatar = flag("IgnoreAvatar");
    d.ignoreAwayMessage = flag("IgnoreAwayMessage");
    d.ignoreWhisper = flag("IgnoreWhisper");
    return d;
}
