/*
 * Lets tests drive the tree without a running server: they fill plain tables, the tree reads them
 * through the seam interfaces, and its requests are kept as text lines in `calls`. Reads in the
 * library double pass one error check before a table is consulted, so failures can be planted per
 * variable. Contacts travel as opaque pointers that are cast back here, and client ID lookups stay
 * queued until a test answers them. The icon helpers write the picture files and point the icon
 * manager at them; they must run before anything is painted.
 */
#pragma once
// Doubles at the tree's seams: the library's variables from tables, a server
// view with settable state, a contact list and a group list, and an icon
// pack of solid-colour pictures whose colour tells which file was drawn.

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <tuple>

#include "foundation/iconmanager.h"
#include "treeseams.h"

namespace treetest {

// First part of every table key, so client 1 and channel 1 do not collide.
enum Kind { KClient, KChannel, KServer };

// The connection ID is ignored throughout, so one instance stands for a single connection. Setters
// with an effect on the server just log their call and leave the tables as they were: after
// setChannelName a read still returns the old name.
class FakeLibrary : public TreeLibrary {
public:
    QSet<anyID> clients;
    QSet<uint64> channels;
    // Values are kept 64 bits wide because the int and the uint64 readers share this table. A
    // stored 4294967296 comes back whole from clientUInt64, but as 0 from clientInt, which cuts it
    // to 32 bits.
    std::map<std::tuple<int, uint64, int>, qint64> ints;
    std::map<std::tuple<int, uint64, int>, QString> strings;
    std::map<std::tuple<int, uint64, int>, unsigned int> errors;
    anyID ownId = 1;
    unsigned int ownIdError = 0;
    // Returned by both flush calls. The call is logged first, so a test sees the attempt even when
    // it is made to fail.
    unsigned int flushResult = 0;
    // Mutable because the interface's methods are const, yet have to record.
    mutable QStringList calls;

    void setInt(Kind k, uint64 id, int p, qint64 v) { ints[{k, id, p}] = v; }
    void setString(Kind k, uint64 id, int p, const QString& v) { strings[{k, id, p}] = v; }
    void setError(Kind k, uint64 id, int p, unsigned int e) { errors[{k, id, p}] = e; }

