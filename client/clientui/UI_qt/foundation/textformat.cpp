#include "textformat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <limits>

#include "bbcodetext.h"
#include "clienthelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "uilog.h"

namespace {

QString tr(const char* text, int n = -1) { return QCoreApplication::translate("TextFormat", text, nullptr, n); }

// The build tag turns lazy once the application has started (see
// initClientUiHelpers); before that it matches as far as it can.
bool& buildTagMinimal() {
    static bool minimal = false;
    return minimal;
}

QRegularExpression buildTagPattern() {
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (buildTagMinimal()) options |= QRegularExpression::InvertedGreedinessOption;
    return QRegularExpression(QStringLiteral("\\[Build: (.+)\\]"), options);
}

// A build tag that is no date: a placeholder that old servers report.
constexpr quint64 kNoDateBuild = 5680278000ULL;
// Older tags carried a plain build number, not a time stamp.
constexpr quint64 kLastPlainBuildNumber = 20000;

// The byte-size checks are reported under the name the text helpers have
// always been logged by, so log readers find them whichever file holds them.
const char* const kTextHelpersSource = "client/clientui/UI_qt/clientuihelpers";

quint64 buildOf(const QRegularExpressionMatch& m) {
    bool ok = false;
    const quint64 build = m.captured(1).toULongLong(&ok);
    return ok ? build : 0;
}

// One unit of a span in words. The plural texts take an int count, but a
// span comes as 64 bits (a ban time is the server's number): cast down, a
// count past the int range showed as a wrong, even negative, number of
// years. Such a count picks the plural form by the largest int and is then
// written out in full.
QString unitInWords(const char* text, quint64 count) {
    constexpr quint64 kLargestCount = static_cast<quint64>(std::numeric_limits<int>::max());
    if (count <= kLargestCount) return tr(text, static_cast<int>(count));
    QString out = tr(text, std::numeric_limits<int>::max());
    out.replace(QString::number(std::numeric_limits<int>::max()), QString::number(count));
    return out;
}

QString escapeBrackets(QString text) {
    text.replace(QLatin1Char('['), QLatin1String("\\["));
    text.replace(QLatin1Char(']'), QLatin1String("\\]"));
    return text;
}

}  // namespace

void initClientUiHelpers() { buildTagMinimal() = true; }

QString markTextDirection(const QString& text, int quoteStyle) {
    if (text.isEmpty()) return text;
    QString out = text;
    if (text.isRightToLeft())
        out = QChar(0x200E) + QString(QChar(0x202B)) + text + QChar(0x202C) + QChar(0x200E);
    switch (quoteStyle) {
        case 1: return QLatin1Char('"') + out + QLatin1Char('"');
        case 2: return QLatin1Char('[') + out + QLatin1Char(']');
        case 3: return QLatin1Char('(') + out + QLatin1Char(')');
        case 4: return QLatin1Char('{') + out + QLatin1Char('}');
        case 5: return QLatin1Char('<') + out + QLatin1Char('>');
        default: return out;
    }
}

QString channelLinkBBCode(quint64 channelId, const QString& name, bool quoted, bool bbcodeOnly) {
    const QString plain = bbcodeOnly ? name : escapeBrackets(name);
    const QString shown = escapeHtml(markTextDirection(plain, quoted ? 1 : 0));
    const QString link = QStringLiteral("[URL=channelid://%1]%2[/URL]").arg(QString::number(channelId), shown);
    return bbcodeOnly ? link : bbcodeToHtml(link);
}

// An embedding or override (U+202A..U+202E) or isolate (U+2066..U+2068)
// left open would turn the rest of the line around: close every one still
// open at the end of its piece.
QString closeDirectionOverrides(const QString& piece) {
    QList<char16_t> open;
    for (const QChar c : piece) {
        const char16_t u = c.unicode();
        if (u == 0x202A || u == 0x202B || u == 0x202D || u == 0x202E) {
            open.append(0x202C);
        } else if (u >= 0x2066 && u <= 0x2068) {
            open.append(0x2069);
        } else if (u == 0x202C) {
            if (!open.isEmpty() && open.last() == 0x202C) open.removeLast();
        } else if (u == 0x2069) {
            // Closing an isolate also ends the embeddings opened inside it.
            const qsizetype at = open.lastIndexOf(0x2069);
            if (at >= 0) open.resize(at);
        }
    }
    QString closed = piece;
    for (qsizetype i = open.size() - 1; i >= 0; --i) closed += QChar(open.at(i));
    return closed;
}

