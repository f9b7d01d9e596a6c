// The server list's cache reader and filter-record reader on arbitrary
// bytes: no crash, no hang, and whatever is loaded has the table's shape.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDateTime>
#include <QStandardItem>

#include "toolwindows/webserverlistcache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A fixed "now" so the age rule lets some inputs through.
    static const QDateTime now(QDate(2026, 12, 29), QTime(12, 0), Qt::UTC);
    QDateTime stored;
    QList<QList<QStandardItem*>> rows;
    const auto result = webserverlistcache::readCache(bytes, now, &stored, &rows);
    if (result != webserverlistcache::LoadResult::Loaded && !rows.isEmpty()) std::abort();
    for (const auto& row : rows) {
        if (row.size() != webserverlistcache::kColumns) std::abort();
        qDeleteAll(row);
    }
    webserverlistcache::FilterRecord record;
    webserverlistcache::readFilter(bytes, &record);
    return 0;
}
