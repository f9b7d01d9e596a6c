/*
 * Maps an image source from page HTML to a local file and decodes it, or refuses. standard()
 * collects the allowed folders in canonical form; resolve() turns a source into a canonical path
 * and compares it with them. load() and dropRefusedImages() both go through resolve(), so a change
 * to its rules reaches both.
 */
#include "foundation/inforesourcepolicy.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/infolimits.h"

namespace {

// Empty for a folder that does not exist. The closing slash makes the prefix test in resolve()
// stop at a folder border: "/a/gfx/" does not match "/a/gfx2/x.png".
QString canonicalFolder(const QString& folder) {
    const QString c = QFileInfo(folder).canonicalFilePath();
    if (c.isEmpty()) return {};
    return c.endsWith(QLatin1Char('/')) ? c : c + QLatin1Char('/');
}

}  // namespace

InfoResourcePolicy InfoResourcePolicy::standard() {
    InfoResourcePolicy p;
    // The manager is built before its static paths are read, since countriesPath is empty until
    // then.
    IconManager::instance();
    p.iconFolder = IconManager::iconPackPath;
    p.countriesFolder = IconManager::countriesPath;
    for (const QString& folder : {ConfigLocation::configPath(), ConfigLocation::applicationPath() + QStringLiteral("gfx/"),
                                  IconManager::iconPackPath, IconManager::countriesPath}) {
        const QString c = canonicalFolder(folder);
        if (!c.isEmpty() && !p.roots.contains(c)) p.roots.append(c);
    }
    return p;
}

QString InfoResourcePolicy::resolve(const QUrl& source) const {
    QString path;
    const QString text = source.toString();
    if (text.startsWith(QLatin1String("iconpath:"))) {
        const QString name = text.mid(9);
        // A name without separators cannot step out of its folder; ".." alone names a folder and
        // fails the isFile() test below.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return {};
        path = iconFolder + name;
    } else if (text.startsWith(QLatin1String("countries:"))) {
        const QString name = text.mid(10);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return {};
        path = countriesFolder + name;
    } else {
        // Only plain absolute paths: a scheme (file:, qrc:, data:, http:)
        // or a relative path is never served.
        if (!source.scheme().isEmpty() || !text.startsWith(QLatin1Char('/'))) return {};
        path = text;
    }
    const QFileInfo info(path);
    // Links and ".." are resolved before the comparison, so a link inside a root that points
    // outside all of them is refused.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) return {};
    for (const QString& root : roots)
        if (canonical.startsWith(root)) return canonical;
    return {};
}

QImage InfoResourcePolicy::load(const QUrl& source) const {
    const QString file = resolve(source);
    if (file.isEmpty()) return {};
    if (QFileInfo(file).size() > infolimits::kMaxImageBytes) return {};
    QImageReader reader(file);
    // The size is asked for before the pixels are decoded; a file whose size cannot be told this
    // way is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > infolimits::kMaxImageSide || size.height() > infolimits::kMaxImageSide)
        return {};
    return reader.read();
}

QString InfoResourcePolicy::dropRefusedImages(const QString& html) const {
    static const QRegularExpression tag(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(QStringLiteral("\\bsrc\\s*=\\s*\"([^\"]*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(pos, m.capturedStart(0) - pos);
        // A tag without a double-quoted src gives no match here and is dropped too.
        const QRegularExpressionMatch src = source.match(m.captured(0));
        if (src.hasMatch() && !resolve(QUrl(src.captured(1))).isEmpty()) out += m.captured(0);
        pos = m.capturedEnd(0);
    }
    out += html.mid(pos);
    return out;
}
