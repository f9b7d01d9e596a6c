#pragma once
// The identity export file: an INI text with one group "Identity" and the
// keys "id" (the name, percent-encoded like the secrets file keeps it),
// "identity" and "nickname". The reader is a plain one of our own: the
// file comes from anywhere, and QSettings' reader would decode "@Variant("
// values as serialised Qt objects.

#include <QByteArray>
#include <QString>

namespace identityexport {

// Files above this size are refused unread.
constexpr qint64 kMaxFileSize = 64 * 1024;

struct Contents {
    QString name;
    QString identity;
    QString nickname;
};

enum class ReadResult { Ok, TooLarge, Unreadable, NotText, NoIdentity, RefusedValue };

// The file's bytes; on Ok the three fields (the name percent-decoded).
ReadResult parse(const QByteArray& bytes, Contents* out);
ReadResult readFile(const QString& path, Contents* out);

// The name and nickname held to the rules of the dialog's fields: line
// breaks removed, cut to 30 characters; an empty name becomes
// `emptyName`, an empty nickname `emptyNickname`.
void applyFieldRules(Contents* contents, const QString& emptyName, const QString& emptyNickname);

// The name as the secrets file's "id" keeps it: UTF-8 percent-encoded,
// unreserved characters kept, upper-case hexadecimal; and back, a "%"
// without two hexadecimal digits standing for itself.
QByteArray encodeName(const QString& name);
QString decodeName(const QString& stored);

// The bytes written for these fields.
QByteArray format(const Contents& contents);
// Writes the file readable by its owner only, through a temporary file
// renamed into place; false (and the old file untouched) on failure.
bool writeFile(const QString& path, const Contents& contents);

// A value as QSettings' INI writer quotes it, and its reading back (false
// for values that are no plain text: "@" forms other than "@@").
QString escapeValue(const QString& value);
bool unescapeValue(const QString& raw, QString* out);

}  // namespace identityexport