    // A planted error wins over the existence test, so it also hides whether the ID is known.
    // Without one, an ID missing from `clients` gives 0x200 and one missing from `channels` gives
    // 0x300. Server variables have no existence test.
    unsigned int check(Kind k, uint64 id, int p) const {
        auto e = errors.find({k, id, p});
        if (e != errors.end()) return e->second;
        if (k == KClient && !clients.contains(static_cast<anyID>(id))) return 0x200;
        if (k == KChannel && !channels.contains(id)) return 0x300;
        return 0;
    }
    // A variable that was never set reads as 0 with success, so tests set just what they care
    // about.
    qint64 value(Kind k, uint64 id, int p) const {
        auto it = ints.find({k, id, p});
        return it == ints.end() ? 0 : it->second;
    }
    // As in the other readers, `out` is written on success alone; after an error the caller's
    // variable keeps its former content.
    unsigned int clientInt(uint64, anyID c, int p, int* out) const override {
        if (unsigned int e = check(KClient, c, p)) return e;
        *out = static_cast<int>(value(KClient, c, p));
        return 0;
    }
    unsigned int clientUInt64(uint64, anyID c, int p, uint64* out) const override {
        if (unsigned int e = check(KClient, c, p)) return e;
        *out = static_cast<uint64>(value(KClient, c, p));
        return 0;
    }
    unsigned int clientString(uint64, anyID c, int p, QString* out) const override {
        if (unsigned int e = check(KClient, c, p)) return e;
        // A string that was never set is delivered as an empty QString and still counts as a
        // successful read.
        auto it = strings.find({KClient, c, p});
        *out = it == strings.end() ? QString() : it->second;
        return 0;
    }
    unsigned int channelInt(uint64, uint64 c, int p, int* out) const override {
        if (unsigned int e = check(KChannel, c, p)) return e;
        *out = static_cast<int>(value(KChannel, c, p));
        return 0;
    }
    unsigned int channelUInt64(uint64, uint64 c, int p, uint64* out) const override {
        if (unsigned int e = check(KChannel, c, p)) return e;
        *out = static_cast<uint64>(value(KChannel, c, p));
        return 0;
    }
    unsigned int serverInt(uint64, int p, int* out) const override {
        // Server variables are looked up under ID 0, so a test has to store them with
        // setInt(KServer, 0, ...) or they read as 0.
        if (unsigned int e = check(KServer, 0, p)) return e;
        *out = static_cast<int>(value(KServer, 0, p));
        return 0;
    }
    unsigned int serverString(uint64, int p, QString* out) const override {
        if (unsigned int e = check(KServer, 0, p)) return e;
        auto it = strings.find({KServer, 0, p});
        *out = it == strings.end() ? QString() : it->second;
        return 0;
    }
    unsigned int ownClientId(uint64, anyID* out) const override {
        // Nonzero makes the query fail before `out` is touched.
        if (ownIdError) return ownIdError;
        *out = ownId;
        return 0;
    }
    unsigned int setChannelName(uint64, uint64 c, const QByteArray& utf8) const override {
        calls << QStringLiteral("setChannelName %1 %2").arg(c).arg(QString::fromUtf8(utf8));
        return 0;
    }
    unsigned int flushChannel(uint64, uint64 c) const override {
        calls << QStringLiteral("flushChannel %1").arg(c);
        return flushResult;
    }
    unsigned int setOwnNickname(uint64, const QByteArray& utf8) const override {
        calls << QStringLiteral("setOwnNickname %1").arg(QString::fromUtf8(utf8));
        return 0;
    }
    unsigned int flushOwnClient(uint64) const override {
        calls << QStringLiteral("flushOwnClient");
        return flushResult;
    }
    unsigned int setVolumeModifier(uint64, anyID c, float db) const override {
        // Client 10 at 1.5 is logged as "volume 10 1.5".
        calls << QStringLiteral("volume %1 %2").arg(c).arg(db);
        return 0;
    }
    unsigned int requestMute(uint64, anyID c, bool mute) const override {
        calls << QStringLiteral("%1 %2").arg(mute ? QStringLiteral("mute") : QStringLiteral("unmute")).arg(c);
        return 0;
    }
};

class FakeGroups : public TreeGroupLookup {
public:
    // Two separate ID spaces: a server group 7 is not found by channelGroup(7).
    QHash<uint64, TreeGroup> server, channel;
    std::optional<TreeGroup> serverGroup(uint64 id) const override {
        if (!server.contains(id)) return std::nullopt;
        return server.value(id);
    }
    std::optional<TreeGroup> channelGroup(uint64 id) const override {
        if (!channel.contains(id)) return std::nullopt;
        return channel.value(id);
    }
};

// Answers come from public members that a test may change between two calls; the tree's requests
// end up in `calls` or `lookups`.
class FakeServerView : public ServerViewSeam {
public:
    // Borrowed, not owned. While it is null, permissionsManager() returns null too, which is the
    // state of a view without group lists.
    FakeGroups* groups = nullptr;
    bool talkerPermission = false;
    // Clients that can be found by unique ID; findClientByUID gives 0 for one that is not listed.
    QHash<QString, anyID> inView;
    QStringList calls;
    // Pending lookups in the order they were asked. Nothing here runs the callbacks: a test calls
    // the stored function with a list of IDs when it wants the answer to arrive, which lets it
    // change the tree in between.
    QList<std::pair<QString, std::function<void(const QList<anyID>&)>>> lookups;
    uint64 currentTab = 0;

