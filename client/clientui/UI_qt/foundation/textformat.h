#pragma once
// The small texts the interface shows again and again: links to channels,
// clients and offline messages and the way back from a link to its parts,
// names safe in mixed-direction text, durations, byte counts, version texts
// and country names.

#include <QString>

#include "mimeclientitem.h"

// Call once after the application object exists.
void initClientUiHelpers();

// Channel link "[URL=channelid://id]name[/URL]"; as HTML unless bbcodeOnly.
QString channelLinkBBCode(quint64 channelId, const QString& name, bool quoted = false, bool bbcodeOnly = false);
// Client link "[URL=client://id/uid~nickname]shown[/URL]"; the nickname in
// the address is percent-encoded UTF-8. As HTML unless bbcodeOnly.
QString clientLinkBBCode(quint16 clientId, const QString& nickname, const QString& uniqueIdentifier,
                         bool quoted = false, bool bbcodeOnly = false);
QString offlineMessagesLink(quint64 serverConnectionHandlerId, int messages);
// The number after "://" up to the next "/", 0 if none.
quint64 idFromLink(const QString& link);
QString uidFromClientLink(const QString& link);
QString nicknameFromClientLink(const QString& link);

// Every embedding, override (U+202A..U+202E) or isolate (U+2066..U+2068)
// still open at the end of the piece is closed there, so text from outside
// cannot turn the rest of a line around.
QString closeDirectionOverrides(const QString& piece);

// A right-to-left text embedded between direction marks, then enclosed:
// 0 nothing, 1 "..", 2 [..], 3 (..), 4 {..}, 5 <..>.
QString markTextDirection(const QString& text, int quoteStyle = 0);

// "1a 2d 03:04:05" or, with words, "1 year(s) ...".
QString formatTimeSpan(quint64 seconds, bool allUnits = false, bool words = false);
// Digit form with the fraction of a second below a minute ("00:05.23").
QString formatMilliseconds(quint64 milliseconds);
QString leftPadded(const QString& text, const QString& fill, int width);
// "1.46 KiB" (binary) or "1.50 k".
QString formatByteSize(quint64 bytes, bool binary = false);

// A build tag "[Build: <unix time>]" shown as the build date.
QString versionWithBuildDate(const QString& version);
// "[Stable]", "[Beta]" or "[Alpha]" when the version's build is the current
// one of that release channel.
QString versionReleaseTag(const QString& version);
// The build number in the server's version text, -1 if unknown.
qint64 getServerBuildNumber(quint64 serverConnectionHandlerId);

// The text up to its first blank.
QString firstWord(const QString& text);
// A place name of the server-list service for display: "ISLE OF MAN" ->
// "Isle of Man", "GUINEA-BISSAU" -> "Guinea-Bissau". Three passes split at
// blanks, "-" and "("; only the upper-case small words are lowered, so a
// mixed-case "Frankfurt am Main" becomes "Frankfurt Am Main".
QString capitalizeName(const QString& name);
