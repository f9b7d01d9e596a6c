#pragma once
// "cache.dat" of a server's channel images: for each cached local file the
// server's time stamp of it, so that a file changed on the server is fetched
// again after a reconnect. The bytes are a Qt data stream (version 4.8,
// big-endian) of one hash from text to 64-bit integer: a 32-bit count, then
// per entry the key (32-bit byte length or 0xFFFFFFFF for a null text,
// UTF-16 code units) and the value. Entries are written in reverse order and
// a repeated key read later replaces the earlier one, as Qt's hash streaming
// of that version does.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class ImageCacheFile {
public:
    using Entries = QMap<QString, qint64>;

    // Reads the content; false (and *entries empty) when it is truncated,
    // holds fewer entries than its count says or has bytes left over.
    static bool parse(const QByteArray& bytes, Entries* entries);
    // The bytes of `entries`, written in reverse of their order.
    static QByteArray serialize(const Entries& entries);
    // The same for entries in a given order (tests fix the order so).
    static QByteArray serialize(const QList<QPair<QString, qint64>>& ordered);

    // File forms: false when the file cannot be opened or read whole.
    static bool read(const QString& path, Entries* entries);
    static bool write(const QString& path, const Entries& entries);
};
