#include "toolwindows/caughturl.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include "foundation/streamdatetime.h"

QDataStream& operator<<(QDataStream& out, const CaughtUrl& url) {
    out << qint16(url.timesMentioned);
    streamdatetime::write(out, url.lastMentioned);
    out << quint32(url.mentionedBy.size());
    for (const QString& name : url.mentionedBy) out << name.toUtf8().toBase64();
    return out;
}

// Qt's own list reader reserves room for the stored count before it reads a
// single element; entry by entry, a damaged count only costs the bytes the
// file really has.
QDataStream& operator>>(QDataStream& in, CaughtUrl& url) {
    url = CaughtUrl();
    qint16 times = 0;
    in >> times;
    url.lastMentioned = streamdatetime::read(in);
    quint32 names = 0;
    in >> names;
    for (quint32 i = 0; i < names && in.status() == QDataStream::Ok; ++i) {
        QByteArray base64;
        in >> base64;
        if (in.status() != QDataStream::Ok) break;
        url.mentionedBy << QString::fromUtf8(QByteArray::fromBase64(base64));
    }
    url.timesMentioned = quint16(times);
    return in;
}

namespace urlfile {

bool write(QIODevice* device, const CaughtUrls& urls) {
    QDataStream out(device);
    out.setVersion(QDataStream::Qt_4_8);
    out << kMagic << kVersion;
    out << quint32(urls.size());
    for (auto it = urls.constBegin(); it != urls.constEnd(); ++it) out << it.key() << it.value();
    return out.status() == QDataStream::Ok;
}

ReadResult read(QIODevice* device, CaughtUrls* urls) {
    urls->clear();
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_4_8);
    qint32 magic = 0;
    qint32 version = 0;
    in >> magic >> version;
    // A file too short for the two numbers holds no magic: it is no
    // collected-links file either.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion) return ReadResult::Foreign;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        CaughtUrl url;
        in >> key >> url;
        if (in.status() != QDataStream::Ok) {
            urls->clear();
            return ReadResult::Damaged;
        }
        urls->insert(key, url);
    }
    if (in.status() != QDataStream::Ok) {
        urls->clear();
        return ReadResult::Damaged;
    }
    return ReadResult::Loaded;
}

}  // namespace urlfile
