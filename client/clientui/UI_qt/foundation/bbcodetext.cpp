#include "bbcodetext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

#include <vmxclient/vmxclient.h>

#include "foundation/markuppieces.h"

// The patterns below were written for a regular-expression dialect in which
// "." also matches a line feed and \w, \s cover all of Unicode; "minimal"
// means every quantifier is lazy. The option sets here give the same meaning,
// so multi-line messages and non-Latin names convert as expected.
namespace {

using Re = QRegularExpression;

constexpr Re::PatternOptions kBase = Re::DotMatchesEverythingOption | Re::UseUnicodePropertiesOption;

Re makePattern(const QString& pattern, bool caseInsensitive, bool minimal) {
    Re::PatternOptions options = kBase;
    if (caseInsensitive) options |= Re::CaseInsensitiveOption;
    if (minimal) options |= Re::InvertedGreedinessOption;
    return Re(pattern, options);
}

const Re& urlFinder() {
    // A server link up to the next blank or quote, or a web/ftp address: the
    // host excludes blanks, control characters and most punctuation.
    static const Re re = makePattern(
        QStringLiteral("(vmxserver://[^\\s\"]{3,}|(?:(?:(?:http://|https://|ftp://)(?:\\w+:\\w+@)?)|www\\.|ftp\\.)"
                       "[^ !\"#$%&'()*+,/:;<=>?@[\\\\\\]^_`{|}~") +
            QStringLiteral("\a\b\t\n\v\f\r") + QStringLiteral("]{3,}(?::[0-9]+)?(?:/[^\\s\"]*)?)"),
        true, false);
    return re;
}

const Re& emailFinder() {
    static const Re re = makePattern(
        QString::fromUtf8("(^|\\s)([A-Z0-9._%+-]+@[A-Z0-9ÄÖÜ.-]+\\.[A-Z]{2,4})(\\s|$)"), true, false);
    return re;
}

struct TagMatch {
    QString whole, open, inner, close;
};

// Every match from the start, each search continuing after the previous one.
QList<TagMatch> collectMatches(const Re& re, const QString& text) {
    QList<TagMatch> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.captured(0), m.captured(1), m.captured(2), m.captured(3)});
    }
    return out;
}

QString linkReplace(QString text) {
    text.replace(urlFinder(), QStringLiteral("[URL]\\1[/URL]"));
    text.replace(emailFinder(), QStringLiteral("\\1[URL=mailto:\\2]\\2[/URL]\\3"));
    return text;
}

QString fromLibrary(unsigned int (*convert)(const char*, char**), const QString& text) {
    char* out = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (convert(utf8.constData(), &out) != ERROR_ok || out == nullptr) {
        if (out) vmxclient_freeMemory(out);
        return QString();
    }
    QString html = QString::fromUtf8(out);
    vmxclient_freeMemory(out);
    return html;
}

// Relative sizes come back from the library as "+N"/"-N" points; the rich
// text engine takes them as the CSS keywords, "medium" being 0.
void relativeSizesToKeywords(QString& html) {
    static const Re sizeSpan = makePattern(
        QStringLiteral("<span style=\".* font-size:([+|-][^;]*)pt;.*\">.*</span>"), false, true);
    qsizetype from = 0;
    for (;;) {
        const auto m = sizeSpan.match(html, from);
        if (!m.hasMatch()) break;
        bool ok = false;
        // Read wide: the value comes from a description, and the offset of
        // "medium" added to the largest int would run past its range.
        const qint64 n = m.captured(1).toLongLong(&ok);
        const qint64 index = ok && n > -4 && n < 4 ? n + 3 : -1;
        QString keyword = QStringLiteral("medium");
        if (index >= 1 && index <= 6) keyword = fontSizeKeywords().at(index);
        const qsizetype matchLength = m.capturedLength(0);
        html.replace(m.capturedStart(1), m.capturedLength(1) + 2, keyword);
        from += matchLength;
    }
}

void decorateLinks(QString& html) {
    if (!html.contains(QLatin1String("<a href="))) return;
    static const struct {
        const char* prefix;
        const char* replacement;
    } kinds[] = {
        {"<a href=\"client://", "<a class=\"TextMessage_UserLink\" href=\"client://"},
        {"<a href=\"offline://", "<a class=\"TextMessage_OfflineLink\" href=\"offline://"},
        {"<a href=\"channelid://0", "<a class=\"TextMessage_ServerLink\" href=\"channelid://0"},
        {"<a href=\"channelid://", "<a class=\"TextMessage_ChannelLink\" href=\"channelid://"},
    };
    // Only the first kind present is decorated.
    for (const auto& kind : kinds) {
        const QString prefix = QString::fromLatin1(kind.prefix);
        if (html.contains(prefix)) {
            html.replace(prefix, QString::fromLatin1(kind.replacement));
            return;
        }
    }
}

