#pragma once
// The process-wide objects the chat classes share: the two patterns that
// find links in BBCode for the URL catcher, the emoticon table of the chat
// tabs, the names of the chat logs some tab holds open and the scheme of
// file links. All of them live on the UI thread only. The objects are
// function-local statics, built on first use.

#include <QHash>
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

// Emoticon code as typed -> image file name of the emoticon set.
QHash<QString, QString>& emoticons();
// True for the two table entries that must never be used as emoticons.
bool isNoParseEntry(const QString& imageFileName);
// The code of the first entry (in the table's order) whose image is
// fileName; empty when none.
QString emoticonCodeForImage(const QHash<QString, QString>& table, const QString& fileName);

// File names of the chat logs that a tab currently has open.
QSet<QString>& openLogFiles();

// "vmxfile://": the scheme prefix of file links, compared case-sensitively.
const QString& fileLinkPrefix();
bool isFileLink(const QString& link);

}  // namespace chattextpatterns
