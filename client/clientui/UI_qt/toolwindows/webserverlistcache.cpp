/*
 * Turns the server list and its filter into byte arrays and back, with no file access of its own.
 * The list goes out as a header, a date, the table's shape and then its cells row by row; reading
 * checks these in the same order and stops at the first that fails. Cells are rebuilt as new items
 * for the caller to put in a model. Filter records have a simpler format that starts with their
 * version. Both formats have no field names, so each writer and its reader must change together.
 */
#include "toolwindows/webserverlistcache.h"

#include <QBuffer>
#include <QDataStream>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVariant>

#include "foundation/streamdatetime.h"

namespace webserverlistcache {

namespace {
// The value types an item of the list holds. Anything else (an icon, a
// brush, a list) is refused before Qt's reader sees it: those readers
// trust counts inside the data.
bool isPlainType(quint32 typeId) {
    // Serves both directions: writeItem converts values until they pass, readItem refuses those
    // that don't.
    return typeId == QMetaType::Bool || typeId == QMetaType::Int || typeId == QMetaType::UInt ||
           typeId == QMetaType::QString;
}

// Must cover the roles writeItem loops over. A role written but not listed here would make
// readItem reject the item, and with it the whole cache.
bool isStoredRole(int role) {
    return role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::TextAlignmentRole ||
           role == Qt::UserRole || role == Qt::UserRole + 1 || role == Qt::UserRole + 2;
}

void writeItem(QDataStream& out, const QStandardItem* item) {
    QList<QPair<qint32, QVariant>> values;
    if (item != nullptr) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::TextAlignmentRole), int(Qt::UserRole),
                         int(Qt::UserRole + 1), int(Qt::UserRole + 2)}) {
            QVariant v = item->data(role);
            if (!v.isValid()) continue;
            if (!isPlainType(static_cast<quint32>(v.userType()))) {
                // Other numeric types are narrowed to int, so a ushort 9987 is stored as int 9987;
                // what has no int form becomes text.
                if (v.canConvert<int>() && v.typeId() != QMetaType::QString)
                    v = v.toInt();
                else
                    v = v.toString();
            }
            values.append({role, v});
        }
    }
    out << quint32(values.size());
    for (const auto& [role, value] : values) out << role << value;
    // A missing cell is written as zero values and zero flags, which keeps the grid complete. It
    // comes back as an empty item that can't be selected.
    out << qint32(item != nullptr ? int(item->flags()) : 0);
}

// Returns a new item the caller owns, or null if the data is cut short or holds a type, role or
// count that isn't accepted.
QStandardItem* readItem(QBuffer& buffer, QDataStream& in) {
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > kMaxRolesPerItem) return nullptr;
    auto* item = new QStandardItem;
    for (quint32 i = 0; i < count; ++i) {
        qint32 role = 0;
        in >> role;
        // Peeks at the type id that starts a stored QVariant. The stream reads straight from the
        // buffer, so seeking back lets the QVariant reader find that id again.
        const qint64 at = buffer.pos();
        quint32 typeId = 0;
        in >> typeId;
        if (in.status() != QDataStream::Ok || !isPlainType(typeId) || !isStoredRole(role)) {
            delete item;
            return nullptr;
        }
        buffer.seek(at);
        QVariant value;
        in >> value;
        if (in.status() != QDataStream::Ok) {
            delete item;
            return nullptr;
        }
        item->setData(value, role);
    }
    qint32 flags = 0;
    in >> flags;
    if (in.status() != QDataStream::Ok) {
        delete item;
        return nullptr;
    }
    item->setFlags(Qt::ItemFlags(flags) & ~Qt::ItemIsEditable);
    return item;
}
}  // namespace

QByteArray writeCache(const QStandardItemModel& model, const QDateTime& lastUpdate) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the encoding whatever Qt the program runs on; the reader sets the same value.
    out.setVersion(QDataStream::Qt_4_8);
    out << kMagic << kVersion;
    streamdatetime::write(out, lastUpdate);
    out << qint32(model.rowCount()) << qint32(model.columnCount());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) writeItem(out, model.item(r, c));
    return bytes;
}

