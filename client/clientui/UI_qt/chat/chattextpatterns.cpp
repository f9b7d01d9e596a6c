#include "chattextpatterns.h"

namespace chattextpatterns {

namespace {
// Qt's old "minimal" matching is inverted greediness; its "." also took
// line feeds, which multi-line messages rely on.
constexpr QRegularExpression::PatternOptions kUrlOptions = QRegularExpression::CaseInsensitiveOption |
                                                           QRegularExpression::InvertedGreedinessOption |
                                                           QRegularExpression::DotMatchesEverythingOption;

void collect(const QRegularExpression& pattern, const QString& text, QStringList& out) {
    qsizetype from = 0;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = pattern.match(text, from);
        if (!m.hasMatch()) break;
        out << m.captured(1);
        // An empty match cannot occur (both patterns need text), but never loop.
        from = qMax(m.capturedEnd(0), from + 1);
    }
}
}  // namespace

const QRegularExpression& urlPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\[URL\\](.+)\\[/URL\\]"), kUrlOptions);
    return pattern;
}

const QRegularExpression& urlWithTargetPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\[URL=(.+)\\].+\\[/URL\\]"), kUrlOptions);
    return pattern;
}

QStringList collectUrls(const QString& text) {
    QStringList urls;
    if (!text.contains(QLatin1String("[url"), Qt::CaseInsensitive)) return urls;
    collect(urlPattern(), text, urls);
    collect(urlWithTargetPattern(), text, urls);
    return urls;
}

namespace {
EmoticonTable& table() {
    static EmoticonTable entries;
    return entries;
}
}  // namespace

const EmoticonTable& emoticons() { return table(); }

void setEmoticons(const EmoticonTable& entries) { table() = entries; }

bool isNoParseEntry(const QString& imageFileName) {
    const QString lower = imageFileName.toLower();
    return lower == QLatin1String("[noparse]") || lower == QLatin1String("[/noparse]");
}

QString emoticonCodeForImage(const EmoticonTable& entries, const QString& fileName) {
    for (const EmoticonEntry& entry : entries) {
        if (isNoParseEntry(entry.imageFile)) continue;
        if (entry.imageFile == fileName) return entry.code;
    }
    return {};
}

QSet<QString>& openLogFiles() {
    static QSet<QString> names;
    return names;
}

const QString& fileLinkPrefix() {
    static const QString prefix = QStringLiteral("vmxfile://");
    return prefix;
}

bool isFileLink(const QString& link) { return link.startsWith(fileLinkPrefix(), Qt::CaseSensitive); }

namespace {
// The shared objects are built before the program's entry function runs, in
// this order, and taken down after it returns in the reverse order. Each is
// a function-local static rather than a plain static member: the order in
// which files build their statics is not fixed, and an object of another
// file built before main (or taken down after it) that used a plain static
// of this file could find it not yet built, or already gone.
const struct BuiltBeforeMain {
    BuiltBeforeMain() {
        (void)urlPattern();
        (void)urlWithTargetPattern();
        (void)emoticons();
        (void)openLogFiles();
        (void)fileLinkPrefix();
    }
} g_builtBeforeMain;
}  // namespace

}  // namespace chattextpatterns
