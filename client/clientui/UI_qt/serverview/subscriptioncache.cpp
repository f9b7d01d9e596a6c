/*
 * Stores a set of channel ids on disk, one cache per own client identity, with a shared older name
 * as fallback. read() takes the path from readPath() and fills the set through decode(); write()
 * takes it from writePath() and replaces the whole content with the output of encode(). The two
 * paths can differ: without a per-identity file the old one is read, while the next write creates
 * the per-identity one and leaves the old untouched.
 */
#include "subscriptioncache.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include "common/filetransfer/pathconfinement.h"
#include "foundation/filehelpers.h"

const char* const SubscriptionCache::kBaseName = "subscribed";
const char* const SubscriptionCache::kOldSuffix = ".dat";

namespace {
// The stream version the file has always been written with; pinned so that a
// newer Qt cannot change the bytes.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_4_8;
}  // namespace

SubscriptionCache::SubscriptionCache(const QString& folder, const QString& ownClientUid)
    : m_folder(folder), m_ownClientUid(ownClientUid) {}

QString SubscriptionCache::perIdentityPath() const {
    if (m_folder.isEmpty() || m_ownClientUid.isEmpty()) return QString();
    const QString name = QLatin1String(kBaseName) + QLatin1Char('_') + fileNameToBase64(m_ownClientUid);
    // The identity text comes from the server; the encoded name must stay one
    // component inside the server's cache folder.
    if (checkConfinedName(name.toStdString()) != 0) return QString();
    // No separator is inserted, so m_folder has to end with one.
    return m_folder + name;
}

QString SubscriptionCache::oldPath() const {
    if (m_folder.isEmpty()) return QString();
    return m_folder + QLatin1String(kBaseName) + QLatin1String(kOldSuffix);
}

// True when there is no usable per-identity name: folder or identity is empty, or the encoded name
// was refused.
bool SubscriptionCache::usesOldName() const { return perIdentityPath().isEmpty(); }

QString SubscriptionCache::readPath() const {
    const QString own = perIdentityPath();
    if (!own.isEmpty() && QFileInfo::exists(own)) return own;
    return oldPath();
}

QString SubscriptionCache::writePath() const {
    const QString own = perIdentityPath();
    return own.isEmpty() ? oldPath() : own;
}

QByteArray SubscriptionCache::encode(const QSet<quint64>& channels) {
    // Ascending ids: the same set always gives the same bytes.
    std::vector<quint64> ids(channels.cbegin(), channels.cend());
    std::sort(ids.begin(), ids.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    // The count comes first as 4 bytes, then 8 bytes per id: {7, 3} gives 2, 3, 7 in 20 bytes.
    // decode() relies on this layout and on the same version and byte order.
    out << static_cast<quint32>(ids.size());
    for (quint64 id : ids) out << id;
    return bytes;
}

// Returns whatever could be read whole: a count of 2 followed by only one id yields that id, and
// data too short for the count yields an empty set.
QSet<quint64> SubscriptionCache::decode(const QByteArray& bytes) {
    QSet<quint64> channels;
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return channels;
    // The count is never trusted for memory: ids are taken only while data is left.
    for (quint32 i = 0; i < count && !in.atEnd(); ++i) {
        quint64 id = 0;
        in >> id;
        // A tail shorter than 8 bytes fails here, so no partial id enters the set.
        if (in.status() != QDataStream::Ok) break;
        channels.insert(id);
    }
    return channels;
}

// On Missing and OpenFailed the caller's set stays as it was; on Ok it is replaced, even if
// damaged data decoded to fewer ids or none.
SubscriptionCache::ReadResult SubscriptionCache::read(QSet<quint64>& channels) const {
    const QString path = readPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return ReadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::OpenFailed;
    channels = decode(file.readAll());
    return ReadResult::Ok;
}

SubscriptionCache::WriteResult SubscriptionCache::write(const QSet<quint64>& channels) const {
    const QString path = writePath();
    if (path.isEmpty()) return WriteResult::OpenFailed;
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failed
    // write keeps the previous cache.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return WriteResult::OpenFailed;
    const QByteArray bytes = encode(channels);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return WriteResult::OpenFailed;
    }
    return file.commit() ? WriteResult::Ok : WriteResult::OpenFailed;
}
