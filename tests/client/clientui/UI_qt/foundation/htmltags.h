#pragma once
// The tags of an HTML text as a browser's tokenizer reads them: a name,
// then attributes with double-quoted, single-quoted or bare values. Tests
// use it to see which attributes converted text really carries, whatever
// the text claims to be.

#include <QList>
#include <QPair>
#include <QString>

namespace htmltags {

struct Tag {
    QString name;  // lower case; empty for a "<" that starts no tag
    bool closing = false;
    QList<QPair<QString, QString>> attributes;
};

inline QList<Tag> read(const QString& html) {
    QList<Tag> tags;
    const qsizetype n = html.size();
    const auto space = [&](qsizetype i) { return i < n && (html.at(i).isSpace() || html.at(i) == QLatin1Char('/')); };
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0 && i < n; i = html.indexOf(QLatin1Char('<'), i)) {
        Tag tag;
        ++i;
        if (i < n && html.at(i) == QLatin1Char('/')) {
            tag.closing = true;
            ++i;
        }
        while (i < n && html.at(i).isLetterOrNumber()) tag.name += html.at(i++).toLower();
        if (tag.name.isEmpty()) {
            tags << tag;
            continue;
        }
        while (i < n) {
            while (space(i)) ++i;
            if (i >= n || html.at(i) == QLatin1Char('>')) break;
            QString name, value;
            while (i < n && !space(i) && html.at(i) != QLatin1Char('=') && html.at(i) != QLatin1Char('>'))
                name += html.at(i++).toLower();
            while (i < n && html.at(i).isSpace()) ++i;
            if (i < n && html.at(i) == QLatin1Char('=')) {
                ++i;
                while (i < n && html.at(i).isSpace()) ++i;
                if (i < n && (html.at(i) == QLatin1Char('"') || html.at(i) == QLatin1Char('\''))) {
                    const QChar quote = html.at(i++);
                    while (i < n && html.at(i) != quote) value += html.at(i++);
                    ++i;
                } else {
                    while (i < n && !html.at(i).isSpace() && html.at(i) != QLatin1Char('>')) value += html.at(i++);
                }
            }
            if (!name.isEmpty()) tag.attributes << qMakePair(name, value);
        }
        tags << tag;
    }
    return tags;
}

// Attribute names that run script in a browser ("onmouseover", ...).
inline QStringList eventAttributes(const QString& html) {
    QStringList out;
    for (const Tag& tag : read(html))
        for (const auto& [name, value] : tag.attributes)
            if (name.startsWith(QLatin1String("on"))) out << tag.name + QLatin1Char(' ') + name;
    return out;
}

}  // namespace htmltags
