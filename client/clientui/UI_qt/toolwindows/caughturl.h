#pragma once
// One collected link of the URL catcher, and the byte form of the file the
// collection is kept in across restarts ("urls.dat"): the Qt 4.8 stream
// form, big-endian, magic and format version, then the collection as a
// hash. Reading checks the stream at every step and allocates only for
// what the file really holds: a damaged count cannot ask for gigabytes.

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QDataStream;
class QIODevice;

struct CaughtUrl {
    // 1 for a new link; wraps to 0 after 65535 mentions.
    quint16 timesMentioned = 0;
    // Local date and time.
    QDateTime lastMentioned;
    // Each sender once, in the order of their first mention.
    QStringList mentionedBy;

    friend bool operator==(const CaughtUrl& a, const CaughtUrl& b) {
        return a.timesMentioned == b.timesMentioned && a.lastMentioned == b.lastMentioned &&
               a.mentionedBy == b.mentionedBy;
    }
};
Q_DECLARE_METATYPE(CaughtUrl)

// Link key (the percent-encoded link) to its entry.
using CaughtUrls = QHash<QString, CaughtUrl>;

// The count as qint16, the date and time, then the names as a list of byte
// arrays, each the Base64 text of the name's UTF-8 bytes.
QDataStream& operator<<(QDataStream& out, const CaughtUrl& url);
QDataStream& operator>>(QDataStream& in, CaughtUrl& url);

namespace urlfile {

inline constexpr qint32 kMagic = qint32(0x564D5802);
inline constexpr qint32 kVersion = 1;

enum class ReadResult {
    Loaded,
    // Another magic or another format version: not our file.
    Foreign,
    // The body breaks off or is damaged; nothing is loaded.
    Damaged,
};

// Writes magic, version and the collection to `device`; false when the
// device refused the bytes.
bool write(QIODevice* device, const CaughtUrls& urls);
// Reads a whole file from `device` into `urls` (emptied first; left empty
// unless the result is Loaded).
ReadResult read(QIODevice* device, CaughtUrls* urls);

}  // namespace urlfile
