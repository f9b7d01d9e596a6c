/*
 * Builds inbox rows, switches them between read and unread, finds them by message id and packs
 * dragged senders. What identifies a message sits in roles of the last column's item, so every
 * method goes from a row to that item. makeRow sets neither weight nor icon; setReadLook supplies
 * both once the row is in the model.
 */
#include "chat/offlinemessages/offlinemessagesmodel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"

namespace {
const char kUnreadIcon[] = "16x16_new_chat.png";
const char kReadIcon[] = "16x16_channel_chat.png";
}  // namespace

OfflineMessagesModel::OfflineMessagesModel(int rows, int columns, QObject* parent)
    : QStandardItemModel(rows, columns, parent) {}

QString OfflineMessagesModel::noSubjectText() { return tr("<no Subject>"); }

QStringList OfflineMessagesModel::mimeTypes() const { return {QString::fromLatin1(clientmime::kClientUidList)}; }

QMimeData* OfflineMessagesModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QSet<QString> written;
    for (const QModelIndex& index : indexes) {
        // A selected row may arrive as several indexes; only its sender cell writes a record.
        if (!index.isValid() || index.column() != SenderColumn) continue;
        const QString uid = index.sibling(index.row(), DataColumn).data(SenderUidRole).toString();
        // Three messages from one sender give one record; rows without a uid give none.
        if (uid.isEmpty() || written.contains(uid)) continue;
        // A reader must take the fields in this order: a qint64, the shown name, the uid.
        stream << qint64(0) << index.data(Qt::DisplayRole).toString() << uid;
        written.insert(uid);
    }
    if (written.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(clientmime::kClientUidList), bytes);
    return data;
}

QList<QStandardItem*> OfflineMessagesModel::makeRow(quint64 messageID, const QString& subject, const QString& sender,
                                                   const QString& senderUid, quint64 timestamp,
                                                   const QString& dateText, int readFlag) {
    // Editing is left out, so a double click cannot change a cell.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto* icon = new QStandardItem;
    auto* subjectItem = new QStandardItem(subject.isEmpty() ? noSubjectText() : subject);
    if (subject.isEmpty()) subjectItem->setData(QColor(Qt::darkGray), Qt::ForegroundRole);
    auto* senderItem = new QStandardItem(sender);
    auto* dateItem = new QStandardItem(dateText);
    dateItem->setData(timestamp, TimestampRole);
    auto* data = new QStandardItem;
    data->setData(messageID, MessageIdRole);
    data->setData(senderUid, SenderUidRole);
    data->setData(timestamp, TimestampRole);
    data->setData(readFlag, ReadFlagRole);
    // The order must match the Column enum, because the other methods fetch items by column
    // number. The items belong to the caller until they are appended to a model.
    const QList<QStandardItem*> row{icon, subjectItem, senderItem, dateItem, data};
    for (QStandardItem* item : row) item->setFlags(flags);
    senderItem->setFlags(flags | Qt::ItemIsDragEnabled);
    return row;
}

void OfflineMessagesModel::setReadLook(int row, int readFlag) {
    QStandardItem* subjectItem = item(row, SubjectColumn);
    if (subjectItem == nullptr) return;
    // Starting from the stored font keeps its other attributes; only the weight changes.
    const QVariant stored = subjectItem->data(Qt::FontRole);
    QFont font = stored.isValid() ? stored.value<QFont>() : QFont();
    font.setWeight(readFlag != 0 ? QFont::Normal : QFont::Bold);
    for (int column : {int(SubjectColumn), int(SenderColumn), int(DateColumn)})
        if (QStandardItem* it = item(row, column)) it->setData(font, Qt::FontRole);
    if (QStandardItem* data = item(row, DataColumn)) data->setData(readFlag, ReadFlagRole);
    if (QStandardItem* icon = item(row, IconColumn))
        icon->setIcon(IconManager::getIcon(QString::fromLatin1(readFlag != 0 ? kReadIcon : kUnreadIcon)));
}

int OfflineMessagesModel::rowOfMessage(quint64 messageID) const {
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem* data = item(row, DataColumn);
        // The result is a row of this model; behind a sorting proxy it must be mapped first.
        if (data != nullptr && data->data(MessageIdRole).toULongLong() == messageID) return row;
    }
    return -1;
}
