#include "foundation/serveraddress.h"

#include <QAbstractSocket>
#include <QHostAddress>

namespace serveraddress {

bool isIpv6Literal(const QString& text) {
    // Two colons at least: QHostAddress also takes a few shorter forms that
    // no user means as an IPv6 address.
    if (text.count(QLatin1Char(':')) < 2)
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

Split split(const QString& text) {
    Split result;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            result.bracketed = true;
            result.host = text.mid(1, close - 1);
            const QString rest = text.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':'))) {
                result.hasPort = true;
                result.portText = rest.mid(1);
            }
            return result;
        }
        // Not an address in brackets: the colon rule below applies, and
        // callers that refuse such text can tell.
        result.unclosedBracket = true;
    } else if (isIpv6Literal(text)) {
        result.host = text;
        return result;
    }
    result.parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    result.host = result.parts.first();
    if (result.parts.size() == 2) {
        result.hasPort = true;
        result.portText = result.parts.at(1);
    }
    return result;
}

QString join(const QString& host, quint32 port) {
    if (port == kDefaultPort)
        return host;
    if (isIpv6Literal(host))
        return QLatin1Char('[') + host + QStringLiteral("]:") + QString::number(port);
    if (host.contains(QLatin1Char(':')))
        return host;
    return host + QLatin1Char(':') + QString::number(port);
}

}  // namespace serveraddress