// The placeholder of an escaped "[" (turned back into "[" after the
// conversion, like a "\[" the user typed).
const QLatin1String kEscapedOpenBracket("&ek1;");

// What goes to the converter: the text with its tag values made safe, and
// whether any bracket was made plain text on the way.
struct SafeTagValues {
    QString text;
    bool bracketsEscaped = false;
};

// The converter writes the values of [URL=], [COLOR=] and [SIZE=] and the
// targets of [URL]..[/URL] and [IMG]..[/IMG] into double-quoted attributes
// and repeats its pass until nothing changes, so whatever markup a pass
// makes inside or around such a value ends up in an attribute: a quotation
// mark ends it early, and a tag inside a link target ("[URL][URL]x[/URL]")
// or a plain link inside a link's text (whose closing tag the outer link
// takes) pulls markup into the next href. Before the conversion, therefore:
// - "\"", "<" and ">" in these values become entities: they stay the
//   characters they were, and the text of the line (or HTML a caller made
//   itself) keeps its own;
// - every "[" inside a link or image target, and inside the value of a tag
//   that is closed later, becomes plain text, so no tag starts or ends
//   there;
// - a "[URL]" inside the text of a [URL=] link becomes plain text (a
//   nested [URL=] link keeps its fixed target and stays a link).
SafeTagValues makeTagValuesSafe(const QString& bbcode) {
    if (!bbcode.contains(QLatin1Char('['))) return {bbcode, false};
    const qsizetype n = bbcode.size();
    const QStringView text(bbcode);
    const auto at = [&](qsizetype pos, QLatin1String tag) {
        return text.mid(pos).startsWith(tag, Qt::CaseInsensitive);
    };
    const auto find = [&](QLatin1String tag, qsizetype from) { return bbcode.indexOf(tag, from, Qt::CaseInsensitive); };
    // The "]" that ends a value; an escaped one does not.
    const auto valueEnd = [&](qsizetype from) {
        for (qsizetype pos = bbcode.indexOf(QLatin1Char(']'), from); pos >= 0;
             pos = bbcode.indexOf(QLatin1Char(']'), pos + 1))
            if (pos == 0 || bbcode.at(pos - 1) != QLatin1Char('\\')) return pos;
        return qsizetype(-1);
    };
    std::vector<char> escapeMarkup(static_cast<size_t>(n), 0);
    std::vector<char> plainBracket(static_cast<size_t>(n), 0);
    const auto markValue = [&](qsizetype from, qsizetype to, bool bracketsToo) {
        for (qsizetype i = from; i < to; ++i) {
            escapeMarkup[static_cast<size_t>(i)] = 1;
            if (bracketsToo && bbcode.at(i) == QLatin1Char('[')) plainBracket[static_cast<size_t>(i)] = 1;
        }
    };
    struct ValueTag {
        QLatin1String open, close;
        bool link;
    };
    static const ValueTag valueTags[] = {
        {QLatin1String("[URL="), QLatin1String("[/URL]"), true},
        {QLatin1String("[COLOR="), QLatin1String("[/COLOR]"), false},
        {QLatin1String("[SIZE="), QLatin1String("[/SIZE]"), false},
    };
    // Open [URL=] links whose text the scan is in.
    int linkTextDepth = 0;
    qsizetype pos = 0;
    while ((pos = bbcode.indexOf(QLatin1Char('['), pos)) >= 0) {
        const bool closing = pos + 1 < n && bbcode.at(pos + 1) == QLatin1Char('/');
        // "\[" is plain text already (an escaped closing tag is still one).
        if (!closing && pos > 0 && bbcode.at(pos - 1) == QLatin1Char('\\')) {
            ++pos;
            continue;
        }
        if (closing) {
            if (linkTextDepth > 0 && at(pos, QLatin1String("[/URL]"))) --linkTextDepth;
            ++pos;
            continue;
        }
        const bool link = at(pos, QLatin1String("[URL]"));
        if (link || at(pos, QLatin1String("[IMG]"))) {
            const qsizetype end = find(link ? QLatin1String("[/URL]") : QLatin1String("[/IMG]"), pos + 5);
            if (end < 0) {
                ++pos;
                continue;
            }
            if (link && linkTextDepth > 0) {
                plainBracket[static_cast<size_t>(pos)] = 1;
                ++pos;
                continue;
            }
            markValue(pos + 5, end, true);
            pos = end + 6;
            continue;
        }
        bool valueTag = false;
        for (const ValueTag& tag : valueTags) {
            if (!at(pos, tag.open)) continue;
            valueTag = true;
            const qsizetype start = pos + tag.open.size();
            const qsizetype end = valueEnd(start);
            if (end < 0) {
                pos = start;
                break;
            }
            const bool closedLater = find(tag.close, end + 1) >= 0;
            markValue(start, end, closedLater);
            if (tag.link) ++linkTextDepth;
            // A value that never becomes an attribute is text like any other.
            pos = closedLater ? end + 1 : start;
            break;
        }
        if (!valueTag) ++pos;
    }

    SafeTagValues out;
    out.text.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = bbcode.at(i);
        if (plainBracket[static_cast<size_t>(i)]) {
            // Inside a target a "\[" would have become "[": the same text.
            if (escapeMarkup[static_cast<size_t>(i)] && out.text.endsWith(QLatin1Char('\\')) && i > 0 &&
                bbcode.at(i - 1) == QLatin1Char('\\') && escapeMarkup[static_cast<size_t>(i - 1)])
                out.text.chop(1);
            out.text += kEscapedOpenBracket;
            out.bracketsEscaped = true;
        } else if (escapeMarkup[static_cast<size_t>(i)] && c == QLatin1Char('"')) {
            out.text += QLatin1String("&quot;");
        } else if (escapeMarkup[static_cast<size_t>(i)] && c == QLatin1Char('<')) {
            out.text += QLatin1String("&lt;");
        } else if (escapeMarkup[static_cast<size_t>(i)] && c == QLatin1Char('>')) {
            out.text += QLatin1String("&gt;");
        } else {
            out.text += c;
        }
    }
    return out;
}