// Only Loaded fills rows, and the caller then owns the items. lastUpdate is set as soon as the
// date has been read, so it also changes on Stale, Empty, BadShape and on damage found later.
LoadResult readCache(const QByteArray& bytes, const QDateTime& now, QDateTime* lastUpdate,
                     QList<QList<QStandardItem*>>* rows) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    qint32 magic = 0;
    qint32 version = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != kMagic) return LoadResult::BadMagic;
    in >> version;
    if (in.status() != QDataStream::Ok || version != kVersion) return LoadResult::BadVersion;
    const QDateTime stored = streamdatetime::read(in);
    if (in.status() != QDataStream::Ok) return LoadResult::Damaged;
    *lastUpdate = stored;
    // A time far in the future (a damaged file, a clock set back) would
    // keep an old list for ever.
    if (!stored.isValid() || stored.secsTo(now) > kMaxAgeSeconds || now.secsTo(stored) > kMaxAgeSeconds)
        return LoadResult::Stale;
    qint32 rowCount = 0;
    qint32 columnCount = 0;
    in >> rowCount >> columnCount;
    if (in.status() != QDataStream::Ok) return LoadResult::Damaged;
    // Comes before the shape check, so 0 rows with an unexpected column count is Empty, while -1
    // rows is BadShape.
    if (rowCount == 0 || columnCount == 0) return LoadResult::Empty;
    if (columnCount != kColumns || rowCount < 0 || rowCount > kMaxRows) return LoadResult::BadShape;
    QList<QList<QStandardItem*>> read;
    for (qint32 r = 0; r < rowCount; ++r) {
        QList<QStandardItem*> row;
        for (int c = 0; c < kColumns; ++c) {
            QStandardItem* item = readItem(buffer, in);
            if (item == nullptr) {
                // The unfinished row isn't in read yet, so both lists have to be freed.
                qDeleteAll(row);
                for (const auto& done : read) qDeleteAll(done);
                return LoadResult::Damaged;
            }
            row << item;
        }
        read << row;
    }
    *rows = read;
    return LoadResult::Loaded;
}

QByteArray writeFilter(const FilterRecord& f) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << f.version << f.nameMode << f.name << f.passwordId << f.createChannelsId;
    for (const ComboItems* list : {&f.regions, &f.cities}) {
        out << quint32(list->size());
        for (const auto& [text, id] : *list) out << text << id;
    }
    out << f.countryIndex << f.regionIndex << f.cityIndex << f.hideEmpty << f.hideFull << f.usersRange << f.usersMin
        << f.usersMax << f.slotsRange << f.slotsMin << f.slotsMax;
    return bytes;
}

namespace {
// The count is only an upper limit: with 5 announced and 2 pairs before the data ends, 2 are kept,
// and readFilter then fails on the next field.
void readItems(QDataStream& in, ComboItems* list) {
    quint32 count = 0;
    in >> count;
    list->clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        QString text;
        qint32 id = 0;
        in >> text >> id;
        if (in.status() != QDataStream::Ok) break;
        list->append({text, id});
    }
}
}  // namespace

// Decodes into a local record, so a failure leaves f untouched. For a version other than 1 it
// returns true but sets only f->version, so callers must check that before using the rest.
bool readFilter(const QByteArray& bytes, FilterRecord* f) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    FilterRecord r;
    in >> r.version;
    if (in.status() != QDataStream::Ok) return false;
    if (r.version != 1) {
        f->version = r.version;
        return true;
    }
    in >> r.nameMode >> r.name >> r.passwordId >> r.createChannelsId;
    readItems(in, &r.regions);
    readItems(in, &r.cities);
    in >> r.countryIndex >> r.regionIndex >> r.cityIndex >> r.hideEmpty >> r.hideFull >> r.usersRange >> r.usersMin >>
        r.usersMax >> r.slotsRange >> r.slotsMin >> r.slotsMax;
    if (in.status() != QDataStream::Ok) return false;
    *f = r;
    return true;
}

}  // namespace webserverlistcache
