// File links on arbitrary bytes: the "vmx/files" stream reader, the link
// splitter and the chat conversion never read past their input nor hang;
// a link written from the fields a split gave reads back field for field.
#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>

#include "files/filelinks.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void roundTrip(const FileLinkFields& f) {
    // Hosts hold no "?" and end with no "/"; everything else comes back.
    // Empty values take the next pair as their value: the writer never
    // writes one.
    if (f.path.isEmpty() || f.fileName.isEmpty()) return;
    if (f.host.isEmpty() || f.host.contains(QLatin1Char('?')) || f.host.endsWith(QLatin1Char('/'))) return;
    const QString link = filelinks::makeLink(f.host, f.port, f.serverUID, f.channelID, f.path, f.fileName, f.isDir,
                                             f.size, f.fileDateTime);
    FileLinkFields back;
    // A "&" inside the identifier (written as it is) is a separator on
    // reading: such identifiers are not the writer's.
    if (f.serverUID.contains(QLatin1Char('&')) || f.serverUID.isEmpty()) return;
    // Blanks are what names decode to; a no-break space does not survive.
    if (f.path.contains(QChar(0x00A0)) || f.fileName.contains(QChar(0x00A0))) return;
    check(filelinks::parse(link, back) == filelinks::Parsed::Ok);
    check(back.host == f.host && back.port == f.port && back.serverUID == f.serverUID);
    check(back.channelID == f.channelID && back.isDir == f.isDir && back.size == f.size);
    check(back.fileDateTime == f.fileDateTime && back.path == f.path && back.fileName == f.fileName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The bytes as a drag payload.
    QMimeData mime;
    mime.setData(filelinks::mimeType(), bytes);
    const QStringList links = filelinks::linksFromMimeData(&mime);
    int total = 0;
    for (const QString& l : links) total += static_cast<int>(l.size());
    check(static_cast<size_t>(total) * 2 <= size);
    QStringList chat;
    int broken = 0;
    filelinks::chatLinks(links, true, QStringLiteral("h"), 1, chat, broken);
    check(chat.size() + broken == links.size());
    filelinks::chatLinks(links, false, QStringLiteral("h"), 1, chat, broken);

    // The bytes as one link text.
    const QString text = QString::fromUtf8(bytes);
    FileLinkFields f;
    if (filelinks::parse(text, f) == filelinks::Parsed::Ok) {
        roundTrip(f);
        const QString form = filelinks::chatForm(text, f.fileName);
        check(form.startsWith(QStringLiteral("[URL=vmxfile://")) && form.endsWith(QStringLiteral("[/URL]")));
    }
    // The bytes' halves as fields of a new link.
    const int half = static_cast<int>(text.size() / 2);
    FileLinkFields made;
    made.host = QStringLiteral("host.example");
    made.port = 9987;
    made.serverUID = QStringLiteral("uid=");
    made.channelID = static_cast<quint64>(size) * 977;
    made.path = text.left(half);
    made.fileName = text.mid(half);
    made.isDir = (size & 1) != 0;
    made.size = static_cast<quint64>(size) << 40;
    made.fileDateTime = 1700000000;
    roundTrip(made);
    return 0;
}
