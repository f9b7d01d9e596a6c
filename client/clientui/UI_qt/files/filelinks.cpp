#include "filelinks.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>

namespace filelinks {

namespace {

constexpr int kDefaultPort = 9987;

// The escapes of path and name: "&" first, so no escape is escaped twice.
QString escape(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// "&amp;" last, so "&amp;lt;" stays "&lt;"; "&nbsp;" before it too, or a
// name holding the text "&nbsp;" (written "&amp;nbsp;") would come back
// with a blank in its place.
QString unescape(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out.replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

// An "&" that begins one of the escapes the writer makes is part of a value.
bool isEscapeAt(const QString& text, int pos) {
    static const QLatin1String escapes[] = {QLatin1String("&amp;"), QLatin1String("&lt;"), QLatin1String("&gt;"),
                                            QLatin1String("&quot;")};
    const QStringView rest = QStringView(text).mid(pos);
    for (const QLatin1String& e : escapes)
        if (rest.startsWith(e)) return true;
    return false;
}

// The key/value pairs of a parameter text. A value is the shortest
// non-empty run up to the end or to an "&" that is no escape. One linear
// scan whatever the input, where a backtracking pattern would not end on
// hostile links.
QHash<QString, QString> splitPairs(const QString& params) {
    QHash<QString, QString> pairs;
    const int n = static_cast<int>(params.size());
    int pos = 0;
    while (pos < n) {
        if (params.at(pos) == QLatin1Char('=')) {  // no key here; look further on
            ++pos;
            continue;
        }
        const int eq = static_cast<int>(params.indexOf(QLatin1Char('='), pos));
        if (eq < 0 || eq + 1 >= n) break;
        int end = eq + 2;
        while (end < n && !(params.at(end) == QLatin1Char('&') && !isEscapeAt(params, end))) ++end;
        pairs.insert(params.mid(pos, eq - pos), params.mid(eq + 1, end - eq - 1));
        pos = end + 1;
    }
    return pairs;
}

}  // namespace

QString makeLink(const QString& host, int port, const QString& serverUID, quint64 channelID, const QString& path,
                 const QString& name, bool isDir, quint64 size, quint64 fileDateTime) {
    // Built by concatenation: no field is ever read again as a placeholder.
    return host + QLatin1String("?port=") + QString::number(port) + QLatin1String("&serverUID=") + serverUID +
           QLatin1String("&channel=") + QString::number(channelID) + QLatin1String("&path=") + escape(path) +
           QLatin1String("&filename=") + escape(name) + QLatin1String("&isDir=") + QLatin1String(isDir ? "1" : "0") +
           QLatin1String("&size=") + QString::number(size) + QLatin1String("&fileDateTime=") +
           QString::number(fileDateTime);
}

QString urlOf(const QString& link) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("file:///vmxfile/") + link, {}, {}));
}

QString chatForm(const QString& link, const QString& fileName) {
    QString target = link;
    target.replace(QLatin1Char(']'), QLatin1String("\\]"));
    // The name is the server's listing: "[" and "]" escaped, so it cannot
    // end the element and start another in everyone's chat.
    QString text = fileName;
    text.replace(QLatin1Char('['), QLatin1String("\\["));
    text.replace(QLatin1Char(']'), QLatin1String("\\]"));
    return QStringLiteral("[URL=vmxfile://%1]%2[/URL]").arg(target, text);
}

QByteArray streamOf(const QStringList& links) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    for (const QString& link : links) out << link;
    return bytes;
}

QStringList linksFromMimeData(const QMimeData* data) {
    QStringList links;
    if (!data || !data->hasFormat(mimeType())) return links;
    const QByteArray bytes = data->data(mimeType());
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    while (!in.atEnd()) {
        QString link;
        in >> link;
        // A truncated or over-long record ends the list: what follows it
        // cannot be framed.
        if (in.status() != QDataStream::Ok) break;
        links.append(link);
    }
    return links;
}

Parsed parse(const QString& link, FileLinkFields& out) {
    // The host ends at the first "?": hosts hold none, while a listed file
    // name may (the writer leaves "?" as it is), and a host taken up to the
    // last "?" would let such a name choose the link's other fields.
    const int question = static_cast<int>(link.indexOf(QLatin1Char('?')));
    const QString params = question > 0 ? link.mid(question + 1) : QString();
    const int eq = static_cast<int>(params.indexOf(QLatin1Char('='), 1));
    if (question <= 0 || eq < 0 || eq + 1 >= params.size()) return Parsed::NoMatch;
    QString host = link.left(question);
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    out.host = host;

    const QHash<QString, QString> pairs = splitPairs(params);
    out.channelID = 0;
    out.isDir = false;
    out.size = 0;
    out.fileDateTime = 0;
    out.port = kDefaultPort;
    bool ok = true;
    auto has = [&pairs](const char* key) { return pairs.contains(QLatin1String(key)); };
    auto value = [&pairs](const char* key) { return pairs.value(QLatin1String(key)); };
    if (has("port")) {
        const int p = value("port").toInt(&ok, 10);
        if (!ok) return Parsed::BadNumber;
        out.port = p;
    }
    out.serverUID = value("serverUID");
    if (has("channel")) {
        const quint64 c = value("channel").toULongLong(&ok, 10);
        if (!ok) return Parsed::BadNumber;
        out.channelID = c;
    }
    if (has("isDir")) {
        const short d = value("isDir").toShort(&ok, 10);
        if (!ok) return Parsed::BadNumber;
        out.isDir = d != 0;
    }
    if (has("size")) {
        const quint64 s = value("size").toULongLong(&ok, 10);
        if (!ok) return Parsed::BadNumber;
        out.size = s;
    }
    if (has("path")) out.path = unescape(value("path"));
    if (has("filename")) out.fileName = unescape(value("filename"));
    if (has("serverpassword")) out.serverPassword = value("serverpassword");
    if (has("fileDateTime")) {
        const quint64 t = value("fileDateTime").toULongLong(&ok, 10);
        if (!ok) return Parsed::BadNumber;
        out.fileDateTime = t;
    }
    return Parsed::Ok;
}

Chat chatLinks(const QStringList& links, bool allowOtherServers, const QString& currentHost, quint16 currentPort,
               QStringList& out, int& broken, const std::function<void(Parsed)>& onBroken) {
    out.clear();
    broken = 0;
    for (const QString& link : links) {
        FileLinkFields f;
        const Parsed parsed = parse(link, f);
        if (parsed != Parsed::Ok) {
            ++broken;
            if (onBroken) onBroken(parsed);
            continue;
        }
        if (!allowOtherServers && (f.host != currentHost || f.port != currentPort)) {
            out.clear();
            return Chat::OtherServer;
        }
        out.append(chatForm(link, f.fileName));
    }
    return Chat::Ok;
}

}  // namespace filelinks
