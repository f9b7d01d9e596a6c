#pragma once
// The record that drags of clients carry, and reading it back from drag
// data. Records follow one another in the data stream format of Qt 4.8
// (64-bit id, name, unique identifier), so drags stay readable by peers and
// stored data of that format.

#include <QDataStream>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

class ClientMimeItem {
public:
    qint64 id = 0;      // client or item id, 0 where none
    QString name;
    QString uniqueIdentifier;  // empty for items that are not clients

    bool operator==(const ClientMimeItem&) const = default;

    // The stream version every drag record is written and read with.
    static constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_4_8;
    // Records one after another in kStreamVersion.
    static QByteArray encode(const QList<ClientMimeItem>& items);
};

QDataStream& operator<<(QDataStream& stream, const ClientMimeItem& item);
QDataStream& operator>>(QDataStream& stream, ClientMimeItem& item);

// Drag formats.
namespace clientmime {
inline constexpr char kClientUidList[] = "vmx/clientUIDList";
inline constexpr char kContactItem[] = "vmx/contactitem";
inline constexpr char kTreeItem[] = "vmx/treeitem";
inline constexpr char kTreeItemClient[] = "vmx/treeitem_client";
}  // namespace clientmime

// The data carries clients (a client-id list, contacts or tree clients).
bool isClientMimeData(const QMimeData* data);
// The first of the client-id list, contact and tree formats present, else "".
QString clientMimeFormat(const QMimeData* data);
// The records under clientMimeFormat, in order; malformed data gives the
// records read before it ran out.
QList<ClientMimeItem> decodeClientMimeData(const QMimeData* data);
QStringList clientUidsFromMimeData(const QMimeData* data);
