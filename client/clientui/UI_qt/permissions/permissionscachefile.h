#pragma once
// The per-server permission list cache "perm.dat": its bytes and its file.
//
// Layout (Qt 4.8 data stream: big-endian, a text as its byte length and
// UTF-16 code units, a length of 0xffffffff for a null text):
//   key              text, the server's build number in decimal
//   ID-to-name       count, then per entry an ID and a name
//   name-to-ID       count, then per entry a name and an ID
//   group end IDs    count, then the IDs (only for servers that number
//                    their permissions by groups)
//   address          text host as typed, 16-bit port: the address the list
//                    came from
// The file is chosen by the identifier the server reports about itself; a
// server can claim another's identifier, so the address is recorded too and
// a list is used only for the address it came from.
//
// The reader takes nothing on trust: every field is checked, the two tables
// must be each other's inverse, with no ID 0 and no empty name; any fault
// rejects the whole file.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct PermissionsCacheContents {
    QString key;
    QHash<quint32, QString> names;
    QHash<QString, quint32> ids;
    QList<quint32> groupEndIDs;
    QString host;
    quint16 port = 0;
};

namespace permissionscachefile {

// Larger than any list a server sends (a few hundred names); a bigger file
// is not ours and is not read into memory.
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

QByteArray encode(const PermissionsCacheContents& contents, bool groupEndIDs);
// False, with `out` empty and a reason in `error`, unless every byte is a
// well-formed file of that layout.
bool decode(const QByteArray& bytes, bool groupEndIDs, PermissionsCacheContents* out, QString* error);

// Reads a regular file only (no link, FIFO, device or folder) of at most
// kMaxFileSize bytes. False when there is no such file or it cannot be read.
bool readFile(const QString& path, QByteArray* bytes, QString* error);
// Writes the file whole or not at all (the old file stays on any failure);
// a link at the path is replaced, never followed.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace permissionscachefile
