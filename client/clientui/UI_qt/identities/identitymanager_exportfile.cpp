/*
 * Reads and writes one identity as a small INI text: a group with the keys id, identity and
 * nickname. Reading runs from readFile through parse, which hands each value to unescapeValue and
 * the name also to decodeName; writing runs from writeFile through format, which uses encodeName
 * and escapeValue. The two directions must mirror each other, so a change to an escape on one side
 * needs its counterpart on the other. Parsing does not shorten or fill in fields: applyFieldRules
 * is a separate step for the caller. Failures come back as a ReadResult or false, and the output
 * argument is then left as it was.
 */
#include "identitymanager_exportfile.h"

#include "foundation/linebreaks.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>

#include <cctype>

#include <cstdio>


namespace identityexport {

namespace {
const QString kGroup = QStringLiteral("Identity");
}

// The result is plain ASCII without blanks, quotes, "=" or ";", so format can write it without
// escapeValue: "A b" becomes "A%20b".
QByteArray encodeName(const QString& name) { return QUrl::toPercentEncoding(name); }

QString decodeName(const QString& stored) {
    // A "%" without two hexadecimal digits after it stands for itself
    // (QByteArray::fromPercentEncoding would turn "%zz" into some byte).
    const QByteArray in = stored.toUtf8();
    // Bytes are collected first and decoded as UTF-8 only at the end, since one character may span
    // several escapes: "%C3%A9" gives the two bytes of a single "é".
    QByteArray out;
    out.reserve(in.size());
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) && hex(in[i + 2])) {
            out.append(char(QByteArray(in.constData() + i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);
}

// The order matters: line breaks go first so that they don't use up the 30 places, and emptiness
// is tested last so that a text with nothing left also gets its fallback. The fallbacks themselves
// are stored as passed, neither cleaned nor shortened.
void applyFieldRules(Contents* c, const QString& emptyName, const QString& emptyNickname) {
    constexpr int kFieldMax = 30;
    removeLineBreaks(&c->name);
    c->name.truncate(kFieldMax);
    if (c->name.isEmpty()) c->name = emptyName;
    removeLineBreaks(&c->nickname);
    c->nickname.truncate(kFieldMax);
    if (c->nickname.isEmpty()) c->nickname = emptyNickname;
}

QString escapeValue(const QString& value) {
    // QSettings quotes a text with blanks at its ends or with the characters
    // its reader treats as separators; a leading "@" is doubled.
    bool quote = value.isEmpty() ? false : (value.front().isSpace() || value.back().isSpace());
    QString out;
    // A text such as "@home" is written as "@@home"; with a single "@" unescapeValue would refuse
    // it as a serialised object.
    if (value.startsWith(QLatin1Char('@'))) out += QLatin1Char('@');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case ';':
        case ',':
        case '=':
            quote = true;
            out += c;
            break;
        default:
            // Four hexadecimal digits: a digit after a shorter escape would
            // be read as part of it.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

// Returns false only for a value that begins with a single "@" once decoded; *out is then
// untouched. Malformed escapes are not errors and are read leniently.
bool unescapeValue(const QString& raw, QString* out) {
    const QString v = raw.trimmed();
    QString result;
    result.reserve(v.size());
    bool quoted = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        // Only a bare quote gets here and is dropped; an escaped one is consumed by the backslash
        // branch below and kept.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        // A backslash as the very last character has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= v.size()) {
            result += c;
            continue;
        }
        const QChar e = v.at(++i);
        switch (e.unicode()) {
        case 'a': result += QChar(0x07); break;
        case 'b': result += QChar(0x08); break;
        case 'f': result += QChar(0x0c); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 'r': result += QLatin1Char('\r'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'v': result += QChar(0x0b); break;
        case 'x': {
            qsizetype j = i + 1;
            uint code = 0;
            // Takes at most four digits, matching what escapeValue writes: in "\x00412" the code
            // is 0x0041 and the "2" stays an ordinary character. With no digit at all the result
            // is a null character.
            while (j < v.size() && j < i + 5 && isxdigit(v.at(j).toLatin1())) {
                code = code * 16 + uint(QString(v.at(j)).toUInt(nullptr, 16));
                ++j;
            }
            result += QChar(char16_t(code));
            // j is already past the last digit; the loop's own increment makes up for the step
            // back.
            i = j - 1;
            break;
        }
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            qsizetype j = i;
            uint code = 0;
            // Starts at i, not behind it, because the character after the backslash is itself the
            // first digit. At most three are taken: "\101" is 64 + 0 + 1 = 65, an "A".
            while (j < v.size() && j < i + 3 && v.at(j) >= QLatin1Char('0') && v.at(j) <= QLatin1Char('7')) {
                code = code * 8 + uint(v.at(j).unicode() - '0');
                ++j;
            }
            result += QChar(char16_t(code));
            i = j - 1;
            break;
        }
        default:
            // \\, \", \', \? and unknown escapes stand for the character.
            result += e;
        }
    }
    // Tested on the decoded text, so surrounding quotes or an escaped "@" make no difference. Only
    // one "@" of the pair is removed, undoing the doubling in escapeValue.
    if (result.startsWith(QLatin1String("@@"))) {
        result.remove(0, 1);
    } else if (result.startsWith(QLatin1Char('@'))) {
        // "@Variant(", "@ByteArray(", "@Rect(" ...: serialised objects,
        // which are no text of ours.
        return false;
    }
    *out = result;
    return true;
}

ReadResult parse(const QByteArray& bytes, Contents* out) {
    if (bytes.size() > kMaxFileSize) return ReadResult::TooLarge;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Invalid UTF-8 is refused here; otherwise replacement characters would slip into the name or
    // the identity.
    if (decoder.hasError()) return ReadResult::NotText;

    bool inGroup = false;
    bool haveId = false, haveIdentity = false;
    // Filled locally and copied to *out only at the end, so a refused value halfway through leaves
    // no partial result with the caller.
    Contents c;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also removes the carriage return left by Windows line ends, as the text is
        // split at "\n" alone.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Any other header ends the group, and so does one without its closing bracket. The
            // group name is compared with case; if the group appears again later, its keys are
            // read too.
            inGroup = close > 0 && line.mid(1, close - 1).trimmed() == kGroup;
            continue;
        }
        if (!inGroup) continue;
        // Splits at the first "=", so further ones, such as padding at the end of an identity,
        // remain part of the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value;
        if (key != QLatin1String("id") && key != QLatin1String("identity") && key != QLatin1String("nickname"))
            continue;
        // Reached only for the three known keys: a serialised object under some other key is
        // skipped and does not make the file fail.
        if (!unescapeValue(line.mid(eq + 1), &value)) return ReadResult::RefusedValue;
        // The last of repeated keys counts, as with QSettings.
        if (key == QLatin1String("id")) {
            c.name = decodeName(value);
            haveId = true;
        } else if (key == QLatin1String("identity")) {
            c.identity = value;
            haveIdentity = true;
        } else {
            c.nickname = value;
        }
    }
    // One of the two keys is enough, so Ok does not promise a non-empty identity: a file with just
    // an id line passes with c.identity empty. A nickname alone is not enough.
    if (!haveId && !haveIdentity) return ReadResult::NoIdentity;
    *out = c;
    return ReadResult::Ok;
}

