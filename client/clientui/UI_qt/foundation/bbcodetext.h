#pragma once
// Conversions between plain text, BBCode and the HTML of Qt's rich-text
// engine. Formatted user text travels as BBCode and is shown as HTML; what a
// user types into a rich-text editor goes back to BBCode before it is sent.

#include <QString>
#include <QStringList>

// "&", "<", ">" and the double quote as entities; with blanksToNbsp every
// blank also becomes "&nbsp;".
QString escapeHtml(const QString& text, bool blanksToNbsp = false);
// The reverse of escapeHtml; "&amp;" goes last, so "&amp;lt;" stays "&lt;".
// With nbspToBlanks "&nbsp;" and U+00A0 become blanks.
QString unescapeHtml(const QString& text, bool nbspToBlanks = false);
// Trailing white space cut (the first character always kept), line feeds
// as "<br>".
QString newlinesToBr(const QString& text);
// Drops one "<br />" at the very end.
void removeTrailingBr(QString& text);
// U+00A0 as a blank.
QString nbspToSpace(const QString& text);
// The text of the <title> element, else "Host message".
QString extractHtmlTitle(const QString& html);
// Puts a backslash before every occurrence of c that has none yet.
void escapeCharacter(QString& text, QChar c);

// Bare web and server addresses and e-mail addresses become [URL] links;
// existing [URL] and [IMG] tags are left alone.
QString autoLinkUrls(const QString& bbcode);
// BBCode to HTML through the client library; extended adds sizes,
// alignment and lists (descriptions). Links get the chat style classes.
QString bbcodeToHtml(const QString& bbcode, bool extended = false);
// Simple pairs such as [b]Name[/b] become their inner text.
QString stripBBCode(const QString& bbcode);
// Links and images that point at this computer's files become bare text.
QString filterBBCodeTags(const QString& bbcode);
// The same, each bare target put between `before` and `after`, so that a
// later step can tell that text from the rest of the message.
QString filterBBCodeTags(const QString& bbcode, const QString& before, const QString& after);

// From the HTML a QTextDocument writes back to BBCode. "<br />" marks line
// breaks; callers turn them into line feeds.
QString htmlToBBCode(const QString& html);
QString paragraphToBBCode(const QString& innerHtml, const QString& alignment);
QString spanToBBCode(const QString& spanHtml, const QString& innerText);

// "xx-small" .. "xx-large", "medium" at index 3.
const QStringList& fontSizeKeywords();
