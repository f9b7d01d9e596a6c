/*
 * Takes a server image link apart and derives from its parts the remote file and the place in the
 * local image cache. `parseVmxImageLink` fills a `VmxImageLink`, which the other two functions
 * then read. Parsing does not check the folder for confinement; that happens in
 * `localPathForVmxImage`.
 */
#include "foundation/vmximagelinks.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "common/filetransfer/pathconfinement.h"
#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"

QString VmxImageLinks::cacheRoot() { return ConfigLocation::configPath() + QLatin1String(kCacheFolder); }

// `*out` is written only on LinkOk, so after any other result it still holds what the caller put
// there. The file type is tested before the parameters, so a link wrong in both ways reports
// LinkNotImage.
VmxImageLinks::LinkResult VmxImageLinks::parseVmxImageLink(const QString& link, VmxImageLink* out) {
    static const QRegularExpression pattern(QStringLiteral("vmximage://(.+)\\?((?:.+=.+&?)+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(link);
    if (!match.hasMatch()) return LinkNoMatch;
    VmxImageLink result;
    result.fileName = unescapeHtml(match.captured(1));
    const QByteArray suffix = QFileInfo(result.fileName).suffix().toLower().toUtf8();
    if (!QImageReader::supportedImageFormats().contains(suffix)) return LinkNotImage;
    for (const QString& part : match.captured(2).split(QLatin1Char('&'))) {
        const int equals = part.indexOf(QLatin1Char('='));
        // "channel=5&x" passes the pattern as a whole but fails here at "x"; a trailing "&" leaves
        // an empty part and fails the same way.
        if (equals < 0) return LinkBadPart;
        const QString key = part.left(equals);
        const QString value = part.mid(equals + 1);
        if (key == QLatin1String("password")) {
            result.password = value;
        } else if (key == QLatin1String("channel")) {
            bool ok = false;
            result.channelID = value.toULongLong(&ok, 10);
            if (!ok) return LinkBadChannel;
            // The path is appended to this: "channel=5&path=/img/" gives "channel5/img/", and the
            // last "/" is cut after the loop.
            result.subFolder = QStringLiteral("channel") + value;
        } else if (key == QLatin1String("path")) {
            result.remoteFolder = value;
            if (!value.isEmpty() && value != QLatin1String("/")) result.subFolder += value;
        }
    }
    if (result.subFolder.size() > 1 && result.subFolder.endsWith(QLatin1Char('/'))) result.subFolder.chop(1);
    *out = result;
    return LinkOk;
}

// An empty result means refused, so callers must test for it before using the path. "channel5/img"
// with "a.png" gives "channel5/img/a.png" below the cache root.
QString VmxImageLinks::localPathForVmxImage(const VmxImageLink& link) {
    // Folder and name are the server's text: both must stay below the
    // cache folder.
    // A link without "channel" starts its folder with the path's "/".
    QString subFolder = link.subFolder;
    while (subFolder.startsWith(QLatin1Char('/'))) subFolder.remove(0, 1);
    if (checkConfinedFolderPart(subFolder.toUtf8().toStdString()) != 0 ||
        checkConfinedName(link.fileName.toUtf8().toStdString()) != 0)
        return QString();
    QString folder = cacheRoot() + subFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return QDir::cleanPath(QDir::fromNativeSeparators(folder + link.fileName));
}

QString VmxImageLinks::remoteFileOf(const VmxImageLink& link) {
    return link.remoteFolder.endsWith(QLatin1Char('/')) ? link.remoteFolder + link.fileName
                                                        : link.remoteFolder + QLatin1Char('/') + link.fileName;
}
