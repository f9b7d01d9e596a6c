/*
 * Cuts rich text into tags, entities and text in one forward scan, and uses the pieces to limit
 * nesting. boundNesting() calls split(), tracks open elements on a stack, blanks the tags of those
 * that open too deep and glues everything with join(). Pieces are blanked rather than removed, so
 * the rest keeps its order.
 */
#include "foundation/markuppieces.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace markup {

QList<Piece> split(const QString& html) {
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QList<Piece> pieces;
    QString text;
    const auto flushText = [&] {
        if (!text.isEmpty()) pieces.append({text, false});
        text.clear();
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            // A '<' with no '>' after it counts as text and falls through to the append below, as
            // does an '&' that starts no entity.
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end >= 0) {
                flushText();
                pieces.append({html.mid(i, end - i + 1), true});
                i = end + 1;
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            // Anchored at i: a free search could match a later entity, and jumping to its end
            // would lose the text between.
            const QRegularExpressionMatch m =
                entity.match(html, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                flushText();
                pieces.append({m.captured(0), true});
                i = m.capturedEnd(0);
                continue;
            }
        }
        text += c;
        ++i;
    }
    flushText();
    return pieces;
}

QString join(const QList<Piece>& pieces) {
    QString out;
    for (const Piece& p : pieces) out += p.text;
    return out;
}

// Position 0 is skipped unchecked, so callers test for '<' first, as boundNesting() does. The name
// ends at the first character that is not an ASCII letter or digit.
QString tagName(const QString& piece, bool* closing) {
    qsizetype i = 1;
    *closing = piece.size() > 1 && piece.at(1) == QLatin1Char('/');
    if (*closing) ++i;
    const qsizetype start = i;
    while (i < piece.size() && piece.at(i).unicode() < 128 && piece.at(i).isLetterOrNumber()) ++i;
    return piece.mid(start, i - start).toLower();
}

namespace {

// Elements that hold no content, and elements whose end tag may be left
// out: neither can be counted as nesting by their tags alone.
bool opensNoNesting(const QString& name, const QString& piece) {
    static const QStringList names{QStringLiteral("br"),     QStringLiteral("img"),   QStringLiteral("hr"),
                                   QStringLiteral("meta"),   QStringLiteral("link"),  QStringLiteral("input"),
                                   QStringLiteral("col"),    QStringLiteral("area"),  QStringLiteral("base"),
                                   QStringLiteral("wbr"),    QStringLiteral("p"),     QStringLiteral("li"),
                                   QStringLiteral("dt"),     QStringLiteral("dd"),    QStringLiteral("tr"),
                                   QStringLiteral("td"),     QStringLiteral("th"),    QStringLiteral("option")};
    return piece.endsWith(QLatin1String("/>")) || names.contains(name);
}

}  // namespace

QString boundNesting(const QString& html, int maxDepth) {
    // Each open element needs its own '<', so a text with no more of them than maxDepth cannot
    // nest deeper.
    if (html.count(QLatin1Char('<')) <= maxDepth) return html;
    QList<Piece> pieces = split(html);
    struct Open {
        QString name;
        bool dropped;
    };
    // Innermost element last. With maxDepth 1, an i inside a b finds kept at 1, so it is stored as
    // dropped and loses its start tag; its end tag is cleared when the entry is popped.
    QList<Open> open;
    QHash<QString, int> openByName;  // so that a stray end tag costs no search
    int kept = 0;
    for (Piece& p : pieces) {
        if (!p.markup || !p.text.startsWith(QLatin1Char('<'))) continue;
        bool closing = false;
        const QString name = tagName(p.text, &closing);
        if (name.isEmpty() || opensNoNesting(name, p.text)) continue;
        if (!closing) {
            const bool drop = kept >= maxDepth;
            if (drop)
                p.text.clear();
            else
                ++kept;
            open.append({name, drop});
            ++openByName[name];
            continue;
        }
        // A count above zero guarantees that the loop below meets the name before the stack runs
        // empty.
        if (openByName.value(name) == 0) continue;
        // Elements left open inside this one end with it.
        for (;;) {
            const Open inner = open.takeLast();
            --openByName[inner.name];
            if (!inner.dropped) --kept;
            if (inner.name != name) continue;
            if (inner.dropped) p.text.clear();
            break;
        }
    }
    return join(pieces);
}

}  // namespace markup
