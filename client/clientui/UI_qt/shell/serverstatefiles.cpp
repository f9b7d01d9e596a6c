/*
 * Stores two tables as Qt 4.8 data streams, each a 32-bit count followed by that many records. The
 * encoders build the whole content in memory and the savers pass it to one shared writer, while
 * the loaders read record by record straight from the file. Nothing is kept between calls: the
 * caller owns the tables, chooses the path and decides when to save. Encoder and loader of a table
 * must name the same fields in the same order and width, since the stream carries no field tags.
 */
#include "shell/serverstatefiles.h"

#include "foundation/configlocation.h"
#include "foundation/uilog.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

// Earlier releases wrote these files with Qt 4.8 streams; the format stays.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_4_8;

// Written to a temporary file and renamed into place: opened in place, a
// write that fails half-way (a full disk, a quit cut short) left a short
// file, which the next start reads as damaged and drops whole.
bool writeFile(const QString& path, const QByteArray& bytes, const char* failureMessage) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        uilog::warning(QString::fromLatin1(failureMessage));
        return false;
    }
    // commit() does the rename and runs only after a complete write, so a short write never
    // replaces the old file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        uilog::warning(QString::fromLatin1(failureMessage));
        return false;
    }
    return true;
}

}  // namespace

QString ServerStateFiles::subscribeModesPath() {
    return ConfigLocation::configPath() + QStringLiteral("subscribemode.dat");
}

QString ServerStateFiles::resolvedAddressesPath() {
    return ConfigLocation::configPath() + QStringLiteral("resolved.dat");
}

void ServerStateFiles::loadSubscribeModes(const QString& path, SubscribeModeTable& table) {
    if (!QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        uilog::warning(QStringLiteral("Failed to open subscribemode file for reading"));
        return;
    }
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    // Cleared only once the file is open: after either early return above, the table still holds
    // what the caller passed in.
    table.clear();
    quint32 count = 0;
    in >> count;
    // The count is not trusted for its size: a damaged one in the billions ends at the first read
    // past the end. A file of zero bytes already fails at the count and skips the loop.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        SubscribeModeEntry entry;
        qint16 mode = 0;
        in >> key >> entry.name >> mode;
        // Leaves before the insert, so a half-read entry stays out. The status remains failed,
        // which makes the check after the loop drop the earlier entries too.
        if (in.status() != QDataStream::Ok) break;
        entry.mode = mode;
        table.insert(key, entry);
    }
    if (in.status() != QDataStream::Ok) table.clear();
}

void ServerStateFiles::loadResolvedAddresses(const QString& path, QSet<QString>& addresses) {
    if (!QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        uilog::warning(QStringLiteral("Failed to open resolved file for reading"));
        return;
    }
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    addresses.clear();
    quint32 count = 0;
    in >> count;
    // Reaching the end of the file also ends the loop without an error: a count of 5 followed by
    // three whole addresses yields those three. An address cut in the middle fails the stream and
    // empties the set.
    for (quint32 i = 0; i < count && !in.atEnd(); ++i) {
        QString address;
        in >> address;
        if (in.status() != QDataStream::Ok) break;
        addresses.insert(address);
    }
    if (in.status() != QDataStream::Ok) addresses.clear();
}

QByteArray ServerStateFiles::encodeSubscribeModes(const SubscribeModeTable& table) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // The casts fix the width on disk, here four bytes and two for the mode below, whatever type
    // size() has. An empty table gives just four zero bytes.
    out << quint32(table.size());
    // From the table's end to its beginning, as earlier releases wrote it;
    // the order carries no meaning.
    QList<QString> keys;
    keys.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) keys.prepend(it.key());
    for (const QString& key : keys) {
        const SubscribeModeEntry& entry = table[key];
        out << key << entry.name << qint16(entry.mode);
    }
    return bytes;
}

QByteArray ServerStateFiles::encodeResolvedAddresses(const QSet<QString>& addresses) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // A QSet has no fixed order, so equal sets may encode to different bytes.
    out << quint32(addresses.size());
    for (const QString& address : addresses) out << address;
    return bytes;
}

bool ServerStateFiles::saveSubscribeModes(const QString& path, const SubscribeModeTable& table) {
    return writeFile(path, encodeSubscribeModes(table), "Failed to open subscribemode file for writing");
}

bool ServerStateFiles::saveResolvedAddresses(const QString& path, const QSet<QString>& addresses) {
    return writeFile(path, encodeResolvedAddresses(addresses), "Failed to open resolved file for writing");
}

bool ServerStateFiles::renameServer(SubscribeModeTable& table, const QString& serverUniqueIdentifier,
                                    const QString& name) {
    if (serverUniqueIdentifier.isEmpty()) return false;
    auto it = table.find(serverUniqueIdentifier);
    // An unknown server is not added, and an unchanged name counts as no change. The mode stays as
    // it was, and writing the file is left to the caller.
    if (it == table.end() || it->name == name) return false;
    it->name = name;
    return true;
}
