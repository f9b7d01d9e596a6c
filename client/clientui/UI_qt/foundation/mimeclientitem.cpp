/*
 * Writes client records into drag bytes and reads them back. encode() puts records end to end
 * without a count, and decodeClientMimeData() reads until the bytes run out, so both sides must
 * agree on field order and stream version. isClientMimeData() decides whether to read at all,
 * clientMimeFormat() which format's bytes to take.
 */
#include "mimeclientitem.h"

#include <QIODevice>
#include <QMimeData>

QDataStream& operator<<(QDataStream& stream, const ClientMimeItem& item) {
    return stream << item.id << item.name << item.uniqueIdentifier;
}

QDataStream& operator>>(QDataStream& stream, ClientMimeItem& item) {
    return stream >> item.id >> item.name >> item.uniqueIdentifier;
}

QByteArray ClientMimeItem::encode(const QList<ClientMimeItem>& items) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    for (const ClientMimeItem& item : items) stream << item;
    return bytes;
}

bool isClientMimeData(const QMimeData* data) {
    if (!data) return false;
    return data->hasFormat(QLatin1String(clientmime::kClientUidList)) ||
           data->hasFormat(QLatin1String(clientmime::kContactItem)) ||
           data->hasFormat(QLatin1String(clientmime::kTreeItemClient));
}

QString clientMimeFormat(const QMimeData* data) {
    if (!data) return QString();
    // The order is the preference. Tree records are read from kTreeItem, while isClientMimeData()
    // looks for kTreeItemClient, so a drag with tree formats alone yields clients when it carries
    // both.
    for (const char* format : {clientmime::kClientUidList, clientmime::kContactItem, clientmime::kTreeItem}) {
        if (data->hasFormat(QLatin1String(format))) return QLatin1String(format);
    }
    return QString();
}

QList<ClientMimeItem> decodeClientMimeData(const QMimeData* data) {
    QList<ClientMimeItem> items;
    if (!isClientMimeData(data)) return items;
    const QString format = clientMimeFormat(data);
    if (format.isEmpty()) return items;
    const QByteArray bytes = data->data(format);
    QDataStream stream(bytes);
    stream.setVersion(ClientMimeItem::kStreamVersion);
    while (!stream.atEnd()) {
        ClientMimeItem item;
        stream >> item;
        // A record cut short is not a record.
        if (stream.status() != QDataStream::Ok) break;
        items.append(item);
    }
    return items;
}

QStringList clientUidsFromMimeData(const QMimeData* data) {
    QStringList uids;
    // Duplicates and empty identifiers are passed on as they are.
    for (const ClientMimeItem& item : decodeClientMimeData(data)) uids.append(item.uniqueIdentifier);
    return uids;
}