QString clientLinkBBCode(quint16 clientId, const QString& nickname, const QString& uniqueIdentifier, bool quoted,
                         bool bbcodeOnly) {
    const QString plain = bbcodeOnly ? nickname : escapeBrackets(nickname);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(markTextDirection(plain, 0)));
    const QString shown = escapeHtml(markTextDirection(plain, quoted ? 1 : 0), true);
    const QString link = QStringLiteral("[URL=client://%1/%3~%4]%2[/URL]")
                             .arg(QString::number(clientId), shown, uniqueIdentifier, encoded);
    return bbcodeOnly ? link : bbcodeToHtml(link);
}

QString offlineMessagesLink(quint64 serverConnectionHandlerId, int messages) {
    const QString html = bbcodeToHtml(QStringLiteral("[URL=offline://%1]%2[/URL]"));
    return html.arg(QString::number(serverConnectionHandlerId), tr("%n unread offline message(s)", messages));
}

quint64 idFromLink(const QString& link) {
    const qsizetype p = link.indexOf(QLatin1String("://"));
    if (p < 0) return 0;
    qsizetype e = link.indexOf(QLatin1Char('/'), p + 3);
    if (e < 0) e = link.size();
    bool ok = false;
    const quint64 id = link.mid(p + 3, e - p - 3).toULongLong(&ok);
    return ok ? id : 0;
}

QString uidFromClientLink(const QString& link) {
    const qsizetype p = link.indexOf(QLatin1String("://"));
    if (p < 0) return QString();
    const qsizetype s = link.indexOf(QLatin1Char('/'), p + 3);
    if (s < 0) return QString();
    qsizetype t = link.indexOf(QLatin1Char('~'), s);
    if (t < 0) t = link.size();
    return link.mid(s + 1, t - s - 1);
}

QString nicknameFromClientLink(const QString& link) {
    const qsizetype p = link.indexOf(QLatin1String("://"));
    if (p < 0) return QString();
    const qsizetype s = link.indexOf(QLatin1Char('/'), p + 3);
    if (s < 0) return QString();
    const qsizetype t = link.indexOf(QLatin1Char('~'), s);
    if (t < 0) return QString();
    // The nickname is percent-encoded UTF-8 (clientLinkBBCode writes it so):
    // read back as Latin-1, every name beyond ASCII came back garbled ("Zoë"
    // as "ZoÃ«") and no longer matched its client. A link that went through QUrl
    // may already hold some characters decoded; as UTF-8 bytes they join the
    // still encoded ones.
    const QByteArray encoded = link.mid(t + 1).toUtf8();
    return unescapeHtml(QUrl::fromPercentEncoding(encoded));
}

QString formatTimeSpan(quint64 seconds, bool allUnits, bool words) {
    const quint64 s = seconds % 60;
    const quint64 m = (seconds / 60) % 60;
    const quint64 h = (seconds / 3600) % 24;
    const quint64 d = (seconds / 86400) % 365;
    const quint64 y = seconds / (86400ULL * 365);
    if (!words && !allUnits) {
        QString out;
        if (y) out += QStringLiteral("%1a ").arg(y);
        if (d) out += QStringLiteral("%1d ").arg(d);
        if (h) out += QStringLiteral("%1:").arg(h, 2, 10, QLatin1Char('0'));
        out += QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
        return out;
    }
    QString out;
    if (y) out += unitInWords("%n year(s)", y) + QLatin1Char(' ');
    if (d) out += unitInWords("%n day(s)", d) + QLatin1Char(' ');
    if (h || allUnits) out += unitInWords("%n hour(s)", h) + QLatin1Char(' ');
    if (m || allUnits) out += unitInWords("%n minute(s)", m) + QLatin1Char(' ');
    if (s || allUnits) out += unitInWords("%n second(s)", s) + QLatin1Char(' ');
    return out.trimmed();
}

QString formatMilliseconds(quint64 milliseconds) {
    const quint64 seconds = milliseconds / 1000;
    QString out = formatTimeSpan(seconds);
    if (seconds < 60) {
        // Cut, not rounded: 5.999 s must not read as 5.00 s after a carry.
        const quint64 fraction = milliseconds % 1000;
        if (seconds <= 10)
            out += QStringLiteral(".%1").arg(fraction / 10, 2, 10, QLatin1Char('0'));
        else
            out += QStringLiteral(".%1").arg(fraction / 100);
    }
    return out;
}

QString leftPadded(const QString& text, const QString& fill, int width) {
    QString out = text;
    // An empty fill never makes the text longer: the loop below would spin
    // for good and hang the window that asked.
    if (fill.isEmpty()) return out;
    while (out.size() < width) out.prepend(fill);
    return out;
}

