/*
 * Turns the permission tables of a PermissionsCacheContents into bytes and back, and loads and
 * stores such bytes as files. encode() writes through QDataStream while decode() parses the same
 * layout by hand with Reader, so a change to one needs the matching change in the other. decode()
 * accepts its input only if the counts fit, the two tables mirror each other and nothing is left
 * over. readFile() and writeFile() carry raw bytes and know nothing of the layout, so a caller has
 * to combine them with the other two.
 */
#include "permissionscachefile.h"

#include <QDataStream>
#include <QStringList>

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace permissionscachefile {

namespace {

// A bounds-checked big-endian reader: every read says whether the bytes
// were there, so a cut or lying count never reads past the end.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_data(bytes) {}

    qint64 remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos == m_data.size(); }

    // When too few bytes are left, neither the value nor the position changes; u32() behaves the
    // same way.
    bool u16(quint16* v)
    {
        if (remaining() < 2) return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        *v = static_cast<quint16>((p[0] << 8) | p[1]);
        m_pos += 2;
        return true;
    }
    bool u32(quint32* v)
    {
        if (remaining() < 4) return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        *v = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        m_pos += 4;
        return true;
    }
    // A text; `isNull` tells the null text (length 0xffffffff) apart.
    bool text(QString* s, QString* error)
    {
        quint32 length = 0;
        if (!u32(&length)) {
            *error = QStringLiteral("text length cut short");
            return false;
        }
        if (length == 0xffffffffu) {
            *s = QString();
            return true;
        }
        // The length counts bytes and a UTF-16 unit takes two, so 6 means three units and an odd
        // number cannot be valid.
        if (length % 2 != 0) {
            *error = QStringLiteral("odd text length %1").arg(length);
            return false;
        }
        // Checked before the string is allocated, so the memory asked for is bounded by the
        // input's real size.
        if (length > remaining()) {
            *error = QStringLiteral("text length %1 past the end").arg(length);
            return false;
        }
        const qsizetype units = length / 2;
        QString result(units, Qt::Uninitialized);
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        for (qsizetype i = 0; i < units; ++i)
            result[i] = QChar(static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]));
        // A zero length gives an empty text that is not null, so encoding it again writes 0 and
        // not 0xffffffff.
        m_pos += length;
        *s = length == 0 ? QStringLiteral("") : result;
        return true;
    }

private:
    // Only a reference, so the bytes must outlive the reader.
    const QByteArray& m_data;
    qint64 m_pos = 0;
};

// The smallest entry of a table: a 32-bit ID and an empty text's length.
constexpr qint64 kMinEntryBytes = 8;

// Clears the result, stores the reason if the caller wants one, and returns false so that a check
// in decode() can fail in a single statement.
bool fail(QString* error, const QString& reason, PermissionsCacheContents* out)
{
    *out = PermissionsCacheContents();
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace

// Nothing in the bytes records whether the group end IDs were written, so decode() must be given
// the same flag.
QByteArray encode(const PermissionsCacheContents& contents, bool groupEndIDs)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Version and byte order are fixed because Reader relies on them: a text is a 32-bit byte
    // count followed by big-endian UTF-16 units.
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::BigEndian);
    out << contents.key;
    // Written in ascending ID (and name) order, so the same list gives the
    // same bytes in every process.
    QList<quint32> idOrder = contents.names.keys();
    std::sort(idOrder.begin(), idOrder.end());
    out << quint32(idOrder.size());
    for (quint32 id : idOrder) out << id << contents.names.value(id);
    QStringList nameOrder = contents.ids.keys();
    std::sort(nameOrder.begin(), nameOrder.end());
    out << quint32(nameOrder.size());
    for (const QString& name : nameOrder) out << name << contents.ids.value(name);
    if (groupEndIDs) {
        out << quint32(contents.groupEndIDs.size());
        // Unlike the two tables, this list keeps the order it has in memory.
        for (quint32 id : contents.groupEndIDs) out << id;
    }
    out << contents.host << contents.port;
    return bytes;
}

