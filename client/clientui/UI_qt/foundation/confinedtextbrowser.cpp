#include "foundation/confinedtextbrowser.h"

#include <QImage>
#include <QTextDocument>

#include "foundation/inforesourcepolicy.h"
#include "foundation/remoteimagefetcher.h"

namespace {

QImage resourceImage(const QUrl& name) {
    const QString scheme = name.scheme().toLower();
    QImage image;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!name.host().isEmpty() && RemoteImageFetcher::m_instance != nullptr) {
            const QString cached =
                RemoteImageFetcher::m_instance->requestImage(name, 0, 0, RemoteImageFetcher::CHANNEL_IMAGE);
            if (!cached.isEmpty()) image = InfoResourcePolicy::standard().load(QUrl(cached));
        }
    } else {
        image = InfoResourcePolicy::standard().load(name);
    }
    if (image.isNull()) {
        // Never null: on a null image the document's image handler would
        // open the source path itself.
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

}  // namespace

QVariant ConfinedTextBrowser::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) return QVariant::fromValue(resourceImage(name));
    // An empty but valid answer keeps the document from reading the path.
    return QVariant::fromValue(QByteArray());
}
