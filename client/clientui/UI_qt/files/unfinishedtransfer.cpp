/*
 * Turns the table of lists into the bytes of the transfers file and back. writeFile hands the
 * result of encode to a QSaveFile, while readFile feeds the whole file to decode, which replaces
 * whatever the table held. Both directions set up their stream through prepare and list the fields
 * in the same order, so a change to one side needs the same change on the other. The lookups scan
 * the whole table, because one key may own several lists.
 */
#include "unfinishedtransfer.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include "foundation/configlocation.h"

namespace {

// The reader and writer let the interface run after this many entries.
constexpr int kYieldEvery = 5000;

// Must run before the first value is streamed, since the settings affect only what follows.
void prepare(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_4_8);
    stream.setByteOrder(QDataStream::BigEndian);
}

}  // namespace

void UnfinishedTransferTable::add(const QString& key, QList<UnfinishedTransfer> entries) {
    lists.append(UnfinishedTransferList{key, std::move(entries)});
}

// Sums over all lists of the key: two batches of 3 and 2 entries give 5, an unknown key gives 0.
int UnfinishedTransferTable::countEntries(const QString& key) const {
    int n = 0;
    for (const UnfinishedTransferList& list : lists)
        if (list.serverKey == key) n += int(list.entries.size());
    return n;
}

QList<UnfinishedTransferList> UnfinishedTransferTable::listsOf(const QString& key) const {
    QList<UnfinishedTransferList> out;
    for (const UnfinishedTransferList& list : lists)
        if (list.serverKey == key) out.append(list);
    return out;
}

QList<UnfinishedTransferList> UnfinishedTransferTable::takeLists(const QString& key) {
    QList<UnfinishedTransferList> out;
    for (auto it = lists.begin(); it != lists.end();) {
        if (it->serverKey == key) {
            out.append(std::move(*it));
            // erase returns the list after the removed one, so the iterator is stepped by hand
            // only where nothing was taken.
            it = lists.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

QByteArray UnfinishedTransferTable::encode(const Yield& yield) const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    prepare(out);
    out << qint32(lists.size());
    for (const UnfinishedTransferList& list : lists) {
        out << qint32(list.entries.size()) << list.serverKey;
        for (qsizetype i = 0; i < list.entries.size(); ++i) {
            const UnfinishedTransfer& e = list.entries.at(i);
            QString folder = e.targetFolder;
            if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
            out << qint64(e.channelID) << e.source << e.upload << e.state << folder;
            // Runs for i = 0, 5000, 10000 and so on, in each list anew. The callback must not
            // change this table, as the loop holds references into it.
            if (yield && i % kYieldEvery == 0) yield();
        }
    }
    return data;
}

bool UnfinishedTransferTable::decode(const QByteArray& data, const Yield& yield) {
    lists.clear();
    QDataStream in(data);
    prepare(in);
    qint32 listCount = 0;
    in >> listCount;  // not needed: lists follow until the end
    // Empty data also fails this read but counts as an empty table; one to three bytes are a
    // damaged file.
    if (in.status() != QDataStream::Ok) return data.isEmpty();
    while (!in.atEnd()) {
        qint32 count = 0;
        UnfinishedTransferList list;
        in >> count >> list.serverKey;
        if (in.status() != QDataStream::Ok || count < 0) return false;
        // Entries are appended one by one as they are read, never reserved
        // by the count: a count the data does not back costs nothing.
        for (qint32 i = 0; i < count; ++i) {
            qint64 channel = 0;
            UnfinishedTransfer e;
            in >> channel >> e.source >> e.upload >> e.state >> e.targetFolder;
            if (in.status() != QDataStream::Ok) return false;
            e.channelID = uint64(channel);
            list.entries.append(std::move(e));
            if (yield && i % kYieldEvery == 0) yield();
        }
        lists.append(std::move(list));
    }
    return true;
}

bool UnfinishedTransferTable::writeFile(const QString& path, const Yield& yield) const {
    if (lists.isEmpty()) {
        // A missing file is no error.
        return !QFile::exists(path) || QFile::remove(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray data = encode(yield);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool UnfinishedTransferTable::readFile(const QString& path, const Yield& yield) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lists.clear();
        // The table is empty in both cases; the result tells a missing file (true) from one that
        // exists but cannot be opened (false).
        return !file.exists();
    }
    return decode(file.readAll(), yield);
}

QString unfinishedTransfersFilePath() { return ConfigLocation::configPath() + QStringLiteral("transfers.dat"); }
