#pragma once
// The file link format on its own (Qt Core only): the link text, the
// "vmx/files" stream of links, the URL and chat forms and the readers. The
// browser's model wraps these with its log lines; the fuzzer runs them
// directly.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QMimeData;

struct FileLinkFields {
    QString host;
    int port = 9987;
    QString serverUID;
    quint64 channelID = 0;
    bool isDir = false;
    quint64 size = 0;
    quint64 fileDateTime = 0;
    QString path;
    QString fileName;
    QString serverPassword;
};

namespace filelinks {

inline const QString& mimeType() {
    static const QString type = QStringLiteral("vmx/files");
    return type;
}

QString makeLink(const QString& host, int port, const QString& serverUID, quint64 channelID, const QString& path,
                 const QString& name, bool isDir, quint64 size, quint64 fileDateTime);
QString urlOf(const QString& link);
QString chatForm(const QString& link, const QString& fileName);
// The stream of one drag: one QString record per link.
QByteArray streamOf(const QStringList& links);
QStringList linksFromMimeData(const QMimeData* data);

enum class Parsed { Ok, NoMatch, BadNumber };
Parsed parse(const QString& link, FileLinkFields& out);

enum class Chat { Ok, OtherServer };
// One chat text per link that parses; `broken` counts the others, and
// `onBroken` (when given) hears of each, in order, as it is met: the links
// after one of another server are not looked at.
Chat chatLinks(const QStringList& links, bool allowOtherServers, const QString& currentHost, quint16 currentPort,
               QStringList& out, int& broken, const std::function<void(Parsed)>& onBroken = {});

}  // namespace filelinks
