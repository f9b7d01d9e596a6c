#pragma once
// The process-wide objects the chat classes share: the two patterns that
// find links in BBCode for the URL catcher, the emoticon table of the chat
// tabs, the names of the chat logs some tab holds open and the scheme of
// file links. All of them live on the UI thread only. The objects are
// function-local statics, built on first use.

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace chattextpatterns {

// "[URL]x[/URL]" and "[URL=x]..[/URL]", any letter case, shortest match,
// a line feed inside a tag pair included.
const QRegularExpression& urlPattern();
const QRegularExpression& urlWithTargetPattern();
// Capture 1 of every match of the first pattern, then of the second; each
// search goes on after the end of the previous match.
QStringList collectUrls(const QString& text);

// One emoticon of the set: the code as typed in chat and its image file.
struct EmoticonEntry {
    QString code;
    QString imageFile;
    bool operator==(const EmoticonEntry&) const = default;
};
// The emoticon set in the order of its definitions file. The order matters:
// the tabs replace codes entry by entry, so of two codes where one begins
// the other (":)" and ":))") the earlier entry wins, and the popup shows the
// first entries.
using EmoticonTable = QList<EmoticonEntry>;

// The one process-wide table the chat tabs, the clipboard conversion and the
// emoticons popup read; replaced as a whole, never edited in place.
const EmoticonTable& emoticons();
void setEmoticons(const EmoticonTable& table);
// True for the two table entries that must never be used as emoticons.
bool isNoParseEntry(const QString& imageFileName);
// The code of the first entry (in the table's order) whose image is
// fileName; empty when none.
QString emoticonCodeForImage(const EmoticonTable& table, const QString& fileName);

// File names of the chat logs that a tab currently has open.
QSet<QString>& openLogFiles();

// "vmxfile://": the scheme prefix of file links, compared case-sensitively.
const QString& fileLinkPrefix();
bool isFileLink(const QString& link);

}  // namespace chattextpatterns