// The weight the rich-text engine writes for normal text; anything above it
// is bold (older engines wrote 600 for bold, the current one 700). Taking
// every "font-weight:" as bold would be wrong: a span the engine writes with
// a normal or light weight (a word set back to normal inside bold text, or
// pasted light text) would be sent to the server as [B]..[/B].
constexpr int kNormalFontWeight = 400;

bool spanIsBold(const QString& span) {
    static const Re weight = makePattern(QStringLiteral("font-weight:\\s*(\\d+)"), false, false);
    const auto m = weight.match(span);
    if (!m.hasMatch()) return span.contains(QLatin1String("font-weight:bold"));
    return m.captured(1).toInt() > kNormalFontWeight;
}

}  // namespace

const QStringList& fontSizeKeywords() {
    static const QStringList keywords{QStringLiteral("xx-small"), QStringLiteral("x-small"),
                                      QStringLiteral("small"),    QStringLiteral("medium"),
                                      QStringLiteral("large"),    QStringLiteral("x-large"),
                                      QStringLiteral("xx-large")};
    return keywords;
}

QString escapeHtml(const QString& text, bool blanksToNbsp) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    if (blanksToNbsp) out.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    return out;
}

QString unescapeHtml(const QString& text, bool nbspToBlanks) {
    QString out = text;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    if (nbspToBlanks) {
        out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        out.replace(QChar(0x00A0), QLatin1Char(' '));
    }
    return out;
}

QString newlinesToBr(const QString& text) {
    if (text.isEmpty()) return text;
    qsizetype end = text.size();
    while (end > 1 && text.at(end - 1).isSpace()) --end;
    QString out = text.left(end);
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

void removeTrailingBr(QString& text) {
    if (text.endsWith(QLatin1String("<br />"))) text.chop(6);
}

QString nbspToSpace(const QString& text) {
    QString out = text;
    out.replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

QString extractHtmlTitle(const QString& html) {
    static const Re title = makePattern(QStringLiteral("<title>(.*)</title>"), false, false);
    const auto m = title.match(html);
    if (m.hasMatch()) return m.captured(1);
    return QCoreApplication::translate("BBCode", "Host message");
}

void escapeCharacter(QString& text, QChar c) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) != c) continue;
        if (i == 0 || text.at(i - 1) != QLatin1Char('\\')) text.insert(i, QLatin1Char('\\'));
    }
}