QString formatByteSize(quint64 bytes, bool binary) {
    const quint64 base = binary ? 1024 : 1000;
    quint64 v = bytes;
    int steps = 0;
    while (v > base * base) {
        v /= base;
        ++steps;
    }
    if (v < base) {
        if (steps != 0) uilog::assertionAt(QStringLiteral("steps == 0"), kTextHelpersSource, __LINE__);
        return QString::number(v) + (binary ? QStringLiteral(" Bytes") : QString());
    }
    ++steps;
    static const char* const units[] = {"", " K", " M", " G", " T", " P", " E"};
    if (steps <= 0 || steps > 6) {
        uilog::assertionAt(QStringLiteral("steps > 0"), kTextHelpersSource, __LINE__);
        return QString::number(bytes);
    }
    QString unit = QLatin1String(units[steps]);
    if (!binary && steps == 1) unit = QStringLiteral(" k");
    if (binary) unit += QStringLiteral("iB");
    return QString::number(static_cast<double>(v) / static_cast<double>(base), 'f', 2) + unit;
}

QString versionWithBuildDate(const QString& version) {
    if (version.isEmpty()) return version;
    const auto m = buildTagPattern().match(version);
    if (!m.hasMatch()) return version;
    const quint64 build = buildOf(m);
    if (build <= kLastPlainBuildNumber) return version;
    QString out = version;
    if (build == kNoDateBuild) {
        out.remove(m.capturedStart(), m.capturedLength());
        return out;
    }
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(build % (1ULL << 32))).toLocalTime();
    out.replace(m.capturedStart(), m.capturedLength(),
                QStringLiteral(" (") + QLocale().toString(when, QLocale::ShortFormat) + QLatin1Char(')'));
    return out;
}

QString versionReleaseTag(const QString& version) {
    if (version.isEmpty()) return QString();
    const QString current =
        SettingsDatabase::instance()->getValue(QStringLiteral("General"), QStringLiteral("CurrentVersions"), QString())
            .toString();
    const QStringList lines = current.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 3) return QString();
    const auto m = buildTagPattern().match(version);
    if (!m.hasMatch()) return QString();
    const quint64 build = buildOf(m);
    if (build <= kLastPlainBuildNumber || build == kNoDateBuild) return QString();
    static const char* const tags[] = {"[Stable]", "[Beta]", "[Alpha]"};
    for (int i = 0; i < 3; ++i) {
        const QString& line = lines.at(i);
        quint64 number = 0;
        if (line.contains(QLatin1Char('#'))) number = line.section(QLatin1Char('#'), 0, 0).trimmed().toULongLong();
        if (number == build) return QLatin1String(tags[i]);
    }
    return QString();
}

qint64 getServerBuildNumber(quint64 serverConnectionHandlerId) {
    static QHash<QString, qint64> cache;
    // Plug-ins ask through the host's getServerVersion, and a plug-in may
    // call from a thread of its own.
    static QMutex cacheLock;
    static const QRegularExpression buildNumber(QStringLiteral("\\[Build: (\\d+)(?::\\d+)?[Mm]?\\]"));
    const QString version = getServerVariableAsQString(serverConnectionHandlerId, kServerVariableVersion);
    if (version.isEmpty()) return -1;
    const QMutexLocker locked(&cacheLock);
    const auto cached = cache.constFind(version);
    if (cached != cache.constEnd()) return cached.value();
    const auto m = buildNumber.match(version);
    if (!m.hasMatch()) return -1;
    bool ok = false;
    const qint64 build = m.captured(1).toLongLong(&ok);
    if (!ok) return -1;
    cache.insert(version, build);
    return build;
}

QString firstWord(const QString& text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

namespace {
// One word of a place name: the small words of the service's upper-case
// names become lower case; any other word gets a capital first letter,
// with the rest lowered only in the first (blank) pass.
QString capitalizeNameWord(const QString& word, bool lowerRest) {
    static const QSet<QString> smallWords{QStringLiteral("IN"),  QStringLiteral("DIE"), QStringLiteral("DER"),
                                          QStringLiteral("AN"),  QStringLiteral("AM"),  QStringLiteral("THE"),
                                          QStringLiteral("OF"),  QStringLiteral("AND")};
    if (word.isEmpty()) return word;
    if (smallWords.contains(word)) return word.toLower();
    return word.left(1).toUpper() + (lowerRest ? word.mid(1).toLower() : word.mid(1));
}
}  // namespace

QString capitalizeName(const QString& name) {
    static const QList<QChar> separators{QLatin1Char(' '), QLatin1Char('-'), QLatin1Char('(')};
    QString text = name;
    for (qsizetype pass = 0; pass < separators.size(); ++pass) {
        QStringList parts = text.split(separators.at(pass));
        for (QString& part : parts) part = capitalizeNameWord(part, pass == 0);
        text = parts.join(separators.at(pass));
    }
    return text;
}
