#pragma once
// Every icon the interface shows comes from an icon pack, a folder under
// "gfx/" in the program folder: first the active pack, then "gfx/default/".
// Loaded icons are kept, so the many places asking for one share a copy.
// Icon file names carry their size as a prefix ("16x16_warning.png").

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "singleton.h"

class IconManager : public Singleton<IconManager> {
public:
    ~IconManager() override;

    // The cached icon, else the loaded one; null when no file is found (and
    // nothing is cached, so a later call looks again).
    static QIcon getIcon(const QString& fileName);
    // "16x16_" + name with "24x24_" + name added when present; null without
    // the 16-pixel file. Not cached.
    static QIcon getSizedIcon(const QString& name);
    // The file from the active pack, else the default pack, else (warning
    // and error only) the built-in copy; null when none exists.
    static QPixmap loadPixmap(const QString& fileName);
    // The program logo in five sizes.
    static QIcon getInstanceData();
    // Makes a pack active ("" is "default") and registers the search paths
    // "iconpath" and "countries".
    static void setIconPack(const QString& pack);

    // Folder of the active pack, ending in "/".
    static QString iconPackPath;
    // Folder of the country flags, ending in "/"; empty until first built.
    static QString countriesPath;

    // The default pack's folder ("gfx/default/" in the program folder),
    // whatever pack is active.
    static QString defaultIconFolder();
    // The folder of the emoticon definitions "emoticons.txt" and of their
    // images, ending in "/": the active pack's "emoticons/" when the pack
    // has its own definitions, else the default pack's. The codes and their
    // images come from the same folder, so no code shows a missing image.
    static QString emoticonFolder();

    // Tests: the program folder (with a trailing "/") used instead of the
    // real one; "" restores the real one.
    static void setProgramFolderForTesting(const QString& folder);

private:
    friend class Singleton<IconManager>;
    IconManager();

    static QString programFolder();

    QHash<QString, QIcon> m_iconCache;
    QIcon m_applicationIcon;
};
