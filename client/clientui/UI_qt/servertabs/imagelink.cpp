/*
 * Splits an image link into name, channel, folder and sizes, judges whether name and folder may
 * become parts of a path, and joins them into the local and the server path. Parsing confines
 * nothing and the path builders only join strings, so isConfined must have returned true before a
 * built path is used.
 */
#include "imagelink.h"

#include <QMap>

#include "foundation/bbcodetext.h"
#include "common/filetransfer/pathconfinement.h"
#include "foundation/infolimits.h"

namespace {

using Re = QRegularExpression;

const Re& splitPattern() {
    static const Re re(QStringLiteral("\\[IMG\\]vmximage://(.+)\\?((?:.+=.+&?)+)\\[/IMG\\]"),
                       Re::CaseInsensitiveOption | Re::DotMatchesEverythingOption);
    return re;
}

const Re& parameterPattern() {
    // Matches as little as possible, and a value ends only at an "&amp;" followed by a known key,
    // or at the end. Thus "path=/a&amp;b&amp;width=20" gives the path "/a&amp;b" and then the
    // width 20.
    static const Re re(QStringLiteral("(.+)=(.+)(?:&amp;(?=(channel|path|width|height))|$)"),
                       Re::InvertedGreedinessOption | Re::DotMatchesEverythingOption);
    return re;
}

// Leaves *out untouched when the text is no decimal int. As for wrapping, 65537 becomes 1 and -1
// becomes 65535.
bool toNumber16(const QString& text, quint16* out) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok) return false;
    // Stored in 16 bits as the link format has it; negative or huge sizes
    // wrap like the original conversion and are clamped when shown.
    *out = static_cast<quint16>(v);
    return true;
}

bool hasForbiddenCharacter(const QString& text) {
    return text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\\')) || text.contains(QChar(0));
}

}  // namespace

const QRegularExpression& ImageLink::findPattern() {
    static const Re re(QStringLiteral("\\[IMG\\]vmximage://.+\\[/IMG\\]"),
                       Re::CaseInsensitiveOption | Re::InvertedGreedinessOption | Re::DotMatchesEverythingOption);
    return re;
}

// The link is reset first and filled step by step, so after a false return it may hold the name
// and other parts already read.
bool ImageLink::parse(const QString& linkText, ImageLink* link) {
    *link = ImageLink();
    const QRegularExpressionMatch m = splitPattern().match(linkText);
    if (!m.hasMatch()) return false;
    link->name = unescapeHtml(m.captured(1));
    const QString parameters = m.captured(2);
    QMap<QString, QString> given;
    qsizetype pos = 0;
    while (pos < parameters.size()) {
        const QRegularExpressionMatch p = parameterPattern().match(parameters, pos);
        if (!p.hasMatch() || p.capturedLength(0) == 0) break;
        // A key given twice keeps its last value, as insert replaces the earlier one.
        given.insert(p.captured(1), p.captured(2));
        pos = p.capturedEnd(0);
    }
    if (given.contains(QStringLiteral("channel"))) {
        bool ok = false;
        const int id = given.value(QStringLiteral("channel")).toInt(&ok, 10);
        if (!ok) return false;
        link->channelID = static_cast<uint64>(static_cast<qint64>(id));
    }
    // Without "path" the image lies in the channel's top folder. Left
    // empty, the folder failed the confinement check and the image of such
    // a link vanished from the description.
    link->folder = given.contains(QStringLiteral("path")) ? unescapeHtml(given.value(QStringLiteral("path")))
                                                          : QStringLiteral("/");
    if (given.contains(QStringLiteral("width")) && !toNumber16(given.value(QStringLiteral("width")), &link->width))
        return false;
    if (given.contains(QStringLiteral("height")) && !toNumber16(given.value(QStringLiteral("height")), &link->height))
        return false;
    return true;
}

bool ImageLink::isConfined() const {
    if (hasForbiddenCharacter(name) || hasForbiddenCharacter(folder)) return false;
    const QByteArray n = name.toUtf8();
    if (checkConfinedName(std::string_view(n.constData(), static_cast<size_t>(n.size()))) != 0) return false;
    // FOLDER is a path of the channel's file area and so starts at its top.
    if (!folder.startsWith(QLatin1Char('/'))) return false;
    // The leading slash comes off before the check: "/images/a" is passed on as "images/a", and
    // the top folder "/" as an empty text.
    const QByteArray f = folder.mid(1).toUtf8();
    return checkConfinedFolderPart(std::string_view(f.constData(), static_cast<size_t>(f.size()))) == 0;
}

QString ImageLink::localFolder(const QString& channelsRoot) const {
    QString path = channelsRoot + QLatin1Char('/') + QString::number(channelID) + folder;
    if (folder != QLatin1String("/")) path += QLatin1Char('/');
    return path;
}

QString ImageLink::serverPath() const {
    QString path = folder;
    // The top folder already ends in a slash; a second one would turn "/a.png" into "//a.png".
    if (folder != QLatin1String("/")) path += QLatin1Char('/');
    return path + name;
}

quint16 ImageLink::shownWidth() const {
    // The smaller value never exceeds the 16-bit width, so narrowing it back loses nothing.
    return static_cast<quint16>(qMin<int>(width, infolimits::kMaxImageSide));
}

quint16 ImageLink::shownHeight() const {
    return static_cast<quint16>(qMin<int>(height, infolimits::kMaxImageSide));
}
