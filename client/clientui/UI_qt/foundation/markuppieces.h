#pragma once
// Rich-text markup cut into its tags and entities and the text between
// them, so that a rewrite of the text (emoticons, white space) never
// touches a tag, and a bound on how deeply elements nest.

#include <QList>
#include <QString>

namespace markup {

// Elements nested deeper than this lose their tags (their text stays). The
// rich-text engine resolves the style of every element against all
// elements around it, so its time grows with the square of the nesting:
// ten thousand nested "[b]" from a server held the window for tens of
// seconds. Hand-written markup never comes near this depth.
inline constexpr int kMaxRenderedNesting = 64;

// A stretch of markup (a tag or an entity) or of the text between them.
struct Piece {
    QString text;
    bool markup = false;
};

// The pieces of `html` in order; joined again they give `html` unchanged.
QList<Piece> split(const QString& html);
QString join(const QList<Piece>& pieces);

// The lower-case element name of a tag piece ("<b>", "</font>",
// "<a href=..>"), empty for anything else ("<!--", "<?", an entity).
QString tagName(const QString& piece, bool* closing);

// `html` with the tags of elements nested deeper than `maxDepth` left out,
// their text kept, in one pass. Markup within the bound comes back
// unchanged.
QString boundNesting(const QString& html, int maxDepth = kMaxRenderedNesting);

}  // namespace markup