bool decode(const QByteArray& bytes, bool groupEndIDs, PermissionsCacheContents* out, QString* error)
{
    *out = PermissionsCacheContents();
    Reader in(bytes);
    QString why;
    // Parsed into a local first and moved to the caller only after the last check, so a half-read
    // table never gets out.
    PermissionsCacheContents c;
    if (!in.text(&c.key, &why)) return fail(error, QStringLiteral("key: ") + why, out);

    quint32 count = 0;
    if (!in.u32(&count)) return fail(error, QStringLiteral("ID table count cut short"), out);
    // An entry takes at least 8 bytes, so with 20 bytes left a count of 3 is refused (20 / 8 = 2)
    // before reserve() acts on it.
    if (count > in.remaining() / kMinEntryBytes)
        return fail(error, QStringLiteral("ID table count %1 past the end").arg(count), out);
    c.names.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 id = 0;
        QString name;
        if (!in.u32(&id)) return fail(error, QStringLiteral("ID table cut short"), out);
        if (!in.text(&name, &why)) return fail(error, QStringLiteral("ID table: ") + why, out);
        if (id == 0) return fail(error, QStringLiteral("ID table holds ID 0"), out);
        // True for the null text as well as the empty one.
        if (name.isEmpty()) return fail(error, QStringLiteral("ID table holds an empty name"), out);
        // Has to come before the insert, which would silently replace the earlier name.
        if (c.names.contains(id)) return fail(error, QStringLiteral("ID %1 twice").arg(id), out);
        c.names.insert(id, name);
    }

    if (!in.u32(&count)) return fail(error, QStringLiteral("name table count cut short"), out);
    if (count > in.remaining() / kMinEntryBytes)
        return fail(error, QStringLiteral("name table count %1 past the end").arg(count), out);
    c.ids.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        quint32 id = 0;
        if (!in.text(&name, &why)) return fail(error, QStringLiteral("name table: ") + why, out);
        if (!in.u32(&id)) return fail(error, QStringLiteral("name table cut short"), out);
        if (id == 0) return fail(error, QStringLiteral("name table holds ID 0"), out);
        if (name.isEmpty()) return fail(error, QStringLiteral("name table holds an empty name"), out);
        if (c.ids.contains(name)) return fail(error, QStringLiteral("name twice in the name table"), out);
        c.ids.insert(name, id);
    }
    // Each table the other's inverse: a name found by ID finds that ID back.
    if (c.ids.size() != c.names.size()) return fail(error, QStringLiteral("the tables disagree"), out);
    // Equal sizes alone are not enough: with names 1 = "a", 2 = "a" and IDs "a" = 1, "b" = 2 both
    // hold two entries, but looking up "a" for ID 2 gives 1, and the input is refused.
    for (auto it = c.names.constBegin(); it != c.names.constEnd(); ++it) {
        const auto back = c.ids.constFind(it.value());
        if (back == c.ids.constEnd() || back.value() != it.key())
            return fail(error, QStringLiteral("the tables disagree"), out);
    }

    if (groupEndIDs) {
        if (!in.u32(&count)) return fail(error, QStringLiteral("group end IDs missing"), out);
        if (count > in.remaining() / 4)
            return fail(error, QStringLiteral("group end ID count %1 past the end").arg(count), out);
        c.groupEndIDs.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            quint32 id = 0;
            // The result needs no check, since the count was already held against the remaining
            // bytes at 4 per ID.
            in.u32(&id);
            c.groupEndIDs.append(id);
        }
    }

    if (!in.text(&c.host, &why)) return fail(error, QStringLiteral("address: ") + why, out);
    if (!in.u16(&c.port)) return fail(error, QStringLiteral("port cut short"), out);
    // Leftover bytes mean the input does not have the expected layout, even if every field could
    // be read.
    if (!in.atEnd()) return fail(error, QStringLiteral("bytes after the address"), out);
    *out = std::move(c);
    return true;
}

// Here `error` must not be null, whereas decode() allows that. On failure `bytes` is left empty.
bool readFile(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) {
        *error = QStringLiteral("no path");
        return false;
    }
    // No link is followed, and opening never waits on a FIFO; what was
    // opened is checked to be a regular file before a byte is read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        ok = false;
    }
    // Refuses a large file by its reported size, before any of it is loaded.
    if (ok && st.st_size > kMaxFileSize) {
        *error = QStringLiteral("file too large");
        ok = false;
    }
    if (ok) {
        QFile file;
        // DontCloseHandle leaves the descriptor to the close() below, which runs once whether or
        // not the read worked.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            *error = file.errorString();
            ok = false;
        } else {
            *bytes = file.read(kMaxFileSize + 1);
            // The read asks for one byte more than the limit, so a file that grew after fstat() is
            // noticed rather than cut off.
            if (file.error() != QFileDevice::NoError || bytes->size() > kMaxFileSize) {
                *error = QStringLiteral("read failed");
                bytes->clear();
                ok = false;
            }
        }
    }
    ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no path");
        return false;
    }
    // QSaveFile writes through a link to its target; a link here is
    // replaced by the file instead, so nothing outside the cache changes.
    const QFileInfo info(path);
    // Removes the link itself and leaves its target alone.
    if (info.isSymLink() && !QFile::remove(path)) {
        *error = QStringLiteral("cannot replace the link");
        return false;
    }
    // Something that exists but is no regular file, such as a directory, is left in place and
    // reported.
    if (info.exists() && !info.isSymLink() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    // The data goes to a temporary file that commit() renames over the path, so until then a
    // previous file keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // A short write skips commit(), so incomplete data never replaces the previous file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace permissionscachefile
