#include "shell/serverlink.h"

#include "foundation/serveraddress.h"
#include "foundation/uilog.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace serverlink {
namespace {

// One "key=value" piece of the query: [start, end) in the query text.
struct QueryPiece {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Splits the query at every "&" that is not preceded by "\". A "\" skips the
// character after it, so "\&" stays inside its piece.
QList<QueryPiece> splitQuery(const QString& query) {
    QList<QueryPiece> pieces;
    qsizetype start = 0;
    qsizetype search = 0;
    for (;;) {
        const qsizetype amp = query.indexOf(QLatin1Char('&'), search);
        const qsizetype backslash = query.indexOf(QLatin1Char('\\'), search);
        if (backslash >= 0 && (amp < 0 || backslash < amp)) {
            search = backslash + 2;
            if (search <= query.size())
                continue;
            // A "\" as the last character: the piece runs to the end.
            pieces.append({start, query.size()});
            return pieces;
        }
        if (amp < 0) {
            pieces.append({start, query.size()});
            return pieces;
        }
        pieces.append({start, amp});
        start = search = amp + 1;
    }
}

bool isSecretKey(QStringView key) {
    return key == u"password" || key == u"channelpassword" || key == u"token";
}

// A decimal port. Text that is no unsigned number gives the default port;
// a number above 65535 is refused rather than cut to 16 bits, which would
// connect to some other server.
bool readPort(const QString& text, quint16& port, QString* error) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    const bool allDigits = !text.isEmpty() &&
                           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok && !allDigits) {
        port = kDefaultPort;
        return true;
    }
    if (!ok || value > 65535) {
        if (error)
            *error = QStringLiteral("The server link names the port %1, but ports go only up to 65535.").arg(text);
        return false;
    }
    port = static_cast<quint16>(value);
    return true;
}

void removeTrailingSlashes(QString& text) {
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
}

// Everything after "?" as a hash, last value winning.
QHash<QString, QString> queryValues(const QString& query) {
    QHash<QString, QString> values;
    for (const QueryPiece& piece : splitQuery(query)) {
        const QString text = query.mid(piece.start, piece.end - piece.start);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        values.insert(text.left(eq), text.mid(eq + 1));
    }
    return values;
}

}  // namespace

QString unescapeLinkValue(const QString& value) {
    QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
    text.replace(QStringLiteral("\\&"), QStringLiteral("&"));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

bool splitHostPort(QString& address, quint16& port, QString* error) {
    port = kDefaultPort;
    const serveraddress::Split split = serveraddress::split(address);
    if (split.unclosedBracket) {
        if (error)
            *error = QStringLiteral("The server link has an address in brackets that is never closed.");
        address.clear();
        return false;
    }
    address = split.host;
    // A link reads its port from the text after the first ":" even when
    // more follow; only brackets and bare IPv6 addresses keep their colons:
    // cut at the first ":", an IPv6 address became its first group ("fe80"),
    // a host name that was looked up instead and could lead anywhere.
    QString portText = split.portText;
    bool hasPort = split.hasPort;
    if (split.parts.size() > 2) {
        hasPort = true;
        portText = split.parts.at(1);
    }
    if (hasPort && !readPort(portText, port, error)) {
        address.clear();
        return false;
    }
    return true;
}

QString redactedServerLink(const QString& link) {
    const qsizetype question = link.indexOf(QLatin1Char('?'));
    if (question < 0)
        return link;
    const QString query = link.mid(question + 1);
    QString result = link.left(question + 1);
    qsizetype copied = 0;
    for (const QueryPiece& piece : splitQuery(query)) {
        const QStringView text = QStringView(query).mid(piece.start, piece.end - piece.start);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0 || !isSecretKey(text.left(eq)))
            continue;
        const qsizetype valueStart = piece.start + eq + 1;
        result += QStringView(query).mid(copied, valueStart - copied);
        copied = piece.end;
    }
    result += QStringView(query).mid(copied);
    return result;
}

QString linkWithoutSecrets(const QString& link) {
    const qsizetype question = link.indexOf(QLatin1Char('?'));
    if (question < 0)
        return link;
    const QString query = link.mid(question + 1);
    QStringList kept;
    for (const QueryPiece& piece : splitQuery(query)) {
        const QString text = query.mid(piece.start, piece.end - piece.start);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0 && isSecretKey(QStringView(text).left(eq)))
            continue;
        kept.append(text);
    }
    const QString rest = kept.join(QLatin1Char('&'));
    return rest.isEmpty() ? link.left(question) : link.left(question + 1) + rest;
}

QString parseServerLink(const QString& link, ServerLinkFields& fields, bool readServerUid, QString* error) {
    uilog::info(QStringLiteral("vmxserver: ") + redactedServerLink(link));

    const qsizetype question = link.indexOf(QLatin1Char('?'));
    fields.address = question < 0 ? link : link.left(question);
    removeTrailingSlashes(fields.address);
    QString reason;
    if (!splitHostPort(fields.address, fields.port, &reason)) {
        uilog::warning(QStringLiteral("vmxserver: link refused: ") + reason);
        if (error)
            *error = reason;
        return QString();
    }
    if (question < 0)
        return QString();

    const QHash<QString, QString> values = queryValues(link.mid(question + 1));
    if (values.contains(QStringLiteral("port")) && !readPort(values.value(QStringLiteral("port")), fields.port, &reason)) {
        uilog::warning(QStringLiteral("vmxserver: link refused: ") + reason);
        if (error)
            *error = reason;
        fields.address.clear();
        return QString();
    }
    // An empty value never overwrites a preset: a link remembered without
    // its password (or written as "password=") would otherwise clear the
    // password the user typed and the login would be refused.
    const auto take = [&values](const char* key, QString& place) {
        const auto it = values.constFind(QLatin1String(key));
        if (it == values.constEnd())
            return;
        const QString value = unescapeLinkValue(it.value());
        if (!value.isEmpty())
            place = value;
    };
    take("nickname", fields.nickname);
    take("password", fields.serverPassword);
    take("channel", fields.defaultChannel);
    take("channelpassword", fields.defaultChannelPassword);
    take("token", fields.privilegeKey);
    const auto cid = values.constFind(QStringLiteral("cid"));
    if (cid != values.constEnd()) {
        bool ok = false;
        const uint id = cid.value().toUInt(&ok, 10);
        fields.defaultChannelId = ok ? id : 0;
    }
    if (readServerUid)
        take("server_uid", fields.serverUniqueIdentifier);
    return unescapeLinkValue(values.value(QStringLiteral("addbookmark")));
}

}  // namespace serverlink
