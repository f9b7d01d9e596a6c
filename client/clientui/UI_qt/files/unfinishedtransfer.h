#pragma once
// The entries of unfinished batches kept in "transfers.dat" across a quit,
// grouped by server, and the file's reader and writer.
//
// The file is a Qt data stream (version pinned to Qt 4.8, big-endian): the
// number of lists, then until the end one list after the other: its entry
// count, its server key, then per entry the channel ID (int64), the source,
// the upload flag (1 byte), the state (int32) and the target folder.
//
// The lists are kept in the order they were read or added, so that what is
// written does not depend on a hash seed.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <vmxclient/vmxclient_types.h>

struct UnfinishedTransfer {
    uint64 channelID = 0;
    QString targetFolder;  // ends in "/"
    QString source;        // remote file of a download, local file of an upload; "/" at the end: a folder
    bool upload = false;
    qint32 state = 0;
};

struct UnfinishedTransferList {
    QString serverKey;
    QList<UnfinishedTransfer> entries;
};

// Any number of lists, also several under one key (one per stored batch).
class UnfinishedTransferTable {
public:
    QList<UnfinishedTransferList> lists;

    bool isEmpty() const { return lists.isEmpty(); }
    void add(const QString& key, QList<UnfinishedTransfer> entries);
    int countEntries(const QString& key) const;
    QList<UnfinishedTransferList> listsOf(const QString& key) const;
    // Takes every list of that key out of the table.
    QList<UnfinishedTransferList> takeLists(const QString& key);

    // Every few thousand entries the reader and the writer call this, so a
    // very long file does not freeze the window.
    using Yield = std::function<void()>;

    QByteArray encode(const Yield& yield = {}) const;
    // Reads up to the first read that fails: a cut or damaged file keeps
    // the whole lists before the damage, a list cut short is dropped, and
    // an entry count larger than the data makes no records the data does
    // not hold. False when anything was dropped.
    bool decode(const QByteArray& data, const Yield& yield = {});

    // Writes the table to the file through a temporary file renamed into
    // place, so a crash during the save leaves the old file; an empty table
    // removes the file. False when it could not be written.
    bool writeFile(const QString& path, const Yield& yield = {}) const;
    // A missing or unreadable file reads as an empty table.
    bool readFile(const QString& path, const Yield& yield = {});
};

// The file's name in the configuration folder.
QString unfinishedTransfersFilePath();
