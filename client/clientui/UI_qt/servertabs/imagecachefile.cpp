/*
 * Converts the map of cached files and time stamps to bytes and back; the file forms are thin
 * layers that open the path and hand the content to the in-memory forms. Reading is all or
 * nothing: entries gather in a local map, which reaches the caller only after the last check has
 * passed.
 */
#include "imagecachefile.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace {
// Each entry takes at least a 4-byte key length and an 8-byte value, so a
// count above bytes / 12 cannot be honest; it is refused before anything is
// read and no memory is set aside for it.
constexpr qsizetype kMinEntryBytes = 4 + 8;
}  // namespace

bool ImageCacheFile::parse(const QByteArray& bytes, Entries* entries) {
    entries->clear();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return false;
    // The status check above has proved that at least 4 bytes are there, so the subtraction cannot
    // go negative. An input of 40 bytes leaves 36 and so admits a count of at most 3.
    if (count > static_cast<quint64>((bytes.size() - 4) / kMinEntryBytes)) return false;
    Entries read;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        qint64 value = 0;
        in >> key >> value;
        if (in.status() != QDataStream::Ok) return false;
        read.insert(key, value);
    }
    if (!in.atEnd()) return false;
    *entries = read;
    return true;
}

QByteArray ImageCacheFile::serialize(const QList<QPair<QString, qint64>>& ordered) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << static_cast<quint32>(ordered.size());
    // Walks backwards, so of two entries with the same key the first in the list is written last
    // and wins in parse.
    for (auto it = ordered.crbegin(); it != ordered.crend(); ++it) out << it->first << it->second;
    return bytes;
}

QByteArray ImageCacheFile::serialize(const Entries& entries) {
    QList<QPair<QString, qint64>> ordered;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) ordered.append({it.key(), it.value()});
    return serialize(ordered);
}

bool ImageCacheFile::read(const QString& path, Entries* entries) {
    entries->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return parse(file.readAll(), entries);
}

bool ImageCacheFile::write(const QString& path, const Entries& entries) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = serialize(entries);
    return file.write(bytes) == bytes.size();
}
