// The server log line parser on arbitrary bytes, read as the bridge reads
// them (UTF-8 with replacement): a run of lines, continuations included, as
// one answer. No crash, no hang, every entry well formed, and no reference
// left that the decoder should have replaced.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "toolwindows/serverlogentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The library hands over C strings: a line holds no NUL of its own.
    text.remove(QChar(0));
    QStringList pending;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const std::optional<ServerLogEntry> entry = ServerLogEntry::fromLine(line, pending);
        if (!entry) {
            if (pending.isEmpty() || pending.constLast() != line) std::abort();
            continue;
        }
        if (!pending.isEmpty()) std::abort();
        if (entry->level < ServerLogEntry::kSeparator || entry->level > 5) std::abort();
        if (entry->level == ServerLogEntry::kSeparator && (entry->time.isValid() || !entry->channel.isEmpty()))
            std::abort();
        if (entry->time.isValid() && entry->time.timeSpec() != Qt::UTC) std::abort();
        for (QChar c : entry->message)
            if (c.unicode() == 0) std::abort();  // "&#0;" and its kin become U+FFFD
        (void)ServerLogEntry::levelName(entry->level);
    }
    // The decoder alone: a decoded text never grows.
    if (ServerLogEntry::decodeCharacterReferences(text).size() > text.size()) std::abort();
    return 0;
}
