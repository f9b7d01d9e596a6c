/*
 * Looks each suffix up in a hash, asks the platform on a miss and falls back to Qt's generic file
 * icon.
 */
#include "filebrowsericoncache.h"

#include "foundation/uilog.h"
#include "shell/platform/platformhelpers.h"

FileBrowserIconCache::FileBrowserIconCache() : m_iconProvider(new QFileIconProvider) {}

FileBrowserIconCache::~FileBrowserIconCache() {
    if (!m_iconProvider) uilog::assertion(QStringLiteral("m_iconProvider"));
    delete m_iconProvider;
}

QIcon FileBrowserIconCache::typeIcon(QFileIconProvider::IconType type) const { return m_iconProvider->icon(type); }

QIcon FileBrowserIconCache::fileIcon(const QString& suffix) {
    const auto it = m_icons.constFind(suffix);
    if (it != m_icons.cend()) return it.value();
    // An empty suffix skips the system query; its null icon leads to the fallback.
    const QIcon icon = suffix.isEmpty() ? QIcon() : platform::helpers().fileTypeIcon(suffix);
    if (icon.isNull()) return typeIcon(QFileIconProvider::File);
    // Keys are case-sensitive: ".TXT" and ".txt" take separate entries.
    m_icons.insert(suffix, icon);
    return icon;
}
