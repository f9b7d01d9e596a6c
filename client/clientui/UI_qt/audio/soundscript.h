#pragma once
// The sound scripts of a pack, read from its settings file: play("file")
// plays a wave file of the pack, say("text") speaks a text with the
// client's, channel's and server's names filled in. Everything here is
// plain text work on outside input (packs come from anyone), kept apart
// from the service so it can be checked on arbitrary bytes.

#include <QString>

namespace soundscript {

// The INI reader drops the quotes of a value; they are put back so the
// script reads as written. `sayToo` false re-quotes only a play script.
QString restoreQuotes(QString value, bool sayToo = true);

enum class Parse { Ok, BadSyntax, MissingArgument };
struct Script {
    QString command;
    QString argument;
};
// Command and argument of `command("argument")`; the argument runs to the
// last closing quote.
Parse parse(const QString& script, Script* out);

// The full path of a play script's file below `soundFolder` (ending in
// "/"), or empty when the pack is not one plain folder name, the file lies
// outside the sound folder or outside every pack folder (a borrowed sound
// takes one "../<pack>/" step), leaves it through a link, or is no regular
// file.
QString confinedPath(const QString& soundFolder, const QString& pack, const QString& argument);

// Every occurrence, left to right, without looking at replaced text again.
QString replaceAll(const QString& text, const QString& pattern, const QString& with);
// ${clientname}, ${channelname} and ${servername}, in that order.
QString fillPlaceholders(const QString& text, const QString& channelName, const QString& clientName,
                         const QString& serverName);

bool isRegularFile(const QString& path, qint64* size = nullptr);

}  // namespace soundscript