    bool hasTalkerPermission() const override { return talkerPermission; }
    const TreeGroupLookup* permissionsManager() const override { return groups; }
    anyID findClientByUID(const QString& uid) const override { return inView.value(uid, 0); }
    void uploadToChannel(QDropEvent*, TreeItem* channel) override;
    // The context object is not kept, so a stored callback does not lapse when that object dies. A
    // test must not run it after its captures are gone.
    void requestClientIDs(const QString& uid, QObject*, std::function<void(const QList<anyID>&)> done) override {
        lookups.append({uid, std::move(done)});
    }
    // The flag is formatted as a number, giving "requestTalkPower 1" or "requestTalkPower 0".
    void onRequestClientTalkPower(bool r) override { calls << QStringLiteral("requestTalkPower %1").arg(r); }
    void onGrantTalkPower(anyID c) override { calls << QStringLiteral("grant %1").arg(c); }
    void onRevokeTalkPower(anyID c) override { calls << QStringLiteral("revoke %1").arg(c); }
    uint64 currentServerConnectionHandlerID() const override { return currentTab; }
};

// Contacts are plain records; the opaque pointers the tree keeps point at
// them.
struct Contact {
    TreeContactInfo info;
    struct Seen {
        // Back pointer that lets contactOf get from an entry to its contact. It stays valid
        // because the contact deletes its entries in its destructor.
        Contact* owner;
        QString name;
        // Raised by setLastSeen and lowered by endTransaction. Zero after a test means each use
        // was closed; a negative count means one was closed twice.
        int openUses = 0;
    };
    // Owned, one entry per client ID.
    QHash<anyID, Seen*> seen;
    ~Contact() { qDeleteAll(seen); }
};

class FakeContacts : public TreeContacts {
public:
    // Owned and deleted with this object, so contacts must be created with new and not deleted
    // elsewhere.
    QList<Contact*> list;
    QString serverUid = QStringLiteral("server-uid");
    mutable QStringList calls;
    ~FakeContacts() override { qDeleteAll(list); }

    // The pointer is a mere handle: it really addresses a Contact and may not be dereferenced as a
    // FriendFoeListItem. of() reverses the cast and also drops const, since the double has to
    // change the record behind it.
    static FriendFoeListItem* ptr(Contact* c) { return reinterpret_cast<FriendFoeListItem*>(c); }
    static Contact* of(const FriendFoeListItem* c) { return reinterpret_cast<Contact*>(const_cast<FriendFoeListItem*>(c)); }
    static Contact::Seen* seenOf(FriendFoeListSeenItem* s) { return reinterpret_cast<Contact::Seen*>(s); }

    // Linear search; when two contacts share a unique ID, the earlier one in the list is found.
    Contact* byUid(const QString& uid) const {
        for (Contact* c : list)
            if (c->info.uniqueIds.contains(uid)) return c;
        return nullptr;
    }
    FriendFoeListItem* setLastSeen(uint64, anyID client, const QString& uid, const QString&) const override {
        Contact* c = byUid(uid);
        if (!c) return nullptr;
        // A reference to the hash slot, so the entry assigned below is stored in the hash. A
        // second call for the same client finds it and raises openUses to 2 instead of making
        // another. The name passed in is ignored; it stays empty until setSeenName.
        auto*& s = c->seen[client];
        if (!s) s = new Contact::Seen{c, {}, 0};
        ++s->openUses;
        return ptr(c);
    }
    FriendFoeListSeenItem* getSeenItem(FriendFoeListItem* contact, const QString& server, anyID client) const override {
        // Entries exist for the one server in serverUid; a lookup for another gives null, as does
        // a client that was never seen. value() is used so that asking does not insert a slot.
        if (server != serverUid) return nullptr;
        return reinterpret_cast<FriendFoeListSeenItem*>(of(contact)->seen.value(client, nullptr));
    }
    FriendFoeListItem* contactOf(FriendFoeListSeenItem* entry) const override {
        return entry ? ptr(seenOf(entry)->owner) : nullptr;
    }
    FriendFoeListItem* getFriendFoe(const QString& uid) const override {
        Contact* c = byUid(uid);
        return c ? ptr(c) : nullptr;
    }
    TreeContactInfo info(const FriendFoeListItem* contact) const override { return of(contact)->info; }
    void setVolumeModifier(FriendFoeListItem* contact, float db) const override {
        // Written into the record as well as logged, so a later info() returns the new volume.
        of(contact)->info.volumeModifier = db;
        calls << QStringLiteral("store volume %1").arg(db);
    }
    void setSeenName(FriendFoeListSeenItem* entry, const QString& name) const override { seenOf(entry)->name = name; }
    void endTransaction(FriendFoeListSeenItem* entry) const override { --seenOf(entry)->openUses; }
    void watchContact(FriendFoeListItem* c, TreeModel*) const override { calls << QStringLiteral("watch %1").arg(of(c)->info.nickname); }
    void unwatchContact(FriendFoeListItem* c, TreeModel*) const override { calls << QStringLiteral("unwatch %1").arg(of(c)->info.nickname); }
};

// A colour per icon file name, so a drawn pixel tells which icon it was.
inline QRgb colourOf(const QString& fileName) {
    // A hash gives the same colour in each run and needs no table of colours.
    const QByteArray h = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Md5);
    // The bytes may be signed, hence the cast before the OR. Setting 0x20 keeps each component at
    // 32 or more (0x00 becomes 0x20, 0x4f becomes 0x6f), so no icon is black and none can be
    // mistaken for black ink.
    return qRgb(static_cast<uchar>(h[0]) | 0x20, static_cast<uchar>(h[1]) | 0x20, static_cast<uchar>(h[2]) | 0x20);
}

