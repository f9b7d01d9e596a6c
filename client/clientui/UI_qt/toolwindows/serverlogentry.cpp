/*
 * Turns received log lines into entries, with fromLine() as the way in. It sorts a line by its
 * form, splits the fields, joins waiting continuation lines and then calls the time, level and
 * character helpers. The functions keep no state of their own; what must survive between lines
 * lies in the caller's `pending` list.
 */
#include "toolwindows/serverlogentry.h"

#include <QDate>
#include <QTime>

namespace {

const QString kContinuationIndent = QStringLiteral("   ");
// The TABs put a continuation under the message column of the view's tab
// stops.
const QString kContinuationBreak = QStringLiteral("\n\t\t\t");

}  // namespace

int ServerLogEntry::levelOfWord(const QString& word)
{
    const QString w = word.trimmed().toUpper();
    if (w == QLatin1String("CRITICAL")) return 0;
    if (w == QLatin1String("ERROR")) return 1;
    if (w == QLatin1String("WARNING")) return 2;
    if (w == QLatin1String("DEBUG")) return 3;
    if (w == QLatin1String("INFO")) return 4;
    return 5;
}

QString ServerLogEntry::levelName(int level)
{
    switch (level) {
    case 0: return QStringLiteral("Critical");
    case 1: return QStringLiteral("Error");
    case 2: return QStringLiteral("Warning");
    case 3: return QStringLiteral("Debug");
    case 4: return QStringLiteral("Info");
    case 5: return QStringLiteral("Devel");
    default: return {};
    }
}

// "2024-01-02 03:04:05.123456" has 26 characters; without the last three it is 23 long, with the
// blank at index 10.
QDateTime ServerLogEntry::parseTime(const QString& field)
{
    // Date and time are read apart so that no local-time rule (a skipped
    // hour) can touch a text that is UTC.
    const QString text = field.left(qMax<qsizetype>(0, field.size() - 3));
    // The size is tested first, so at(10) stays inside the text.
    if (text.size() != 23 || text.at(10) != QLatin1Char(' ')) return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

QString ServerLogEntry::decodeCharacterReferences(const QString& text)
{
    // `copied` marks the end of the source text already written to `out`. For "a&#65;b" the loop
    // writes "a" and "A", sets `copied` to 6, and the final append adds "b".
    static const QLatin1String kOpen("&#");
    qsizetype from = text.indexOf(kOpen);
    if (from < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (from >= 0) {
        const qsizetype digits = from + 2;
        qsizetype end = digits;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 0x80) ++end;
        if (end > digits && end < text.size() && text.at(end) == QLatin1Char(';')) {
            bool ok = false;
            const qulonglong number = QStringView(text).mid(digits, end - digits).toULongLong(&ok);
            if (ok) {
                // 65601 is 0x10041, so its low 16 bits give 0x41, the letter "A".
                char16_t code = static_cast<char16_t>(number & 0xFFFFu);
                // A NUL or half of a surrogate pair is no character of its own.
                if (code == 0 || QChar::isSurrogate(code)) code = QChar::ReplacementCharacter;
                out.append(QStringView(text).mid(copied, from - copied));
                out.append(QChar(code));
                copied = end + 1;
                from = text.indexOf(kOpen, copied);
                continue;
            }
        }
        // Not a usable reference: `copied` stays put, so the skipped characters go out with the
        // next piece.
        from = text.indexOf(kOpen, from + 2);
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

std::optional<ServerLogEntry> ServerLogEntry::fromLine(const QString& line, QStringList& pending)
{
    ServerLogEntry entry;
    QString timeText;
    if (!line.contains(QLatin1Char('|'))) {
        if (line.startsWith(QLatin1String("==="))) {
            entry.level = kSeparator;
            entry.message = line;
        } else if (line.startsWith(kContinuationIndent)) {
            pending.append(line);
            return std::nullopt;
        } else {
            // The whole line is tried as a time; the message holds just the pending continuations,
            // if there are any.
            timeText = line.trimmed();
            entry.level = 4;
        }
    } else {
        // date and time | level | channel | (unused) | message, "|" included
        QStringList fields;
        qsizetype start = 0;
        // Four bars are consumed at most, so "t|INFO|c|x|a|b" gives the message "a|b". With fewer
        // bars `start` becomes -1 and the message stays empty.
        for (int i = 0; i < 4; ++i) {
            const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
            if (bar < 0) {
                fields.append(line.mid(start).trimmed());
                start = -1;
                break;
            }
            fields.append(line.mid(start, bar - start).trimmed());
            start = bar + 1;
        }
        timeText = fields.value(0);
        entry.level = levelOfWord(fields.value(1));
        entry.channel = fields.value(2);
        if (start >= 0) entry.message = line.mid(start).trimmed();
    }
    // Continuations wait in `pending` until the next line that gives an entry, separators
    // included.
    for (const QString& continuation : pending) entry.message += kContinuationBreak + continuation.trimmed();
    pending.clear();
    if (entry.level != kSeparator) entry.time = parseTime(timeText);
    // Decoded after the split and the join: an encoded bar, "&#124;", cannot divide fields, and
    // references in continuation lines are covered too.
    entry.message = decodeCharacterReferences(entry.message);
    return entry;
}
