#pragma once
// File-type icons of the file browsers, one system query per suffix.

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QString>

#include "foundation/singleton.h"

class FileBrowserIconCache : public Singleton<FileBrowserIconCache> {
public:
    QIcon typeIcon(QFileIconProvider::IconType type) const;
    // The suffix with its dot (".tar.gz"); the generic file icon when the
    // system has none, which is then not cached, so it is asked again.
    QIcon fileIcon(const QString& suffix);
    bool isCached(const QString& suffix) const { return m_icons.contains(suffix); }

private:
    friend class Singleton<FileBrowserIconCache>;
    FileBrowserIconCache();
    ~FileBrowserIconCache() override;

    QFileIconProvider* m_iconProvider = nullptr;
    QHash<QString, QIcon> m_icons;
};
