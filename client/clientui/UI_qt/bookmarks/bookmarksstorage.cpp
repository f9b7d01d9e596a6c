/*
 * Turns the bookmark tree into settings rows plus scrambled secrets, and back. The two stores are
 * joined by position alone: a save numbers entries from their place in the tree, and a load
 * derives both the parent folder and the secrets key from that order path. Numbering, path parsing
 * and secrets layout must therefore change together. A save commits the rows first and then
 * rewrites the secrets; a load reads the rows sorted by path, so that folders come before their
 * contents, and fetches the secrets of each bookmark as it is filled.
 */
#include "bookmarksstorage.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>

#include <limits>

#include "foundation/bbcodetext.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

namespace {

const QString kOrder = QStringLiteral("Order");
const QString kFolderMark = QStringLiteral("/folder");
constexpr const char* kDateTimeFormat = "yyyy-MM-ddTHH:mm:ss";

// A row is stored as Key=Value lines, so a line break inside a value would start a new line there.
// The name "A\nPort=1" is stored as "APort=1" instead of adding a second Port line.
QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

QHash<QString, QString> toTextHash(const SettingsHash& map) {
    QHash<QString, QString> out;
    out.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) out.insert(it.key(), it.value().toString());
    return out;
}

// A null `secrets` counts as a missing key. `present` tells whether the key exists, not whether it
// has text, so a stored empty secret is still reported as present.
QString secretValue(QSettings* secrets, const QString& key, bool* present = nullptr) {
    const QVariant value = secrets ? secrets->value(key) : QVariant();
    if (present) *present = value.isValid();
    return value.isValid() ? unscrambleText(value.toString(), false) : QString();
}

// Fills everything but the uuid, which the caller sets. `order` must be the path the row was saved
// under, because the passwords and the token are found through it.
void fillBookmark(Bookmark& b, const QHash<QString, QString>& row, const QString& order) {
    b.name = row.value(QStringLiteral("Name"));
    b.address = row.value(QStringLiteral("Address"));
    b.port = BookmarksStorage::readPort(row.value(QStringLiteral("Port")), row.contains(QStringLiteral("Port")), 0,
                                        &b.invalidPort);
    // Keeps the out-of-range number so that bookmarkLines can write it back; a load followed by a
    // save then leaves the stored port as it was.
    if (b.invalidPort) b.invalidPortValue = BookmarksStorage::readNumber(row.value(QStringLiteral("Port")));
    b.nick = stripBBCode(row.value(QStringLiteral("Nick")));
    b.phoneticsNickname = row.value(QStringLiteral("PhoneticsNickname"));
    b.identity = row.value(QStringLiteral("Identity"));
    b.defaultChannel = row.value(QStringLiteral("DefaultChannel"));
    b.channelId = BookmarksStorage::readNumber(row.value(QStringLiteral("ChannelID")));
    b.captureProfile = row.value(QStringLiteral("CaptureProfile"));
    b.playbackProfile = row.value(QStringLiteral("PlaybackProfile"));
    b.hotkeyProfile = row.value(QStringLiteral("HotkeyProfile"));
    b.autoconnect = BookmarksStorage::readFlag(row.value(QStringLiteral("Autoconnect")));
    b.showServerQueryClients = BookmarksStorage::readFlag(row.value(QStringLiteral("ShowServerQueryClients")));
    b.serverUid = row.value(QStringLiteral("ServerUID"));
    b.serverIconPath = row.value(QStringLiteral("ServerIconPath"));
    // Clamped before the cast, which would otherwise wrap: a stored 5000000000 becomes 4294967295,
    // not 705032704.
    b.count = static_cast<quint32>(qMin<quint64>(BookmarksStorage::readNumber(row.value(QStringLiteral("Count"))),
                                                 std::numeric_limits<quint32>::max()));
    b.total = BookmarksStorage::readNumber(row.value(QStringLiteral("Total")));
    b.last = BookmarksStorage::readDateTime(row.value(QStringLiteral("Last")));

    QSettings* secrets = PasswordConfigFile::settings();
    const QString prefix = BookmarksStorage::secretsPrefix(order);
    b.serverPassword = secretValue(secrets, prefix + QStringLiteral("ServerPassword"));
    b.defaultChannelPassword = secretValue(secrets, prefix + QStringLiteral("DefaultChannelPassword"));
    // The row's own Token is used only when the secrets have no such key. A token stored there as
    // empty stays empty and doesn't bring the row's value back.
    bool tokenInSecrets = false;
    b.token = secretValue(secrets, prefix + QStringLiteral("Token"), &tokenInSecrets);
    if (!tokenInSecrets) b.token = row.value(QStringLiteral("Token"));

    const QString soundPack = row.value(QStringLiteral("SoundPack"));
    b.soundPack = soundPack == QCoreApplication::translate("Bookmarks", "Default") ? QString() : soundPack;
}