// Writes solid pictures (16x16, or the given size) into <folder>/gfx/default
// and <folder>/gfx/countries and makes the folder the program folder.
inline void writeIconPack(const QString& folder, const QStringList& names, const QHash<QString, int>& sizes = {}) {
    // QImage::save does not create folders, so both must exist before the loop.
    QDir().mkpath(folder + QStringLiteral("/gfx/default"));
    QDir().mkpath(folder + QStringLiteral("/gfx/countries"));
    for (const QString& name : names) {
        const int size = sizes.value(name, 16);
        QImage image(size, size, QImage::Format_ARGB32);
        // The colour is opaque and PNG is lossless, so a pixel painted unscaled comes back exactly
        // as colourOf gives it.
        image.fill(colourOf(name));
        // Flag names carry their folder, so "countries/de.png" goes to gfx/countries while a bare
        // name goes to gfx/default. The colour is taken from the whole name, folder included.
        const QString path = name.startsWith(QLatin1String("countries/"))
                                 ? folder + QStringLiteral("/gfx/") + name
                                 : folder + QStringLiteral("/gfx/default/") + name;
        image.save(path);
    }
    IconManager::setProgramFolderForTesting(folder + QLatin1Char('/'));
    IconManager::setIconPack(QString());
}

// The file names a pack is written from. Tests append further names for icons that are not listed
// here.
inline QStringList iconNames() {
    return {QStringLiteral("16x16_server_green.png"), QStringLiteral("16x16_channel_private.png"),
            QStringLiteral("16x16_channel_red.png"), QStringLiteral("16x16_channel_yellow.png"),
            QStringLiteral("16x16_channel_green.png"), QStringLiteral("16x16_channel_red_subscribed.png"),
            QStringLiteral("16x16_channel_yellow_subscribed.png"), QStringLiteral("16x16_channel_green_subscribed.png"),
            QStringLiteral("16x16_connect.png"), QStringLiteral("16x16_input_muted_local.png"),
            QStringLiteral("16x16_player_whisper.png"), QStringLiteral("16x16_player_commander_on.png"),
            QStringLiteral("16x16_player_on.png"), QStringLiteral("16x16_away.png"),
            QStringLiteral("16x16_hardware_output_muted.png"), QStringLiteral("16x16_output_muted.png"),
            QStringLiteral("16x16_hardware_input_muted.png"), QStringLiteral("16x16_input_muted.png"),
            QStringLiteral("16x16_player_commander_off.png"), QStringLiteral("16x16_player_off.png"),
            QStringLiteral("16x16_on_whisperlist.png"), QStringLiteral("16x16_default.png"),
            QStringLiteral("16x16_register.png"), QStringLiteral("16x16_music.png"),
            QStringLiteral("16x16_moderated.png"), QStringLiteral("16x16_capture.png"),
            QStringLiteral("16x16_channel_commander.png"), QStringLiteral("16x16_is_talker.png"),
            QStringLiteral("16x16_request_talk_power.png"), QStringLiteral("16x16_request_talk_power_cancel.png"),
            QStringLiteral("countries/de.png")};
}

}  // namespace treetest

inline void treetest::FakeServerView::uploadToChannel(QDropEvent*, TreeItem* channel) {
    // Tells whether an item was passed: "upload 1" for one, "upload 0" for null. The item itself
    // is not looked into.
    calls << QStringLiteral("upload %1").arg(reinterpret_cast<quintptr>(channel) != 0);
}