QString autoLinkUrls(const QString& bbcode) {
    static const Re tag = makePattern(QStringLiteral("\\[(URL|IMG)[^\\]]*\\].*\\[/(URL|IMG)\\]"), true, true);
    static const Re closingTag = makePattern(
        QStringLiteral("\\[/(B|I|U|COLOR|SIZE|LEFT|RIGHT|CENTER|LIST)\\]\\[/URL\\]"), true, false);
    QString work = bbcode;
    QString result;
    while (!work.isEmpty()) {
        const auto m = tag.match(work);
        if (!m.hasMatch()) break;
        if (m.capturedStart() == 0) {
            result += m.captured(0);
            work.remove(0, m.capturedLength());
        } else {
            result += linkReplace(work.left(m.capturedStart()));
            work.remove(0, m.capturedStart());
        }
    }
    result += linkReplace(work);
    // A link that ran into a following closing tag gives it back.
    for (;;) {
        QString repaired = result;
        repaired.replace(closingTag, QStringLiteral("[/URL][/\\1]"));
        if (repaired == result) break;
        result = repaired;
    }
    return result;
}

QString bbcodeToHtml(const QString& bbcode, bool extended) {
    const SafeTagValues safe = makeTagValuesSafe(bbcode);
    QString text = safe.text;
    // "[/" is protected first, so that a backslash in front of a closing tag
    // (a Windows path at the end of a link) is not read as an escape.
    const bool closersProtected = text.contains(QLatin1String("[/"));
    if (closersProtected) text.replace(QLatin1String("[/"), QLatin1String("&ek3;"));
    bool escapes = safe.bracketsEscaped;
    if (text.contains(QLatin1String("\\["))) {
        text.replace(QLatin1String("\\["), QLatin1String("&ek1;"));
        escapes = true;
    }
    if (text.contains(QLatin1String("\\]"))) {
        text.replace(QLatin1String("\\]"), QLatin1String("&ek2;"));
        escapes = true;
    }
    if (closersProtected) text.replace(QLatin1String("&ek3;"), QLatin1String("[/"));

    QString html = fromLibrary(extended ? vmxclient_bbcodeToHtmlExtended : vmxclient_bbcodeTagsToHtml, text);
    if (html.isEmpty()) return html;

    relativeSizesToKeywords(html);
    decorateLinks(html);
    if (html.contains(QLatin1String("[IMG]"), Qt::CaseInsensitive)) {
        static const Re image = makePattern(QStringLiteral("\\[IMG\\](.*)\\[/IMG\\]"), true, true);
        html.replace(image, QStringLiteral("<img src=\"\\1\">"));
    }
    if (escapes) {
        html.replace(kEscapedOpenBracket, QLatin1String("["));
        html.replace(QLatin1String("&ek2;"), QLatin1String("]"));
    }
    html.replace(QLatin1String("\\["), QLatin1String("["));
    html.replace(QLatin1String("\\]"), QLatin1String("]"));
    // A server's text nested thousands deep would hold the window that
    // shows it for many seconds (a poke, a kick reason, a description).
    return markup::boundNesting(html);
}

QString stripBBCode(const QString& bbcode) {
    static const Re pair = makePattern(QStringLiteral("\\[(\\w+)\\](.+)\\[/(\\w+)\\]"), true, true);
    QString result = bbcode;
    for (const TagMatch& m : collectMatches(pair, bbcode)) {
        if (m.open == m.close) result.replace(m.whole, m.inner);
    }
    return result;
}

QString filterBBCodeTags(const QString& bbcode) { return filterBBCodeTags(bbcode, QString(), QString()); }

QString filterBBCodeTags(const QString& bbcode, const QString& before, const QString& after) {
    static const Re plainUrl = makePattern(QStringLiteral("\\[(URL)\\](.*)\\[/(URL)\\]"), true, true);
    static const Re valuedUrl = makePattern(QStringLiteral("\\[(URL)=([^\\]]*)\\].*\\[/(URL)\\]"), true, true);
    static const Re image = makePattern(QStringLiteral("\\[(IMG)\\](.*)\\[/(IMG)\\]"), true, true);
    QList<TagMatch> matches = collectMatches(plainUrl, bbcode);
    matches += collectMatches(valuedUrl, bbcode);
    matches += collectMatches(image, bbcode);
    QString result = bbcode;
    for (const TagMatch& m : matches) {
        if (m.open != m.close) continue;
        const QString& target = m.inner;
        const bool localFile = !target.isEmpty() && QFileInfo::exists(target);
        const bool fileUrl = target.contains(QLatin1String("file:")) && !target.contains(QLatin1String("vmxfile:"));
        if (localFile || fileUrl || m.open == QLatin1String("img")) result.replace(m.whole, before + target + after);
    }
    return result;
}