// Rows count from 0 and paths from 1, so row 0 gives "001". The zero padding makes text order
// equal numeric order up to 999 ("002" before "010"), which the sorted load relies on; parentKey
// also counts on a width of three.
QString numbered(int row) { return QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0')); }

// Writes the rows of `nodes` below the folder path `path`; false on the
// first failed insert.
bool writeRows(SettingsDatabase* db, const QList<BookmarksStorage::Node>& nodes, const QString& path) {
    for (int r = 0; r < nodes.size(); ++r) {
        const BookmarksStorage::Node& node = nodes.at(r);
        if (node.isFolder) {
            // The trailing slash lets this path serve directly as the prefix of the children: the
            // second row in the first folder gets "001/folder/002".
            const QString order = path + numbered(r) + QStringLiteral("/folder/");
            // A folder keeps no uuid: its row key is new at every save.
            if (!db->setAll(BookmarksStorage::table(), QUuid::createUuid().toString(),
                            BookmarksStorage::folderLines(node.name, order)))
                return false;
            if (!writeRows(db, node.children, order)) return false;
        } else {
            const QString order = path + numbered(r);
            if (!db->setAll(BookmarksStorage::table(), node.bookmark.uuid.toString(),
                            BookmarksStorage::bookmarkLines(node.bookmark, order)))
                return false;
        }
    }
    return true;
}

// One array level of the secrets: elements numbered from 1 as the rows,
// a folder's children in its sub-array "folder".
void writeSecrets(QSettings* secrets, const QString& array, const QList<BookmarksStorage::Node>& nodes) {
    secrets->beginWriteArray(array);
    for (int r = 0; r < nodes.size(); ++r) {
        const BookmarksStorage::Node& node = nodes.at(r);
        // QSettings writes array index r as r + 1, which matches numbered(). The bookmark at
        // "002/folder/001" thus has its password under "Bookmarks/2/folder/1/ServerPassword", the
        // key secretsPrefix leads to. Folders must take up an index too, or the entries after them
        // would shift.
        secrets->setArrayIndex(r);
        if (node.isFolder) {
            writeSecrets(secrets, QStringLiteral("folder"), node.children);
            continue;
        }
        secrets->setValue(QStringLiteral("ServerPassword"), scrambleText(node.bookmark.serverPassword, false));
        secrets->setValue(QStringLiteral("DefaultChannelPassword"),
                          scrambleText(node.bookmark.defaultChannelPassword, false));
        // Unlike the passwords, an empty token leaves no key behind.
        if (!node.bookmark.token.isEmpty())
            secrets->setValue(QStringLiteral("Token"), scrambleText(node.bookmark.token, false));
    }
    secrets->endArray();
}

}  // namespace

QString BookmarksStorage::table() { return QStringLiteral("Bookmarks"); }

QString BookmarksStorage::defaultPublicHost() { return QStringLiteral("localhost"); }

QString BookmarksStorage::defaultEntryName() { return QStringLiteral("Vocamesh Public"); }

QString BookmarksStorage::orderToSettingsPath(const QString& order) { return normalizeSlashPath(order); }

QString BookmarksStorage::secretsPrefix(const QString& order) {
    return table() + QLatin1Char('/') + orderToSettingsPath(order);
}

// A folder's path ends in its own "NNN/folder/", which has to be cut off: in
// "001/folder/002/folder/" the last mark is at 14, minus the three digits gives 11, leaving
// "001/folder/". A bookmark is cut after its last slash, so "001/folder/003" gives the same key
// and "002" gives an empty one. A top-level folder yields its own path, which load has not
// registered yet at that point, so it too ends up without a parent.
QString BookmarksStorage::parentKey(bool isFolder, const QString& order) {
    if (isFolder && order.count(kFolderMark) >= 2) {
        const qsizetype cut = order.lastIndexOf(kFolderMark) - 3;
        return cut > 0 ? order.left(cut) : QString();
    }
    const qsizetype slash = order.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : order.left(slash + 1);
}

