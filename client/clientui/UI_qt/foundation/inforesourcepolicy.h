#pragma once
// Which images an info page may load. Page HTML holds text a server sent,
// so an image source may name any path or scheme; the frame serves only
// regular files below the program's own folders (the server caches in the
// configuration folder, the icon and country folders), never file:, qrc:
// or data: sources nor devices, and nothing above the size limits.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

class InfoResourcePolicy {
public:
    // Folders files may come from (canonical, ending with "/"), plus the
    // folders the "iconpath:" and "countries:" prefixes name.
    QStringList roots;
    QString iconFolder;
    QString countriesFolder;

    // The program's folders: configuration folder (server caches, avatars,
    // web image cache) and the program's graphics.
    static InfoResourcePolicy standard();

    // The local file an image source names, or empty when refused.
    QString resolve(const QUrl& source) const;
    // The decoded image, or a null image when refused, too big or no image.
    QImage load(const QUrl& source) const;
    // HTML shown where this policy cannot answer for the images (a tool
    // tip reads its sources itself): every image tag whose source is
    // refused is taken out.
    QString dropRefusedImages(const QString& html) const;
};