ReadResult readFile(const QString& path, Contents* out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::Unreadable;
    // A FIFO or device has no size; read one byte past the limit at most.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    // The extra byte requested above is what tells a file of exactly kMaxFileSize, which is
    // accepted, from a longer one.
    if (bytes.size() > kMaxFileSize) return ReadResult::TooLarge;
    return parse(bytes, out);
}

QByteArray format(const Contents& contents) {
    QString text = QLatin1Char('[') + kGroup + QStringLiteral("]\n");
    text += QStringLiteral("id=") + QString::fromLatin1(encodeName(contents.name)) + QLatin1Char('\n');
    text += QStringLiteral("identity=") + escapeValue(contents.identity) + QLatin1Char('\n');
    text += QStringLiteral("nickname=") + escapeValue(contents.nickname) + QLatin1Char('\n');
    return text.toUtf8();
}

// Writes a temporary file first and renames it over the target, so a failed write leaves an
// existing file as it was. The template lies in the target's own folder because rename cannot
// cross file systems.
bool writeFile(const QString& path, const Contents& contents) {
    const QFileInfo target(path);
    // QTemporaryFile makes its file for the owner alone (0600).
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return false;
    const QByteArray bytes = format(contents);
    // The flush brings out errors of buffered writes, such as a full disk, while the old target is
    // still in place.
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return false;
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    temp.close();
    // The rename carries the temporary file's permissions along, so a replaced file ends up
    // readable by its owner alone whatever its mode was before.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    // Switched off only after the rename has succeeded; on each earlier return the destructor
    // still removes the temporary file.
    temp.setAutoRemove(false);
    return true;
}

}  // namespace identityexport
