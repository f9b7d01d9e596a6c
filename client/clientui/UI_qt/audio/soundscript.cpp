/*
 * Turns the script text of a sound pack into something that can be carried out. A value first gets
 * its quotes back, then is split into command and argument, because the split looks for the quoted
 * brackets. A play argument is then resolved to a file that has to lie within the sound folder,
 * while a spoken text has its placeholders filled with names. The functions keep no state between
 * calls and report failure through their return value alone.
 */
#include "audio/soundscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "common/filetransfer/pathconfinement.h"

namespace soundscript {

namespace {
const QString kOpener = QStringLiteral("(\"");
const QString kCloser = QStringLiteral("\")");
}  // namespace

QString restoreQuotes(QString value, bool sayToo)
{
    if (sayToo && value.startsWith(QLatin1String("say(")))
        value.replace(QStringLiteral("say("), QStringLiteral("say(\""));
    else if (value.startsWith(QLatin1String("play(")))
        value.replace(QStringLiteral("play("), QStringLiteral("play(\""));
    if (value.endsWith(QLatin1Char(')'))) value = value.left(value.size() - 1) + kCloser;
    return value;
}

Parse parse(const QString& script, Script* out)
{
    // For play("a.wav") the opener is at 4 and the closer at 11, so the argument is the 11 - 4 - 2
    // = 5 characters from 6.
    const qsizetype opener = script.indexOf(kOpener);
    const qsizetype closer = script.lastIndexOf(kCloser);
    // The last test catches `(")`, where one quote would serve as both opener and closer and the
    // length would come out as -1, which mid() takes as "to the end". `out` is left untouched
    // here.
    if (opener < 0 || closer < 0 || closer < opener + kOpener.size()) return Parse::BadSyntax;
    out->command = script.left(opener);
    out->argument = script.mid(opener + kOpener.size(), closer - opener - kOpener.size());
    return out->argument.isEmpty() ? Parse::MissingArgument : Parse::Ok;
}

bool isRegularFile(const QString& path, qint64* size)
{
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while folders, devices and missing
    // files do not. `size` is set on success only.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = st.st_size;
    return true;
}

QString confinedPath(const QString& soundFolder, const QString& pack, const QString& argument)
{
    if (checkConfinedName(pack.toStdString()) != 0) return {};
    // A NUL would cut the path short once it is passed to stat as a C string.
    if (argument.contains(QChar(0)) || argument.startsWith(QLatin1Char('/'))) return {};
    const QString root = QDir::cleanPath(soundFolder);
    // cleanPath resolves ".." in the text alone, without touching the disk. With folder "/s/" and
    // pack "a", "../b/x.wav" becomes "/s/b/x.wav".
    const QString path = QDir::cleanPath(soundFolder + pack + QLatin1Char('/') + argument);
    // Below the sound folder and inside some pack's folder (a borrowed sound
    // reaches another pack with one "../<pack>/" step).
    if (!path.startsWith(root + QLatin1Char('/'))) return {};
    const QString relative = path.mid(root.size() + 1);
    // Without a slash the file lies directly in the sound folder: "../x.wav" leaves just "x.wav"
    // and is refused.
    if (!relative.contains(QLatin1Char('/'))) return {};
    // The same for the file itself, after links: a link out of the sound
    // folder is refused.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing file ends here. The
    // added "/" keeps a sibling such as "/s2" from matching the root "/s".
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return {};
    if (!isRegularFile(canonical)) return {};
    return path;
}

QString replaceAll(const QString& text, const QString& pattern, const QString& with)
{
    // An empty pattern would match at the same place forever, and the loop would never end.
    if (pattern.isEmpty() || pattern.size() > text.size()) return text;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(pattern, from);
        if (at < 0) break;
        out += QStringView(text).mid(from, at - from);
        out += with;
        // Continues behind the match in the source text: "aa" to "b" in "aaa" gives "ba".
        from = at + pattern.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString fillPlaceholders(const QString& text, const QString& channelName, const QString& clientName,
                         const QString& serverName)
{
    // Each pass scans the previous result, so the order matters: a client name containing
    // "${servername}" has that filled in too, but a server name containing "${clientname}" stays
    // as it is.
    QString filled = replaceAll(text, QStringLiteral("${clientname}"), clientName);
    filled = replaceAll(filled, QStringLiteral("${channelname}"), channelName);
    return replaceAll(filled, QStringLiteral("${servername}"), serverName);
}

}  // namespace soundscript
