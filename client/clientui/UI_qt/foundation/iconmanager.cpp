#include "iconmanager.h"

#include <QDir>
#include <QFileInfo>

#include "configlocation.h"

QString IconManager::iconPackPath;
QString IconManager::countriesPath;

namespace {

QString& programFolderOverride() {
    static QString folder;
    return folder;
}

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The two icons that must show even without any icon pack.
bool hasBuiltInCopy(const QString& name) {
    return name == QLatin1String("16x16_warning.png") || name == QLatin1String("16x16_error.png");
}

}  // namespace

// The built-in resources live in a static library: their registration has to
// be referenced, or the linker drops it.
static void initBuiltInResources() { Q_INIT_RESOURCE(vmxbuiltinicons); }

void IconManager::setProgramFolderForTesting(const QString& folder) { programFolderOverride() = folder; }

QString IconManager::defaultIconFolder() { return programFolder() + QStringLiteral("gfx/default/"); }

QString IconManager::emoticonFolder() {
    instance();
    const QString pack = iconPackPath + QStringLiteral("emoticons/");
    if (QFileInfo(pack + QStringLiteral("emoticons.txt")).isFile()) return pack;
    return defaultIconFolder() + QStringLiteral("emoticons/");
}

QString IconManager::programFolder() {
    if (!programFolderOverride().isEmpty()) return withSlash(programFolderOverride());
    return withSlash(ConfigLocation::applicationPath());
}

IconManager::IconManager() {
    initBuiltInResources();
    iconPackPath = programFolder() + QStringLiteral("gfx/default/");
    countriesPath = programFolder() + QStringLiteral("gfx/countries/");
    m_applicationIcon = QIcon(QStringLiteral(":/application/vmx-16x16-logo.png"));
    for (const char* size : {"24x24", "32x32", "48x48", "64x64"}) {
        m_applicationIcon.addPixmap(QPixmap(QStringLiteral(":/application/vmx-%1-logo.png").arg(QLatin1String(size))),
                                    QIcon::Normal, QIcon::Off);
    }
}

IconManager::~IconManager() = default;

QPixmap IconManager::loadPixmap(const QString& fileName) {
    QPixmap pixmap(iconPackPath + fileName);
    if (pixmap.isNull()) pixmap = QPixmap(programFolder() + QStringLiteral("gfx/default/") + fileName);
    if (pixmap.isNull() && hasBuiltInCopy(fileName)) pixmap = QPixmap(QStringLiteral(":/log/default/") + fileName);
    return pixmap;
}

QIcon IconManager::getIcon(const QString& fileName) {
    IconManager* self = instance();
    const auto cached = self->m_iconCache.constFind(fileName);
    if (cached != self->m_iconCache.constEnd()) return cached.value();
    const QPixmap pixmap = loadPixmap(fileName);
    if (pixmap.isNull()) return QIcon();
    const QIcon icon(pixmap);
    self->m_iconCache.insert(fileName, icon);
    return icon;
}

QIcon IconManager::getSizedIcon(const QString& name) {
    instance();
    const QPixmap small = loadPixmap(QStringLiteral("16x16_") + name);
    const QPixmap large = loadPixmap(QStringLiteral("24x24_") + name);
    if (small.isNull()) return QIcon();
    QIcon icon(small);
    if (!large.isNull()) icon.addPixmap(large, QIcon::Normal, QIcon::Off);
    return icon;
}

QIcon IconManager::getInstanceData() { return instance()->m_applicationIcon; }

void IconManager::setIconPack(const QString& pack) {
    instance();
    const QString name = pack.isEmpty() ? QStringLiteral("default") : pack;
    iconPackPath = withSlash(programFolder() + QStringLiteral("gfx/") + name);
    // Both prefixes are set, not added to: an added path goes behind the
    // ones registered before, so after a second call "iconpath:" and
    // "countries:" would still find the files of the earlier pack and flag
    // folder first, and rich text would show other icons than the menus.
    QDir::setSearchPaths(QStringLiteral("iconpath"), QStringList{iconPackPath});
    const QString custom = programFolder() + QStringLiteral("gfx/customCountries");
    if (QFileInfo(custom).isDir()) countriesPath = custom;
    countriesPath = withSlash(countriesPath);
    QDir::setSearchPaths(QStringLiteral("countries"), QStringList{countriesPath});
}
