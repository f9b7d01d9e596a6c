#include "infotemplate.h"

#include <QHash>
#include <QIODevice>
#include <QTextStream>

namespace {

// One placeholder found in a line: its text between the marks and where the
// whole "%%KEY%%" stands.
struct Placeholder {
    QString key;
    qsizetype start = -1;
    qsizetype length = 0;
};

// The shortest "%%KEY%%" from `from` on: the first "%%", then the next "%%"
// behind it. An empty key ("%%%%") counts as a placeholder like any other.
Placeholder findPlaceholder(const QString& line, qsizetype from) {
    Placeholder p;
    const qsizetype open = line.indexOf(QLatin1String("%%"), from);
    if (open < 0) return p;
    const qsizetype close = line.indexOf(QLatin1String("%%"), open + 2);
    if (close < 0) return p;
    p.key = line.mid(open + 2, close - open - 2);
    p.start = open;
    p.length = close + 2 - open;
    return p;
}

}  // namespace

QStringList InfoTemplate::placeholderKeys(const QString& line) {
    QStringList keys;
    qsizetype pos = 0;
    for (Placeholder p = findPlaceholder(line, pos); p.start >= 0; p = findPlaceholder(line, pos)) {
        keys.append(p.key);
        pos = p.start + p.length;
    }
    return keys;
}

QString InfoTemplate::withoutPlaceholders(const QString& line) {
    QString out;
    qsizetype pos = 0;
    for (Placeholder p = findPlaceholder(line, pos); p.start >= 0; p = findPlaceholder(line, pos)) {
        out += line.mid(pos, p.start - pos);
        pos = p.start + p.length;
    }
    out += line.mid(pos);
    return out;
}

QString InfoTemplate::expandLine(const QString& line, Values& values, const LineRules& rules, bool* hidden) {
    // The line is copied piece by piece: template text as it stands and, for
    // each placeholder, its value. Scanning only the template's text is what
    // keeps an inserted value from being read as a placeholder.
    bool hide = false;
    QString out;
    qsizetype pos = 0;
    // A known placeholder stands for its value at every place of the line
    // at once: met again further on, it takes the same text and leaves the
    // line's hide flag alone. Handled anew, a "?" key written twice hid a
    // line that a key between the two had just shown.
    QHash<QString, QString> replaced;
    for (Placeholder p = findPlaceholder(line, pos); p.start >= 0; p = findPlaceholder(line, pos)) {
        out += line.mid(pos, p.start - pos);
        pos = p.start + p.length;
        if (const auto done = replaced.constFind(p.key); done != replaced.cend()) {
            out += done.value();
            continue;
        }
        if (rules.beforePlaceholder) rules.beforePlaceholder(p.key, values);
        QString key = p.key;
        const bool conditional = key.startsWith(QLatin1Char('?'));
        if (conditional) {
            key.remove(0, 1);
            hide = true;
        }
        if (rules.lookupKey) key = rules.lookupKey(key);
        const auto it = values.constFind(key);
        if (it == values.constEnd()) {
            // Left as written, in the form it was looked up under.
            out += QLatin1String("%%") + (conditional ? QLatin1String("?") : QLatin1String("")) + key +
                   QLatin1String("%%");
            continue;
        }
        if (!it.value().isEmpty() && it.value() != QLatin1String("0")) hide = false;
        const QString text = rules.insert ? rules.insert(key, it.value(), values) : it.value();
        replaced.insert(p.key, text);
        out += text;
    }
    out += line.mid(pos);
    if (hidden) *hidden = hide;
    return hide ? QString() : out;
}

QString InfoTemplate::expandLines(const QStringList& lines, Values& values, bool definitions, const LineRules& rules,
                                  const std::function<void(const QString&, Values&, QString&)>& afterLine) {
    QString out;
    bool insideComment = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.endsWith(QLatin1String("-->"))) {
            insideComment = false;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("<!--"))) {
            insideComment = true;
            continue;
        }
        if (insideComment) {
            if (definitions && line.startsWith(QLatin1String("%%"))) {
                const QStringList keys = placeholderKeys(line);
                if (!keys.isEmpty()) values.insert(keys.first(), withoutPlaceholders(line));
            }
            continue;
        }
        bool hidden = false;
        const QString expanded = expandLine(line, values, rules, &hidden);
        if (!hidden) out += expanded;
        if (afterLine) afterLine(line, values, out);
    }
    return out;
}

QString InfoTemplate::expand(QIODevice& file, Values& values, bool definitions, const LineRules& rules,
                             const std::function<void(const QString&, Values&, QString&)>& afterLine) {
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    while (!stream.atEnd()) lines.append(stream.readLine());
    return expandLines(lines, values, definitions, rules, afterLine);
}
