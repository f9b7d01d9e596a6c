#pragma once
// The two small tables the main window keeps about servers across runs, in
// the configuration folder: "subscribemode.dat" (server unique identifier
// -> display name and subscribe mode) and "resolved.dat" (a set of server
// address texts). Both are Qt data streams of version 4.8, big-endian.
//
// Saving goes through a temporary file that replaces the old one only when
// it was written completely, so a crash or a full disk during the save
// keeps the previous table.

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>

struct SubscribeModeEntry {
    QString name;
    std::int16_t mode = 0;  // 0 subscribe to all channels, 1 only to those selected before

    bool operator==(const SubscribeModeEntry& other) const { return name == other.name && mode == other.mode; }
};

using SubscribeModeTable = QHash<QString, SubscribeModeEntry>;

class ServerStateFiles {
public:
    static QString subscribeModesPath();   // in the configuration folder
    static QString resolvedAddressesPath();

    // A missing file leaves the table empty without a word; a file that
    // cannot be opened is logged; a short or damaged one gives an empty
    // table. Of two entries with one key, the one read last counts.
    static void loadSubscribeModes(const QString& path, SubscribeModeTable& table);
    static void loadResolvedAddresses(const QString& path, QSet<QString>& addresses);

    // False (and logged) when the file could not be written; the old file
    // is then unchanged.
    static bool saveSubscribeModes(const QString& path, const SubscribeModeTable& table);
    static bool saveResolvedAddresses(const QString& path, const QSet<QString>& addresses);

    // The file contents, for the savers and for tests.
    static QByteArray encodeSubscribeModes(const SubscribeModeTable& table);
    static QByteArray encodeResolvedAddresses(const QSet<QString>& addresses);

    // The name change of a server: updates an existing entry's name only.
    // True when the table changed.
    static bool renameServer(SubscribeModeTable& table, const QString& serverUniqueIdentifier, const QString& name);
};