// Any text other than empty, "0" or "false" in any case counts as true, even "no".
bool BookmarksStorage::readFlag(const QString& text) {
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The whole text must be an unsigned decimal number: "-1", "12a" and values beyond 64 bits all
// give 0.
quint64 BookmarksStorage::readNumber(const QString& text) {
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

quint16 BookmarksStorage::readPort(const QString& text, bool present, quint16 missing, bool* invalid) {
    if (invalid) *invalid = false;
    if (!present) return missing;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    // `missing` stands in only for an absent line. Text that is there but doesn't parse, such as
    // "abc", gives 0 and leaves *invalid false.
    if (!ok) return 0;
    if (value > 65535) {
        // Cutting it to 16 bits would connect to some other port.
        if (invalid) *invalid = true;
        return 0;
    }
    return static_cast<quint16>(value);
}

QDateTime BookmarksStorage::readDateTime(const QString& text) {
    if (text.isEmpty()) return {};
    // Only the form a save writes; any other text is no time.
    const QDateTime time = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
    return time.isValid() ? time : QDateTime();
}

// The stored form carries no time zone, so the time is converted to local time first, which is how
// readDateTime takes it. Fractions of a second are lost, and an invalid time becomes an empty text
// that reads back as invalid.
QString BookmarksStorage::dateTimeText(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(QLatin1String(kDateTimeFormat)) : QString();
}

QString BookmarksStorage::flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QStringList BookmarksStorage::folderLines(const QString& name, const QString& order) {
    return {QStringLiteral("Name=") + withoutLineBreaks(name), QStringLiteral("isFolder=true"),
            QStringLiteral("Order=") + order};
}

// Passwords and the token are left out on purpose of this row, since writeSecrets stores them.
// There is no isFolder line either; load reads its absence as false and so takes the row for a
// bookmark.
QStringList BookmarksStorage::bookmarkLines(const Bookmark& b, const QString& order) {
    auto line = [](const char* key, const QString& value) {
        return QLatin1String(key) + QLatin1Char('=') + withoutLineBreaks(value);
    };
    QStringList lines{
        line("Name", b.name),
        line("Address", b.address.trimmed()),
        line("Port", QString::number(b.invalidPort ? b.invalidPortValue : b.port)),
        line("CaptureProfile", b.captureProfile),
        line("PlaybackProfile", b.playbackProfile),
        line("Identity", b.identity),
        line("Nick", stripBBCode(b.nick)),
        line("PhoneticsNickname", b.phoneticsNickname),
        line("DefaultChannel", b.defaultChannel),
        line("Autoconnect", flagText(b.autoconnect)),
        line("ShowServerQueryClients", flagText(b.showServerQueryClients)),
        line("Uuid", b.uuid.toString()),
        line("ServerUID", b.serverUid),
        line("HotkeyProfile", b.hotkeyProfile),
        line("Count", QString::number(b.count)),
        line("Last", dateTimeText(b.last)),
        line("Total", QString::number(b.total)),
        line("SoundPack", b.soundPack),
    };
    if (!b.serverIconPath.isEmpty()) lines << line("ServerIconPath", b.serverIconPath);
    lines << line("ChannelID", QString::number(b.channelId)) << line("Order", order);
    return lines;
}

// The line order differs from that of bookmarkLines, which does no harm because load looks values
// up by key.
QString BookmarksStorage::rowText(const QHash<QString, QString>& row) {
    QMap<QString, QString> sorted;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) sorted.insert(it.key(), it.value());
    QStringList lines;
    lines.reserve(sorted.size());
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it)
        lines << withoutLineBreaks(it.key()) + QLatin1Char('=') + withoutLineBreaks(it.value());
    return lines.join(QLatin1Char('\n'));
}

QStringList BookmarksStorage::rowKeys() { return SettingsDatabase::instance()->getKeys(table()); }

QHash<QString, QString> BookmarksStorage::readRow(const QString& rowKey) {
    return toTextHash(mapFromSetting(SettingsDatabase::instance()->getValue(table(), rowKey)));
}

