#pragma once
// The stored form of bookmarks and folders: one row per entry in the
// settings table "Bookmarks" (Key=Value lines) and the passwords and
// privilege keys in the secrets file's array "Bookmarks", addressed by the
// entry's order path. Everything that reads or writes that form lives here:
// the loading pass, the update of single keys of one row and the full save
// that replaces every row.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "bookmarksrecord.h"

class BookmarksStorage {
public:
    // Settings table and secrets-file array.
    static QString table();
    // The host of the default public server: the address of the entry made
    // on first start and the connect dialog's tool tips.
    static QString defaultPublicHost();
    // Name of the entry made on first start.
    static QString defaultEntryName();
    // The port a new bookmark (and a row without "Port" in the manager) uses.
    static constexpr quint16 kDefaultPort = 9987;

    // One entry of the loading pass, in the pass's order. `parent` is the
    // index of the parent folder's entry, -1 for the top level.
    struct Entry {
        bool isFolder = false;
        QString name;
        QString order;
        int parent = -1;
        std::unique_ptr<Bookmark> bookmark;  // bookmarks only
        // Whether the row has a "Port" line: older rows may lack it, which
        // the service reads as 0 and the manager as the default port.
        bool portStored = true;
    };
    // Whether a bookmark whose uuid an earlier one already has is logged
    // when it gets its new uuid. The bookmarks service tells of it; the
    // bookmark manager gives new uuids without a word.
    enum class RepeatedUuid { Warn, Quiet };
    // Reads every row of the table (nothing when it is missing) and places
    // each entry in its folder.
    static std::vector<Entry> load(RepeatedUuid repeated = RepeatedUuid::Warn);

    // One entry of a tree to store; a folder's bookmark is unused.
    struct Node {
        bool isFolder = false;
        QString name;
        Bookmark bookmark;
        QList<Node> children;
    };
    // Replaces every row by the tree, in one transaction; the secrets are
    // written only after it committed. On any failure nothing changes (old
    // rows and secrets stay), an ERROR is logged and false returned.
    static bool save(const QList<Node>& tree);

    // Reads the row under `rowKey`, lets `change` set or remove keys and
    // writes it back; false (nothing written) when there is no such row.
    static bool updateRow(const QString& rowKey, const std::function<void(QHash<QString, QString>&)>& change);
    // Every row key of the table.
    static QStringList rowKeys();
    static QHash<QString, QString> readRow(const QString& rowKey);

    // A row as stored by single-key updates: one line per key in sorted key
    // order, line feeds and carriage returns dropped from every value.
    static QString rowText(const QHash<QString, QString>& row);
    // The secrets-file prefix of an entry: "Bookmarks/" + settings path.
    static QString secretsPrefix(const QString& order);
    // "002/folder/001" -> "2/folder/1/".
    static QString orderToSettingsPath(const QString& order);
    // The order path of the folder an entry stands in (loading-pass rule).
    static QString parentKey(bool isFolder, const QString& order);

    // Value forms.
    static bool readFlag(const QString& text);
    static quint64 readNumber(const QString& text);
    // A missing or non-numeric port gives `missing`; a number above 65535
    // sets *invalid and gives 0.
    static quint16 readPort(const QString& text, bool present, quint16 missing, bool* invalid);
    static QDateTime readDateTime(const QString& text);
    static QString dateTimeText(const QDateTime& time);
    static QString flagText(bool value);
    // The full save's row of a bookmark / a folder, lines in stored order.
    static QStringList bookmarkLines(const Bookmark& bookmark, const QString& order);
    static QStringList folderLines(const QString& name, const QString& order);
};