QString spanToBBCode(const QString& spanHtml, const QString& innerText) {
    QString result = innerText;
    if (spanIsBold(spanHtml)) result = QStringLiteral("[B]%1[/B]").arg(result);
    if (spanHtml.contains(QLatin1String("font-style:italic;"))) result = QStringLiteral("[I]%1[/I]").arg(result);
    if (spanHtml.contains(QLatin1String("text-decoration: underline;")))
        result = QStringLiteral("[U]%1[/U]").arg(result);
    if (spanHtml.contains(QLatin1String("color:"))) {
        static const Re color = makePattern(QStringLiteral("<span style=\".* color:([^;]*);.*\">.*</span>"), false, false);
        const auto m = color.match(spanHtml);
        if (m.hasMatch()) result = QStringLiteral("[COLOR=%1]%2[/COLOR]").arg(m.captured(1), result);
    }
    if (spanHtml.contains(QLatin1String("font-size:"))) {
        static const Re size = makePattern(QStringLiteral("<span style=\".* font-size:([^;]*);.*\">.*</span>"), false, false);
        const auto m = size.match(spanHtml);
        if (m.hasMatch()) {
            const QString value = m.captured(1);
            const qsizetype i = fontSizeKeywords().indexOf(value);
            const qsizetype medium = 3;
            if (i > 0) {
                const QString sized = i < medium ? QStringLiteral("-%1").arg(medium - i) : QStringLiteral("+%1").arg(i - medium);
                result = QStringLiteral("[SIZE=%1]%2[/SIZE]").arg(sized, result);
            } else if (i < 0) {
                bool ok = false;
                const QString points = value.left(value.size() - 2);
                points.toInt(&ok);
                if (ok) result = QStringLiteral("[SIZE=%1]%2[/SIZE]").arg(points, result);
            }
        }
    }
    return result;
}

QString paragraphToBBCode(const QString& innerHtml, const QString& alignment) {
    static const Re span = makePattern(QStringLiteral("<span .+>(.*)</span>"), false, true);
    QString pieces;
    QString work = innerHtml;
    while (!work.isEmpty()) {
        const auto m = span.match(work);
        if (m.hasMatch()) {
            const qsizetype p = m.capturedStart();
            pieces += unescapeHtml(work.left(p));
            pieces += unescapeHtml(spanToBBCode(m.captured(0), m.captured(1)));
            work.remove(0, p + m.capturedLength());
        } else {
            removeTrailingBr(work);
            pieces += unescapeHtml(work);
            work.clear();
        }
    }
    if (alignment.isEmpty()) return pieces;
    return QStringLiteral("[%1]%2[/%1]").arg(alignment.toUpper(), pieces);
}

QString htmlToBBCode(const QString& html) {
    // The rich-text engine writes the direction of a right-to-left paragraph
    // after its alignment (older engines wrote it before): both are taken.
    static const Re block = makePattern(
        QStringLiteral("<(p|ul|ol|ol type=\".*\") (?:dir='rtl' )?(?:align=\"([^\"]*)\" )?(?:dir='rtl' )?"
                       "style=\".* [^;].*\">.*(.*)</(p|ul|ol)>"),
        false, true);
    static const Re item = makePattern(QStringLiteral("<li style=\".* [^;].*\">.*(.*)</li>"), false, true);
    QString result;
    qsizetype from = 0;
    bool first = true;
    for (;;) {
        const auto m = block.match(html, from);
        if (!m.hasMatch()) break;
        if (!first) result += QLatin1Char('\n');
        first = false;
        const QString open = m.captured(1);
        const QString alignment = m.captured(2);
        const QString inner = m.captured(3);
        if (!open.startsWith(QLatin1String("ol")) && open != m.captured(4)) return html;
        if (open == QLatin1String("ul") || open.startsWith(QLatin1String("ol"))) {
            if (open == QLatin1String("ul"))
                result += QLatin1String("[LIST]");
            else if (open.contains(QLatin1String("type=")) && open.size() > 9)
                result += QStringLiteral("[LIST=%1]").arg(open.at(9));
            else
                result += QLatin1String("[LIST=1]");
            qsizetype itemFrom = 0;
            for (;;) {
                const auto li = item.match(inner, itemFrom);
                if (!li.hasMatch()) break;
                QString text = li.captured(1);
                removeTrailingBr(text);
                result += QLatin1String("[*] ") + paragraphToBBCode(text, alignment) + QLatin1String("<br />");
                itemFrom = li.capturedStart() + 1;
            }
            result += QLatin1String("[/LIST]");
        } else {
            result += paragraphToBBCode(inner, alignment);
        }
        from = m.capturedStart() + 1;
    }
    return result;
}
