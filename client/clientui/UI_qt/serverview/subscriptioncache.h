#pragma once
// The file in which a server tab remembers the channels it was subscribed to,
// one file per server and own identity, so that the subscriptions can be
// restored on the next connect.
//
// Bytes: a big-endian unsigned 32-bit count N, then N unsigned 64-bit channel
// ids (what a data stream of version Qt_4_8 writes for a set of 64-bit
// numbers). No header, no version, no checksum. The options page deletes
// "subscribed.dat" and "subscribed_*" in a server's cache folder, so the names
// keep exactly that form.

#include <QByteArray>
#include <QSet>
#include <QString>

class SubscriptionCache {
public:
    enum class ReadResult {
        Ok,          // the file was read (it may have held no id)
        Missing,     // no file under either name: nothing to restore
        OpenFailed,  // the file exists but cannot be read
    };
    enum class WriteResult {
        Ok,
        OpenFailed,  // folder missing or not writable, or the rename failed
    };

    // folder: the server's cache folder, ending in "/" (empty: no usable
    // folder, every read is Missing and every write fails). ownClientUid:
    // the own identity's unique identifier on that server, empty when unknown.
    SubscriptionCache(const QString& folder, const QString& ownClientUid);

    // The per-identity name when the own identity is known and its file
    // exists, otherwise the old shared name.
    QString readPath() const;
    // The per-identity name when the own identity is known, else the old name.
    QString writePath() const;
    // True when writes go to the old name because the own identity is unknown.
    bool usesOldName() const;

    ReadResult read(QSet<quint64>& channels) const;
    // Written to a temporary file beside the target and renamed over it, so a
    // crash while writing leaves the previous file whole.
    WriteResult write(const QSet<quint64>& channels) const;

    static QByteArray encode(const QSet<quint64>& channels);
    // Reads up to the stated count, stopping at the end of the data whatever
    // the count says; a trailing piece shorter than an id is ignored.
    static QSet<quint64> decode(const QByteArray& bytes);

    static const char* const kBaseName;      // "subscribed"
    static const char* const kOldSuffix;     // ".dat"

private:
    QString perIdentityPath() const;
    QString oldPath() const;

    QString m_folder;
    QString m_ownClientUid;
};