bool BookmarksStorage::updateRow(const QString& rowKey, const std::function<void(QHash<QString, QString>&)>& change) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QVariant stored = db->getValue(table(), rowKey);
    // Checked before `change` runs, so the callback is never called for a missing row. It works on
    // a copy, and a key it removes has no line in the rewritten row.
    if (!stored.isValid() || stored.isNull()) return false;
    QHash<QString, QString> row = toTextHash(mapFromSetting(stored));
    change(row);
    return db->setValue(table(), rowKey, rowText(row));
}

std::vector<BookmarksStorage::Entry> BookmarksStorage::load(RepeatedUuid repeated) {
    std::vector<Entry> entries;
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db->exists(table(), QString())) return entries;

    // Sorted by order path; a later row with the same path replaces the
    // earlier one.
    QMap<QString, QHash<QString, QString>> byOrder;
    for (const auto& [key, value] : db->getAll(table())) {
        Q_UNUSED(key);
        QHash<QString, QString> row = toTextHash(mapFromSetting(value));
        const QString order = row.value(kOrder);
        byOrder.insert(order, row);
    }

    // Maps a folder's order path to its index in `entries`. A path sorts before every longer path
    // that starts with it, so "001/folder/" is registered before "001/folder/001" looks it up. An
    // entry whose folder row is missing gets -1 and lands at the top level.
    QHash<QString, int> folders;
    QSet<QUuid> takenUuids;
    for (auto it = byOrder.begin(); it != byOrder.end(); ++it) {
        QHash<QString, QString>& row = it.value();
        Entry entry;
        entry.order = it.key();
        entry.isFolder = readFlag(row.value(QStringLiteral("isFolder")));
        entry.name = row.value(QStringLiteral("Name"));
        entry.parent = folders.value(parentKey(entry.isFolder, entry.order), -1);
        if (entry.isFolder) {
            folders.insert(entry.order, static_cast<int>(entries.size()));
            entries.push_back(std::move(entry));
            continue;
        }
        auto bookmark = std::make_unique<Bookmark>();
        bookmark->uuid = QUuid::fromString(row.value(QStringLiteral("Uuid")));
        // The first bookmark in path order keeps its uuid and later ones get a new one. Text that
        // is no uuid parses to the null uuid, so a second such row counts as a repeat as well. The
        // new uuid lives only in the returned entry; nothing is written to the table here.
        const bool duplicate = takenUuids.contains(bookmark->uuid);
        if (duplicate) {
            bookmark->uuid = QUuid::createUuid();
            row.insert(QStringLiteral("Uuid"), bookmark->uuid.toString());
        }
        fillBookmark(*bookmark, row, entry.order);
        entry.portStored = row.contains(QStringLiteral("Port"));
        if (duplicate && repeated == RepeatedUuid::Warn)
            uilog::write(2,
                         QStringLiteral("Found bookmark entry with already existing uniqueID. Assigning new uniqueID "
                                        "to bookmark: ") +
                             bookmark->name,
                         QStringLiteral("Bookmarks"));
        takenUuids.insert(bookmark->uuid);
        entry.bookmark = std::move(bookmark);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool BookmarksStorage::save(const QList<Node>& tree) {
    SettingsDatabase* db = SettingsDatabase::instance();
    QSqlDatabase sql = db->database();
    db->beginTransaction();
    bool ok = db->remove(table(), QString());
    // Dropping a missing table fails; that is no reason to stop.
    if (!ok) ok = !db->exists(table(), QString());
    if (ok) ok = db->createTable(table()) || db->exists(table(), QString());
    if (ok) ok = writeRows(db, tree, QString());
    // The result of this commit decides whether the secrets below may be touched; a failure in any
    // earlier step skips it and leads to the rollback.
    if (ok) ok = sql.commit();
    if (!ok) sql.rollback();
    // Clears the database's own transaction flag; its commit finds nothing
    // left to commit.
    db->commitTransaction();
    if (!ok) {
        uilog::write(1, QStringLiteral("Failed to save bookmarks, the stored bookmarks are unchanged: ") +
                            sql.lastError().text(),
                     table());
        return false;
    }

    QSettings* secrets = PasswordConfigFile::settings();
    if (secrets) {
        // The whole array is removed first because positions may have changed: leftovers of a
        // longer list would otherwise be picked up by whatever entry takes that position later.
        secrets->remove(table());
        writeSecrets(secrets, table(), tree);
        secrets->sync();
    }
    return true;
}
